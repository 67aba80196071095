#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "app/option_names.h"
#include "app/output_checks.h"
#include "host/command_line.h"

namespace korvale {
namespace {

constexpr std::string_view kDriveVariablePrefix = "KORVALE_DRIVE_";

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
