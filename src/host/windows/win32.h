#pragma once
// The small kit every Windows host file shares: UTF-8 and UTF-16 texts, an
// owned HANDLE, Win32 errors as the host error's errno-style codes, and host paths in their long form.
#include <windows.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "host/host_error.h"

namespace korvale {

// UTF-8 to UTF-16 and back; bytes that are not UTF-8 become U+FFFD.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

// The errno value a Win32 error code stands for (EIO when none fits).
int errnoForWinError(DWORD error);

// The host error of a failed Win32 call: its code mapped once, here, to the
// errno-style code every host's error carries.
inline HostError winError(DWORD error) { return HostError(errnoForWinError(error)); }

// An owned handle, closed exactly once. Both "no handle" values (null and
// INVALID_HANDLE_VALUE) count as empty. Move-only.
class Handle {
 public:
  Handle() noexcept = default;
  explicit Handle(HANDLE h) noexcept : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  Handle(Handle&& other) noexcept : h_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  HANDLE get() const noexcept { return h_; }
  bool valid() const noexcept { return h_ != nullptr; }
  explicit operator bool() const noexcept { return valid(); }
  HANDLE release() noexcept;
  void reset(HANDLE h = nullptr) noexcept;

 private:
  HANDLE h_ = nullptr;
};

// A host path (UTF-8, "/" or "\" between its parts, relative or absolute) as
// an absolute path in the "\\?\" form, which has no length limit and takes
// every name literally. Throws HostError.
std::wstring longPath(const std::string& hostPath);
// A long path and one more name below it.
std::wstring childPath(const std::wstring& folder, const std::string& name);

// Whether the program was started from a shortcut (the Start-menu entry)
// into a console window that no shell shares: then it may size the window,
// and keeps it open until its last message is read.
bool startedInOwnWindow();

// Writes all of `bytes` to a handle; 0 or the errno.
[[nodiscard]] int writeAllTo(HANDLE handle, std::string_view bytes) noexcept;

}  // namespace korvale
