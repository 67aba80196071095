/*
 * Splits a path at backslashes in one pass, refusing characters that host paths treat specially.
 */
#include "host/drive_path.h"

#include "platform/fault.h"

namespace korvale {

std::vector<std::string> drivePathParts(std::string_view rest, const std::string& place) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : rest) {
    if (c == '\\') {
      parts.push_back(part);
      part.clear();
    } else if (c == '/' || c == '\0') {
      throw Fault(errc::kBadFileName, place);
    } else {
      part += c;
    }
  }
  // Unconditional, so an empty path gives one empty part.
  parts.push_back(part);
  return parts;
}

}  // namespace korvale
