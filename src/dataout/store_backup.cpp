/*
 * Packs a store directory into one compressed tar archive and puts such an archive back. A backup
 * locks the store, reads its files into memory, sets a sealed manifest of checksums ahead of them
 * and compresses the entries as separate zstd frames before the target is replaced. A restore
 * decompresses, reads the tar entries and compares the files with the manifest, and only then
 * writes to the target directory. Manifest lines, tar entries and frames share one order, which
 * lets a damaged frame be traced to a name. Failures travel as Refusal up to refusing, which
 * prints them.
 */
#include "dataout/store_backup.h"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <zstd.h>

#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "dataout/c_handle.h"
#include "dataout/data_store.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/host_file.h"
#include "platform/host_tree.h"
#include "platform/process.h"
#include "platform/store_lock.h"

namespace kps {
namespace {

constexpr std::string_view kManifestName = "manifest";
constexpr std::string_view kStorePrefix = "store/";
// Starts the manifest's last line; the trailing space separates the word from the checksum, and
// parseManifest counts on it when it cuts the checksum out.
constexpr std::string_view kManifestSeal = "manifest ";
// What one archive may hold, at most (a store's files are a few megabytes).
constexpr size_t kMaxArchiveBytes = size_t{4} * 1024 * 1024 * 1024;
// Applied when a store file is read for a backup, to a frame's announced size before memory is set
// aside for it, and to an entry while it is read back.
constexpr size_t kMaxStoreFileBytes = size_t{2} * 1024 * 1024 * 1024;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// A value of its own, so that a script can tell a locked store, where a later try may succeed,
// from a failed command.
constexpr int kExitStoreBusy = 4;

// A failure that ends the command: its one line for stderr.
struct Refusal {
  std::string line;
};

// Gives 64 lowercase hex digits, the high half of each byte first: a byte 0xA7 becomes "a7".
// Manifest checksums are compared as text, so the case of the digits matters.
std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    hex.push_back(kHex[byte >> 4]);
    hex.push_back(kHex[byte & 15]);
  }
  return hex;
}

struct StoredFile {
  std::string path;  // relative to the store directory
  bool directory = false;
  unsigned mode = 0644;
  std::string contents;
};

struct ManifestLine {
  std::string sha256;
  uint64_t size = 0;
};

// A file's line is checksum, size and path; a directory DATA is "- 0 DATA/". The seal is the
// checksum of all lines before it, their line ends included, so parseManifest has to hash exactly
// the same bytes.
std::string manifestText(const std::vector<StoredFile>& files) {
  std::string text;
  // Every entry in the archive's order, directories with "-": the k-th frame of the
  // archive after the manifest's is the k-th line's.
  for (const StoredFile& file : files) {
    text += (file.directory ? std::string("- 0 ") + file.path + "/"
                            : sha256Hex(file.contents) + " " +
                                  std::to_string(file.contents.size()) + " " + file.path) +
            "\n";
  }
  return text + std::string(kManifestSeal) + sha256Hex(text) + "\n";
}

// The manifest's files by path; a refusal when it is not whole.
struct Manifest {
  // Holds files only, and checkAgainstManifest works from it; directories appear in `order` alone.
  std::map<std::string, ManifestLine> files;
  std::vector<std::string> order;  // every entry's path, in the archive's order
};

Manifest parseManifest(const std::string& text) {
  const size_t seal = text.rfind(std::string("\n") + std::string(kManifestSeal));
  // The line end before the seal belongs to the sealed text, hence the + 1. A manifest without
  // entries starts with the seal itself, and then the body has length 0.
  const size_t body = seal == std::string::npos ? 0 : seal + 1;
  // The rest of the text has to equal the checksum and one line end, so extra bytes after the seal
  // are refused as well as a changed body. The parsing below therefore works on text that matches
  // its seal.
  if ((seal == std::string::npos && !text.starts_with(kManifestSeal)) ||
      text.substr(body + kManifestSeal.size()) != sha256Hex(text.substr(0, body)) + "\n")
    throw Refusal{"the archive's manifest is damaged (its own checksum differs)"};
  Manifest manifest;
  std::istringstream in(text.substr(0, body));
  std::string line;
  while (std::getline(in, line)) {
    // Only the first two spaces separate fields, so a path may hold spaces itself: in "<checksum>
    // 5 MY FILE.DAT" the path is "MY FILE.DAT".
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos) throw Refusal{"the archive's manifest is damaged"};
    const std::string path = line.substr(second + 1);
    manifest.order.push_back(path);
    // The path is already in `order` at this point: directories have frames too, and leaving them
    // out would shift the names that whoseFrame finds.
    if (line.substr(0, first) == "-") continue;
    manifest.files[path] = {line.substr(0, first),
                            std::stoull(line.substr(first + 1, second - first - 1))};
  }
  return manifest;
}

// --- Writing the archive ---------------------------------------------------------------

la_ssize_t appendToString(struct archive*, void* closure, const void* data, size_t length) {
  // libarchive hands over the string of tarOf as `closure`. The returned length tells it that all
  // the bytes were taken; a smaller count would mean a partial write.
  static_cast<std::string*>(closure)->append(static_cast<const char*>(data), length);
  return static_cast<la_ssize_t>(length);
}

void freeArchive(struct archive* a) {
  archive_free(a);
}
using ArchiveHandle = CHandle<struct archive, freeArchive>;
using EntryHandle = CHandle<archive_entry, archive_entry_free>;

// libarchive's statuses grow more negative with severity, so a warning passes and only a failed or
// fatal status ends the command.
void check(struct archive* a, int status, const std::string& what) {
  if (status < ARCHIVE_WARN) throw Refusal{what + ": " + archive_error_string(a)};
}

void addEntry(struct archive* a, const std::string& name, bool directory, unsigned mode,
              std::string_view contents) {
  EntryHandle entry(archive_entry_new());
  archive_entry_set_pathname(entry.get(), name.c_str());
  archive_entry_set_filetype(entry.get(), directory ? AE_IFDIR : AE_IFREG);
  // Keeps the nine permission bits and drops the file type and special bits: 0100644 becomes 0644.
  archive_entry_set_perm(entry.get(), static_cast<mode_t>(mode & 0777));
  // The size has to be set before the header is written, because a tar header states the length of
  // the data that follows it.
  archive_entry_set_size(entry.get(), directory ? 0 : static_cast<la_int64_t>(contents.size()));
  check(a, archive_write_header(a, entry.get()), name);
  if (!directory && !contents.empty() &&
      archive_write_data(a, contents.data(), contents.size()) !=
          static_cast<la_ssize_t>(contents.size()))
    throw Refusal{name + ": " + archive_error_string(a)};
}

// The tar stream of the manifest and the store, one entry after another: `ends` gets the
// offset where each entry (its header, data and padding) ends.
std::string tarOf(const std::vector<StoredFile>& files, const std::string& manifest,
                  std::vector<size_t>& ends) {
  std::string bytes;
  ArchiveHandle a(archive_write_new());
  check(a.get(), archive_write_set_format_pax_restricted(a.get()), "tar");
  // Turns off libarchive's output blocking. With blocking on, finished bytes could wait in its
  // buffer, and the offsets taken from bytes.size() below would lag behind the entries.
  check(a.get(), archive_write_set_bytes_per_block(a.get(), 0), "tar");
  check(a.get(), archive_write_open(a.get(), &bytes, nullptr, &appendToString, nullptr), "archive");
  // The manifest goes first: readTar takes the first entry of that name as the manifest, and
  // whoseFrame needs it decompressed before the frames it is to name.
  addEntry(a.get(), std::string(kManifestName), false, 0644, manifest);
  ends.push_back(bytes.size());
  for (const StoredFile& file : files) {
    addEntry(a.get(), std::string(kStorePrefix) + file.path + (file.directory ? "/" : ""),
             file.directory, file.mode, file.contents);
    ends.push_back(bytes.size());
  }
  // Closing writes the end-of-archive mark after the last offset was taken, which is why
  // compressedByEntry stretches its last part to the end of the stream.
  check(a.get(), archive_write_close(a.get()), "archive");
  return bytes;
}

// The tar stream compressed as one zstd frame per entry (the end of the archive joins the
// last), each with its checksum: still one zstd stream for any reader, and a damaged byte
// spoils one frame only, so that a restore can say whose it is.
std::string compressedByEntry(const std::string& tar, const std::vector<size_t>& ends) {
  std::string out;
  size_t start = 0;
  for (size_t k = 0; k < ends.size(); ++k) {
    // With ends {1024, 3072} and a stream of 4096 bytes, the parts are 0 to 1024 and 1024 to 4096.
    // `ends` has at least the manifest's offset, so there is always a last part to take the
    // archive's end.
    const size_t end = k + 1 == ends.size() ? tar.size() : ends[k];
    const std::string_view part(tar.data() + start, end - start);
    // The bound is the most that zstd can need for this input, so one call is enough; only the n
    // bytes really used are appended.
    std::string frame(ZSTD_compressBound(part.size()), '\0');
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 3);
    // Given the whole input in one call, zstd records its length in the frame header. decompressed
    // sizes its buffer from that length and refuses a frame without it.
    const size_t n = ZSTD_compress2(cctx, frame.data(), frame.size(), part.data(), part.size());
    ZSTD_freeCCtx(cctx);
    if (ZSTD_isError(n)) throw Refusal{std::string("zstd: ") + ZSTD_getErrorName(n)};
    out.append(frame.data(), n);
    start = end;
  }
  return out;
}

std::string archiveOf(const std::vector<StoredFile>& files, const std::string& manifest) {
  std::vector<size_t> ends;
  const std::string tar = tarOf(files, manifest, ends);
  return compressedByEntry(tar, ends);
}

// --- Taking the store -----------------------------------------------------------------

std::string holderText(const char* command) {
  SystemClock clock;
  return "process " + std::to_string(currentProcessId()) + " (kps-data " + command + ", started " +
         clock.date() + " " + clock.time() + ")";
}

// Paths are compared as text further on, so links in them have to be resolved first; otherwise one
// directory could appear under two names.
std::string realOrRefused(const std::string& path) {
  std::optional<std::string> real = hostRealPath(path);
  if (!real) throw Refusal{path + ": no such directory"};
  return *real;
}

// The archive's own path, resolved, so that a backup written into the store leaves itself
// (and its temporary) out.
struct Target {
  std::string path;
  std::string directory;
  std::string name;
};

Target targetOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  Target target;
  target.name = path.substr(slash + 1);
  if (target.name.empty()) throw Refusal{path + ": no file name"};
  // Only the directory is resolved, since the archive itself need not exist yet. The directory has
  // to exist already.
  target.directory = realOrRefused(path.substr(0, slash + 1));
  target.path = target.directory + "/" + target.name;
  return target;
}

bool isOwnArchive(const std::string& absolute, const Target& target) {
  if (absolute == target.path) return true;
  // For a target /srv/s/day.bak this matches names that start with /srv/s/.day.bak.kps-, whatever
  // follows.
  const std::string temporaryStart = target.directory + "/." + target.name + ".kps-";
  return absolute.rfind(temporaryStart, 0) == 0;
}

// The order of the returned list is the order of the archive: the manifest and the tar stream are
// both made from it, so it must not be changed between the two.
std::vector<StoredFile> readStore(const std::string& root, const Target& target) {
  std::vector<StoredFile> files;
  for (const HostTreeEntry& entry : listHostTree(root)) {
    if (entry.path == kStoreLockFile || isOwnArchive(root + "/" + entry.path, target)) continue;
    // A link is refused rather than followed or skipped: readEntry accepts no links, and a silent
    // gap would make the backup look complete.
    if (entry.kind == HostEntryKind::kLink || entry.kind == HostEntryKind::kOther)
      throw Refusal{entry.path + ": a link or device; a backup holds plain files only"};
    StoredFile file{entry.path, entry.kind == HostEntryKind::kDirectory, entry.mode, {}};
    if (!file.directory) {
      std::string whyNot;
      std::optional<std::string> contents =
          readWholeHostFile(root + "/" + entry.path, kMaxStoreFileBytes, &whyNot);
      if (!contents) throw Refusal{entry.path + ": " + whyNot};
      file.contents = std::move(*contents);
    }
    files.push_back(std::move(file));
  }
  return files;
}

void checkDataDirectoryInside(DataStore& store, const std::string& root) {
  const std::string data = store.dataPath.empty() ? root : store.hostPath(store.dataPath);
  const std::optional<std::string> real = hostRealPath(data);
  // The slash after root matters: without it /srv/store2 would pass as lying inside /srv/store. A
  // data path that does not resolve is not refused here.
  if (real && *real != root && real->rfind(root + "/", 0) != 0)
    throw Refusal{"the data directory " + store.dataPath + " (" + *real +
                  ") lies outside the store directory: back it up with the store it is in"};
}

uint64_t totalBytes(const std::vector<StoredFile>& files) {
  uint64_t bytes = 0;
  for (const StoredFile& file : files) bytes += file.contents.size();
  return bytes;
}

int backup(const std::string& to) {
  std::string whyNot;
  std::optional<DataStore> store = openDataStore(whyNot);
  if (!store) throw Refusal{whyNot};
  const std::string root = realOrRefused(store->directory);
  checkDataDirectoryInside(*store, root);
  const Target target = targetOf(hostPathOfArgument(*store, to));
  std::string busy;
  // Taken before the first file is read, and the lock object lives until the function returns, so
  // it spans the reading and the writing of the archive.
  const auto lock = StoreLock::acquire(root, holderText("backup"), busy);
  if (!lock) {
    std::cerr << "kps-data backup: " << busy << "; try again when it has ended\n";
    return kExitStoreBusy;
  }
  const std::vector<StoredFile> files = readStore(root, target);
  const std::string archive = archiveOf(files, manifestText(files));
  // The archive is complete in memory by now, so a refusal while reading or compressing leaves an
  // earlier backup at this path untouched. Mode 0600 lets only the owner read the store's data.
  replaceHostFile(target.path, archive, 0600);
  size_t count = 0;
  for (const StoredFile& file : files) count += file.directory ? 0 : 1;
  std::cout << "kps-data: backup of " << count << " files (" << totalBytes(files)
            << " bytes) written to " << to << " (" << archive.size() << " bytes)\n";
  return 0;
}

// --- Restoring ------------------------------------------------------------------------

// A path inside the store: no absolute path, no "." or ".." or empty component.
bool plainRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

struct ReadArchive {
  std::string manifest;
  std::vector<StoredFile> files;
};

// Declared ahead because whoseFrame, needed while the frames are still being decompressed, reads
// the manifest through it.
ReadArchive readTar(const std::string& bytes, bool whole);

StoredFile readEntry(struct archive* a, archive_entry* entry, const std::string& name) {
  const mode_t type = archive_entry_filetype(entry);
  // Hard links are asked for separately, since an entry can carry a link target while its type
  // says regular file.
  if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr ||
      (type != AE_IFREG && type != AE_IFDIR))
    throw Refusal{name + ": a link or device in the archive; nothing was restored"};
  std::string path = name;
  if (type == AE_IFDIR && !path.empty() && path.back() == '/') path.pop_back();
  const bool isManifest = path == kManifestName && type == AE_IFREG;
  if (!isManifest) {
    // Everything but the manifest has to lie under "store/". The prefix is cut off afterwards, so
    // "store/DATA/" comes back as "DATA", relative to the directory restored into.
    if (path.rfind(kStorePrefix, 0) != 0 || !plainRelativePath(path.substr(kStorePrefix.size())))
      throw Refusal{name +
                    ": a path outside the store (absolute or with \"..\"); nothing was restored"};
    path = path.substr(kStorePrefix.size());
  }
  StoredFile file{path, type == AE_IFDIR, static_cast<unsigned>(archive_entry_perm(entry)), {}};
  char buffer[65536];
  for (;;) {
    const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
    if (n < 0)
      throw Refusal{path + ": the archive is damaged in this file (" +
                    std::string(archive_error_string(a)) + "); nothing was restored"};
    if (n == 0) break;
    // Tested before each append, so an entry that is too long is stopped during reading, whatever
    // size its header claims.
    if (file.contents.size() + static_cast<size_t>(n) > kMaxStoreFileBytes)
      throw Refusal{path + ": larger than a store file can be; nothing was restored"};
    file.contents.append(buffer, static_cast<size_t>(n));
  }
  return file;
}

// The entry whose frame the k-th is, as far as the frames before it tell (the manifest's
// comes first).
std::string whoseFrame(size_t k, const std::string& tarSoFar) {
  if (k == 0) return "the manifest";
  try {
    const ReadArchive before = readTar(tarSoFar, false);
    const std::vector<std::string> order = parseManifest(before.manifest).order;
    if (k - 1 < order.size()) return order[k - 1];
  } catch (const Refusal&) {
    // The manifest cannot tell: the frame's number has to do.
  }
  return "entry " + std::to_string(k + 1) + " of the archive";
}

// The tar stream of the archive, frame by frame, each checked by zstd against its checksum.
std::string decompressed(const std::string& bytes) {
  std::string tar;
  size_t at = 0;
  for (size_t k = 0; at < bytes.size(); ++k) {
    // Finds where the frame ends without decompressing it; `at` moves on by this size to the next
    // frame.
    const size_t size = ZSTD_findFrameCompressedSize(bytes.data() + at, bytes.size() - at);
    const unsigned long long content =
        ZSTD_isError(size) ? ZSTD_CONTENTSIZE_ERROR
                           : ZSTD_getFrameContentSize(bytes.data() + at, bytes.size() - at);
    // The announced length is checked before the resize below, so a damaged header cannot ask for
    // any amount of memory. An unknown length is refused too, as the buffer could not be sized.
    if (content == ZSTD_CONTENTSIZE_ERROR || content == ZSTD_CONTENTSIZE_UNKNOWN ||
        content > kMaxStoreFileBytes)
      throw Refusal{
          whoseFrame(k, tar) + ": the archive is damaged there (" +
          (k == 0 && tar.empty() && at == 0 ? "or it is no store backup" : "a broken frame") +
          "); nothing was restored"};
    const size_t start = tar.size();
    tar.resize(start + static_cast<size_t>(content));
    const size_t n =
        ZSTD_decompress(tar.data() + start, static_cast<size_t>(content), bytes.data() + at, size);
    if (ZSTD_isError(n) || n != content) {
      // Cuts off the partly filled space of the bad frame, so that whoseFrame reads only frames
      // that decompressed whole.
      tar.resize(start);
      throw Refusal{whoseFrame(k, tar) + ": the archive is damaged there (" +
                    std::string(ZSTD_isError(n) ? ZSTD_getErrorName(n) : "short") +
                    "); nothing was restored"};
    }
    at += size;
  }
  return tar;
}

ReadArchive readArchive(const std::string& bytes) {
  return readTar(decompressed(bytes), true);
}

// The entries of a tar stream; `whole`: the stream must end as an archive ends (a stream
// cut after a frame is read for the manifest only).
ReadArchive readTar(const std::string& bytes, bool whole) {
  ArchiveHandle a(archive_read_new());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    throw Refusal{std::string("no store backup: ") + archive_error_string(a.get())};
  ReadArchive result;
  bool seenManifest = false;
  // Names the last entry that was read whole; if the next header is broken, the message can at
  // least say where the damage begins.
  std::string last = "its start";
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN)
      throw Refusal{"the archive is damaged after " + last + " (" +
                    std::string(archive_error_string(a.get())) + "); nothing was restored"};
    // An entry without a name becomes an empty string, which readEntry refuses as a path outside
    // the store.
    const std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
    StoredFile file = readEntry(a.get(), entry, name);
    last = file.path;
    // Only the first such entry is the manifest. A store file that is itself called "manifest"
    // also arrives under this path once its prefix is cut, and it belongs with the files.
    if (file.path == kManifestName && !seenManifest) {
      seenManifest = true;
      result.manifest = std::move(file.contents);
      if (!whole) break;
    } else {
      result.files.push_back(std::move(file));
    }
  }
  if (!seenManifest) throw Refusal{"the archive has no manifest: no store backup"};
  return result;
}

// Every file against the manifest, before anything is written.
void checkAgainstManifest(const ReadArchive& archive) {
  std::map<std::string, ManifestLine> expected = parseManifest(archive.manifest).files;
  for (const StoredFile& file : archive.files) {
    if (file.directory) continue;
    auto it = expected.find(file.path);
    if (it == expected.end())
      throw Refusal{file.path + ": not in the manifest (or there twice); nothing was restored"};
    if (it->second.size != file.contents.size() || it->second.sha256 != sha256Hex(file.contents))
      throw Refusal{file.path +
                    ": its checksum differs from the manifest's: the archive is "
                    "damaged; nothing was restored"};
    expected.erase(it);
  }
  if (!expected.empty())
    throw Refusal{expected.begin()->first +
                  ": in the manifest but not in the archive; nothing was restored"};
}

int restore(const std::string& archivePath, const std::string& into, bool force) {
  const std::string base = hostCurrentDirectory();
  const std::string source = archivePath[0] == '/' ? archivePath : base + "/" + archivePath;
  const std::string target = into[0] == '/' ? into : base + "/" + into;
  std::string whyNot;
  const std::optional<std::string> bytes = readWholeHostFile(source, kMaxArchiveBytes, &whyNot);
  if (!bytes) throw Refusal{archivePath + ": " + whyNot};
  // The whole archive is unpacked and checked in memory before the target is touched, so damage
  // found here leaves the directory as it was.
  const ReadArchive archive = readArchive(*bytes);
  checkAgainstManifest(archive);
  if (hostFileExists(target) && !hostIsDirectory(target)) throw Refusal{into + " is no directory"};
  // Asked before the lock is acquired, because the lock's file belongs to the store directory and
  // could make an empty one look used.
  if (!force && !hostDirectoryEmptyOrMissing(target))
    throw Refusal{into +
                  " is not empty: name an empty or new directory, or add --force to "
                  "restore over what it holds"};
  HostTreeWriter writer(target);
  std::string busy;
  const auto lock = StoreLock::acquire(target, holderText("restore"), busy);
  if (!lock) {
    std::cerr << "kps-data restore: " << busy << "; try again when it has ended\n";
    return kExitStoreBusy;
  }
  size_t count = 0;
  // Only the archive's entries are written and nothing is removed, so with --force, files that the
  // archive does not have stay beside the restored ones.
  for (const StoredFile& file : archive.files) {
    if (file.directory) {
      // The owner's bits are added so that files can be created inside: a directory saved as 0555
      // is made as 0755.
      writer.makeDirectory(file.path, file.mode | 0700);
      continue;
    }
    writer.writeFile(file.path, file.contents, file.mode);
    std::cout << "  " << file.path << " (" << file.contents.size() << " bytes)\n";
    ++count;
  }
  std::cout << "kps-data: restored " << count << " files (" << totalBytes(archive.files)
            << " bytes) into " << into << "\n";
  return 0;
}

template <typename Job>
int refusing(const char* command, Job job) {
  // libsodium has to be started before sha256Hex is used. The call returns 1 when it was started
  // already, so only a negative result is a failure.
  if (sodium_init() < 0) {
    std::cerr << "kps-data " << command << ": libsodium cannot start\n";
    return kExitFailed;
  }
  try {
    // The job's own result becomes the exit code, which is how a busy store keeps its separate
    // value; a Refusal or an Error ends in kExitFailed.
    return job();
  } catch (const Refusal& refusal) {
    std::cerr << "kps-data " << command << ": " << refusal.line << "\n";
  } catch (const Error& error) {
    std::cerr << "kps-data " << command << ": " << error.what() << "\n";
  }
  return kExitFailed;
}

}  // namespace

int runBackupCommand(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "--to" || args[1].empty()) {
    std::cerr << "usage: kps-data backup --to FILE\n";
    return kExitUsage;
  }
  return refusing("backup", [&] { return backup(args[1]); });
}

int runRestoreCommand(const std::vector<std::string>& args) {
  std::string archive;
  std::string into;
  bool force = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // An --into that is the last argument has no directory after it and falls through to the usage
    // message.
    if (args[i] == "--into" && i + 1 < args.size() && into.empty())
      into = args[++i];
    else if (args[i] == "--force")
      force = true;
    else if (archive.empty() && !args[i].starts_with("--"))
      archive = args[i];
    else
      archive = into = {};
  }
  if (archive.empty() || into.empty()) {
    std::cerr << "usage: kps-data restore FILE --into DIR [--force]\n";
    return kExitUsage;
  }
  return refusing("restore", [&] { return restore(archive, into, force); });
}

}  // namespace kps
