/*
 * Turns host errno values into the programs' error numbers and makes message text printable.
 * throwErrno() joins the two: it looks up the number, and Error's constructor passes the detail
 * through printable().
 */
#include "platform/error.h"

#include <cerrno>
#include <cstring>

namespace kps {

int errorNumberFromErrno(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return err::kFileNotFound;
    case ENOTDIR:
      return err::kPathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return err::kPermissionDenied;
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
      return err::kPathFileAccess;
    case EEXIST:
      return err::kFileAlreadyExists;
    case ENAMETOOLONG:
    case EINVAL:
      return err::kBadFileNameForm;
    case EMFILE:
    case ENFILE:
      return err::kTooManyFiles;
    case ENOMEM:
      return err::kOutOfMemory;
    default:
      return err::kDeviceIo;
  }
}

std::string printable(std::string_view text, size_t maxBytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Tested before a byte is added, so an escape can pass the limit: with maxBytes 4, three
    // letters and a control byte give 7 characters, then "..." if more text follows.
    if (out.size() >= maxBytes) {
      out += "...";
      break;
    }
    // Unsigned, because a negative char would index kHex out of range.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 32 && byte < 127) {
      out += static_cast<char>(byte);
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

void throwErrno(int errnoValue, const std::string& what) {
  throw Error(errorNumberFromErrno(errnoValue), what + ": " + std::strerror(errnoValue));
}

}  // namespace kps
