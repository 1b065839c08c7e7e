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

void throwErrno(int errnoValue, const std::string& what) {
  throw Error(errorNumberFromErrno(errnoValue), what + ": " + std::strerror(errnoValue));
}

}  // namespace kps
