#include "serve/serve.h"

#include <boost/asio/ip/udp.hpp>
#include <boost/asio/io_context.hpp>
#include <algorithm>
#include <ostream>

#include "formats/exercise_file.h"
#include "grading/plan_table.h"
#include "host/host_devices.h"
#include "navcalc/flight_plan.h"
#include "platform/cp437.h"
#include "platform/fault.h"
#include "serve/class_room.h"
#include "serve/class_server.h"
#include "serve/serve_platform.h"
#include "serve/web_text.h"

namespace korvale {

bool splitListenAddress(const std::string& text, std::string& host, std::uint16_t& port) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size() || text.size() - colon > 6) return false;
  host = text.substr(0, colon);
  if (host.front() == '[') {
    if (host.back() != ']' || host.size() < 3) return false;
    host = host.substr(1, host.size() - 2);
  }
  unsigned value = 0;
  for (char c : text.substr(colon + 1)) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

namespace {

std::optional<ServeExercise> loadExercise(const std::string& path, std::ostream& err) {
  ServeExercise e;
  e.file = path;
  try {
    readNavexFile(readHostFile(path), path, e.exercise);
  } catch (const Fault& fault) {
    err << "korvale: " << path << ": " << (fault.hint().empty() ? fault.what() : fault.hint()) << "\n";
    return std::nullopt;
  }
  if (auto problem = checkAndComputePlan(e.exercise)) {
    err << "korvale: " << path << ": the exercise cannot be computed: " << problem->reason << "\n";
    return std::nullopt;
  }
  if (!markableWhole(e.exercise)) {
    err << "korvale: " << path << ": " << e.exercise.legs() << " legs; marking takes exercises of at most "
        << kPlanTableLegs << " legs (the rows of the flight-plan table)\n";
    return std::nullopt;
  }
  e.legs = planTableLegs(e.exercise);
  return e;
}

// The names of --class, one a line; false after saying what is wrong.
bool readClassList(const std::string& path, std::vector<std::string>& names, std::ostream& err) {
  std::string text;
  try {
    text = readHostFile(path);
  } catch (const Fault& fault) {
    err << "korvale: " << path << ": " << (fault.hint().empty() ? fault.what() : fault.hint()) << "\n";
    return false;
  }
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  if (!isUtf8(text)) {
    err << "korvale: " << path << ": the class list is not UTF-8 text\n";
    return false;
  }
  int lineNumber = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    const std::size_t characters = static_cast<std::size_t>(std::count_if(
        line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    std::string problem;
    if (holdsControlCharacter(line)) problem = "the name holds a control character";
    if (characters > kMaxNameCharacters)
      problem = "the name is longer than " + std::to_string(kMaxNameCharacters) + " characters";
    if (std::find(names.begin(), names.end(), line) != names.end()) problem = "the name " + line + " comes twice";
    if (!problem.empty()) {
      err << "korvale: " << path << ":" << lineNumber << ": " << terminalSafeText(problem) << "\n";
      return false;
    }
    names.push_back(line);
  }
  if (names.empty()) {
    err << "korvale: " << path << ": the class list holds no name\n";
    return false;
  }
  return true;
}

// The address the class reaches this machine at, for a server listening on
// every address: the one the system would send from (nothing is sent).
std::string classNetworkAddress(const std::string& host) {
  if (host != "0.0.0.0" && host != "::") return host;
  try {
    boost::asio::io_context io;
    boost::asio::ip::udp::socket socket(io);
    // Documentation addresses (RFC 5737, RFC 3849), as bytes.
    namespace ip = boost::asio::ip;
    const ip::address remote = host == "::" ? ip::address(ip::address_v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                        0, 0, 0, 1}))
                                          : ip::address(ip::address_v4({192, 0, 2, 1}));
    socket.connect({remote, 9});
    return socket.local_endpoint().address().to_string();
  } catch (const std::exception&) {
    return host;
  }
}

std::string urlHost(const std::string& host) { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

}  // namespace

int runServe(const ServeOptions& options, const AnswersMarker& marker, std::ostream& out, std::ostream& err) {
  std::string host;
  std::uint16_t port = 0;
  if (!splitListenAddress(options.listen, host, port)) {
    err << "korvale: --listen " << terminalSafeText(options.listen) << ": give HOST:PORT, such as 127.0.0.1:8080 or "
        << "0.0.0.0:8080\n";
    return 2;
  }
  std::vector<std::string> paths;
  for (const std::string& p : options.files)
    if (std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(p);
  std::vector<ServeExercise> exercises;
  bool loaded = true;
  for (const std::string& path : paths) {
    auto e = loadExercise(path, err);
    if (!e) {
      loaded = false;
      continue;
    }
    for (const ServeExercise& other : exercises)
      if (other.exercise.navexIdent == e->exercise.navexIdent) {
        err << "korvale: " << path << " and " << other.file << " are both exercise "
            << terminalSafeText(cp437ToUtf8(e->exercise.navexIdent, true))
            << "; the students choose their exercise by its ident\n";
        loaded = false;
      }
    exercises.push_back(std::move(*e));
  }
  if (!loaded) return 1;
  std::vector<std::string> classList;
  if (options.classList && !readClassList(*options.classList, classList, err)) return 1;

  std::string answersPath;
  if (options.answers) {
    answersPath = *options.answers;
  } else {
    const std::string name = "answers-" + localDateTime().substr(0, 10) + ".csv";
    answersPath = options.workDir.empty() ? name : options.workDir + "/" + name;
  }
  try {
    AnswersFile file(answersPath);
    ClassRoom room(std::move(exercises), std::move(classList),
                   options.reportsLater ? ReportsWhen::Later : ReportsWhen::AtOnce, file);
    for (const std::string& note : room.load()) err << "korvale: " << terminalSafeText(note) << "\n";
    if (!options.answers) err << "korvale: the answers go to " << terminalSafeText(answersPath) << "\n";

    const std::string token = randomHex(16);
    auto maker = [&](bool pdf) {
      return [&, pdf](std::string& bytes, std::string& error) { return marker(answersPath, pdf, bytes, error); };
    };
    ClassServer server(room, token, maker(false), maker(true), err);
    server.listen(host, port);
    const std::string base = "http://" + urlHost(classNetworkAddress(host)) + ":" + std::to_string(server.port());
    const std::size_t stored = room.plans().size();
    out << "korvale serve: " << room.exercises().size() << (room.exercises().size() == 1 ? " exercise, " : " exercises, ")
        << stored << (stored == 1 ? " plan" : " plans") << " stored in " << terminalSafeText(answersPath) << "\n"
        << "Students:   " << base << "/\n"
        << "Instructor: " << base << "/teacher/" << token << "\n";
    if (host == "127.0.0.1" || host == "::1" || host == "localhost")
      out << "(this computer only: --listen 0.0.0.0:" << server.port() << " opens it to the class network)\n";
    // For phones: the students' address as a QR code, where it can be seen.
    const std::string qr = standardOutputIsTerminal() ? terminalQrCode(base + "/") : std::string();
    if (!qr.empty()) out << "\n" << qr << "\n";
    out << "Ctrl-C ends the server.\n";
    out.flush();
    server.run(true);
    err << "korvale serve: stopped; " << room.plans().size() << " plans stored in " << terminalSafeText(answersPath)
        << "\n";
    return 0;
  } catch (const AnswersFileError& e) {
    err << "korvale: " << terminalSafeText(e.what()) << "\n";
  } catch (const ClassFileError& e) {
    err << "korvale: " << e.what() << "\n";  // its lines name the file and the rows
  } catch (const std::exception& e) {
    err << "korvale: " << terminalSafeText(e.what()) << "\n";
  }
  return 1;
}

}  // namespace korvale
