#include "host/windows/host_io.h"

#include "host/temp_names.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace korvale {
namespace {

// Whether a process of that id runs now: one that cannot be opened runs
// unless there is no such process; one that has ended but whose handle is
// still held somewhere has an exit code.
bool runningProcess(DWORD pid) {
  Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD exitCode = 0;
  return !::GetExitCodeProcess(process.get(), &exitCode) || exitCode == STILL_ACTIVE;
}

}  // namespace

Handle openFolder(const std::wstring& path, bool followLink) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  Handle folder(::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!folder) throw winError(::GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(folder.get(), &info)) throw winError(::GetLastError());
  if (!followLink && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    throw winError(ERROR_CANT_RESOLVE_FILENAME);
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) throw winError(ERROR_DIRECTORY);
  return folder;
}

Handle openForReading(const std::wstring& path, bool followLink) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            flags, nullptr));
  if (!file) throw winError(::GetLastError());
  if (!followLink && ::GetFileType(file.get()) == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file.get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      throw winError(ERROR_CANT_RESOLVE_FILENAME);
  }
  return file;
}

std::string readRegularFile(const Handle& file, std::size_t limit) {
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) throw FileRefused(FileRefused::Reason::NotRegular, 0, limit);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) throw winError(::GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw FileRefused(FileRefused::Reason::Folder, 0, limit);
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > limit) throw FileRefused(FileRefused::Reason::TooLarge, size, limit);
  std::string bytes;
  char buffer[16384];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) throw winError(::GetLastError());
    if (got == 0) return bytes;
    bytes.append(buffer, got);
    // A file that grows while it is read stops at the limit too.
    if (bytes.size() > limit) throw FileRefused(FileRefused::Reason::TooLarge, bytes.size(), limit);
  }
}

bool holdsOutputKind(const Handle& file, OutputKind kind) {
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return true;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) throw winError(::GetLastError());
  if (size.QuadPart == 0) return true;
  // A PDF's first five bytes; the last three of printer bytes (a printout
  // ends with a form feed, and the line end after it).
  constexpr std::string_view kPdfMark = "%PDF-";
  const bool pdf = kind == OutputKind::Pdf;
  const auto total = static_cast<std::uint64_t>(size.QuadPart);
  const std::uint64_t want = pdf ? kPdfMark.size() : std::min<std::uint64_t>(total, 3);
  if (total < want) return false;
  OVERLAPPED at{};
  const std::uint64_t offset = pdf ? 0 : total - want;
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  char bytes[5] = {};
  DWORD got = 0;
  if (!::ReadFile(file.get(), bytes, static_cast<DWORD>(want), &got, &at)) throw winError(::GetLastError());
  if (got != want) return false;
  std::string_view read(bytes, got);
  if (pdf) return read == kPdfMark;
  if (!read.empty() && read.back() == '\n') read.remove_suffix(1);
  if (!read.empty() && read.back() == '\r') read.remove_suffix(1);
  return !read.empty() && read.back() == '\f';
}

bool sameFile(const Handle& a, const Handle& b) {
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  // The volume serial number and file index together identify a file. If either query fails, the
  // files count as different.
  return ::GetFileInformationByHandle(a.get(), &x) && ::GetFileInformationByHandle(b.get(), &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

EntryType entryType(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // Any failure gives None, including a path that may not be examined, not just a missing one.
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryType::None;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryType::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryType::Folder;
  return EntryType::File;
}

std::vector<FolderEntry> folderEntries(const std::wstring& folder) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = childPath(folder, "*");
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return entries;
    throw winError(error);
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back({narrow(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return entries;
}

std::uint64_t currentProcessId() { return ::GetCurrentProcessId(); }

bool processRuns(std::uint64_t processId) {
  return processId != 0 && processId <= 0xFFFFFFFFu && runningProcess(static_cast<DWORD>(processId));
}

std::uint64_t randomSeed() {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart) ^ (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40);
}

int removeStaleTemporaryFiles(const std::wstring& folder) {
  int removed = 0;
  try {
    for (const FolderEntry& entry : folderEntries(folder))
      if (!entry.isFolder && classifyTempName(entry.name) == TempName::Stale && ::DeleteFileW(childPath(folder, entry.name).c_str()))
        ++removed;
  } catch (const HostError&) {
    // A folder that cannot be listed has nothing we can clean.
  }
  return removed;
}

}  // namespace korvale
