#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "app/option_names.h"
#include "app/output_checks.h"
#include "host/command_line.h"
#include "host/host_devices.h"
#include "host/output_names.h"

namespace korvale {
namespace {

constexpr std::string_view kDriveVariablePrefix = "KORVALE_DRIVE_";

}  // namespace

const std::vector<OptionInfo>& optionTable() {
  static const std::vector<OptionInfo> options = {
      {OptionId::Help, "help", 'h', "", "", false, false, "show this help (after a command: its own) and leave"},
      {OptionId::Version, "version", 'V', "", "", false, false, "show the version and leave"},
      {OptionId::Dir, "dir", 0, "DIR", "", false, false,
       "the working directory: settings, screen images, working\n"
       "files. Default: the current directory when it holds\n"
#ifdef _WIN32
       "SETUP1.KVL or SETUP2.KVL, otherwise %LOCALAPPDATA%\\korvale\n"
       "(AppData\\Local\\korvale), made with the default files on\n"
#else
       "SETUP1.KVL or SETUP2.KVL, otherwise $XDG_DATA_HOME/korvale\n"
       "(~/.local/share/korvale), made with the default files on\n"
#endif
       "first use"},
      {OptionId::Drive, "drive", 0, "L=DIR", "KORVALE_DRIVE_L", true, false,
       "the directory behind drive letter L (A to M, either case).\n"
       "Default: the folder L in the working directory. A drive\n"
       "whose directory does not exist is not ready"},
      {OptionId::Printer, "printer", 0, "SPEC", "KORVALE_PRINTER", false, false,
       "where printouts go: pdf:DIR, lp[:QUEUE], dir:DIR,\n"
       "file:PATH or none. Default: pdf:WORKDIR/PRINTOUT, one PDF\n"
       "file per printout"},
      {OptionId::Editor, "editor", 0, "CMD", "KORVALE_EDITOR", false, false,
       "the text editor for the IPEX fix lists, split at blanks.\n"
#ifdef _WIN32
       "Default: VISUAL, EDITOR, else Notepad"},
#else
       "Default: VISUAL, EDITOR, else nano, vim, vi, ... on PATH"},
#endif
      {OptionId::Csv, "csv", 0, "", "", false, true,
       "CSV instead of text: plan, one row a leg; mark, one row\n"
       "per student and leg"},
      {OptionId::Cp437, "cp437", 0, "", "", false, true, "the raw printer bytes (CP437, CR LF, form feeds)"},
      {OptionId::Print, "print", 0, "", "", false, true, "send each printout to the printer (--printer)"},
      {OptionId::Pdf, "pdf", 0, "OUT", "", false, true, "write every printout into the one PDF file OUT"},
      {OptionId::Answers, "answers", 0, "CSV", "", false, false,
       "the students' flight plans: student,leg,th,minutes,seconds\n"
       "(and exercise: the ident or file of the row's exercise)"},
      {OptionId::Count, "count", 0, "N", "", false, false,
       "how many exercises: 1 to 36, idents #0 to #9, #A to #Z"},
      {OptionId::Tas, "tas", 0, "KTS", "", false, false,
       "their true air speed: 60 to 120 kts in steps of 5"},
      {OptionId::Seed, "seed", 0, "S", "", false, false,
       "the random seed (a whole number): the same seed makes the\n"
       "same files again. Default: from the clock, shown on\n"
       "standard error"},
      {OptionId::Into, "into", 0, "DIR", "", false, false,
       "the folder the exercise files go to, made when it is\n"
       "missing (not its parents). Default: the current directory"},
      {OptionId::Listen, "listen", 0, "HOST:PORT", "", false, false,
       "where the class's pages are served. Default:\n"
       "127.0.0.1:8080, this computer only; 0.0.0.0:8080 opens\n"
       "them to the class network"},
      {OptionId::Class, "class", 0, "LIST", "", false, false,
       "a file of the students' names, one a line: each student\n"
       "chooses a name from it, and the class table shows who is\n"
       "missing"},
      {OptionId::Reports, "reports", 0, "WHEN", "", false, false,
       "later: the students see their reports only when the\n"
       "instructor releases them (default: at once)"},
  };
  return options;
}

const std::vector<CommandInfo>& commandTable() {
  static const std::vector<CommandInfo> commands = {
      {Command::Run, "", "", 0, 0, {OptionId::Dir, OptionId::Drive, OptionId::Printer, OptionId::Editor}, {},
       "Runs korvale in the terminal (at least 80x25)."},
      {Command::Init, "init", "DIR", 1, 1, {}, {},
       "Makes DIR a working directory: the default settings, screen images and\n"
       "the drive folder A (files already there are kept)."},
      {Command::Plan, "plan", "FILE...", 1, -1,
       {OptionId::Csv, OptionId::Cp437, OptionId::Print, OptionId::Pdf, OptionId::Printer, OptionId::Dir}, {},
       "Computes each exercise file (NAVEX07.DTA ...) and writes its flight-plan\n"
       "printout to standard output as UTF-8 text."},
      {Command::Form, "form", "FILE...", 1, -1,
       {OptionId::Cp437, OptionId::Print, OptionId::Pdf, OptionId::Printer, OptionId::Dir}, {},
       "Writes the blank flight-plan form of each exercise file."},
      {Command::Mark, "mark", "FILE...", 1, -1,
       {OptionId::Csv, OptionId::Cp437, OptionId::Print, OptionId::Pdf, OptionId::Printer, OptionId::Dir,
        OptionId::Answers},
       {OptionId::Answers},
       "Marks the students' flight plans of the CSV file against the exercise\n"
       "file, as FP.PEN does: each student's penalty report, as text under the\n"
       "student's name, or printed one page a student (or CSV). With several\n"
       "exercise files, the column exercise names each row's."},
      {Command::Ipex, "ipex", "FILE...", 1, -1,
       {OptionId::Cp437, OptionId::Print, OptionId::Pdf, OptionId::Printer, OptionId::Dir}, {},
       "Computes each IPEX file (IPEX07.DTA ..., with the NAVEX file of its\n"
       "number beside it) and writes its interpolation answer sheet."},
      {Command::Auto, "auto", "", 0, 0, {OptionId::Count, OptionId::Tas, OptionId::Seed, OptionId::Into},
       {OptionId::Count, OptionId::Tas},
       "Makes N random exercises as AUTO does, one for each student, and writes\n"
       "them as NAVEX#0.DTA, NAVEX#1.DTA ...; never replaces an exercise file."},
      {Command::Serve, "serve", "FILE...", 1, -1,
       {OptionId::Listen, OptionId::Answers, OptionId::Dir, OptionId::Class, OptionId::Reports}, {},
       "Serves the class's exercise files to the students' browsers: each\n"
       "student types a flight plan into the page and is marked as FP.PEN\n"
       "marks; the plans go to the answers file that mark reads."},
  };
  return commands;
}

const OptionInfo& optionInfo(OptionId id) {
  for (const OptionInfo& option : optionTable())
    if (option.id == id) return option;
  throw std::logic_error("an option without an entry in the option table");
}

const CommandInfo& commandInfo(Command command) {
  for (const CommandInfo& info : commandTable())
    if (info.command == command) return info;
  throw std::logic_error("a command without an entry in the command table");
}

std::string optionName(const OptionInfo& option) { return "--" + std::string(option.longName); }

std::string commandLine(const CommandInfo& command) {
  return command.name.empty() ? std::string("korvale") : "korvale " + std::string(command.name);
}

std::string optionUsage(const OptionInfo& option) {
  std::string text = optionName(option);
  if (!option.valueName.empty()) text += " " + std::string(option.valueName);
  return text;
}

namespace {

bool accepts(const CommandInfo& command, OptionId id) {
  return std::find(command.options.begin(), command.options.end(), id) != command.options.end();
}

char driveLetter(const std::string& text, const std::string& what) {
  if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0])))
    throw OptionsError{what + ": a drive is one letter from A to M"};
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (up > 'M') throw OptionsError{what + ": drive " + std::string(1, up) + " is not one of A to M"};
  return up;
}

void setDrive(HostOptions& o, const std::string& spec) {
  std::size_t eq = spec.find('=');
  if (eq == std::string::npos || eq + 1 >= spec.size())
    throw OptionsError{"--drive needs L=DIR, for example --drive A=/media/floppy"};
  o.drives[driveLetter(spec.substr(0, eq), "--drive")] = spec.substr(eq + 1);
}

// Digits only, within 64 bits.
std::optional<std::uint64_t> wholeNumber(const std::string& text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

void apply(HostOptions& o, OptionId id, const std::string& value) {
  switch (id) {
    case OptionId::Help: break;
    case OptionId::Version: break;
    case OptionId::Dir:
      if (value.empty()) throw OptionsError{"--dir needs a directory"};
      o.workDir = value;
      break;
    case OptionId::Drive: setDrive(o, value); break;
    case OptionId::Printer: o.printer = value; break;
    case OptionId::Editor: o.editor = value; break;
    case OptionId::Csv: o.csv = true; break;
    case OptionId::Cp437: o.cp437 = true; break;
    case OptionId::Print: o.toPrinter = true; break;
    case OptionId::Pdf:
      if (value.empty()) throw OptionsError{"--pdf needs a file name"};
      o.pdfOut = value;
      break;
    case OptionId::Answers:
      if (value.empty()) throw OptionsError{"--answers needs a file name"};
      o.answers = value;
      break;
    case OptionId::Count: {
      const std::optional<std::uint64_t> n = wholeNumber(value);
      if (!n) throw OptionsError{"--count needs a whole number of exercises, not '" + value + "'"};
      o.count = *n;
      break;
    }
    case OptionId::Tas: o.tas = value; break;
    case OptionId::Seed:
      o.seed = wholeNumber(value);
      if (!o.seed) throw OptionsError{"--seed needs a whole number from 0 to 18446744073709551615, not '" + value + "'"};
      break;
    case OptionId::Into:
      if (value.empty()) throw OptionsError{"--into needs a folder"};
      o.into = value;
      break;
    case OptionId::Listen:
      if (value.empty()) throw OptionsError{"--listen needs HOST:PORT"};
      o.listen = value;
      break;
    case OptionId::Class:
      if (value.empty()) throw OptionsError{"--class needs a file name"};
      o.classList = value;
      break;
    case OptionId::Reports:
      if (value != "later" && value != "now") throw OptionsError{"--reports takes later or now"};
      o.reportsLater = value == "later";
      break;
  }
}

// The environment variables of the options the command takes; options given
// on the command line are applied after them and win.
void applyEnvironment(HostOptions& o, const CommandInfo& command,
                      const std::map<std::string, std::string>& environment) {
  if (accepts(command, OptionId::Drive)) {
    for (const auto& [name, value] : environment) {
      if (name.size() == kDriveVariablePrefix.size() + 1 && name.rfind(kDriveVariablePrefix, 0) == 0)
        o.drives[driveLetter(name.substr(kDriveVariablePrefix.size()), name)] = value;
    }
  }
  if (accepts(command, OptionId::Printer))
    if (auto it = environment.find("KORVALE_PRINTER"); it != environment.end()) o.printer = it->second;
  if (accepts(command, OptionId::Editor))
    if (auto it = environment.find("KORVALE_EDITOR"); it != environment.end()) o.editor = it->second;
}

// Whether `word` ("--pdf", "--pd") names an option that takes its value from
// the next word.
bool takesNextWord(const std::string& word) {
  if (word.size() < 3 || word.rfind("--", 0) != 0 || word.find('=') != std::string::npos) return false;
  const std::string name = word.substr(2);
  for (const OptionInfo& option : optionTable()) {
    if (option.longName.substr(0, name.size()) == name && !option.valueName.empty()) return true;
  }
  return false;
}

// Where the command word stands: the first word that is neither an option
// nor an option's value, when it names a command (options may come first:
// korvale --dir DIR plan FILE).
std::optional<std::size_t> commandWordAt(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") return std::nullopt;
    if (word.size() > 1 && word[0] == '-') {
      if (takesNextWord(word)) ++i;
      continue;
    }
    for (const CommandInfo& info : commandTable())
      if (!info.name.empty() && info.name == word) return i;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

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
    "  KORVALE_EDITOR        the text editor, as --editor; then VISUAL, EDITOR\n"
#ifdef _WIN32
    "  KORVALE_FONT          the TrueType font file of the PDF printouts; default:\n"
    "                        DejaVuSansMono.ttf beside the program, else in the\n"
    "                        Windows fonts folder, else Consolas\n"
    "  LOCALAPPDATA          the default working directory: %LOCALAPPDATA%\\korvale\n";
#else
    "  KORVALE_FONT          the TrueType font file of the PDF printouts; default:\n"
    "                        korvale.ttf beside the program, else DejaVu Sans Mono\n"
    "                        where fonts-dejavu-core puts it, else fontconfig's\n"
    "                        monospaced font (first when FONTCONFIG_FILE is set)\n"
    "  XDG_DATA_HOME, HOME   the default working directory: $XDG_DATA_HOME/korvale,\n"
    "                        or $HOME/.local/share/korvale\n"
    "  TERM                  the terminal type\n"
    "  NO_COLOR              when set and not empty: no colours (the attributes of\n"
    "                        a monochrome terminal)\n";
#endif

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
  text += "\n" + std::string(kKeys) + "\n" + std::string(kEnvironment) + "\n" + std::string(kExitStatuses);
  return text;
}

std::string usageText() { return helpText(Command::Run); }

// A printer spec that names no printer is a usage error wherever it is given.
void checkPrinterSpec(const std::string& spec, const std::string& where) {
  try {
    makePrinter(spec);
  } catch (const std::invalid_argument& e) {
    throw OptionsError{where + ": " + e.what()};
  }
}

// An output never replaces an input of the same command, nor a file of
// another kind than its own (a forgotten word makes an input the output).
void checkOutputFiles(const HostOptions& o, bool prints, bool printerGiven) {
  // (Copied only for the one more input, not for a command over many files.)
  std::vector<std::string> withAnswers;
  if (o.answers) {
    withAnswers = o.arguments;
    withAnswers.push_back(*o.answers);
  }
  const std::vector<std::string>& inputs = o.answers ? withAnswers : o.arguments;
  const std::string nothing = "; nothing was written";
  if (o.command != Command::Run && o.command != Command::Init)
    for (const std::string& input : inputs)
      if (isStandardOutputFile(input)) throw OptionsError{input + ": input file is output file" + nothing};
  // Names this host cannot keep as they are written (Windows).
  const std::string printerWhere = printerGiven ? "--printer " : "KORVALE_PRINTER=";
  auto keepable = [&](const std::string& where, const std::string& path) {
    if (std::string why = outputNameProblem(path); !why.empty()) throw OptionsError{where + ": " + why + nothing};
  };
  if (o.pdfOut && *o.pdfOut != "-") keepable("--pdf " + *o.pdfOut, *o.pdfOut);
  if (o.into) keepable("--into " + *o.into, *o.into);
  if (prints && o.printer)
    for (std::string_view kind : {"file:", "pdf:", "dir:"})
      if (o.printer->rfind(kind, 0) == 0) keepable(printerWhere + *o.printer, o.printer->substr(kind.size()));
  if (o.pdfOut)
    if (std::string why = outputRefusal(*o.pdfOut, OutputKind::Pdf, inputs); !why.empty())
      throw OptionsError{"--pdf " + *o.pdfOut + ": " + why + nothing};
  constexpr std::string_view kFile = "file:";
  if (prints && o.printer && o.printer->rfind(kFile, 0) == 0) {
    const std::string path = o.printer->substr(kFile.size());
    if (std::string why = outputRefusal(path, OutputKind::PrinterBytes, inputs); !why.empty())
      throw OptionsError{printerWhere + *o.printer + ": " + why + nothing};
  }
}

void checkOneOutput(const std::vector<OptionId>& given) {
  std::vector<std::string> outputs;
  for (OptionId id : given)
    if (optionInfo(id).output) outputs.push_back(optionName(optionInfo(id)));
  if (outputs.size() > 1) throw OptionsError{"choose one of " + outputs[0] + " and " + outputs[1]};
}

std::vector<OptionId> chosenOutputs(const HostOptions& options) {
  std::vector<OptionId> chosen;
  if (options.csv) chosen.push_back(OptionId::Csv);
  if (options.cp437) chosen.push_back(OptionId::Cp437);
  if (options.toPrinter) chosen.push_back(OptionId::Print);
  if (options.pdfOut) chosen.push_back(OptionId::Pdf);
  return chosen;
}

CommandWords splitCommandWord(std::vector<std::string> args) {
  // The words are moved, not copied, so that a command over many files
  // holds their names once.
  CommandWords words{&commandInfo(Command::Run), std::move(args)};
  if (std::optional<std::size_t> at = commandWordAt(words.rest)) {
    for (const CommandInfo& info : commandTable()) {
      if (info.name.empty() || info.name != words.rest[*at]) continue;
      words.command = &info;
      words.rest.erase(words.rest.begin() + static_cast<std::ptrdiff_t>(*at));
      break;
    }
  }
  return words;
}

ParsedCommandLine parseCommandWords(const CommandInfo& command, std::vector<std::string> rest) {
  // The command's own options, and --help and --version everywhere.
  std::vector<CommandLineOption> accepted;
  std::vector<OptionId> ids = command.options;
  ids.push_back(OptionId::Help);
  ids.push_back(OptionId::Version);
  for (OptionId id : ids) {
    const OptionInfo& option = optionInfo(id);
    accepted.push_back({option.longName, option.shortName, !option.valueName.empty(), static_cast<int>(id)});
  }
  try {
    return parseCommandLine(std::move(rest), accepted);
  } catch (const CommandLineError& e) {
    // An option another command takes: say whose it is.
    if (e.kind == CommandLineError::Kind::UnknownOption) {
      for (const OptionInfo& option : optionTable()) {
        if (e.option != optionName(option)) continue;
        throw OptionsError{optionName(option) + " is not an option of " + commandLine(command) + " (" +
                           commandLine(command) + " --help lists its options)"};
      }
    }
    throw OptionsError{e.message + " (" + commandLine(command) + " --help lists the options)"};
  }
}

std::optional<Command> helpOrVersion(const ParsedCommandLine& parsed) {
  for (const CommandLineUse& use : parsed.uses) {
    auto id = static_cast<OptionId>(use.id);
    if (id == OptionId::Help) return Command::Help;
    if (id == OptionId::Version) return Command::Version;
  }
  return std::nullopt;
}

std::vector<OptionId> applyOptionUses(HostOptions& o, const ParsedCommandLine& parsed) {
  std::vector<OptionId> given;
  for (const CommandLineUse& use : parsed.uses) {
    auto id = static_cast<OptionId>(use.id);
    const OptionInfo& option = optionInfo(id);
    if (!option.repeatable && std::find(given.begin(), given.end(), id) != given.end())
      throw OptionsError{optionName(option) + " is given twice"};
    given.push_back(id);
    apply(o, id, use.value);
  }
  return given;
}

void checkOptionsGiven(const HostOptions& o, const CommandInfo& command, const std::vector<OptionId>& given) {
  auto wasGiven = [&](OptionId id) { return std::find(given.begin(), given.end(), id) != given.end(); };
  checkOneOutput(given);
  const bool prints = command.command == Command::Run || o.toPrinter;
  if (accepts(command, OptionId::Print) && !o.toPrinter && wasGiven(OptionId::Printer))
    throw OptionsError{"--printer goes with --print"};
  if (prints && o.printer) checkPrinterSpec(*o.printer, wasGiven(OptionId::Printer) ? "--printer" : "KORVALE_PRINTER");
  for (OptionId id : command.required)
    if (!wasGiven(id)) throw OptionsError{std::string(command.name) + " needs " + optionUsage(optionInfo(id))};
}

void checkTooManyOperands(const CommandInfo& command, const std::vector<std::string>& operands) {
  if (command.maxOperands < 0 || operands.size() <= static_cast<std::size_t>(command.maxOperands)) return;
  const std::string& extra = operands[static_cast<std::size_t>(command.maxOperands)];
  // A word where the command belongs that names none (a command word after
  // "--" is taken as a word on purpose).
  const bool namesCommand = std::any_of(commandTable().begin(), commandTable().end(),
                                        [&](const CommandInfo& info) { return info.name == extra; });
  if (command.command == Command::Run && !namesCommand)
    throw OptionsError{"unknown command " + extra + " (korvale --help lists the commands)"};
  throw OptionsError{"unexpected argument " + extra + " (" + commandLine(command) + " --help lists the usage)"};
}

void checkTooFewOperands(const CommandInfo& command, const std::vector<std::string>& operands) {
  if (operands.size() >= static_cast<std::size_t>(command.minOperands)) return;
  throw OptionsError{std::string(command.name) + " needs " + (command.maxOperands == 1 ? "one " : "at least one ") +
                     std::string(command.operands.substr(0, command.operands.find('.')))};
}

HostOptions parseOptions(std::vector<std::string> args,
                         const std::map<std::string, std::string>& environment) {
  HostOptions o;
  CommandWords words = splitCommandWord(std::move(args));
  const CommandInfo& command = *words.command;
  o.command = command.command;
  ParsedCommandLine parsed = parseCommandWords(command, std::move(words.rest));
  if (std::optional<Command> leave = helpOrVersion(parsed)) {
    if (*leave == Command::Help) o.helpTopic = o.command;
    o.command = *leave;
    return o;
  }
  applyEnvironment(o, command, environment);
  const std::vector<OptionId> given = applyOptionUses(o, parsed);
  checkOptionsGiven(o, command, given);
  o.arguments = std::move(parsed.operands);
  checkTooManyOperands(command, o.arguments);
  checkOutputFiles(o, command.command == Command::Run || o.toPrinter,
                   std::find(given.begin(), given.end(), OptionId::Printer) != given.end());
  checkTooFewOperands(command, o.arguments);
  return o;
}

}  // namespace korvale
