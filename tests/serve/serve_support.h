#pragma once
// What the class server's tests share: served exercises, a server running
// on a thread of its own over loopback, and a plain HTTP client that sends
// exactly the bytes it is given.
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "serve/class_room.h"
#include "serve/class_server.h"
#include "support/test_support.h"

namespace korvale::test {

// The worked example (TH 348, 090, 211; leg times 08:16, 10:00, 07:05)
// under `ident`, read and computed as the server does.
ServeExercise servedExercise(const std::string& ident);

struct HttpReply {
  int status = 0;       // 0: the connection ended without an answer
  std::string head;     // the status line and the header lines
  std::string body;
  std::string header(const std::string& name) const;  // "" when missing
};

// Sends `bytes` to 127.0.0.1:`port` and reads until the server closes.
HttpReply rawRequest(unsigned short port, const std::string& bytes);
HttpReply httpGet(unsigned short port, const std::string& target);
HttpReply httpPost(unsigned short port, const std::string& target, const std::string& body,
                   const std::string& type = "application/x-www-form-urlencoded");

// A class served from a temporary folder; the answers file is answers.csv.
struct ServedClass {
  explicit ServedClass(std::vector<ServeExercise> exercises, std::vector<std::string> classList = {},
                       ReportsWhen reports = ReportsWhen::AtOnce, ServerLimits limits = {}, TempDir* folder = nullptr);
  ~ServedClass();
  void stop();  // and wait for the server's thread

  std::unique_ptr<TempDir> ownDir;
  TempDir* dir = nullptr;
  std::unique_ptr<AnswersFile> file;
  std::unique_ptr<ClassRoom> room;
  std::ostringstream log;
  std::vector<std::string> notes;  // of the load
  std::unique_ptr<ClassServer> server;
  std::thread thread;
  unsigned short port = 0;
  std::string token;
};

}  // namespace korvale::test
