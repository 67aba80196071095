/*
 * Delivers input in a fixed order: the rest of a soft-key label, then keys read ahead, then the
 * source. Each key is tested against the armed traps before it counts as characters. Both polls
 * share the read-ahead queue, so keys skipped by one reach the other in order.
 */
#include "platform/keyboard.h"

namespace korvale {

Keyboard::Keyboard(KeySource& source) : source_(source) {}

std::optional<Trap> Keyboard::trapFor(const Key& k) const {
  std::optional<Trap> t;
  if (k.isExtended()) {
    switch (k.scanCode) {
      case scan::kUp: t = Trap::Up; break;
      case scan::kLeft: t = Trap::Left; break;
      case scan::kRight: t = Trap::Right; break;
      case scan::kDown: t = Trap::Down; break;
      default: break;
    }
  } else if (k.ch == '\r') {
    t = Trap::Return;
  }
  if (t && armed(*t)) return t;
  return std::nullopt;
}

std::optional<Key> Keyboard::fetch(int timeoutMs) {
  if (!buffered_.empty()) {
    Key k = buffered_.front();
    buffered_.pop_front();
    return k;
  }
  return source_.nextKey(timeoutMs);
}

KeyInput Keyboard::poll() {
  KeyInput in;
  if (!typed_.empty()) {
    in.chars = typed_.substr(0, 1);
    typed_.erase(0, 1);
    return in;
  }
  std::optional<Key> k = fetch(idleWaitMs_);
  if (!k) return in;
  if (auto t = trapFor(*k)) {
    in.trap = t;
    return in;
  }
  if (k->isExtended()) {
    // F3 has scan code 61: 61 - 59 + 1 = 3, label index 2.
    int fn = k->scanCode - scan::kF1 + 1;
    if (fn >= 1 && fn <= 10) {
      typed_ = softKeys_[static_cast<std::size_t>(fn - 1)];
      // An unlabelled function key is consumed, yet the result looks like no key at all.
      if (typed_.empty()) return in;
      in.chars = typed_.substr(0, 1);
      typed_.erase(0, 1);
      return in;
    }
    // An unarmed Up arrives here as two characters, 0 and 72.
    in.chars = std::string(1, '\0') + static_cast<char>(k->scanCode);
    return in;
  }
  in.chars = std::string(1, k->ch);
  return in;
}

std::optional<Trap> Keyboard::pollTrapsOnly() {
  // Keys buffered before a trap was armed may match it now; those ahead of the match stay queued.
  for (auto it = buffered_.begin(); it != buffered_.end(); ++it) {
    if (auto t = trapFor(*it)) {
      buffered_.erase(it);
      return t;
    }
  }
  std::optional<Key> k = source_.nextKey(idleWaitMs_);
  if (!k) return std::nullopt;
  if (auto t = trapFor(*k)) return t;
  buffered_.push_back(*k);
  return std::nullopt;
}

// Adds to the traps already armed.
void Keyboard::armTraps(std::initializer_list<Trap> traps) { armed_.insert(traps.begin(), traps.end()); }
void Keyboard::disarmTraps() { armed_.clear(); }

void Keyboard::setSoftKey(int number, std::string label) {
  if (number < 1 || number > 10) return;
  softKeys_[static_cast<std::size_t>(number - 1)] = std::move(label);
}

}  // namespace korvale
