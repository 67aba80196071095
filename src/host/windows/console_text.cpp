#include "host/windows/console_text.h"

#include <iostream>

#include "host/windows/win32.h"

namespace korvale {

namespace {

// How many bytes at the end of `bytes` begin a UTF-8 sequence that is not
// complete yet.
std::size_t incompleteTail(std::string_view bytes) {
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

// Whole texts to a console; long ones in pieces a console takes, never
// between the halves of a surrogate pair.
bool writeToConsole(HANDLE console, std::wstring_view text) {
  constexpr std::size_t kPiece = 16384;
  while (!text.empty()) {
    std::size_t n = text.size() < kPiece ? text.size() : kPiece;
    if (n < text.size() && n > 1 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    DWORD written = 0;
    if (!::WriteConsoleW(console, text.data(), static_cast<DWORD>(n), &written, nullptr) || written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

ConsoleTextBuffer::ConsoleTextBuffer(Write write) : write_(std::move(write)) {}

bool ConsoleTextBuffer::writeUpTo(std::size_t end) {
  end -= incompleteTail(std::string_view(pending_).substr(0, end));
  if (end == 0) return true;
  const bool shown = write_(widen(std::string_view(pending_).substr(0, end)));
  pending_.erase(0, end);
  return shown;
}

ConsoleTextBuffer::int_type ConsoleTextBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize ConsoleTextBuffer::xsputn(const char* s, std::streamsize n) {
  pending_.append(s, static_cast<std::size_t>(n));
  // Complete lines go at once; a long text without line ends in pieces.
  const std::size_t lineEnd = pending_.rfind('\n');
  if (lineEnd != std::string::npos) {
    if (!writeUpTo(lineEnd + 1)) return 0;
  } else if (pending_.size() >= 65536 && !writeUpTo(pending_.size())) {
    return 0;
  }
  return n;
}

int ConsoleTextBuffer::sync() { return writeUpTo(pending_.size()) ? 0 : -1; }

void writeConsoleStreamsAsText() {
  auto useFor = [](std::ostream& stream, DWORD which) {
    HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return;
    // Never freed: the streams are flushed after every static object is gone.
    stream.rdbuf(new ConsoleTextBuffer([handle](std::wstring_view text) { return writeToConsole(handle, text); }));
  };
  useFor(std::cout, STD_OUTPUT_HANDLE);
  useFor(std::cerr, STD_ERROR_HANDLE);
}

}  // namespace korvale
