#include "host/host_error.h"

namespace korvale {

HostError::HostError(int error) : std::runtime_error(hostErrorText(error)), error_(error) {}

Fault hostFault(int error, const std::string& place) {
  return Fault(faultCodeForErrno(error), place + " (" + hostErrorText(error) + ")");
}

}  // namespace korvale
