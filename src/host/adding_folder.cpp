#include "host/adding_folder.h"

#include "host/host_folder.h"

namespace korvale {

struct AddingFolder::Held {
  HostFolder folder;
};

AddingFolder::AddingFolder(const std::string& path, bool make) : held_(std::make_unique<Held>()) {
  made_ = make && HostFolder::make(path);
  try {
    held_->folder = HostFolder::open(path);
  } catch (const HostError& e) {
    throw FolderError{e.error()};
  }
}

AddingFolder::~AddingFolder() = default;

std::vector<std::string> AddingFolder::names() const {
  try {
    return held_->folder.names();
  } catch (const HostError& e) {
    throw FolderError{e.error()};
  }
}

bool AddingFolder::addNew(const std::string& name, std::string_view bytes) {
  try {
    NewFile file(held_->folder);
    file.write(bytes);
    return file.addNew(name);
  } catch (const HostError& e) {
    throw FolderError{e.error()};
  }
}

}  // namespace korvale
