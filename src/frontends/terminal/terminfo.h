#pragma once
// The capabilities of the terminal in use, from its terminfo entry. Kept
// apart because the terminfo header defines a macro for every capability
// name (lines, columns, bell...).
#include <string>

namespace korvale {

class TerminfoEntry {
 public:
  // Loads the entry of $TERM for the terminal on `fd`. Throws
  // std::runtime_error with a message for the user when there is none.
  explicit TerminfoEntry(int fd);
  ~TerminfoEntry();
  TerminfoEntry(const TerminfoEntry&) = delete;
  TerminfoEntry& operator=(const TerminfoEntry&) = delete;

  // A string capability without its padding ("$<5>"); empty when absent.
  std::string text(const char* name) const;
  // A string capability with its parameters filled in; empty when absent.
  std::string withParameters(const char* name, int first, int second = 0) const;
  bool flag(const char* name) const;
  int number(const char* name) const;  // -1 when absent
};

}  // namespace korvale
