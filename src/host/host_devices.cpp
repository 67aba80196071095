// The host devices' parts that are the same on every host.
#include "host/host_devices.h"

namespace korvale {

void writeOutputFile(const std::string& hostPath, std::string_view bytes, OutputKind kind) {
  OutputFile out(hostPath, kind);
  out.write(bytes);
  out.commit();
}

std::vector<std::string> editorWords(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  for (char c : command) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace korvale
