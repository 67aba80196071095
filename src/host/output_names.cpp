#include "host/output_names.h"

#include <array>
#include <cctype>
#include <string_view>
#include <vector>

namespace korvale {
namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Whether `part` is a device name, alone or before an extension ("NUL",
// "nul.pdf", "COM1.txt"); Windows also drops blanks before the dot.
bool deviceName(std::string_view part) {
  std::string base = upper(part.substr(0, part.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kDevices)
    if (base == device) return true;
  // COM1 to COM9 and LPT1 to LPT9 (with the superscript digits Windows takes too).
  if (base.size() >= 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0)) {
    const std::string_view digit = std::string_view(base).substr(3);
    return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" ||
           digit == "\xC2\xB2" || digit == "\xC2\xB3";
  }
  return false;
}

std::string partProblem(std::string_view part) {
  if (part == "." || part == "..") return "";
  for (char ch : part) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == ':') return "a \":\" in a name writes a hidden stream of another file";
    if (c < 32 || ch == '<' || ch == '>' || ch == '"' || ch == '|' || ch == '*' || ch == '?')
      return "Windows names hold no control characters nor any of < > \" | * ?";
  }
  if (!part.empty() && part.back() == '.') return "Windows drops a dot at the end of a name";
  if (!part.empty() && part.back() == ' ') return "Windows drops a blank at the end of a name";
  if (deviceName(part)) return std::string(part) + " is a device on Windows, not a file";
  return "";
}

}  // namespace

std::string windowsNameProblem(const std::string& hostPath) {
  std::string_view rest = hostPath;
  if (rest.rfind("\\\\?\\", 0) == 0) rest.remove_prefix(4);  // the long form: names taken literally
  else if (rest.rfind("\\\\.\\", 0) == 0 || rest.rfind("//./", 0) == 0)
    return "\\\\.\\ names a device, not a file";
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') rest.remove_prefix(2);
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = rest.size();
    if (std::string why = partProblem(rest.substr(start, end - start)); !why.empty()) return why;
    start = end + 1;
  }
  return "";
}

std::string outputNameProblem(const std::string& hostPath) {
#ifdef _WIN32
  return windowsNameProblem(hostPath);
#else
  static_cast<void>(hostPath);
  return "";
#endif
}

}  // namespace korvale
