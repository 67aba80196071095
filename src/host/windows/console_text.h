#pragma once
// Text for a console window. The C runtime writes an unbuffered stream to a
// console a byte at a time, and a console that decodes UTF-8 per write turns
// each byte of a box character or an umlaut into U+FFFD. When standard
// output or standard error is a console, its C++ stream is written instead
// as UTF-16 through WriteConsoleW, in whole texts: everything up to the last
// line end at once (standard error at every flush, which is every message).
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace korvale {

class ConsoleTextBuffer : public std::streambuf {
 public:
  // `write` shows UTF-16 text and says whether it could.
  using Write = std::function<bool(std::wstring_view)>;
  explicit ConsoleTextBuffer(Write write);

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Writes the pending bytes up to `end`, but never part of a UTF-8
  // sequence: its first bytes wait for the rest.
  bool writeUpTo(std::size_t end);

  Write write_;
  std::string pending_;
};

// Puts std::cout and std::cerr on ConsoleTextBuffer where they are consoles.
void writeConsoleStreamsAsText();

}  // namespace korvale
