#pragma once
// A file system that fails writes of file data on request, as a full or
// write-protected disk does (also when the tests run as root, where a
// read-only directory does not stop a write), and a Harness on it.
#include <cerrno>
#include <map>
#include <memory>
#include <string>

#include "platform/files.h"
#include "host/host_error.h"
#include "platform/fault.h"
#include "support/test_support.h"

namespace korvale::test {

class FailingFiles : public HostFiles {
 public:
  using HostFiles::HostFiles;
  bool full = false;       // every write fails
  int failures = 0;        // the next `failures` writes fail
  int error = ENOSPC;      // with this host error
  std::string onlyEnding;  // only writes to names that end so count; "" for all

 protected:
  void beforeWrite(const std::string& hostPath) override {
    if (!hostPath.ends_with(onlyEnding)) return;
    if (full) throw hostFault(error, hostPath);
    if (failures > 0) {
      --failures;
      throw hostFault(error, hostPath);
    }
  }
};

// A Harness whose machine writes through FailingFiles (no drives of its own).
struct FailingFilesHarness {
  FailingFiles* files = nullptr;
  Harness h{[this](const std::string& workDir) {
    auto f = std::make_unique<FailingFiles>(workDir, std::map<char, std::string>{});
    files = f.get();
    return f;
  }};
};

}  // namespace korvale::test
