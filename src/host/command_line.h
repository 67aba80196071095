#pragma once
// The host's command-line conventions, through the C library's getopt_long:
// `--name VALUE` and `--name=VALUE`, unambiguous abbreviations of long
// names, bundled short options (`-hV`), options and operands in any order,
// and `--` ending the options.
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

struct CommandLineOption {
  std::string_view longName;  // "printer" for --printer
  char shortName = 0;         // 'h' for -h; 0: none
  bool takesValue = false;
  int id = 0;                 // handed back with each use
};

struct CommandLineUse {
  int id = 0;
  std::string value;  // empty for an option without a value
};

struct ParsedCommandLine {
  std::vector<CommandLineUse> uses;   // in the order given
  std::vector<std::string> operands;  // everything that is not an option
};

// What is wrong with an option word, and the option it names as given
// ("--bogus", "-x", "--pdf"), so that callers word their own message by kind.
struct CommandLineError {
  enum class Kind {
    UnknownOption,    // names no option of the table
    AmbiguousOption,  // an abbreviation of several long names
    MissingValue,     // an option that takes a value came without one
    UnexpectedValue,  // a flag was given a value
  };
  Kind kind = Kind::UnknownOption;
  std::string option;
  std::string message;  // "unknown option --bogus", "--pdf needs a value"
};

// Parses `args` (without the program name) against `options`; the operands
// are moved out of `args`, so that a command over many files holds their
// names once. Throws CommandLineError for an unknown, ambiguous or
// incomplete option.
ParsedCommandLine parseCommandLine(std::vector<std::string> args, const std::vector<CommandLineOption>& options);

}  // namespace korvale
