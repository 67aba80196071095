/*
 * Gives startup code its directories and environment through plain POSIX calls; only directory
 * creation reports failure, as a Fault.
 */
#include "platform/host/host_env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/fault.h"

extern char** environ;

namespace korvale {

bool directoryExists(const std::string& hostPath) {
  struct stat st{};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void createDirectories(const std::string& hostPath) {
  std::string partial;
  for (std::size_t i = 0; i <= hostPath.size(); ++i) {
    // The loop runs one step past the end so the last component is made too: "/a/b" creates "/a",
    // then "/a/b". EEXIST is accepted because another process may create the folder between check
    // and mkdir.
    if (i == hostPath.size() || hostPath[i] == '/') {
      if (!partial.empty() && !directoryExists(partial) && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
        throw hostFault(errno, partial);
    }
    if (i < hostPath.size()) partial += hostPath[i];
  }
}

std::string currentDirectory() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return ".";
  return buf;
}

std::map<std::string, std::string> environmentMap() {
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string kv = *e;
    std::size_t eq = kv.find('=');
    // Splits at the first '=', so a value may itself contain more of them.
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  return env;
}

}  // namespace korvale
