#include "host/windows/command_line.h"

namespace korvale {

namespace {

bool blank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::vector<std::wstring> splitCommandLine(std::wstring_view line) {
  std::vector<std::wstring> words;
  std::size_t i = 0;
  std::wstring name;
  if (i < line.size() && line[i] == L'"') {
    for (++i; i < line.size() && line[i] != L'"'; ++i) name += line[i];
    if (i < line.size()) ++i;
  } else {
    for (; i < line.size() && !blank(line[i]); ++i) name += line[i];
  }
  words.push_back(name);
  while (i < line.size() && blank(line[i])) ++i;
  if (i == line.size()) return words;

  std::wstring word;
  std::size_t backslashes = 0;  // right before this character
  int quotes = 0;               // 0 outside a quoted part; 1 inside; 2 just after a closing quote
  while (i < line.size()) {
    const wchar_t c = line[i];
    if (blank(c) && quotes == 0) {
      words.push_back(word);
      word.clear();
      backslashes = 0;
      while (i < line.size() && blank(line[i])) ++i;
      if (i == line.size()) return words;
      continue;
    }
    if (c == L'\\') {
      word += c;
      ++backslashes;
      ++i;
      continue;
    }
    if (c != L'"') {
      word += c;
      backslashes = 0;
      ++i;
      continue;
    }
    // A quote: the backslashes before it are halved.
    word.erase(word.size() - backslashes);
    word.append(backslashes / 2, L'\\');
    if (backslashes % 2 == 1) {
      word += L'"';
    } else {
      ++quotes;
    }
    backslashes = 0;
    ++i;
    // Quotes that follow at once: every third is a literal quote.
    while (i < line.size() && line[i] == L'"') {
      if (++quotes == 3) {
        word += L'"';
        quotes = 0;
      }
      ++i;
    }
    if (quotes == 2) quotes = 0;
  }
  words.push_back(word);
  return words;
}

}  // namespace korvale
