#pragma once
// The folders and file name of a DOS path below its drive, the same on every
// host: "DATA\\NAVEX07.DTA" gives "DATA" and "NAVEX07.DTA".
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

// The parts of `rest` between backslashes (an empty part where two meet or
// at an end). A "/" or a NUL byte is refused as a bad file name of `place`:
// on the host it would name another folder or end the name early.
std::vector<std::string> drivePathParts(std::string_view rest, const std::string& place);

}  // namespace korvale
