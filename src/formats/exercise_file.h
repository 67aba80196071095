#pragma once
// The exercise file (*.DTA) of kind NAVEX: line 1 holds the general data,
// then one line per leg (true track, map length). CR LF line ends, texts in
// double quotes, numbers as plain decimal text without blanks:
//   "07",50000,3,270,15,90,"10:30:00",5,10
//   45,123.5
// An IPEX exercise file is a byte copy of the fix file; its first field is
// the ident of the NAVEX exercise it belongs to.
#include <string>
#include <string_view>

#include "core/exercise.h"

namespace korvale {

// "NAVEX" or "IPEX", the last two characters of the ident (all of it when
// shorter) and ".DTA": NAVEX07.DTA. A character that cannot stand in a file
// name on every host (/ \ : * ? " < > | . and control characters) becomes
// "_", so every ident names a file inside the drive's directory.
std::string exerciseFileName(std::string_view kind, std::string_view ident, std::string_view extension = ".DTA");

// The last two characters of an ident (all of it when shorter), as they
// stand in file names: "NAVEX" + fileIdent(ident) is the NAVEX exercise.
std::string fileIdent(std::string_view ident);

// A record number as it is written to a file: the plain decimal text of the
// stored single-precision value without the sign blank ("12.30000019073486",
// ".5", "-3").
std::string fileNumber(float value);

// The exact bytes of the NAVEX exercise file of `ex` (legs 1 to legCount).
std::string writeNavexFile(const Exercise& ex);

// Loads a NAVEX exercise file into `ex`: the general data, the tracks and map
// lengths of legs 1 to legCount (tracks rounded to whole degrees, with their
// three-digit texts) and nmPerMapUnit. CR LF and LF line ends are accepted.
// A file that cannot be an exercise (a field missing, text where a number
// belongs, a number out of single-precision range, a leg count that is
// negative or above what the leg table holds), or that holds what no entry
// screen gives (an ident above 2 characters, a take-off time above 8, a map
// scale other than 1 or 50000 to 500000, a track or length above 360 or
// below -9999), is refused with a Fault 54 that names `place` and the field,
// and `ex` is left as it was.
void readNavexFile(const std::string& bytes, const std::string& place, Exercise& ex);

// The first field of an exercise file (NAVEX or IPEX): the ident in quotes.
// Fault 62 for a file without one.
std::string readExerciseIdent(const std::string& bytes, const std::string& place);

}  // namespace korvale
