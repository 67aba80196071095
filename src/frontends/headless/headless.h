#pragma once
// The scripted machine of the tests: keys from a script, a virtual clock
// that moves on with every poll, a speaker and a printer that record.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fault.h"
#include "platform/front_end.h"
#include "platform/platform.h"

namespace korvale {

// Thrown by the script keyboard when the program waits for a key and the
// script has none left: the end of a scenario.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("key script used up") {}
};

// Parses a key script: plain characters stand for themselves; names in angle
// brackets stand for keys: <F1>..<F10>, <Up> <Down> <Left> <Right>, <Enter>
// (Return), <BS>, <Esc>, <lt> (a literal "<"), <idle> (one poll with no key).
// Throws std::invalid_argument for an unknown name.
std::vector<std::optional<Key>> parseKeyScript(const std::string& script);

class VirtualClock : public Clock {
 public:
  explicit VirtualClock(double startSeconds = 10 * 3600.0) : now_(startSeconds) {}
  double secondsSinceMidnight() override;
  void sleepMs(int ms) override { advance(ms / 1000.0); }
  void advance(double seconds);
  void set(double seconds) { now_ = seconds; }

 private:
  double now_;
};

class ScriptKeySource : public KeySource {
 public:
  // Every poll advances `clock` by `secondsPerPoll`.
  ScriptKeySource(VirtualClock& clock, double secondsPerPoll = 0.05);
  void add(const std::string& script);
  // A terminating signal after the keys added so far: the poll that reaches
  // it throws TerminationRequested{signal}, as the terminal does.
  void addSignal(int signal);
  std::optional<Key> nextKey(int timeoutMs) override;
  bool exhausted() const { return keys_.empty(); }

 private:
  struct Step {
    std::optional<Key> key;  // nothing: a poll without a key
    int signal = 0;          // not 0: a terminating signal instead
  };
  VirtualClock& clock_;
  double secondsPerPoll_;
  std::deque<Step> keys_;
};

class RecordingSpeaker : public Speaker {
 public:
  void beep() override { ++beeps; }
  void tone(int frequency, int ticks) override { tones.push_back({frequency, ticks}); }
  int beeps = 0;
  std::vector<std::pair<int, int>> tones;
};

// Records printer bytes. Fault injection: with `failAfterBytes` set, the
// send that would pass that many bytes throws Fault(`failCode`).
class RecordingPrinter : public Printer {
 public:
  void send(std::string_view bytes) override;
  void finishJob() override;
  void abandonJob() override;

  std::string bytes;                    // everything sent so far
  std::vector<std::string> finishedJobs;
  std::vector<std::string> finishedTitles;  // the job title each finished job had
  int abandonedJobs = 0;
  std::optional<std::size_t> failAfterBytes;
  int failCode = errc::kDeviceTimeout;

 private:
  std::string job_;
};

class RecordingShell : public CommandShell {
 public:
  // Records the name and the text and runs `edit` on the text (a stand-in
  // for the user's edit).
  bool editText(const std::string& name, std::string& text) override {
    editedFiles.push_back(name);
    editedTexts.push_back(text);
    if (!editorStarts) return false;
    if (edit) edit(text);
    return true;
  }
  bool editorAvailable() override { return editorPresent; }
  std::vector<std::string> editedFiles;
  std::vector<std::string> editedTexts;
  bool editorPresent = true;
  bool editorStarts = true;
  std::function<void(std::string&)> edit;
};

// A whole headless machine, owning its devices; its files are the test's
// (real files in a temporary directory: the host's HostFiles).
struct HeadlessMachine {
  explicit HeadlessMachine(std::unique_ptr<Files> machineFiles) : files(std::move(machineFiles)) {}

  VirtualClock clock;
  ScriptKeySource keys{clock};
  TextScreen screen;
  Keyboard keyboard{keys};
  RecordingSpeaker speaker;
  RecordingPrinter printer;
  std::unique_ptr<Files> files;
  RecordingShell shell;
  Platform platform() { return Platform{screen, keyboard, clock, speaker, printer, *files, shell}; }
};

// The scripted machine as the program's front end: the machine's keys,
// clock and speaker; a frame is the TextScreen itself (tests read it), so
// presenting only counts; it is never lent away (the recording shell edits
// in place), and the end is the script's (ScriptKeySource::addSignal).
class HeadlessFrontEnd : public FrontEnd, public KeySource {
 public:
  explicit HeadlessFrontEnd(HeadlessMachine& machine) : machine_(machine) {}

  KeySource& keys() override { return *this; }
  Clock& clock() override { return machine_.clock; }
  Speaker& speaker() override { return machine_.speaker; }
  void present() override { ++frames; }
  void afterFirstFrame(std::function<void()> task) override { afterFirstFrame_ = std::move(task); }
  void suspend() override {}
  void resume() override {}
  void restore() override {}
  void tidyForShell() override {}
  void lentTo(int) override {}
  void removeOnHardEnd(const std::string&, const std::string&) override {}
  int endRequested() const override { return 0; }

  // The machine's next key; the first wait runs the task of afterFirstFrame.
  std::optional<Key> nextKey(int timeoutMs) override;

  int frames = 0;  // how often the program presented the screen

 private:
  HeadlessMachine& machine_;
  std::function<void()> afterFirstFrame_;
};

}  // namespace korvale
