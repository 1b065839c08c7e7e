#pragma once
// What the tests of the night share: outside programs played by test programs that note
// what they were handed and then do what the real one would (hand back, start the
// program in HelpKey, end the suite, or fail), and the files of a store's decode set-up.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "decode/decode_files.h"
#include "frame/program.h"
#include "frame/record_file.h"
#include "frame/runtime.h"
#include "support/headless_suite.h"

namespace kps::test {

// One hand-over as a test program saw it.
struct Handed {
  std::string name;
  SharedContext context;
};

inline std::vector<Handed>& handedLog() {
  static std::vector<Handed> log;
  return log;
}

inline std::vector<std::string> handedNames() {
  std::vector<std::string> names;
  for (const Handed& h : handedLog()) names.push_back(h.name);
  return names;
}

// The hand-overs to one program, in order.
inline std::vector<SharedContext> handedTo(const std::string& name) {
  std::vector<SharedContext> contexts;
  for (const Handed& h : handedLog())
    if (h.name == name) contexts.push_back(h.context);
  return contexts;
}

enum class Then {
  kHandBack,      // back to ReturnProgram, as every outside program of the night does
  kStartHelpKey,  // the close-of-day program: starts the decode program named in HelpKey
  kEndSuite,      // ends the suite (main menu, print queue)
  kFail,          // fails with a device error, which takes the error trap's path
};

template <size_t N>
struct ProgramName {
  char text[N];
  constexpr ProgramName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

template <ProgramName name, Then then>
void recordingProgram(Runtime& runtime) {
  handedLog().push_back({name.text, runtime.context()});
  if (then == Then::kEndSuite) runtime.endSuite(0);
  runtime.beginProgram(name.text, runtime.context().Revision);
  if (then == Then::kFail) throw Error(err::kDeviceIo, std::string(name.text) + " failed", 10);
  if (then == Then::kStartHelpKey) runtime.handOver(trimRight(runtime.context().HelpKey));
  runtime.handOver(runtime.context().ReturnProgram);
}

template <ProgramName name, Then then = Then::kHandBack>
ProgramEntry recorder() {
  return {name.text, "test stand-in", ProgramKind::kSuite, &recordingProgram<name, then>};
}

// A device of the communications parameter file.
struct Device {
  Device(std::string store_ = "001", std::string program_ = "POSDEC01", std::string codes_ = "",
         std::string payrollDay_ = "1", std::string flag_ = "Y")
      : store(std::move(store_)),
        program(std::move(program_)),
        codes(std::move(codes_)),
        payrollDay(std::move(payrollDay_)),
        flag(std::move(flag_)) {}
  std::string store;
  std::string program;
  std::string codes;
  std::string payrollDay;
  std::string flag;
};

inline Record deviceRecord(const Device& device) {
  Record record(std::string(decode::kCommRecordLength, ' '));
  auto set = [&record](size_t j, const std::string& value) {
    record.setText(decode::kCommFields[j].offset, decode::kCommFields[j].width, value);
  };
  // The communications settings carry values, so that a test sees them kept.
  set(1, "01");
  set(2, "96");
  set(3, device.codes);
  set(4, "N81");
  set(5, device.flag);
  set(6, "PHONE 5551234");
  set(7, device.store);
  set(8, "REGISTER");
  set(9, device.program);
  set(10, "TO30");
  set(11, device.payrollDay);
  record.setText(60, 10, "UNUSED BY");
  return record;
}

// A store directory set up for the night: DataPath DATA\, the devices, the poll date,
// the store control file with the given stores.
inline void writeDecodeSetUp(HeadlessSuite& suite, const std::vector<Device>& devices,
                             const std::string& pollDate = "122188",
                             const std::vector<std::string>& stores = {"001"}) {
  if (!suite.disk.isDirectory("DATA")) suite.disk.makeDirectory("DATA");
  suite.context.DataPath = "DATA\\";
  suite.context.PrinterCodes = "\x1b\x0f\x01\x12\x02\x03------";
  suite.context.ModeFlags[3] = 'A';
  RecordFile pct(suite.disk, "DATA\\KPDPCT", decode::kCommRecordLength);
  pct.truncate(0);
  for (size_t i = 0; i < devices.size(); ++i) pct.write(i + 1, deviceRecord(devices[i]));
  RecordFile poll(suite.disk, "DATA\\KPDPDATE", decode::kPollDateRecordLength);
  Record date(std::string(decode::kPollDateRecordLength, ' '));
  date.setText(0, 6, pollDate);
  poll.write(1, date);
  RecordFile control(suite.disk, "DATA\\KPD050", decode::kStoreControlRecordLength);
  control.truncate(0);
  for (size_t i = 0; i < stores.size(); ++i) {
    Record store(std::string(decode::kStoreControlRecordLength, ' '));
    store.setText(0, 3, stores[i]);
    store.setText(24, 6, "000000");
    store.setText(38, 30, "STORE " + stores[i]);
    control.write(i + 1, store);
  }
}

inline std::string recordBytes(HeadlessSuite& suite, const std::string& dosName, size_t length,
                               uint64_t number) {
  RecordFile file(suite.disk, dosName, length);
  return file.read(number).bytes();
}

}  // namespace kps::test
