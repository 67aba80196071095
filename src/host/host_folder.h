#pragma once
// The few file primitives each host gives (host/posix, host/windows), which
// the host rules are written over once: a folder held open, its names, what
// a name in it is, a file added to it or replaced in it whole, the bounded
// read of a regular file. Every call that fails throws HostError.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_error.h"
#include "host/output_kind.h"

namespace korvale {

// The character between the parts of a host path ("/", or "\" on Windows).
extern const char kHostSeparator;

// Whether the host can keep `name` as one name in a folder as it is given
// (Windows drops a trailing dot, reads ":" as a stream); a `pattern` may hold
// the wildcards "*" and "?".
bool hostKeepsName(const std::string& name, bool pattern);

// The host's words for what is not a regular file ("a FIFO, device or
// socket, not a file").
extern const char kNotAFileWords[];

// A host path as the host's own programs show it: on Windows every "/"
// becomes "\" (the system takes both; its users know the one).
std::string shownHostPath(std::string path);
// A name in a host folder, as shown: "DIR/NAME" (one separator between).
std::string joinedHostPath(const std::string& folder, const std::string& name);

// A file refused before its bytes are read: a folder; a device, FIFO or
// pipe (reading one may block for good or never end); a file larger than
// the reader's limit; or one whose read gives neither bytes nor its end
// (such as /proc/kmsg, which has nothing to give without waiting).
class FileRefused : public std::runtime_error {
 public:
  enum class Reason { Folder, NotRegular, TooLarge, NoProgress };
  FileRefused(Reason reason, std::uint64_t size, std::size_t limit);
  Reason reason() const noexcept { return reason_; }
  // A sentence for the user ("a folder, not a file", "4294967296 bytes, more than ...").
  const std::string& explanation() const noexcept { return explanation_; }

 private:
  Reason reason_;
  std::string explanation_;
};

// What a name in a folder is, without following a link.
enum class EntryKind { None, File, Folder, Link, Other };

// A folder held open: the names below it are looked up in the folder that
// was opened, whatever another program renames or swaps meanwhile.
// Copies share the one open folder.
class HostFolder {
 public:
  HostFolder();
  ~HostFolder();
  HostFolder(const HostFolder&);
  HostFolder& operator=(const HostFolder&);

  // The folder at a host path (relative to `base` when given, else to the
  // current folder); a link at the path is followed: the user set it up.
  static HostFolder open(const std::string& hostPath, const HostFolder* base = nullptr);
  // Makes the folder at a host path (not its parents): whether it was made
  // (false when something is there already, or it cannot be made).
  static bool make(const std::string& hostPath);

  explicit operator bool() const { return held_ != nullptr; }
  // Whether the folder was removed while it was held (nothing can be made
  // in it then).
  bool removed() const;

  // The folder `name` inside this one, never through a link (ELOOP or
  // ENOTDIR then).
  HostFolder child(const std::string& name) const;
  // The names in the folder ("." and ".." left out), in the order the host
  // lists them.
  std::vector<std::string> names() const;
  EntryKind kind(const std::string& name) const;
  // The name as the folder stores it, of an entry that is there: a host
  // whose names ignore case gives the stored spelling.
  std::string storedName(const std::string& name) const;
  // All bytes of the regular file `name` of at most `limit` bytes, a link
  // not followed (ELOOP); anything else throws FileRefused unread.
  std::string read(const std::string& name, std::size_t limit) const;
  void remove(const std::string& name) const;
  // Makes the folder `name` (EEXIST when something has that name).
  void makeFolder(const std::string& name) const;
  std::uint64_t freeBytes() const;
  // Removes the temporary files ".korvale-PID-XXXXXX" that programs which
  // ended half-way left here (those of a running process stay); returns how
  // many went. A folder that cannot be listed is left alone.
  int removeStaleTemporaryFiles() const;

  // What the host holds (for the host's own primitives).
  struct Held;
  explicit HostFolder(std::shared_ptr<Held> held);
  const Held& held() const { return *held_; }

 private:
  std::shared_ptr<Held> held_;
};

// A file written beside its final name in a folder and given that name only
// when whole, so a failure at any step leaves the old file (or none) and no
// partial one. Until then the destructor drops it.
class NewFile {
 public:
  explicit NewFile(const HostFolder& folder);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  void write(std::string_view bytes);
  // Flushes the bytes to the disk; replace() and addNew() do it when it has
  // not been done.
  void sync();
  // Puts the file at `name`, replacing what is there (a link is replaced,
  // never written through).
  void replace(const std::string& name);
  // Gives the file the name `name` unless that name is taken: false then,
  // and the file waits for another name. Two programs never get one name.
  [[nodiscard]] bool addNew(const std::string& name);

  struct Pending;

 private:
  std::unique_ptr<Pending> pending_;
};

// A file of a folder opened once without following a link, so that the
// file checked is the file replaced: a new file takes its place only while
// the name still holds this very file (or a link, which is replaced and
// never followed); when nothing was there, only while the name is free. A
// file another program put at the name meanwhile is left as it is.
class CheckedFile {
 public:
  // The file `name` of `folder` as it is now (none when nothing has that
  // name). A link at the name is ELOOP, a folder EISDIR.
  CheckedFile(const HostFolder& folder, const std::string& name);
  ~CheckedFile();
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  bool exists() const;
  // Whether the open file may take output of `kind` (see holdsOutputKindAt).
  bool holds(OutputKind kind) const;
  // Puts `file` at the name in place of the checked file: false when the
  // name holds another file by now (then nothing is replaced).
  [[nodiscard]] bool replaceBy(NewFile& file);

  struct Open;

 private:
  std::unique_ptr<Open> open_;
};

// Host paths the user names (on the command line): links on the way and at
// the end are followed, as the user's own programs follow them.
//
// The folder of a host path and its last name ("." and the name for a bare
// name; the last name is empty for "DIR/").
struct SplitHostPath {
  std::string folder, name;
};
SplitHostPath splitHostPath(const std::string& hostPath);
// The bytes of the regular file at a host path, of at most `limit` bytes.
std::string readHostPath(const std::string& hostPath, std::size_t limit);
// What stands at a host path: None when nothing can be found there.
EntryKind kindAt(const std::string& hostPath);
// Whether two host paths name one existing file (also through links or
// another hard link); false when either cannot be opened.
bool sameFileAt(const std::string& a, const std::string& b);
// Whether the file at a host path may take output of `kind`: a regular file
// that is empty or already holds that kind (a PDF by its first bytes, the
// printer bytes by a form feed at the end, before a CR LF), or anything that
// is not a regular file.
bool holdsOutputKindAt(const std::string& hostPath, OutputKind kind);
// The path that a chain of links at `hostPath` ends at (also when its last
// link points to a file not there yet); the path itself without a link.
std::string linkTargetAt(const std::string& hostPath);
// Whether a path names a stream the program already has ("/dev/stdout"):
// written through, never replaced.
bool namesOpenStream(const std::string& hostPath);

// Output written as it comes: standard output, or a pipe, terminal or
// device opened by its path.
class DirectOutput {
 public:
  // Standard output (never closed here).
  DirectOutput();
  // Opens the path for writing; `truncate` empties a file there first.
  DirectOutput(const std::string& hostPath, bool truncate);
  ~DirectOutput();
  DirectOutput(const DirectOutput&) = delete;
  DirectOutput& operator=(const DirectOutput&) = delete;
  void write(std::string_view bytes);
  void close();

  struct Open;

 private:
  std::unique_ptr<Open> open_;
};

// A file held open for appending (made when it is not there), such as the
// printer byte stream of file:PATH.
class AppendFile {
 public:
  explicit AppendFile(const std::string& hostPath);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Whether what the file holds may be followed by printer bytes: it is
  // empty, or not a regular file, or it ends as printer bytes do (a form
  // feed, then a line end) — read through a handle of its own, which must be
  // on the same file as the appending one.
  bool takesPrinterBytes() const;
  // Appends all of `bytes`. A write that fails (a full disk, the file size
  // limit) takes back what was added since the file was opened, and a file
  // that this opening made goes: nothing half-written is left.
  void write(std::string_view bytes);
  // Closes the file and says how: a file's last write error may only show here.
  void close();

  struct Open;

 private:
  std::unique_ptr<Open> open_;
};

}  // namespace korvale
