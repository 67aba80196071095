#pragma once
// The default files of a new working directory, built into the program.
#include <string>
#include <vector>

namespace korvale {

struct DefaultFile {
  std::string name;
  std::string bytes;
};

const std::vector<DefaultFile>& defaultFiles();

}  // namespace korvale
