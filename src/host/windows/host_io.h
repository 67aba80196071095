#pragma once
// Files and folders by Win32 handle: bounded reads of regular files, folder
// listings, and the atomic file that every file the program writes goes
// through. What makes an object throws HostError; callers turn its errno into
// the Fault of their own device.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_folder.h"
#include "host/output_kind.h"
#include "host/windows/win32.h"

namespace korvale {

// A held folder on this host: its long path and its handle.
struct HostFolder::Held {
  std::wstring path;  // the long form
  Handle handle;
  std::shared_ptr<Held> parent;  // held too while this one is
};

// A folder held open: while the handle lives nobody can rename, delete or
// replace it (it is opened without FILE_SHARE_DELETE), so a path below it
// stays below it. With `followLink` a symbolic link or junction at the path
// is followed (a drive's folder the user set up); without, it is refused
// (ERROR_CANT_RESOLVE_FILENAME).
Handle openFolder(const std::wstring& path, bool followLink);
// Opens a file for reading; a link is followed only with `followLink`
// (otherwise ERROR_CANT_RESOLVE_FILENAME). Throws HostError.
Handle openForReading(const std::wstring& path, bool followLink);
// All bytes of an open file that is a regular file of at most `limit` bytes;
// anything else throws FileRefused before a byte is read.
std::string readRegularFile(const Handle& file, std::size_t limit);

// Whether an open file may take output of `kind`: one that is empty or
// already holds that kind (a PDF by its first bytes, printer bytes by a form
// feed at the end, before a CR LF), or anything that is not a disk file (a
// pipe, the console, a device). The file needs read access. Throws HostError.
bool holdsOutputKind(const Handle& file, OutputKind kind);
// Whether two open files are one file (also through links).
bool sameFile(const Handle& a, const Handle& b);

// What a name in a folder is, without following a link.
enum class EntryType { None, File, Folder, Link };
EntryType entryType(const std::wstring& path);

struct FolderEntry {
  std::string name;
  bool isFolder = false;
  bool isLink = false;
};
// The entries of a folder ("." and ".." left out), in the order the host
// lists them. Throws HostError.
std::vector<FolderEntry> folderEntries(const std::wstring& folder);

// Removes the temporary files ".korvale-PID-XXXXXX" that programs which
// ended half-way left in a folder (those of a running process stay).
// Returns how many went; a folder that cannot be listed is left alone.
int removeStaleTemporaryFiles(const std::wstring& folder);

}  // namespace korvale
