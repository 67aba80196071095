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
    // A symlink loop or an overlong name counts as a bad path, not as a missing file.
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

namespace {

// What a code means, for a fault whose place does not say why.
const char* codeInWords(int code) {
  switch (code) {
    case errc::kDeviceTimeout: return "the device does not answer";
    case errc::kDeviceFault: return "the device reports a fault";
    case errc::kOutOfPaper: return "out of paper";
    case errc::kBadFileNumber: return "not an open file";
    case errc::kFileNotFound: return "no such file";
    case errc::kBadFileMode: return "not a file of this kind";
    case errc::kDeviceIo: return "the device failed to read or write";
    case errc::kDiskFull: return "no room left";
    case errc::kBadFileName: return "not a name a file can have";
    case errc::kInputPastEnd: return "the file ends early";
    case errc::kTooManyFiles: return "too many open files";
    case errc::kDeviceUnavailable: return "not available";
    case errc::kWriteProtected: return "write-protected";
    case errc::kDiskNotReady: return "not ready";
    case errc::kMediaError: return "the disk cannot be read or written";
    case errc::kPathAccess: return "access denied";
    case errc::kPathNotFound: return "no such folder";
    default: return "an internal error";
  }
}

}  // namespace

std::string faultInWords(const Fault& fault, const std::string& known) {
  // A host fault's place ends with the system's reason: "o.pdf (File too large)".
  std::string place = fault.place();
  std::string why;
  const std::size_t open = place.rfind(" (");
  if (!place.empty() && place.back() == ')' && open != std::string::npos) {
    why = place.substr(open + 2, place.size() - open - 3);
    place.resize(open);
  }
  if (why.empty()) why = codeInWords(fault.code());
  return place.empty() || place == known ? why : place + ": " + why;
}

bool isPrinterFault(int code) {
  switch (code) {
    case errc::kDeviceTimeout:
    case errc::kDeviceFault:
    case errc::kOutOfPaper:
    case errc::kDeviceIo:
    // EBUSY, ENXIO and ENODEV map onto this code and the next, so those host errors also count as
    // printer faults.
    case errc::kDeviceUnavailable:
    case errc::kDiskNotReady: return true;
    default: return false;
  }
}

}  // namespace korvale
