#pragma once
// What the fuzz targets share: a check that aborts (the fuzzer's crash), an
// in-memory file system for the readers that go through Files, and a printer
// that collects one printout's bytes.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"
#include "platform/fault.h"
#include "platform/files.h"

namespace korvale::fuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

// Every refusal of input is a file fault (51 and higher), never an internal one.
inline void checkRefusal(const Fault& f) { check(f.code() >= errc::kInternal); }

class MemoryFiles : public Files {
 public:
  std::map<std::string, std::string> files;

  std::string read(const std::string& path) override {
    auto it = files.find(path);
    if (it == files.end()) throw Fault(errc::kFileNotFound, path);
    return it->second;
  }
  void write(const std::string& path, std::string_view bytes) override { files[path] = std::string(bytes); }
  void remove(const std::string& path) override { files.erase(path); }
  bool exists(const std::string& path) override { return files.count(path) != 0; }
  void makeFolder(const std::string&) override {}
  std::vector<DirEntry> list(const std::string&) override { return {}; }
  std::uint64_t freeBytes(const std::string&) override { return 0; }
  std::string hostPath(const std::string& path) override { return path; }
};

class JobBuffer : public Printer {
 public:
  std::string bytes;
  void send(std::string_view data) override { bytes.append(data); }
  void finishJob() override {}
  void abandonJob() override { bytes.clear(); }
};

// The bytes of a fuzz input as a string.
inline std::string bytesOf(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Two files from one input: the bytes before the first NUL and those after it.
inline std::pair<std::string, std::string> splitAtNul(const std::string& bytes) {
  std::size_t nul = bytes.find('\0');
  if (nul == std::string::npos) return {bytes, {}};
  return {bytes.substr(0, nul), bytes.substr(nul + 1)};
}

}  // namespace korvale::fuzz
