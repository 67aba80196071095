#include "host/command_line.h"

#include <algorithm>

#include <getopt.h>

namespace korvale {
namespace {

// getopt_long hands back long options as these values plus their index;
// short options come back as their character, below 256.
constexpr int kFirstLongValue = 256;

std::string shown(const CommandLineOption& option) {
  return option.longName.empty() ? std::string("-") + option.shortName : "--" + std::string(option.longName);
}

// The option a value from getopt_long stands for, or nullptr.
const CommandLineOption* optionOf(int value, const std::vector<CommandLineOption>& options) {
  if (value >= kFirstLongValue) {
    auto index = static_cast<std::size_t>(value - kFirstLongValue);
    return index < options.size() ? &options[index] : nullptr;
  }
  for (const CommandLineOption& option : options)
    if (option.shortName != 0 && option.shortName == value) return &option;
  return nullptr;
}

// Why getopt_long refused the word `word` (it names no option itself).
CommandLineError unknownLongOption(const std::string& word, const std::vector<CommandLineOption>& options) {
  std::string name = word.substr(2, word.find('=') == std::string::npos ? std::string::npos : word.find('=') - 2);
  std::string candidates;
  int matches = 0;
  for (const CommandLineOption& option : options) {
    if (option.longName.substr(0, name.size()) != name) continue;
    candidates += (matches++ ? ", --" : "--") + std::string(option.longName);
  }
  using Kind = CommandLineError::Kind;
  if (matches > 1 && !name.empty())
    return {Kind::AmbiguousOption, "--" + name, "ambiguous option --" + name + " (" + candidates + ")"};
  const std::string given = word.substr(0, word.find('='));
  return {Kind::UnknownOption, given, "unknown option " + given};
}

// The words at `at`, in that order, moved out of `words` (in place when
// they come in the order of the words, as getopt gives operands back).
std::vector<std::string> takeOperands(std::vector<std::string> words, const std::vector<std::size_t>& at) {
  if (!std::is_sorted(at.begin(), at.end()) || std::adjacent_find(at.begin(), at.end()) != at.end() ||
      (!at.empty() && at.back() >= words.size())) {
    std::vector<std::string> operands;
    for (std::size_t k : at) operands.push_back(k < words.size() ? words[k] : std::string());
    return operands;
  }
  for (std::size_t i = 0; i < at.size(); ++i)
    if (at[i] != i) words[i] = std::move(words[at[i]]);
  words.resize(at.size());
  return words;
}

}  // namespace

ParsedCommandLine parseCommandLine(std::vector<std::string> args, const std::vector<CommandLineOption>& options) {
  // "-": operands come back in place (value 1) whatever POSIXLY_CORRECT says;
  // ":": a missing value is told apart from an unknown option.
  std::string shortOptions = "-:";
  std::vector<std::string> longNames;
  longNames.reserve(options.size());
  for (const CommandLineOption& option : options) {
    longNames.emplace_back(option.longName);
    if (option.shortName == 0) continue;
    shortOptions += option.shortName;
    if (option.takesValue) shortOptions += ':';
  }
  std::vector<struct option> table;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (longNames[i].empty()) continue;
    table.push_back({longNames[i].c_str(), options[i].takesValue ? required_argument : no_argument, nullptr,
                     kFirstLongValue + static_cast<int>(i)});
  }
  table.push_back({nullptr, 0, nullptr, 0});

  // getopt reads the words and never writes them: they are not copied, and
  // the operands are moved out of them at the end.
  std::string programName = "korvale";
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(programName.data());
  for (const std::string& word : args) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const int argc = static_cast<int>(args.size() + 1);

  ParsedCommandLine parsed;
  std::vector<std::size_t> operandAt;  // where each operand stands in `args`
  operandAt.reserve(args.size());
  std::size_t cursor = 0;
  auto wordAt = [&](const char* word) {
    for (std::size_t k = 0; k < args.size(); ++k) {
      const std::size_t i = (cursor + k) % args.size();
      if (args[i].c_str() == word) {
        cursor = i + 1;
        return i;
      }
    }
    return args.size();  // not one of the words: cannot be
  };
  optind = 0;  // a fresh scan (glibc): the table and the words change between calls
  opterr = 0;  // the caller words the messages
  for (;;) {
    const int c = getopt_long(argc, argv.data(), shortOptions.c_str(), table.data(), nullptr);
    if (c == -1) break;
    if (c == 1) {
      operandAt.push_back(wordAt(optarg));
      continue;
    }
    using Kind = CommandLineError::Kind;
    if (c == ':') {
      const CommandLineOption* option = optionOf(optopt, options);
      const std::string name = option ? shown(*option) : std::string();
      // Some C libraries (MinGW's) report "--csv=yes" for an option without
      // a value this way: it is a value too many, not one missing.
      if (option != nullptr && !option->takesValue)
        throw CommandLineError{Kind::UnexpectedValue, name, name + " takes no value"};
      throw CommandLineError{Kind::MissingValue, name, (option ? name : "an option") + " needs a value"};
    }
    if (c == '?') {
      if (const CommandLineOption* option = optopt != 0 ? optionOf(optopt, options) : nullptr)
        throw CommandLineError{Kind::UnexpectedValue, shown(*option), shown(*option) + " takes no value"};
      if (optopt != 0) {
        const std::string name = std::string("-") + static_cast<char>(optopt);
        throw CommandLineError{Kind::UnknownOption, name, "unknown option " + name};
      }
      throw unknownLongOption(argv[static_cast<std::size_t>(optind - 1)], options);
    }
    const CommandLineOption* option = optionOf(c, options);
    if (option == nullptr) throw CommandLineError{Kind::UnknownOption, "", "unknown option"};
    parsed.uses.push_back({option->id, optarg != nullptr ? std::string(optarg) : std::string()});
  }
  for (int i = optind; i < argc; ++i) operandAt.push_back(static_cast<std::size_t>(i - 1));
  parsed.operands = takeOperands(std::move(args), operandAt);
  return parsed;
}

}  // namespace korvale
