#include "host/posix/host_env.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

#include "platform/fault.h"

extern char** environ;

namespace korvale {

bool directoryExists(const std::string& hostPath) {
  struct stat st{};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool entryExists(const std::string& hostPath) {
  struct stat st{};
  return ::stat(hostPath.c_str(), &st) == 0;
}

void createDirectories(const std::string& hostPath) {
  std::string partial;
  for (std::size_t i = 0; i <= hostPath.size(); ++i) {
    // Runs before the slash is appended: "a/b" makes "a", then "a/b". A leading slash finds
    // partial empty and makes nothing.
    if (i == hostPath.size() || hostPath[i] == '/') {
      // EEXIST is tolerated since another process may create the directory after the check.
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
    // Splits at the first '=', so "A=b=c" maps A to "b=c".
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  return env;
}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::string localTimestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

DirectoryLock::DirectoryLock(const std::string& hostPath) {
  // The flock belongs to this open descriptor, so directory_ must stay open while the lock is
  // needed.
  directory_.reset(::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory_) {
    error_ = errno;
    return;
  }
  for (;;) {
    // LOCK_NB fails with EWOULDBLOCK instead of waiting for the holder.
    if (::flock(directory_.get(), LOCK_EX | LOCK_NB) == 0) {
      state_ = State::Held;
      return;
    }
    if (errno == EINTR) continue;
    error_ = errno;
    state_ = error_ == EWOULDBLOCK ? State::TakenByAnother : State::NotPossible;
    return;
  }
}

}  // namespace korvale
