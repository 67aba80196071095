#include "host/windows/win32.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace korvale {

std::wstring widen(std::string_view utf8) {
  // The conversion call fails for a length of 0, so empty text is answered here. Otherwise one
  // call measures and a second fills; the explicit length keeps a terminator out of the result.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
  return wide;
}

std::string narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

int errnoForWinError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_PATH_NOT_FOUND: return ENOENT;  // a folder on the way is missing, as ENOENT says
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return ENOENT;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_NOT_ENOUGH_QUOTA: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_NOT_READY:
    case ERROR_DEVICE_NOT_CONNECTED: return ENXIO;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_BUSY:
    case ERROR_DIR_NOT_EMPTY: return EBUSY;
    case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_SEM_TIMEOUT: return ETIMEDOUT;
    default: return EIO;
  }
}


// The words Windows itself gives for the error each code stands for (its
// system messages), so that a message reads as the user's other programs
// do; the codes come from errnoForWinError.
std::string hostErrorText(int error) {
  switch (error) {
    case ENOENT: return "The system cannot find the file specified";
    case ENOTDIR: return "The directory name is invalid";
    case EISDIR: return "It is a folder, not a file";
    case ENAMETOOLONG: return "The file name or extension is too long";
    case EACCES:
    case EPERM: return "Access is denied";
    case EEXIST: return "The file exists";
    case ENOSPC: return "There is not enough space on the disk";
    case EFBIG: return "The file is too large";
    case EROFS: return "The media is write protected";
    case ENXIO:
    case ENODEV: return "The device is not ready";
    case EMFILE:
    case ENFILE: return "The system cannot open the file (too many open files)";
    case EBADF: return "The handle is invalid";
    case EBUSY: return "The requested resource is in use";
    case ELOOP: return "It is a link, which is not followed here";
    case ENOMEM: return "Not enough memory is available";
    case EPIPE: return "The pipe has been ended";
    case ETIMEDOUT: return "The operation timed out";
    case EINVAL: return "The parameter is incorrect";
    case EIO: return "The request could not be performed because of an I/O device error";
    default: return "Error " + std::to_string(error);
  }
}

Handle& Handle::operator=(Handle&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

HANDLE Handle::release() noexcept {
  HANDLE h = h_;
  h_ = nullptr;
  return h;
}

void Handle::reset(HANDLE h) noexcept {
  if (h == INVALID_HANDLE_VALUE) h = nullptr;
  // Resetting to the handle already held must not close it, or h_ would keep a dead handle.
  if (h_ != nullptr && h_ != h) ::CloseHandle(h_);
  h_ = h;
}

std::wstring longPath(const std::string& hostPath) {
  std::wstring wide = widen(hostPath.empty() ? "." : hostPath);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) throw winError(::GetLastError());
  std::wstring full(n, L'\0');
  n = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (n == 0) throw winError(::GetLastError());
  full.resize(n);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  if (full.rfind(L"\\\\.\\", 0) == 0) return full;  // a device keeps its own form
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring childPath(const std::wstring& folder, const std::string& name) {
  std::wstring path = folder;
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path + widen(name);
}

bool startedInOwnWindow() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  ::GetStartupInfoW(&startup);
  DWORD processes[2];
  // The call returns the number of processes even when the array is too small, so 1 means this
  // program is alone on the console.
  return (startup.dwFlags & STARTF_TITLEISLINKNAME) != 0 && ::GetConsoleProcessList(processes, 2) == 1;
}

int writeAllTo(HANDLE handle, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit length, so 3 GiB go out as at least three writes.
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return errnoForWinError(::GetLastError());
    // A success that wrote nothing would otherwise loop for ever.
    if (written == 0) return EIO;
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace korvale
