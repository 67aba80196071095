#pragma once
// The keyboard as the program sees it: one input at a time without waiting,
// function keys that type their six-character labels, and traps that turn
// the arrow keys (and Return) into events for the screen that armed them.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>

namespace korvale {

// Scan codes of the keys that have no character code.
namespace scan {
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kReturn = 28;  // Return has a character (13) too
}  // namespace scan

// One key press as a PC keyboard delivers it: a character, or character 0
// with the scan code of a key that has none.
struct Key {
  char ch = 0;
  std::uint8_t scanCode = 0;

  static Key character(char c) { return Key{c, c == '\r' ? scan::kReturn : std::uint8_t{0}}; }
  static Key extended(std::uint8_t code) { return Key{0, code}; }
  static Key function(int n) { return extended(static_cast<std::uint8_t>(scan::kF1 + n - 1)); }
  bool isExtended() const { return ch == 0; }
  bool operator==(const Key&) const = default;
};

// A hang-up (the terminal went away), a termination request or Ctrl-C
// arrived: thrown by the key source at its next wait for a key, so that the
// program can save what would be lost before it ends. `signal` is the host's
// number for it (SIGHUP, SIGTERM, SIGINT); the program ends with 128 + it.
struct TerminationRequested {
  int signal = 0;
};

// Where keys come from: the terminal, or a test script.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key, waiting at most `timeoutMs` for one (0: do not wait;
  // kWaitForKey: until one comes). Waiting must not use the processor.
  // Throws TerminationRequested once a terminating signal has arrived.
  virtual std::optional<Key> nextKey(int timeoutMs) = 0;
  static constexpr int kWaitForKey = -1;
};

enum class Trap { Up, Left, Right, Down, Return };

// What one poll of the keyboard gives: nothing, one character (or the two
// characters 0 + scan code of a key without a character), or an armed trap.
struct KeyInput {
  std::string chars;
  std::optional<Trap> trap;
  bool empty() const { return chars.empty() && !trap; }
};

class Keyboard {
 public:
  explicit Keyboard(KeySource& source);

  // One input. When nothing is pending it waits for the next key (see
  // setIdleWaitMs): every reader polls until it has a key, so the wait only
  // spares the processor, and the program does not wake while nobody types.
  KeyInput poll();
  // For screens that react only to their traps: returns an armed trap if one
  // is pressed; every other key stays buffered for the next reader.
  std::optional<Trap> pollTrapsOnly();

  void armTraps(std::initializer_list<Trap> traps);
  void disarmTraps();
  bool armed(Trap t) const { return armed_.count(t) != 0; }

  void setSoftKey(int number, std::string label);  // number 1..10
  const std::array<std::string, 10>& softKeys() const { return softKeys_; }

  // How long a poll may wait for a key when none is pending
  // (KeySource::kWaitForKey: until one comes).
  void setIdleWaitMs(int ms) { idleWaitMs_ = ms; }

 private:
  std::optional<Trap> trapFor(const Key& k) const;
  std::optional<Key> fetch(int timeoutMs);

  KeySource& source_;
  std::deque<Key> buffered_;    // keys read ahead by pollTrapsOnly
  std::string typed_;           // characters still to deliver (function-key labels)
  std::set<Trap> armed_;
  std::array<std::string, 10> softKeys_{};
  int idleWaitMs_ = KeySource::kWaitForKey;
};

}  // namespace korvale
