#include "app/options.h"

#include <algorithm>

#include "app/option_names.h"
#include "host/host_process.h"

namespace korvale {
namespace {

std::string indented(std::string_view text, std::size_t width) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (start > 0) out += "\n" + std::string(width, ' ');
    out += text.substr(start, end - start);
    start = end + 1;
  }
  return out;
}

// "korvale plan [--csv | --cp437 | --print | --pdf OUT] [--printer SPEC] [--dir DIR] FILE..."
// wrapped after `indent` columns so that no line passes column 78.
std::string synopsis(const CommandInfo& command, std::size_t indent) {
  std::string outputs;
  std::vector<std::string> pieces;
  for (OptionId id : command.options) {
    const OptionInfo& option = optionInfo(id);
    if (option.output) {
      outputs += (outputs.empty() ? "" : " | ") + optionUsage(option);
    } else if (std::find(command.required.begin(), command.required.end(), id) != command.required.end()) {
      pieces.push_back(optionUsage(option));
    } else {
      pieces.push_back("[" + optionUsage(option) + "]" + (option.repeatable ? "..." : ""));
    }
  }
  if (!outputs.empty()) pieces.insert(pieces.begin(), "[" + outputs + "]");
  if (!command.operands.empty()) pieces.emplace_back(command.operands);
  const std::string head = commandLine(command);
  std::string text = head;
  std::size_t column = indent + head.size();
  for (const std::string& piece : pieces) {
    if (column + 1 + piece.size() > 78) {
      text += "\n" + std::string(indent + head.size(), ' ');
      column = indent + head.size();
    }
    text += " " + piece;
    column += 1 + piece.size();
  }
  return text;
}

// What an option does in one command, where the program's help tells it for
// several commands at once.
struct CommandOptionHelp {
  Command command;
  OptionId id;
  std::string_view help;
};
constexpr std::string_view kBatchDirHelp =
    "the working directory: the default printer writes its PDF\n"
    "files to PRINTOUT in it. Default: the current directory\n"
    "when it holds SETUP1.KVL or SETUP2.KVL, otherwise\n"
    "$XDG_DATA_HOME/korvale (~/.local/share/korvale)";
constexpr CommandOptionHelp kCommandOptionHelp[] = {
    {Command::Plan, OptionId::Csv,
     "CSV instead of text: a header, then one row a leg, each\n"
     "with its file and exercise"},
    {Command::Mark, OptionId::Csv,
     "CSV instead of text: one row per student and leg, then\n"
     "a row of the column totals"},
    {Command::Plan, OptionId::Dir, kBatchDirHelp},
    {Command::Form, OptionId::Dir, kBatchDirHelp},
    {Command::Mark, OptionId::Dir, kBatchDirHelp},
    {Command::Serve, OptionId::Answers,
     "the answers file the plans are stored in, as mark reads\n"
     "it; an existing one goes on. Default: answers-DATE.csv in\n"
     "the working directory"},
    {Command::Serve, OptionId::Dir,
     "where the default answers file goes. Default: the current\n"
     "directory"},
    {Command::Ipex, OptionId::Dir,
     "the working directory: its SETUP2.KVL gives the page\n"
     "length and page feed mode, the default printer writes its\n"
     "PDF files to PRINTOUT in it. Default: the current\n"
     "directory when it holds SETUP1.KVL or SETUP2.KVL,\n"
     "otherwise $XDG_DATA_HOME/korvale (~/.local/share/korvale)"},
};

std::string_view optionHelp(Command command, const OptionInfo& option) {
  if (command == Command::Run) return option.help;
  if (option.id == OptionId::Help) return "show this help and leave";
  for (const CommandOptionHelp& own : kCommandOptionHelp)
    if (own.command == command && own.id == option.id) return own.help;
  return option.help;
}

std::string optionLines(Command command, const std::vector<OptionId>& ids) {
  constexpr std::size_t kWidth = 20;
  std::string out;
  for (OptionId id : ids) {
    const OptionInfo& option = optionInfo(id);
    std::string left = "  ";
    left += option.shortName != 0 ? std::string("-") + option.shortName + ", " : std::string();
    left += optionUsage(option);
    left.resize(std::max(left.size() + 1, kWidth), ' ');
    std::string help(optionHelp(command, option));
    if (!option.environment.empty()) help += "\n(also " + std::string(option.environment) + ")";
    out += left + indented(help, kWidth) + "\n";
  }
  return out;
}

constexpr std::string_view kKeys =
    "Keys:\n"
    "  F1-F10, or 1-9 and 0  the functions on the bottom line: 1NEW 2AUTO\n"
    "                        3SELECT 4CHANGE 5PRINT 6FORM 7FP.PEN 8IPEX 9CLEAR\n"
    "                        0DOS (in IPEX mode, 8NAVEX goes back)\n"
    "  arrow keys            move between the fields of an entry screen and the\n"
    "                        cells of a table\n"
    "  Return                ends a typed answer; picks an exercise in the list\n"
    "  Backspace             removes the last typed character of an answer typed\n"
    "                        on a line; in the entry screens and tables it is\n"
    "                        typed into the field like any other key\n"
    "  Y/N, C/Q              answer a question (yes or no, continue or quit)\n"
    "  F10, then Y           leaves korvale\n";

constexpr std::string_view kEnvironment =
    "Environment:\n"
    "  KORVALE_DRIVE_L=DIR   the directory behind drive L, as --drive L=DIR\n"
    "  KORVALE_PRINTER       where printouts go, as --printer\n"
    "  KORVALE_EDITOR        the text editor, as --editor; then VISUAL, EDITOR\n";
// ... then the host's own (hostHelpWords().environment).

constexpr std::string_view kExitStatuses =
    "Exit status:\n"
    "  0       success: korvale was left with F10 and Y; every file printed\n"
    "  1       failure: a file could not be read, computed, printed or written;\n"
    "          the printer was not ready; the terminal cannot show korvale;\n"
    "          korvale ended with an error report\n"
    "  2       usage: a wrong command, option, option value or environment\n"
    "          variable\n"
    "  128+N   ended by signal N (the terminal is put back first)\n";

// The exit statuses as one command gives them.
std::string exitStatusText(Command command) {
  std::string success, failure;
  switch (command) {
    case Command::Init:
      success = "success: the working directory holds its files";
      failure = "failure: the directory or a file could not be made or\n"
                "written";
      break;
    case Command::Plan:
    case Command::Form:
    case Command::Ipex:
      success = "success: every file was read, computed and printed";
      failure = "failure: a file could not be read, computed, printed or\n"
                "written (the others are still printed); the printer was\n"
                "not ready";
      break;
    case Command::Mark:
      success = "success: every student was marked and the reports written\n"
                "or printed";
      failure = "failure: the exercise file or the answers could not be\n"
                "read or computed, an answers row is bad (then nothing is\n"
                "written), a report could not be printed or written; the\n"
                "printer was not ready";
      break;
    case Command::Serve:
      success = "success: the server was stopped (Ctrl-C or SIGTERM)\n"
                "after finishing the requests it had begun";
      failure = "failure: an exercise file, the class list or the\n"
                "answers file could not be read or continued, or the\n"
                "address could not be listened on";
      break;
    case Command::Auto:
      success = "success: every exercise file was written";
      failure = "failure: the folder could not be made or read, a file\n"
                "could not be written (those before it stay)";
      break;
    default: return std::string(kExitStatuses);
  }
  const std::string usage = command == Command::Auto
                                ? "usage: a wrong option or option value (a TAS or count\n"
                                  "refused); an exercise file already there (nothing is\n"
                                  "written)"
                                : "usage: a wrong command, option, option value or environment\n"
                                  "variable";
  return "Exit status:\n"
         "  0       " + indented(success, 10) + "\n"
         "  1       " + indented(failure, 10) + "\n"
         "  2       " + indented(usage, 10) + "\n"
         "  128+N   ended by signal N\n";
}

}  // namespace

std::string helpText(Command topic) {
  std::string text;
  if (topic != Command::Run) {
    const CommandInfo& command = commandInfo(topic);
    text = "Usage: " + synopsis(command, 7) + "\n" + std::string(command.summary) + "\n";
    std::vector<OptionId> ids = command.options;
    ids.push_back(OptionId::Help);
    text += "\nOptions:\n" + optionLines(topic, ids);
    return text + "\n" + exitStatusText(topic);
  }
  text = "korvale: VFR navigation exercises for flying instructors.\n\nUsage:\n";
  for (const CommandInfo& command : commandTable())
    text += "  " + synopsis(command, 2) + "\n      " + indented(command.summary, 6) + "\n";
  text += "  korvale COMMAND --help\n      The usage and options of one command.\n";
  text += "  korvale --version\n";
  std::vector<OptionId> ids;
  for (const OptionInfo& option : optionTable()) ids.push_back(option.id);
  text += "\nOptions:\n" + optionLines(Command::Run, ids);
  text += "\n" + std::string(kKeys) + "\n" + std::string(kEnvironment) + std::string(hostHelpWords().environment) +
          "\n" + std::string(kExitStatuses);
  return text;
}

std::string usageText() { return helpText(Command::Run); }

}  // namespace korvale
