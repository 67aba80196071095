#include "frontends/headless/headless.h"

#include <cmath>
#include <map>
#include <utility>

#include "platform/fault.h"

namespace korvale {

std::vector<std::optional<Key>> parseKeyScript(const std::string& script) {
  static const std::map<std::string, Key> names = {
      {"F1", Key::function(1)},  {"F2", Key::function(2)},   {"F3", Key::function(3)},
      {"F4", Key::function(4)},  {"F5", Key::function(5)},   {"F6", Key::function(6)},
      {"F7", Key::function(7)},  {"F8", Key::function(8)},   {"F9", Key::function(9)},
      {"F10", Key::function(10)}, {"Up", Key::extended(scan::kUp)},
      {"Down", Key::extended(scan::kDown)}, {"Left", Key::extended(scan::kLeft)},
      {"Right", Key::extended(scan::kRight)}, {"Enter", Key::character('\r')},
      {"BS", Key::character('\b')}, {"Esc", Key::character('\x1b')}, {"lt", Key::character('<')}};
  std::vector<std::optional<Key>> out;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '<') {
      out.push_back(Key::character(script[i]));
      continue;
    }
    std::size_t end = script.find('>', i);
    if (end == std::string::npos) throw std::invalid_argument("unclosed key name in script: " + script);
    std::string name = script.substr(i + 1, end - i - 1);
    i = end;
    if (name == "idle") {
      out.push_back(std::nullopt);
      continue;
    }
    auto it = names.find(name);
    if (it == names.end()) throw std::invalid_argument("unknown key name <" + name + ">");
    out.push_back(it->second);
  }
  return out;
}

double VirtualClock::secondsSinceMidnight() { return now_; }

void VirtualClock::advance(double seconds) { now_ = std::fmod(now_ + seconds, 86400.0); }

ScriptKeySource::ScriptKeySource(VirtualClock& clock, double secondsPerPoll)
    : clock_(clock), secondsPerPoll_(secondsPerPoll) {}

void ScriptKeySource::add(const std::string& script) {
  for (auto& k : parseKeyScript(script)) keys_.push_back({k, 0});
}

void ScriptKeySource::addSignal(int signal) { keys_.push_back({std::nullopt, signal}); }

std::optional<Key> ScriptKeySource::nextKey(int /*timeoutMs*/) {
  clock_.advance(secondsPerPoll_);
  if (keys_.empty()) throw ScriptEnded();
  Step step = keys_.front();
  keys_.pop_front();
  if (step.signal != 0) throw TerminationRequested{step.signal};
  return step.key;
}

void RecordingPrinter::send(std::string_view data) {
  if (failAfterBytes && bytes.size() + data.size() > *failAfterBytes) {
    std::size_t room = *failAfterBytes > bytes.size() ? *failAfterBytes - bytes.size() : 0;
    bytes.append(data.substr(0, room));
    job_.append(data.substr(0, room));
    throw Fault(failCode, "printer");
  }
  bytes.append(data);
  job_.append(data);
}

void RecordingPrinter::finishJob() {
  finishedJobs.push_back(job_);
  finishedTitles.push_back(jobTitle());
  job_.clear();
}

void RecordingPrinter::abandonJob() {
  ++abandonedJobs;
  job_.clear();
}

std::optional<Key> HeadlessFrontEnd::nextKey(int timeoutMs) {
  present();
  if (afterFirstFrame_) std::exchange(afterFirstFrame_, nullptr)();
  return machine_.keys.nextKey(timeoutMs);
}

}  // namespace korvale
