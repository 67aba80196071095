#include "platform/files.h"

#include <cctype>

namespace korvale {

bool fileNameCharacter(unsigned char c) {
  if (c < 32 || c == 127) return false;
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|': case '.':
      return false;
    default:
      return true;
  }
}

std::string fileNamePart(std::string_view text, std::size_t longest) {
  if (text.size() > longest) {
    std::size_t end = longest;
    // A UTF-8 character is cut before its first byte, not in its middle.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end);
  }
  std::string part(text);
  for (char& c : part)
    if (!fileNameCharacter(static_cast<unsigned char>(c))) c = '_';
  return part;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool matchesPattern(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' ||
         std::toupper(static_cast<unsigned char>(pattern[p])) == std::toupper(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // The star swallows one more character: "*AB" on "AAB" fails at the second A, restarts there
      // and matches.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace korvale
