#include "platform/file_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

#include "platform/disk.h"

namespace kps {
namespace {

// A mapped file cut short by another program raises SIGBUS at the first look at a page
// past its new end. The handler puts a page of zero bytes in the place of that page and
// marks the mapping, so the reader sees the cut and reports it through the error trap
// instead of the process dying without a word (and leaving its temporary files behind).
struct GuardedRange {
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> cut{false};
};
constexpr int kGuardedRanges = 16;
GuardedRange guardedRanges[kGuardedRanges];
std::mutex guardedRangesLock;  // taking and giving back places (never in the handler)
struct sigaction busErrorBefore;
uintptr_t pageBytes = 4096;

void onBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (GuardedRange& range : guardedRanges) {
    if (address < range.begin.load() || address >= range.end.load()) continue;
    void* page = reinterpret_cast<void*>(address & ~(pageBytes - 1));
    if (::mmap(page, pageBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
        MAP_FAILED)
      break;
    range.cut.store(true);
    return;  // the look is made again, at the zero page
  }
  // Not one of ours: as before this handler was there.
  if ((busErrorBefore.sa_flags & SA_SIGINFO) != 0 && busErrorBefore.sa_sigaction != nullptr) {
    busErrorBefore.sa_sigaction(signal, info, context);
    return;
  }
  if (busErrorBefore.sa_handler != SIG_DFL && busErrorBefore.sa_handler != SIG_IGN) {
    busErrorBefore.sa_handler(signal);
    return;
  }
  ::signal(SIGBUS, SIG_DFL);  // the fault comes again and ends the process as it would
}

void installBusErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    pageBytes = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = &onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &busErrorBefore);
  });
}

int guardRange(const char* data, size_t length) {
  installBusErrorHandler();
  std::lock_guard<std::mutex> hold(guardedRangesLock);
  for (int i = 0; i < kGuardedRanges; ++i) {
    GuardedRange& range = guardedRanges[i];
    if (range.end.load() != 0) continue;
    range.cut.store(false);
    range.begin.store(reinterpret_cast<uintptr_t>(data));
    range.end.store(reinterpret_cast<uintptr_t>(data) + length);
    return i;
  }
  return -1;  // more mappings than places: that one is not guarded
}

void unguardRange(int place) {
  std::lock_guard<std::mutex> hold(guardedRangesLock);
  guardedRanges[place].end.store(0);
  guardedRanges[place].begin.store(0);
}

}  // namespace

// Members initialize in declaration order, so data_ and size_ are read from the parameter before
// copy_ takes it over. A size of 10 over a 6-byte copy becomes 6.
FileMapping::FileMapping(LargeBuffer copy, size_t size)
    : data_(copy.data()), size_(size <= copy.size() ? size : copy.size()), copy_(std::move(copy)) {}

FileMapping FileMapping::ofHostFile(int fd, size_t length) {
  FileMapping mapping;
  if (length == 0) return mapping;
  void* memory = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  mapping.data_ = static_cast<const char*>(memory);
  mapping.size_ = length;
  mapping.mappedSize_ = length;
  mapping.guard_ = guardRange(mapping.data_, length);
  return mapping;
}

bool FileMapping::cut() const {
  return guard_ >= 0 && guardedRanges[guard_].cut.load(std::memory_order_relaxed);
}

FileMapping::~FileMapping() {
  release();
}

FileMapping::FileMapping(FileMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mappedSize_(std::exchange(other.mappedSize_, 0)),
      guard_(std::exchange(other.guard_, -1)),
      copy_(std::move(other.copy_)) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mappedSize_ = std::exchange(other.mappedSize_, 0);
    guard_ = std::exchange(other.guard_, -1);
    copy_ = std::move(other.copy_);
  }
  return *this;
}

void FileMapping::release() {
  if (guard_ >= 0) unguardRange(guard_);
  guard_ = -1;
  if (mappedSize_ != 0) ::munmap(const_cast<char*>(data_), mappedSize_);
  data_ = nullptr;
  size_ = 0;
  mappedSize_ = 0;
  copy_ = LargeBuffer();
}

// A disk without mappings reads the bytes into memory of its own.
FileMapping DiskFile::mapWhole(uint64_t length) {
  if (length == 0) return {};
  LargeBuffer copy(static_cast<size_t>(length));
  const size_t got = readAt(0, copy.data(), copy.size());
  return FileMapping(std::move(copy), got);
}

}  // namespace kps
