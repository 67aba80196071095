#pragma once
// The names of the program's temporary files, on every host:
// ".korvale-PID-XXXXXX", random enough that two programs (or a stale file)
// rarely meet on a name (a new file is made only where none is, so a
// meeting is harmless), and the process id tells a later clean-up whether
// the file's owner still runs. Hidden from listings by the dot.
#include <cstdint>
#include <string>
#include <string_view>

namespace korvale {

inline constexpr char kTempPrefix[] = ".korvale-";

// A fresh temporary name of this process.
std::string freshTemporaryName();

// A name our temporary files have, and whether its owner may still write it:
// ".korvale-PID-XXXXXX" of a process that runs (or that we may not ask
// about, which runs too), or of this one. Names of earlier versions,
// ".korvale-XXXXXX", carry no process and are stale.
enum class TempName { NotOurs, Stale, OwnerRuns };
TempName classifyTempName(std::string_view name);

// The host primitives below the rules: this process's id, whether a
// process of that id runs now, and a random seed.
std::uint64_t currentProcessId();
bool processRuns(std::uint64_t processId);
std::uint64_t randomSeed();

}  // namespace korvale
