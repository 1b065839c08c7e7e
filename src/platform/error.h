#pragma once
// Failures as the programs see them: an error number in the old platform's numbering
// and the location (source line) of the failing call. Host errors are translated into
// these numbers in exactly one place, errorNumberFromErrno().

#include <stdexcept>
#include <string>
#include <string_view>

namespace kps {

namespace err {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileName = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kDeviceIo = 57;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileNameForm = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace err

// True for the three numbers that mean "the printer is not ready" (the operator can
// clear the condition and the failed operation is repeated).
inline bool isPrinterNotReady(int number) {
  return number == err::kDeviceTimeout || number == err::kDeviceFault || number == err::kOutOfPaper;
}

// Input quoted in a message: bytes below 32 and from 127 up as \xHH, cut after about
// `maxBytes` characters (then "..."), so that a message neither reaches the terminal as
// control sequences nor grows with its input.
inline constexpr size_t kQuotedInputBytes = 120;
std::string printable(std::string_view text, size_t maxBytes = kQuotedInputBytes);

class Error : public std::runtime_error {
 public:
  // The detail often quotes a name from a data file; it is kept printable and short.
  Error(int number, const std::string& detail, unsigned location = 0)
      : std::runtime_error(printable(detail, kMaxDetailBytes)),
        number_(number),
        location_(location) {}
  static constexpr size_t kMaxDetailBytes = 400;
  int number() const { return number_; }
  // Source line of the failing call; 0 until a frame service stamps it.
  unsigned location() const { return location_; }
  void setLocation(unsigned location) { location_ = location; }

 private:
  int number_;
  unsigned location_;
};

// The one translation from host errno values to error numbers.
int errorNumberFromErrno(int errnoValue);
[[noreturn]] void throwErrno(int errnoValue, const std::string& what);

}  // namespace kps
