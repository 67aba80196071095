#pragma once
// Small host services for main() and the batch commands: directories, the
// environment and the local time. Each host implements them (host/posix,
// host/windows); host paths are UTF-8 text on both.
#include <map>
#include <string>

namespace korvale {

// Creates a directory and its parents (like mkdir -p). Throws a Fault.
void createDirectories(const std::string& hostPath);
bool directoryExists(const std::string& hostPath);
// Whether anything at all stands at the path (a file, a device, a folder).
bool entryExists(const std::string& hostPath);
std::string currentDirectory();
std::map<std::string, std::string> environmentMap();
// Whether standard error goes to a terminal.
bool standardErrorIsTerminal();
// The local date and time as YYYYMMDD-HHMMSS.
std::string localTimestamp();

}  // namespace korvale
