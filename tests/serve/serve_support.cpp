#include "serve/serve_support.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "formats/exercise_file.h"
#include "grading/plan_table.h"
#include "navcalc/flight_plan.h"
#include "serve/serve_platform.h"
#include "support/exercises.h"

namespace korvale::test {

ServeExercise servedExercise(const std::string& ident) {
  ServeExercise e;
  e.file = "NAVEX" + ident + ".DTA";
  readNavexFile(workedExampleFile(ident), e.file, e.exercise);
  checkAndComputePlan(e.exercise);
  e.legs = planTableLegs(e.exercise);
  return e;
}

std::string HttpReply::header(const std::string& name) const {
  std::istringstream lines(head);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string wanted = name;
    for (char& c : wanted) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key == wanted) return line.substr(line.find_first_not_of(' ', colon + 1));
  }
  return "";
}

HttpReply rawRequest(unsigned short port, const std::string& bytes) {
  namespace net = boost::asio;
  net::io_context io;
  net::ip::tcp::socket socket(io);
  socket.connect({net::ip::make_address("127.0.0.1"), port});
  net::write(socket, net::buffer(bytes));
  std::string all;
  boost::system::error_code ec;
  net::read(socket, net::dynamic_buffer(all), ec);
  HttpReply reply;
  const auto end = all.find("\r\n\r\n");
  if (all.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return reply;
  reply.status = std::stoi(all.substr(9, 3));
  reply.head = all.substr(0, end);
  reply.body = all.substr(end + 4);
  return reply;
}

HttpReply httpGet(unsigned short port, const std::string& target) {
  return rawRequest(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

HttpReply httpPost(unsigned short port, const std::string& target, const std::string& body, const std::string& type) {
  return rawRequest(port, "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: " +
                              type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

ServedClass::ServedClass(std::vector<ServeExercise> exercises, std::vector<std::string> classList, ReportsWhen reports,
                         ServerLimits limits, TempDir* folder) {
  if (!folder) {
    ownDir = std::make_unique<TempDir>();
    folder = ownDir.get();
  }
  dir = folder;
  file = std::make_unique<AnswersFile>(dir->file("answers.csv"));
  room = std::make_unique<ClassRoom>(std::move(exercises), std::move(classList), reports, *file);
  notes = room->load();
  token = randomHex(16);
  auto marks = [](std::string& bytes, std::string&) {
    bytes = "marks";
    return true;
  };
  server = std::make_unique<ClassServer>(*room, token, marks, marks, log, limits);
  server->listen("127.0.0.1", 0);
  port = server->port();
  thread = std::thread([this] { server->run(false); });
}

void ServedClass::stop() {
  if (!thread.joinable()) return;
  server->stop();
  thread.join();
}

ServedClass::~ServedClass() { stop(); }

}  // namespace korvale::test
