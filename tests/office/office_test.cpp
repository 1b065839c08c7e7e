// What a store sends to head office, read from a demo store, and the pieces of the push
// that need no server: the state file, the connection string's password check, kps.conf.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "calendar/dates.h"
#include "demo/demo_store.h"
#include "frame/settings_file.h"
#include "office/office_database.h"
#include "office/office_login.h"
#include "office/push_state.h"
#include "office/store_snapshot.h"
#include "platform/host_disk.h"
#include "support/temp_dir.h"

namespace kps {
namespace {

TEST(OfficeSnapshot, DemoStoreDaysUpToItsCurrentDate) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  DemoStoreSettings settings;
  settings.storeNumber = "017";
  // Quotes, a semicolon and angle brackets mean something in SQL or HTML; the snapshot must hand
  // the name on unchanged, leaving any escaping to whoever writes it out.
  settings.storeName = "ELM \"ROAD\"; <b>";
  writeDemoStore(disk, settings);

  const StoreSnapshot snapshot = readStoreSnapshot(disk);
  EXPECT_EQ(snapshot.store, 17);
  EXPECT_EQ(snapshot.storeNumber, "017");
  EXPECT_EQ(snapshot.name, settings.storeName);
  EXPECT_EQ(isoDate(snapshot.yearStart), "2026-01-01");
  EXPECT_EQ(isoDate(snapshot.currentDay), "2026-12-21");
  // 2026 has 365 days and the last ten of December are still to come, which leaves 355.
  ASSERT_EQ(snapshot.days.size(), 355u);  // January 1st to the current date
  const SentDay& first = snapshot.days.front();
  EXPECT_EQ(first.period, 1);
  EXPECT_EQ(first.dayOfPeriod, 1);
  EXPECT_EQ(first.fiscalYear, 2026);
  // The days are in date order without gaps: 334 days of a common year come before December 1st,
  // so index 334 is that day.
  const SentDay& december1 = snapshot.days[334];
  EXPECT_EQ(isoDate(december1.date), "2026-12-01");
  EXPECT_EQ(december1.period, 12);
  EXPECT_EQ(december1.dayOfPeriod, 1);
  EXPECT_GT(december1.totals[0], 0);  // net sales of a day before the current date
  ASSERT_EQ(snapshot.definitions.size(), 85u);
  EXPECT_EQ(snapshot.definitions[0].descriptor, "NET SALES");
  EXPECT_EQ(snapshot.definitions[84].descriptor, "CASH OVER/SHORT");
  ASSERT_TRUE(snapshot.summary);
  EXPECT_EQ(isoDate(snapshot.summary->firstDay), "2026-12-01");
  EXPECT_EQ(isoDate(snapshot.summary->lastDay), "2026-12-21");
  double periodSales = 0;
  for (const SentDay& day : snapshot.days)
    if (day.period == 12) periodSales += day.totals[0];
  // The summary must agree with the days sent beside it. Only period 12 counts, here December 1st
  // to 21st. The sums are floating point, so the comparison allows a few units in the last place.
  EXPECT_DOUBLE_EQ(snapshot.summary->sums[0], periodSales);
  EXPECT_TRUE(snapshot.reports.empty());  // no night has run yet
}

TEST(OfficeSnapshot, RefusesADirectoryWithoutAStore) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  // A directory without a store has to raise an error; an empty snapshot would look like a store
  // with nothing to report.
  EXPECT_THROW(readStoreSnapshot(disk), StoreDataError);
}

TEST(OfficeSnapshot, NumbersAreSentExactly) {
  // The text must read back as the very same double, hence EXPECT_EQ and no tolerance. 3.3f
  // widened to double is not 3.3 but about 3.2999999523, so a text rounded to a few digits would
  // fail here.
  for (double value : {0.0, 5834.0, 0.1, 1234567.89, -2.25, static_cast<double>(3.3f)})
    EXPECT_EQ(std::stod(exactNumber(value)), value) << exactNumber(value);
}

TEST(OfficePushState, WrittenAndReadBack) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  PushState state;
  // The leading zero digit and the all-ones value below cover the ends of the 64-bit range: a
  // reader that went through a signed type would lose the second. The keys hold spaces and a
  // backslash, which the file's line format has to carry.
  state.target = 0x0123456789abcdefull;
  state.sent["D 2026-12-21"] = 42;
  state.sent["R MON\\DAILYITM.R01"] = 0xffffffffffffffffull;
  writePushState(disk, "KPDPUSH.001", state);
  const PushState read = readPushState(disk, "KPDPUSH.001");
  EXPECT_EQ(read.target, state.target);
  EXPECT_EQ(read.sent, state.sent);
  EXPECT_TRUE(read.alreadySent("D 2026-12-21", 42));
  // An entry counts as sent only if both its key and its value match, so changed contents under a
  // known key go out again.
  EXPECT_FALSE(read.alreadySent("D 2026-12-21", 43));
  EXPECT_FALSE(read.alreadySent("D 2026-12-22", 42));
}

TEST(OfficePushState, ADamagedFileMeansEverythingIsSentAgain) {
  test::TempDir dir;
  HostDisk disk(dir.path(), {});
  // An empty file, one without the header, a good header followed by a broken line, and a header
  // whose number is not hexadecimal. The third shows that nothing is kept from a partly readable
  // file: even its valid target comes back as 0.
  for (const char* text : {"", "garbage\r\n", "KPS OFFICE PUSH 1 0123456789abcdef\r\nD 2026 12\r\n",
                           "KPS OFFICE PUSH 1 xyz\r\n"}) {
    test::writeHostFile(dir.file("KPDPUSH.001"), text);
    const PushState read = readPushState(disk, "KPDPUSH.001");
    EXPECT_EQ(read.target, 0u) << text;
    EXPECT_TRUE(read.sent.empty()) << text;
  }
}

TEST(OfficeLogin, ConnectionStringsWithAPasswordAreFound) {
  struct Case {
    const char* conninfo;
    bool holds;
  };
  // Both forms of connection string are covered, keywords and URL. In a URL the password may stand
  // after the user name or among the query parameters; a user name alone, or another parameter
  // such as sslmode, does not count.
  for (const Case& c :
       {Case{"host=127.0.0.1 dbname=office user=kps_store_001", false},
        Case{"host=h password=secret", true}, Case{"host=h password='se cret' user=u", true},
        Case{"postgresql://kps_store_001:secret@h/office", true},
        Case{"postgresql://kps_store_001@h/office?sslmode=verify-full", false},
        Case{"postgresql://h/office?password=secret", true}})
    EXPECT_EQ(conninfoHoldsPassword(c.conninfo), c.holds) << c.conninfo;
}

TEST(OfficeLogin, SecretsAreBlankedInMessages) {
  // Every occurrence is replaced, by eight asterisks whatever the secret's length, so the message
  // does not tell how long it was.
  EXPECT_EQ(withoutSecret("failed for pw and pw again", std::string("pw")),
            "failed for ******** and ******** again");
  EXPECT_EQ(withoutSecret("nothing here", std::nullopt), "nothing here");
}

TEST(OfficeLogin, SettingsOfKpsConf) {
  test::TempDir dir;
  // Keys are taken in any letter case and lines starting with # are skipped. Only the first equals
  // sign divides key from value, since the connection string has more of its own.
  test::writeHostFile(dir.file("kps.conf"),
                      "# the store\nprinter = lp.txt\nOffice = host=h dbname=o user=kps_store_001\n"
                      "office password file = office.pw\noffice connect timeout = 2\n"
                      "drive B = /tmp\n");
  const StoreSettings settings = readStoreSettings(dir.path());
  EXPECT_EQ(settings.conninfo, "host=h dbname=o user=kps_store_001");
  EXPECT_EQ(settings.passwordFile, "office.pw");
  EXPECT_EQ(settings.connectTimeoutSeconds, 2);
  EXPECT_EQ(settings.drives.at('B'), "/tmp");

  // A timeout that is not a number, and below it a key without an equals sign, stop the reading
  // with an error instead of falling back to a default.
  test::writeHostFile(dir.file("kps.conf"), "office connect timeout = soon\n");
  EXPECT_THROW(readStoreSettings(dir.path()), OfficeError);
  test::writeHostFile(dir.file("kps.conf"), "office\n");
  EXPECT_THROW(readStoreSettings(dir.path()), OfficeError);
}

TEST(OfficeLogin, PasswordFileMustBePrivate) {
  test::TempDir dir;
  const std::string path = dir.file("office.pw");
  test::writeHostFile(path, "s3cret\n");
  ::chmod(path.c_str(), 0644);
  try {
    readPasswordFile(path);
    FAIL() << "a file others may read was taken";
  } catch (const OfficeError& error) {
    EXPECT_NE(std::string(error.what()).find("must be mode 0600"), std::string::npos);
    // The error may name the mode it wants but must not repeat what the file holds, as messages
    // can end up in logs.
    EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos);
  }
  ::chmod(path.c_str(), 0600);
  // The line feed that ends the file is not part of the password.
  EXPECT_EQ(readPasswordFile(path), "s3cret");
}

}  // namespace
}  // namespace kps
