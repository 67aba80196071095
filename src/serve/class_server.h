#pragma once
// The class's web server (Boost.Beast over Asio): one thread, so the class
// room needs no locks; the submissions that arrive together are stored
// with one write and one sync of the answers file before any is answered.
// Bounded: request head and body sizes, the connections held at once, and
// a time limit on reading a request and on writing an answer, so slow or
// idle connections cannot hold the server.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "serve/class_room.h"

namespace korvale {

// The marks of the stored answers file as `korvale mark` writes them: the
// bytes, or false with the reason.
using MarksMaker = std::function<bool(std::string& bytes, std::string& error)>;

struct ServerLimits {
  std::size_t headerBytes = 8 * 1024;
  std::size_t bodyBytes = 16 * 1024;
  std::size_t connections = 512;
  std::chrono::milliseconds readTime{10000};   // a whole request, from its first wait
  std::chrono::milliseconds writeTime{10000};  // a whole answer
};

class ClassServer {
 public:
  // `token`: the secret in the instructor's addresses (/teacher/TOKEN).
  ClassServer(ClassRoom& room, std::string token, MarksMaker marksCsv, MarksMaker marksPdf, std::ostream& log,
              ServerLimits limits = {});
  ~ClassServer();
  ClassServer(const ClassServer&) = delete;
  ClassServer& operator=(const ClassServer&) = delete;

  // Binds HOST:PORT (port 0: one the system chooses). Throws
  // std::runtime_error with a sentence for the user.
  void listen(const std::string& host, std::uint16_t port);
  std::uint16_t port() const;

  // Serves until stop(), or SIGINT or SIGTERM with `onSignals`: then it
  // takes no new connection or request, finishes the requests it has begun
  // and returns.
  void run(bool onSignals);
  // From any thread.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The instructor's addresses hold the token; it is compared in constant
// time (as long as `expected`), so the time of a refusal tells nothing.
bool sameSecret(const std::string& given, const std::string& expected);

}  // namespace korvale
