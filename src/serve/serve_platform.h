#pragma once
// What the class server needs of the system, each host in a file of its own
// (serve/posix, serve/windows): the answers file held open for appending,
// random bytes from the system's source, the local time, the QR code.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

// A failed call on the answers file, with a sentence for the user.
class AnswersFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The answers file of a class, opened (made when missing) for reading and
// appending, and locked so that a second server cannot write it at the same
// time. Every change is on the disk (fsync) when its call returns.
class AnswersFile {
 public:
  // Throws AnswersFileError: not a regular file, cannot be opened, in use.
  explicit AnswersFile(std::string path);
  ~AnswersFile();
  AnswersFile(const AnswersFile&) = delete;
  AnswersFile& operator=(const AnswersFile&) = delete;

  const std::string& path() const { return path_; }
  // The whole file, at most `limit` bytes (more throws AnswersFileError).
  std::string readAll(std::size_t limit);
  // Writes `bytes` at the end and syncs them; on a failure the file is cut
  // back to its length before the call and AnswersFileError is thrown.
  void append(std::string_view bytes);
  // Cuts the file to `size` bytes and syncs it.
  void truncate(std::uint64_t size);
  // Replaces the whole file at once (a file beside it renamed into place),
  // so that a crash leaves the old file or the new one.
  void replace(std::string_view bytes);
  std::uint64_t size() const { return size_; }

 private:
  void open();
  void close() noexcept;

  std::string path_;
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::uint64_t size_ = 0;
};

// `bytes` random bytes from the system's source.
std::string randomBytes(std::size_t bytes);
// The same, as lower-case hex (tokens and receipts).
std::string randomHex(std::size_t bytes);

// The local time as "YYYY-MM-DD HH:MM:SS".
std::string localDateTime();

// Whether a listening socket may take its port again at once after a
// restart (SO_REUSEADDR): on POSIX it may; on Windows the same option would
// let a second program take a port in use.
bool reuseAddressIsSafe();

// The signals that end the server after the requests it has begun: Ctrl-C
// and SIGTERM, and where the host has it the hang-up of its terminal.
std::vector<int> stopSignals();

// Whether standard output goes to a terminal (where a QR code can be read).
bool standardOutputIsTerminal();

// `text` as a QR code for a terminal, two modules a character row (half
// blocks, UTF-8), dark on light, with its quiet zone; "" where the host
// has no QR encoder.
std::string terminalQrCode(const std::string& text);

}  // namespace korvale
