#include "host/adding_folder.h"

#include "host/windows/host_io.h"

namespace korvale {

struct AddingFolder::Held {
  std::wstring path;
  Handle folder;  // held without FILE_SHARE_DELETE: it stays where it is
};

AddingFolder::AddingFolder(const std::string& path, bool make) : held_(std::make_unique<Held>()) {
  try {
    held_->path = longPath(path);
    made_ = make && ::CreateDirectoryW(held_->path.c_str(), nullptr);
    held_->folder = openFolder(held_->path, true);
  } catch (const HostError& e) {
    throw FolderError{e.error()};
  }
}

AddingFolder::~AddingFolder() = default;

std::vector<std::string> AddingFolder::names() const {
  try {
    std::vector<std::string> names;
    for (const FolderEntry& entry : folderEntries(held_->path)) names.push_back(entry.name);
    return names;
  } catch (const HostError& e) {
    throw FolderError{e.error()};
  }
}

bool AddingFolder::addNew(const std::string& name, std::string_view bytes) {
  try {
    AtomicFile file(held_->path);
    file.write(bytes);
    return file.addNew(name);
  } catch (const HostError& e) {
    throw FolderError{e.error()};
  }
}

}  // namespace korvale
