// The host devices' parts that are the same on every host.
#include "host/host_devices.h"

namespace korvale {

// If write() throws, commit() is never reached, so a file that would be replaced keeps its old
// contents.
void writeOutputFile(const std::string& hostPath, std::string_view bytes, OutputKind kind) {
  OutputFile out(hostPath, kind);
  out.write(bytes);
  out.commit();
}

// Quotes have no special meaning: a quoted program path with a blank in it is split there, quotes
// kept.
std::vector<std::string> editorWords(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  for (char c : command) {
    if (c == ' ' || c == '\t') {
      // Runs of blanks add no empty words, so a command of blanks alone gives an empty list.
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

HostShell::HostShell(std::string editorCommand, std::string searchPath, std::function<void()> beforeRun,
                     std::function<void()> afterRun, std::function<void()> editorStopped,
                     std::function<int()> endRequested)
    : editorCommand_(std::move(editorCommand)),
      searchPath_(std::move(searchPath)),
      beforeRun_(std::move(beforeRun)),
      afterRun_(std::move(afterRun)),
      editorStopped_(std::move(editorStopped)),
      endRequested_(std::move(endRequested)) {}

bool HostShell::editorAvailable() {
  std::vector<std::string> words = editorWords(editorCommand_);
  // The emptiness test must come first, since front() on an empty vector is undefined.
  return !words.empty() && !findProgram(words.front(), searchPath_).empty();
}

}  // namespace korvale
