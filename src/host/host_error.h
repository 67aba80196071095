#pragma once
// The one error of a failed host call, on every host: an errno-style code
// (a Windows host maps its own codes where it reads them), and the words a
// user of that host knows for it.
#include <stdexcept>
#include <string>

#include "platform/fault.h"

namespace korvale {

// The host's words for an errno-style code: the C library's on POSIX
// ("No such file or directory"), the system's own on Windows ("The system
// cannot find the file specified").
std::string hostErrorText(int error);

// A host call that failed, with the errno-style code it gave.
class HostError : public std::runtime_error {
 public:
  explicit HostError(int error);
  int error() const noexcept { return error_; }

 private:
  int error_;
};

// A Fault for a failed host call on `place`: the code's fault number, the
// host's words for it after the place.
Fault hostFault(int error, const std::string& place);

}  // namespace korvale
