#pragma once
// One numbering for every fault of the program (the DOS BASIC error codes that
// the recoveries compare against), and the one exception type that carries it.
#include <stdexcept>
#include <string>

namespace korvale {

namespace errc {
inline constexpr int kDeviceTimeout = 24;     // printer does not answer
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kInternal = 51;          // also a disk fault without a better code
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;      // also: no match for a pattern, no such drive
inline constexpr int kBadFileMode = 54;       // e.g. a screen image without its marker
inline constexpr int kDeviceIo = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kBadFileName = 64;     // a name the file system cannot hold
inline constexpr int kInputPastEnd = 62;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kWriteProtected = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kMediaError = 72;
inline constexpr int kPathAccess = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace errc

// A fault of the program or of the machine: `code` in the numbering above,
// `place` names what was being done (a file name, "printer", ...), `hint`
// is an optional sentence a user can act on.
class Fault : public std::runtime_error {
 public:
  Fault(int code, std::string place, std::string hint = {});
  int code() const { return code_; }
  const std::string& place() const { return place_; }
  const std::string& hint() const { return hint_; }

 private:
  int code_;
  std::string place_;
  std::string hint_;
};

// The code a host errno value maps onto.
int faultCodeForErrno(int err);

// A fault in plain words, for the messages of the batch commands (the DOS
// error number is for the screens): what failed and why, "o.pdf: File too
// large" or "A:NAVEX07.DTA: no such file". The place is left out when it
// is `known` (the message names it already); the hint is not included.
std::string faultInWords(const Fault& fault, const std::string& known = "");

// Printer faults: the group the shared recovery answers with the printer window.
bool isPrinterFault(int code);

}  // namespace korvale
