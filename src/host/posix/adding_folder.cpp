/*
 * Holds one directory descriptor and works through it, turning each HostError into a FolderError.
 */
#include "host/adding_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "host/posix/host_io.h"

namespace korvale {

struct AddingFolder::Held {
  Fd directory;
};

AddingFolder::AddingFolder(const std::string& path, bool make) : held_(std::make_unique<Held>()) {
  try {
    // A failed mkdir is not reported here: the folder may already exist, and otherwise
    // openDirectory fails.
    made_ = make && ::mkdir(path.c_str(), 0777) == 0;
    held_->directory = openDirectory(path);
  } catch (const HostError& e) {
    throw FolderError{e.error()};
  }
}

AddingFolder::~AddingFolder() = default;

std::vector<std::string> AddingFolder::names() const {
  try {
    return entryNames(held_->directory);
  } catch (const HostError& e) {
    throw FolderError{e.error()};
  }
}

bool AddingFolder::addNew(const std::string& name, std::string_view bytes) {
  try {
    // AtomicFile takes ownership of its descriptor, so it gets a duplicate and the held one stays
    // open for later calls.
    Fd copy(::fcntl(held_->directory.get(), F_DUPFD_CLOEXEC, 0));
    if (!copy) throw HostError(errno);
    AtomicFile file(std::move(copy));
    file.write(bytes);
    return file.addNew(name);
  } catch (const HostError& e) {
    throw FolderError{e.error()};
  }
}

}  // namespace korvale
