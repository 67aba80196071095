#include "frontends/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <stdexcept>

namespace korvale {
namespace {

bool present(const char* value) { return value != nullptr && value != reinterpret_cast<const char*>(-1); }

// Padding ("$<5>", "$<2*/>") is a delay for hardware terminals that no
// terminal in use today needs.
std::string withoutPadding(const char* value) {
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end != '\0' && *end != '>') ++end;
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

}  // namespace

TerminfoEntry::TerminfoEntry(int fd) {
  const char* type = std::getenv("TERM");
  std::string name = type != nullptr ? type : "";
  if (name.empty())
    throw std::runtime_error("TERM is not set (set it to the type of your terminal, such as xterm-256color)");
  int error = 0;
  if (::setupterm(name.c_str(), fd, &error) != OK)
    throw std::runtime_error("cannot use the terminal type \"" + name + "\" (set TERM to the type of your terminal)");
}

TerminfoEntry::~TerminfoEntry() {
  if (cur_term != nullptr) ::del_curterm(cur_term);
}

std::string TerminfoEntry::text(const char* name) const {
  const char* value = ::tigetstr(name);
  return present(value) ? withoutPadding(value) : std::string();
}

std::string TerminfoEntry::withParameters(const char* name, int first, int second) const {
  const char* value = ::tigetstr(name);
  if (!present(value)) return {};
  const char* filled = ::tiparm(value, first, second);
  return filled != nullptr ? withoutPadding(filled) : std::string();
}

bool TerminfoEntry::flag(const char* name) const { return ::tigetflag(name) > 0; }

int TerminfoEntry::number(const char* name) const {
  int n = ::tigetnum(name);
  return n >= 0 ? n : -1;
}

}  // namespace korvale
