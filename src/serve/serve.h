#pragma once
// `korvale serve FILE...`: the class enters its flight plans in a browser
// and is marked as it submits (see class_room.h and class_server.h).
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace korvale {

// The marks of an answers file as `korvale mark FILE... --answers CSV` writes
// them (`pdf`: the PDF of every report, else the CSV): the bytes, or false
// with the reason. The program's marks code, handed down by the caller.
using AnswersMarker =
    std::function<bool(const std::string& answersPath, bool pdf, std::string& bytes, std::string& error)>;

struct ServeOptions {
  std::vector<std::string> files;        // the class's exercise files
  std::string listen = "127.0.0.1:8080";  // HOST:PORT
  std::optional<std::string> answers;    // the answers file; default by the date
  std::optional<std::string> classList;  // a file of names, one a line
  std::string workDir;                   // where the default answers file goes; "" the current directory
  bool reportsLater = false;
};

// Serves until SIGINT or SIGTERM; the addresses (and the QR code) go to
// `out`, notes and errors to `err`. Returns the exit status: 0 after a
// stop, 1 when the class cannot be served (a file, the address), 2 for a
// wrong option value.
int runServe(const ServeOptions& options, const AnswersMarker& marker, std::ostream& out, std::ostream& err);

// HOST:PORT (an IPv6 host in brackets) into its parts; false when it is not one.
bool splitListenAddress(const std::string& text, std::string& host, std::uint16_t& port);

}  // namespace korvale
