#pragma once
// The command line of the host program: the commands, their options and the
// environment variables that stand for options. Each command is one entry of
// commandTable(), each option one entry of optionTable(); the parser, the
// help texts and the checks all come from those two tables.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exit_status.h"

namespace korvale {

enum class Command { Run, Init, Plan, Form, Mark, Ipex, Auto, Help, Version };

struct HostOptions {
  Command command = Command::Run;
  Command helpTopic = Command::Run;     // with Help: the command whose help is asked for
  std::string workDir;                  // --dir; empty: the default working directory
  std::map<char, std::string> drives;   // --drive L=DIR and KORVALE_DRIVE_L, letters upper case
  std::optional<std::string> printer;   // --printer SPEC or KORVALE_PRINTER
  std::optional<std::string> editor;    // --editor CMD or KORVALE_EDITOR
  std::vector<std::string> arguments;   // init DIR; plan/form/ipex FILE...; mark FILE
  std::optional<std::string> answers;   // mark: --answers CSV
  // Batch output of plan/form/ipex/mark.
  bool csv = false;
  bool cp437 = false;
  bool toPrinter = false;
  std::optional<std::string> pdfOut;
  // auto: how many exercises, their TAS as given, the seed, the folder.
  std::uint64_t count = 0;
  std::optional<std::string> tas;
  std::optional<std::uint64_t> seed;
  std::optional<std::string> into;
};

struct OptionsError {
  std::string message;
};

enum class OptionId { Help, Version, Dir, Drive, Printer, Editor, Csv, Cp437, Print, Pdf, Answers, Count, Tas, Seed, Into };

struct OptionInfo {
  OptionId id;
  std::string_view longName;      // "printer"
  char shortName;                 // 0: none
  std::string_view valueName;     // "SPEC"; empty: a flag
  std::string_view environment;   // the variable that stands for the option when it is not given
  bool repeatable;                // may be given more than once (--drive)
  bool output;                    // one of the batch outputs, of which a command takes one
  std::string_view help;          // lines joined by '\n'
};

struct CommandInfo {
  Command command;
  std::string_view name;          // the word after korvale; empty: the program itself
  std::string_view operands;      // "DIR", "FILE..."
  int minOperands;
  int maxOperands;                // -1: no limit
  std::vector<OptionId> options;  // besides --help and --version
  std::vector<OptionId> required; // of those, the ones that must be given
  std::string_view summary;       // lines joined by '\n'
};

const std::vector<OptionInfo>& optionTable();
const std::vector<CommandInfo>& commandTable();
const OptionInfo& optionInfo(OptionId id);

// The batch outputs among `given` (in the order given), of which a command
// takes one: throws OptionsError naming the first two when there are more.
void checkOneOutput(const std::vector<OptionId>& given);
// The batch outputs set in `options`, in the order of the option table.
std::vector<OptionId> chosenOutputs(const HostOptions& options);

// Parses argv (without the program name) and the environment lookups.
// Throws OptionsError with a message for the user (exit status kExitUsage).
HostOptions parseOptions(std::vector<std::string> args,
                         const std::map<std::string, std::string>& environment);

// `korvale --help`: every command, option, key, environment variable and
// exit status. For a command, its usage and its options.
std::string helpText(Command topic = Command::Run);
std::string usageText();  // helpText() of the program

}  // namespace korvale
