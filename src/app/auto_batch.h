#pragma once
// `korvale auto`: a class's random exercises in one command. Each is made
// as AUTO makes one, all from one random stream, so a seed makes the same
// files again; each gets its own ident (#0 to #9, #A to #Z) and is written
// as a new exercise file beside the others, never over an existing one.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "app/options.h"

namespace korvale {

// The idents of a class, in the order the exercises are made.
inline constexpr std::string_view kClassIdentCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr int kMostClassExercises = static_cast<int>(kClassIdentCharacters.size());

// "#0" for the first exercise of a class, "#Z" for the 36th.
std::string classIdent(int index);

// The bytes of the `count` exercise files of a class, in ident order, made
// from the stream of `seed` for an accepted `tas`.
struct ClassExercise {
  std::string fileName;  // NAVEX#0.DTA
  std::string bytes;
};
std::vector<ClassExercise> makeClassExercises(int count, float tas, std::uint64_t seed);

// Runs `korvale auto`: the exercise files in --into (default: the current
// directory), the paths written one a line on `out`. Returns the exit
// status; a refused TAS or count is a usage error (2), and so is an
// exercise file already there, whose name is given (nothing is written).
int runAuto(const HostOptions& options, std::ostream& out, std::ostream& err);

}  // namespace korvale
