#pragma once
// Small host services for main(): directories and the environment.
#include <map>
#include <string>

namespace korvale {

// Creates a directory and its parents (like mkdir -p). Throws a Fault.
void createDirectories(const std::string& hostPath);
bool directoryExists(const std::string& hostPath);
std::string currentDirectory();
std::map<std::string, std::string> environmentMap();

}  // namespace korvale
