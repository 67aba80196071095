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

#include "host/command_line.h"
#include "platform/exit_status.h"

namespace korvale {

enum class Command { Run, Init, Plan, Form, Mark, Ipex, Auto, Serve, Help, Version };

struct HostOptions {
  Command command = Command::Run;
  Command helpTopic = Command::Run;     // with Help: the command whose help is asked for
  std::string workDir;                  // --dir; empty: the default working directory
  std::map<char, std::string> drives;   // --drive L=DIR and KORVALE_DRIVE_L, letters upper case
  std::optional<std::string> printer;   // --printer SPEC or KORVALE_PRINTER
  std::optional<std::string> editor;    // --editor CMD or KORVALE_EDITOR
  std::vector<std::string> arguments;   // init DIR; plan/form/ipex/mark/serve FILE...
  std::optional<std::string> answers;   // mark, serve: --answers CSV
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
  // serve: --listen HOST:PORT, --class LIST, --reports later.
  std::optional<std::string> listen;
  std::optional<std::string> classList;
  bool reportsLater = false;
};

struct OptionsError {
  std::string message;
};

enum class OptionId { Help, Version, Dir, Drive, Printer, Editor, Csv, Cp437, Print, Pdf, Answers, Count, Tas, Seed, Into, Listen, Class,
                      Reports };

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
const CommandInfo& commandInfo(Command command);

// The batch outputs among `given` (in the order given), of which a command
// takes one: throws OptionsError naming the first two when there are more.
void checkOneOutput(const std::vector<OptionId>& given);
// The batch outputs set in `options`, in the order of the option table.
std::vector<OptionId> chosenOutputs(const HostOptions& options);

// The steps of parseOptions, in their order, each on its own for the tests.
// Each throws OptionsError with a message for the user.
struct CommandWords {
  const CommandInfo* command;      // the command named, or the program itself
  std::vector<std::string> rest;   // the words without the command word
};
// The command word (the first word that is neither an option nor an
// option's value, when it names a command) taken out of the words.
CommandWords splitCommandWord(std::vector<std::string> args);
// The words as options of `command` (and --help, --version) and operands.
ParsedCommandLine parseCommandWords(const CommandInfo& command, std::vector<std::string> rest);
// Help or Version when --help or --version is among the options.
std::optional<Command> helpOrVersion(const ParsedCommandLine& parsed);
// Sets the options used, in order (after the environment, so they win);
// the options given. An option given twice that is not repeatable is refused.
std::vector<OptionId> applyOptionUses(HostOptions& o, const ParsedCommandLine& parsed);
// One output at most, --printer only with --print, a printer spec that
// names a printer, the options the command requires.
void checkOptionsGiven(const HostOptions& o, const CommandInfo& command, const std::vector<OptionId>& given);
// More operands than the command takes (or an unknown command word).
void checkTooManyOperands(const CommandInfo& command, const std::vector<std::string>& operands);
// Fewer operands than the command needs.
void checkTooFewOperands(const CommandInfo& command, const std::vector<std::string>& operands);

// Parses argv (without the program name) and the environment lookups.
// Throws OptionsError with a message for the user (exit status kExitUsage).
HostOptions parseOptions(std::vector<std::string> args,
                         const std::map<std::string, std::string>& environment);

// `korvale --help`: every command, option, key, environment variable and
// exit status. For a command, its usage and its options.
std::string helpText(Command topic = Command::Run);
std::string usageText();  // helpText() of the program

}  // namespace korvale
