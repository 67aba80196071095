#include "host/windows/host_env.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwctype>

#include "host/windows/command_line.h"
#include "host/windows/console_text.h"
#include "platform/fault.h"

namespace korvale {

bool directoryExists(const std::string& hostPath) {
  try {
    const DWORD attributes = ::GetFileAttributesW(longPath(hostPath).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  } catch (const HostError&) {
    return false;
  }
}

bool entryExists(const std::string& hostPath) {
  try {
    return ::GetFileAttributesW(longPath(hostPath).c_str()) != INVALID_FILE_ATTRIBUTES;
  } catch (const HostError&) {
    return false;
  }
}

void createDirectories(const std::string& hostPath) {
  std::wstring full;
  try {
    full = longPath(hostPath);
  } catch (const HostError& e) {
    throw hostFault(e.error(), hostPath);
  }
  // Every folder after the root ("\\?\C:\" or "\\?\UNC\server\share\").
  std::size_t start = full.rfind(L"\\\\?\\UNC\\", 0) == 0 ? full.find(L'\\', full.find(L'\\', 8) + 1) : 7;
  for (std::size_t i = start; i != std::wstring::npos && i <= full.size(); ++i) {
    if (i != full.size() && full[i] != L'\\') continue;
    const std::wstring partial = full.substr(0, i);
    const DWORD attributes = ::GetFileAttributesW(partial.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (!::CreateDirectoryW(partial.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
      throw hostFault(errnoForWinError(::GetLastError()), narrow(partial.substr(4)));
  }
}

std::string currentDirectory() {
  DWORD n = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring dir(n, L'\0');
  n = ::GetCurrentDirectoryW(n, dir.data());
  if (n == 0) return ".";
  dir.resize(n);
  return narrow(dir);
}

std::map<std::string, std::string> environmentMap() {
  std::map<std::string, std::string> env;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return env;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    std::string kv = narrow(entry);
    // "=C:=C:\dir" entries keep the current folder of each drive: not variables.
    std::size_t eq = kv.find('=', 1);
    if (kv.empty() || kv[0] == '=' || eq == std::string::npos) continue;
    env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  ::FreeEnvironmentStringsW(block);
  return env;
}

bool standardErrorIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::string localTimestamp() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  char text[32];
  std::snprintf(text, sizeof text, "%04u%02u%02u-%02u%02u%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
                local.wMinute, local.wSecond);
  return text;
}

std::vector<std::string> commandLineArguments() {
  std::vector<std::string> args;
  const std::vector<std::wstring> words = splitCommandLine(::GetCommandLineW());
  for (std::size_t i = 1; i < words.size(); ++i) args.push_back(narrow(words[i]));
  return args;
}

void prepareStandardStreams() {
  ::_setmode(_fileno(stdin), _O_BINARY);
  ::_setmode(_fileno(stdout), _O_BINARY);
  ::_setmode(_fileno(stderr), _O_BINARY);
  // The C runtime takes every character device (NUL as well as a console)
  // for a terminal and writes to it unbuffered; what is not a console is
  // written in large pieces, as on Linux.
  DWORD mode = 0;
  if (!::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode)) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  // A console window shows the UTF-8 text as it is meant; its own code page
  // comes back at exit.
  static const UINT shellCodePage = ::GetConsoleOutputCP();
  if (shellCodePage != 0 && shellCodePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
    std::atexit([] { ::SetConsoleOutputCP(shellCodePage); });
  writeConsoleStreamsAsText();
}

void keepOwnWindowUntilRead() {
  if (!startedInOwnWindow()) return;
  std::fputs("Press Return to close this window.", stderr);
  std::fflush(stderr);
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  ::FlushConsoleInputBuffer(in);
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!::ReadConsoleInputW(in, &record, 1, &got) || got == 0) return;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        (record.Event.KeyEvent.wVirtualKeyCode == VK_RETURN || record.Event.KeyEvent.wVirtualKeyCode == VK_ESCAPE))
      return;
  }
}

namespace {

// The directory's own path, whatever spelling, link or case named it.
std::wstring finalPath(HANDLE directory) {
  DWORD n = ::GetFinalPathNameByHandleW(directory, nullptr, 0, FILE_NAME_NORMALIZED);
  if (n == 0) return {};
  std::wstring path(n, L'\0');
  n = ::GetFinalPathNameByHandleW(directory, path.data(), n, FILE_NAME_NORMALIZED);
  path.resize(n);
  return path;
}

}  // namespace

DirectoryLock::DirectoryLock(const std::string& hostPath) {
  try {
    directory_.reset(::CreateFileW(longPath(hostPath).c_str(), FILE_LIST_DIRECTORY,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  } catch (const HostError& e) {
    error_ = e.error();
    return;
  }
  if (!directory_) {
    error_ = errnoForWinError(::GetLastError());
    return;
  }
  std::wstring path = finalPath(directory_.get());
  if (path.empty()) {
    error_ = errnoForWinError(::GetLastError());
    return;
  }
  // Mutex names cannot hold a backslash: the name carries a hash of the
  // upper-cased path (NTFS names ignore case).
  std::uint64_t hash = 14695981039346656037ULL;
  for (wchar_t c : path) {
    hash ^= static_cast<std::uint64_t>(std::towupper(static_cast<wint_t>(c)));
    hash *= 1099511628211ULL;
  }
  wchar_t name[64];
  std::swprintf(name, 64, L"Global\\korvale-workdir-%016llx", static_cast<unsigned long long>(hash));
  mutex_.reset(::CreateMutexW(nullptr, FALSE, name));
  if (!mutex_) {
    std::swprintf(name, 64, L"Local\\korvale-workdir-%016llx", static_cast<unsigned long long>(hash));
    mutex_.reset(::CreateMutexW(nullptr, FALSE, name));
  }
  if (!mutex_) {
    error_ = errnoForWinError(::GetLastError());
    return;
  }
  switch (::WaitForSingleObject(mutex_.get(), 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: state_ = State::Held; return;  // abandoned: its holder ended without letting go
    case WAIT_TIMEOUT: state_ = State::TakenByAnother; error_ = EWOULDBLOCK; return;
    default: error_ = errnoForWinError(::GetLastError()); return;
  }
}

DirectoryLock::~DirectoryLock() {
  if (state_ == State::Held) ::ReleaseMutex(mutex_.get());
}

}  // namespace korvale
