#pragma once
// The one layer between the program and POSIX file descriptors: an owning
// descriptor, whole reads and writes, and the atomic file that every file the
// program writes goes through.
//
// Plain transfers (readAll, writeAll) answer like the calls they wrap, 0 or an
// errno value, so a signal handler can use writeAll. What makes an object
// (openDirectory, openPipe, AtomicFile) throws HostError, so the temporary
// file and the descriptors are cleaned up on every way out. Callers turn the
// errno into the Fault of their own device (a file code, a printer code).
#include <fcntl.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_folder.h"
#include "host/output_kind.h"

namespace korvale {

// An owned file descriptor, closed exactly once: by close(), reset() or the
// destructor. Move-only.
class Fd {
 public:
  Fd() noexcept = default;
  explicit Fd(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  explicit operator bool() const noexcept { return valid(); }
  // Gives the descriptor up without closing it.
  int release() noexcept;
  // Closes the descriptor held (its error is lost) and holds `fd` instead.
  void reset(int fd = -1) noexcept;
  // Closes now and says how: 0, or the errno of close(2), where a file's
  // last write error may only show. EINTR counts as closed (Linux closes the
  // descriptor whatever close returns).
  [[nodiscard]] int close() noexcept;

 private:
  int fd_ = -1;
};

// Both ends of a pipe(2), opened with O_CLOEXEC and `flags`.
struct Pipe {
  Fd readEnd;
  Fd writeEnd;
};
Pipe openPipe(int flags = 0);

// Writes all of `bytes`, again after a short write or EINTR; a write that
// takes nothing is EIO. Returns 0 or the errno. Async-signal-safe.
[[nodiscard]] int writeAll(int fd, std::string_view bytes) noexcept;
// Appends everything up to the end of the file to `bytes`, again after
// EINTR. Returns 0 or the errno (what was read before stays in `bytes`).
[[nodiscard]] int readAll(int fd, std::string& bytes);

// An open directory, to create, rename and sync files in by descriptor.
// Follows symlinks, like the path would; a relative path starts at `base`.
// A directory that may be written but not listed is still opened (for names
// only; then it cannot be synced).
Fd openDirectory(const std::string& hostPath, int base = AT_FDCWD);
// A second descriptor of the same open file (or directory).
Fd duplicate(const Fd& fd);
// The folder `name` inside an open directory, never through a symlink (ELOOP
// or ENOTDIR then): what a path names below `parent` stays below it, whatever
// another program swaps in meanwhile. `name` is one name without "/".
Fd openFolder(const Fd& parent, const std::string& name);

// A held folder on this host: its open directory.
struct HostFolder::Held {
  Fd fd;
};

// Opens a file for reading without waiting for a writer (a FIFO) and without
// taking it as the controlling terminal; relative names start at `directory`
// (AT_FDCWD: the current directory). A symlink is followed only with
// `followSymlink`. Throws HostError.
Fd openForReading(int directory, const std::string& name, bool followSymlink);
// One read(2) of at most `size` bytes into `buffer`, again after EINTR: the
// number of bytes, 0 at the end of the file. A read that would wait (EAGAIN:
// the descriptor is non-blocking, as openForReading makes it) throws
// FileRefused(NoProgress) instead of being tried again and again; another
// failure throws HostError.
std::size_t readSome(const Fd& file, char* buffer, std::size_t size);
// All bytes of an open file that is a regular file of at most `limit` bytes;
// anything else throws FileRefused before a byte is read (a file that grows
// past the limit while it is read, after `limit` + 1 bytes). Throws HostError
// for a failed read.
std::string readRegularFile(const Fd& file, std::size_t limit);
// The names in an open directory ("." and ".." left out), in the order the
// host lists them. The descriptor itself is not moved.
std::vector<std::string> entryNames(const Fd& directory);

// Whether the file open for reading as `fd` may take output of `kind`: a regular file
// that is empty or already holds that kind (a PDF by its first bytes, the
// printer bytes by a form feed at the end, before a CR LF), or anything that is not a
// regular file (a FIFO, a terminal, a device). Throws HostError.
bool holdsOutputKind(int fd, OutputKind kind);

// Removes the temporary files that programs which ended half-way left in an
// open directory: ".korvale-PID-XXXXXX" of a process that no longer runs, and
// ".korvale-XXXXXX" of earlier versions. Files of a running process stay.
// Returns how many went; a directory that cannot be listed is left alone.
int removeStaleTemporaryFiles(const Fd& directory);

// A file written beside its final name and put there only when whole, so a
// crash or a failure at any step leaves the old file (or no file) and no
// partial one. The bytes go to a file without a name in the directory
// (O_TMPFILE), which vanishes by itself when the program ends first; where
// the file system has no such files, to a temporary file
// ".korvale-PID-XXXXXX" (hidden from listings, removed later by
// removeStaleTemporaryFiles when the program died). replace() or addNew()
// sync it (mode 0644, fsync), give it its name by linkat and renameat and
// fsync the directory. Until then the destructor drops the file.
class AtomicFile {
 public:
  // Creates the temporary file in `directory` (kept open for the rename).
  explicit AtomicFile(Fd directory);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  void write(std::string_view bytes);
  // Mode 0644, fsync and close of the temporary file; replace() and addNew()
  // do it when it has not been done.
  void sync();
  // Renames the file over `name` in the directory, replacing what is there.
  void replace(const std::string& name);
  // Gives the file the name `name` unless that name is taken: false then,
  // and the file waits for another name. Two programs never get one name.
  [[nodiscard]] bool addNew(const std::string& name);

  const Fd& directory() const { return directory_; }

  // For tests: whether new files start without a name where the host can
  // (the default) or always under a temporary name.
  static void setUnnamedFiles(bool allowed);

 private:
  void published();
  // The unnamed file under a fresh temporary name (then it is a named one).
  void nameTemporarily();

  Fd directory_;
  Fd file_;
  bool unnamed_ = false;  // an O_TMPFILE file that has no name yet
  std::string tempName_;  // the temporary name; empty once the file has its name
};

}  // namespace korvale
