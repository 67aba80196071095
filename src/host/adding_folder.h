#pragma once
// A folder that files are added to, each under a name no file has yet (the
// class of exercise files `korvale auto` writes): held open while the object
// lives, so every file lands in the folder that was opened, and each file
// appears whole or not at all.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

// A host call on the folder that failed, with its errno-style code.
struct FolderError {
  int error = 0;
};

class AddingFolder {
 public:
  // Opens the folder; with `make`, makes it first when it is not there
  // (not its parents). Throws FolderError.
  AddingFolder(const std::string& path, bool make);
  ~AddingFolder();
  AddingFolder(const AddingFolder&) = delete;
  AddingFolder& operator=(const AddingFolder&) = delete;

  // Whether the constructor made the folder.
  bool made() const { return made_; }
  // The names in the folder, in the order the host lists them. Throws FolderError.
  std::vector<std::string> names() const;
  // Writes `bytes` as the new file `name`: false when the name is taken
  // (nothing is written then). Throws FolderError.
  [[nodiscard]] bool addNew(const std::string& name, std::string_view bytes);

 private:
  struct Held;
  std::unique_ptr<Held> held_;
  bool made_ = false;
};

}  // namespace korvale
