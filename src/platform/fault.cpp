#include "platform/fault.h"

#include <cerrno>

namespace korvale {

Fault::Fault(int code, std::string place, std::string hint)
    : std::runtime_error("Error " + std::to_string(code) + " in " + place),
      code_(code),
      place_(std::move(place)),
      hint_(std::move(hint)) {}

int faultCodeForErrno(int err) {
  switch (err) {
    case ENOENT: return errc::kFileNotFound;
    case ENOSPC:
    case EFBIG:  // past the file size limit: no more room, as on a full disk
      return errc::kDiskFull;
#ifdef EDQUOT
    case EDQUOT: return errc::kDiskFull;
#endif
    case EROFS: return errc::kWriteProtected;
    case EACCES:
    case EPERM: return errc::kPathAccess;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return errc::kPathNotFound;
    case EISDIR: return errc::kPathAccess;
    case EMFILE:
    case ENFILE: return errc::kTooManyFiles;
    case EIO: return errc::kMediaError;
    case EBADF: return errc::kBadFileNumber;
    case ENXIO:
    case ENODEV: return errc::kDiskNotReady;
    case EBUSY: return errc::kDeviceUnavailable;
    case ETIMEDOUT: return errc::kDeviceTimeout;
    default: return errc::kInternal;
  }
}

bool isPrinterFault(int code) {
  switch (code) {
    case errc::kDeviceTimeout:
    case errc::kDeviceFault:
    case errc::kOutOfPaper:
    case errc::kDeviceIo:
    case errc::kDeviceUnavailable:
    case errc::kDiskNotReady: return true;
    default: return false;
  }
}

}  // namespace korvale
