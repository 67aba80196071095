#pragma once
// The exit statuses of the program, the same for every command.

namespace korvale {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // something could not be read, computed, printed or written
inline constexpr int kExitUsage = 2;    // a wrong command, option, option value or environment variable
inline constexpr int kExitSignalBase = 128;  // ended by signal N: kExitSignalBase + N

}  // namespace korvale
