#include "host/host_folder.h"

namespace korvale {

FileRefused::FileRefused(Reason reason, std::uint64_t size, std::size_t limit)
    : std::runtime_error("file refused"), reason_(reason) {
  switch (reason) {
    case Reason::Folder: explanation_ = "a folder, not a file"; break;
    case Reason::NotRegular: explanation_ = kNotAFileWords; break;
    case Reason::TooLarge:
      explanation_ = std::to_string(size) + " bytes or more, larger than the " + std::to_string(limit) +
                     " bytes such a file can hold";
      break;
    case Reason::NoProgress: explanation_ = "a file that gives no bytes without waiting (such as /proc/kmsg)"; break;
  }
}

std::string shownHostPath(std::string path) {
  if (kHostSeparator != '/')
    for (char& c : path)
      if (c == '/') c = kHostSeparator;
  return path;
}

std::string joinedHostPath(const std::string& folder, const std::string& name) {
  std::string path = shownHostPath(folder);
  if (!path.empty() && path.back() != kHostSeparator && path.back() != '/') path += kHostSeparator;
  return path + name;
}

HostFolder::HostFolder() = default;
HostFolder::~HostFolder() = default;
HostFolder::HostFolder(const HostFolder&) = default;
HostFolder& HostFolder::operator=(const HostFolder&) = default;
HostFolder::HostFolder(std::shared_ptr<Held> held) : held_(std::move(held)) {}


}  // namespace korvale
