#pragma once
// Files as the program names them: "G.BLD" in the working directory, or a
// drive text in front ("A:NAVEX07.DTA", "A:\DATA\NAVEX07.DTA"). Each drive
// letter A-M is a host directory; backslashes name folders inside it. A name
// without a drive letter is relative to the working directory, as in DOS
// ("AbNAVEX07.DTA", "DATA\NAVEX07.DTA"). No name can reach outside its
// directory: ".." and symlinked folders are refused.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

class HostFolder;  // a folder the host holds open (host/host_folder.h)

struct DirEntry {
  std::string name;  // as stored on the host
  bool isDirectory = false;
};

// Every file the program reads is small: an exercise file is under 1 KB, a
// screen image under 4 KB. A larger one is not one of them.
inline constexpr std::size_t kMaxFileBytes = 64 * 1024;

class Files {
 public:
  virtual ~Files() = default;
  // All bytes of a file. Fault 53 when it does not exist; Fault 75 for a
  // folder, a FIFO, a device or a file above kMaxFileBytes (refused without
  // waiting or reading it).
  virtual std::string read(const std::string& path) = 0;
  // Replaces a file atomically: the new bytes are written beside the old file
  // and renamed over it only when complete, so a failure leaves the old file.
  virtual void write(const std::string& path, std::string_view bytes) = 0;
  virtual void remove(const std::string& path) = 0;
  virtual bool exists(const std::string& path) = 0;
  // Makes the folder a path names (its parent must exist); one that is
  // there already is kept.
  virtual void makeFolder(const std::string& path) = 0;
  // Files (and folders) matching a pattern with * and ? in its last part,
  // such as "A:NAVEX*.DTA", case-insensitively, in the order the host lists
  // them. An empty result is not a fault here.
  virtual std::vector<DirEntry> list(const std::string& pattern) = 0;
  // Free bytes on the drive (or working directory) of a path.
  virtual std::uint64_t freeBytes(const std::string& path) = 0;
  // The host path a program path names (checked like every other access).
  virtual std::string hostPath(const std::string& path) = 0;
  // The user turned to another drive (a drive question answered with another
  // letter): a host that keeps its drives open opens this one anew.
  virtual void driveChanged(char /*letter*/) {}
};

// DOS-style wildcard match of one name, ignoring case.
bool matchesPattern(std::string_view pattern, std::string_view name);
// Whether a file name keeps `c` as it is on every host (and in DOS): not a
// control character, nor one of / \ : * ? " < > | and the dot, which a
// host reads as part of a path, a stream, a wildcard or the extension.
bool fileNameCharacter(unsigned char c);
// `text` with every character a file name cannot keep made "_", cut to at
// most `longest` bytes (never inside a UTF-8 character).
std::string fileNamePart(std::string_view text, std::size_t longest);

// Whether two names are one DOS name: the same but for case.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// The host-backed file system.
class HostFiles : public Files {
 public:
  // `workDir`: the working directory; `drives`: letter (upper case) to
  // directory. A letter without an entry is the folder of that letter inside
  // the working directory.
  HostFiles(std::string workDir, std::map<char, std::string> drives);

  std::string read(const std::string& path) override;
  void write(const std::string& path, std::string_view bytes) override;
  void remove(const std::string& path) override;
  bool exists(const std::string& path) override;
  void makeFolder(const std::string& path) override;
  std::vector<DirEntry> list(const std::string& pattern) override;
  std::uint64_t freeBytes(const std::string& path) override;
  std::string hostPath(const std::string& path) override;
  // The drive's directory is opened again at its next use.
  void driveChanged(char letter) override;

  const std::string& workDir() const { return workDir_; }
  // The directory behind a drive letter (either case).
  std::string driveDirectory(char letter) const;
  // Removes the temporary files that an earlier program left half-way (it
  // was killed in the middle of a save) in the working directory, the
  // drives' directories and every folder below them that a program on this
  // working directory has written to; returns how many. Each save also
  // cleans its folder. Called at the start, it also opens the drives.
  int removeStaleTemporaryFiles();

 protected:
  // Hook for tests: called before each write of file data; may throw.
  virtual void beforeWrite(const std::string& /*hostPath*/) {}

 private:
  struct Resolved;
  Resolved resolve(const std::string& path) const;
  // The working directory (letter 0) or a drive's folder, held open.
  HostFolder rootFolder(char letter) const;
  int removeWrittenFoldersTemporaryFiles();
  // The host's open directories, kept for the whole run.
  struct OpenRoots;
  void noteWrittenFolder(const std::string& folder);

  std::string workDir_;
  std::map<char, std::string> drives_;
  std::shared_ptr<OpenRoots> roots_;
};

}  // namespace korvale
