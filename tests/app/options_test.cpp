#include "app/options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace korvale {
namespace {

TEST(Options, DirDrivesPrinterEditor) {
  // Drive letters are folded to upper case: "b=/media/b" must turn up under 'B'. Drive B is set
  // both here and in the environment, drive C only in the environment, so one call covers
  // precedence as well as fallback.
  HostOptions o = parseOptions({"--dir", "/w", "--drive", "b=/media/b", "--drive", "A=/a", "--printer", "none",
                                "--editor", "nano"},
                               {{"KORVALE_DRIVE_C", "/c"}, {"KORVALE_DRIVE_B", "/env-b"}});
  // With options but no command word the program itself is meant, which is Command::Run.
  EXPECT_EQ(o.command, Command::Run);
  EXPECT_EQ(o.workDir, "/w");
  EXPECT_EQ(o.drives.at('A'), "/a");
  EXPECT_EQ(o.drives.at('B'), "/media/b");  // the option beats the environment
  // An option for A or B does not switch the environment off for the other letters; the two
  // sources are merged letter by letter.
  EXPECT_EQ(o.drives.at('C'), "/c");
  EXPECT_EQ(o.printer, "none");
  EXPECT_EQ(o.editor, "nano");
}

TEST(Options, CommandsAndTheirArguments) {
  EXPECT_EQ(parseOptions({"init", "DIR"}, {}).command, Command::Init);
  EXPECT_EQ(parseOptions({"--help"}, {}).command, Command::Help);
  EXPECT_EQ(parseOptions({"--version"}, {}).command, Command::Version);
  HostOptions p = parseOptions({"plan", "--csv", "a.DTA", "b.DTA"}, {});
  EXPECT_EQ(p.command, Command::Plan);
  EXPECT_TRUE(p.csv);
  // --csv stands before the files and takes no value, so it must not swallow a.DTA: two arguments
  // remain, not one.
  EXPECT_EQ(p.arguments.size(), 2u);
  EXPECT_EQ(parseOptions({"form", "--pdf", "out.pdf", "x"}, {}).pdfOut, "out.pdf");
  // Options may follow the FILE. class.csv is consumed as the value of --answers, so NAVEX07.DTA
  // is the one argument left although two words look like file names.
  HostOptions m = parseOptions({"mark", "NAVEX07.DTA", "--answers", "class.csv", "--csv"}, {});
  EXPECT_EQ(m.command, Command::Mark);
  EXPECT_EQ(m.arguments, std::vector<std::string>{"NAVEX07.DTA"});
  EXPECT_EQ(m.answers, "class.csv");
  EXPECT_TRUE(m.csv);
  HostOptions i = parseOptions({"ipex", "--cp437", "A/IPEX07.DTA"}, {});
  EXPECT_EQ(i.command, Command::Ipex);
  EXPECT_TRUE(i.cp437);
  EXPECT_EQ(i.arguments, std::vector<std::string>{"A/IPEX07.DTA"});
}

// The steps of the parser, one table each.
TEST(OptionSteps, TheCommandWordIsTheFirstWordThatIsNoOptionNorItsValue) {
  const struct {
    std::vector<std::string> args;
    Command command;
    std::vector<std::string> rest;
  } cases[] = {
      {{}, Command::Run, {}},
      {{"plan", "x"}, Command::Plan, {"x"}},
      {{"--dir", "plan", "form", "x"}, Command::Form, {"--dir", "plan", "x"}},  // plan is --dir's value
      {{"--dir=w", "mark", "x"}, Command::Mark, {"--dir=w", "x"}},
      {{"--csv", "plan"}, Command::Plan, {"--csv"}},
      {{"x", "plan"}, Command::Run, {"x", "plan"}},      // the first word names no command
      {{"--", "plan"}, Command::Run, {"--", "plan"}},    // after "--" every word is a word
      {{"--pd", "plan", "ipex", "f"}, Command::Ipex, {"--pd", "plan", "f"}},  // --pd: --pdf, it takes a value
  };
  for (const auto& c : cases) {
    const CommandWords words = splitCommandWord(c.args);
    EXPECT_EQ(words.command->command, c.command) << ::testing::PrintToString(c.args);
    EXPECT_EQ(words.rest, c.rest) << ::testing::PrintToString(c.args);
  }
}

TEST(OptionSteps, HelpAndVersionLeaveAtOnceAndOtherCommandsOptionsAreNamed) {
  const struct {
    Command command;
    std::vector<std::string> rest;
    std::optional<Command> leave;
    const char* error;  // the start of the refusal, or ""
  } cases[] = {
      {Command::Plan, {"--help", "x"}, Command::Help, ""},
      {Command::Plan, {"x", "-V"}, Command::Version, ""},
      {Command::Run, {"--dir", "w"}, std::nullopt, ""},
      {Command::Form, {"--csv", "x"}, std::nullopt, "--csv is not an option of korvale form"},
      {Command::Plan, {"--bogus"}, std::nullopt, "unknown option --bogus"},
      {Command::Plan, {"--pdf"}, std::nullopt, "--pdf needs a value (korvale plan --help lists the options)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.rest));
    try {
      const ParsedCommandLine parsed = parseCommandWords(commandInfo(c.command), c.rest);
      EXPECT_EQ(*c.error, '\0');
      EXPECT_EQ(helpOrVersion(parsed), c.leave);
    } catch (const OptionsError& e) {
      EXPECT_EQ(e.message.rfind(c.error, 0), 0u) << e.message;
      EXPECT_NE(*c.error, '\0') << e.message;
    }
  }
}

TEST(OptionSteps, WhatIsGivenIsChecked) {
  const struct {
    Command command;
    std::vector<std::string> rest;
    const char* error;  // the refusal, or ""
  } cases[] = {
      {Command::Plan, {"--csv", "x"}, ""},
      {Command::Plan, {"--csv", "--csv", "x"}, "--csv is given twice"},
      {Command::Run, {"--drive", "a=/a", "--drive", "b=/b"}, ""},  // --drive is repeatable
      {Command::Plan, {"--csv", "--pdf", "o.pdf", "x"}, "choose one of --csv and --pdf"},
      {Command::Plan, {"--printer", "none", "x"}, "--printer goes with --print"},
      {Command::Plan, {"--print", "--printer", "bogus", "x"},
       "--printer: unknown printer 'bogus' (use file:PATH, dir:DIR, pdf:DIR, lp[:QUEUE] or none)"},
      {Command::Mark, {"x"}, "mark needs --answers CSV"},
      {Command::Auto, {"--count", "3"}, "auto needs --tas KTS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.rest));
    const CommandInfo& command = commandInfo(c.command);
    HostOptions o;
    o.command = c.command;
    try {
      const std::vector<OptionId> given = applyOptionUses(o, parseCommandWords(command, c.rest));
      checkOptionsGiven(o, command, given);
      EXPECT_EQ(std::string(c.error), "");
    } catch (const OptionsError& e) {
      EXPECT_EQ(e.message, c.error);
    }
  }
}

TEST(OptionSteps, OperandsAreCounted) {
  const struct {
    Command command;
    std::vector<std::string> operands;
    const char* error;  // the refusal, or ""
  } cases[] = {
      {Command::Run, {}, ""},
      {Command::Run, {"stray"}, "unknown command stray (korvale --help lists the commands)"},
      {Command::Run, {"plan"}, "unexpected argument plan (korvale --help lists the usage)"},  // after "--"
      {Command::Init, {"a", "b"}, "unexpected argument b (korvale init --help lists the usage)"},
      {Command::Init, {}, "init needs one DIR"},
      {Command::Plan, {}, "plan needs at least one FILE"},
      {Command::Plan, {"a", "b", "c"}, ""},
      {Command::Mark, {"a", "b"}, ""},  // several exercises, one class
      {Command::Mark, {}, "mark needs at least one FILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.operands));
    const CommandInfo& command = commandInfo(c.command);
    try {
      checkTooManyOperands(command, c.operands);
      checkTooFewOperands(command, c.operands);
      EXPECT_EQ(std::string(c.error), "");
    } catch (const OptionsError& e) {
      EXPECT_EQ(e.message, c.error);
    }
  }
}

// Only the exception type is checked here; the wording of refusals is checked in
// EachRefusalSaysWhy. The failure text uses args.front(), so a row added to this list must hold at
// least one word.
TEST(Options, MistakesAreExplained) {
  const std::vector<std::vector<std::string>> bad = {
      {"--drive", "Z=/z"}, {"--drive", "AB=/x"}, {"--drive", "A"}, {"--dir"}, {"--bogus"},
      {"init"},            {"plan"},             {"stray"},        {"form", "--csv", "x"},
      {"mark", "x"},       {"mark", "--answers", "a.csv"},   {"mark", "x", "y"},
      {"plan", "x", "--answers", "a.csv"},   {"mark", "x", "--answers", "a.csv", "--pdf", "o.pdf", "--csv"},
      {"mark", "x", "--answers"},            {"ipex"},            {"ipex", "--csv", "x"}};
  for (const auto& args : bad) {
    EXPECT_THROW(parseOptions(args, {}), OptionsError) << args.front();
  }
  // The empty command line means Run, which does read the drive variables, so a letter outside A
  // to M is refused even though nothing was typed.
  EXPECT_THROW(parseOptions({}, {{"KORVALE_DRIVE_Q", "/q"}}), OptionsError);
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

using Env = std::map<std::string, std::string>;

// What a command line means, field by field ("" / 0 where a field is unset).
struct Meaning {
  // The one scalar field without a default, so each row should start with it. Rows are filled by
  // position, so reordering the fields would change what the rows say.
  Command command;
  std::string workDir;
  std::string printer;
  std::string pdfOut;
  // What is left, in the order typed, once the command word, the options and their values are
  // taken out.
  std::vector<std::string> arguments;
  // The three flags come last and default to false, so most rows leave them off. A row ending in
  // "false, false, true" expects toPrinter alone; one ending in "false, true" expects cp437.
  bool csv = false;
  bool cp437 = false;
  bool toPrinter = false;
};

TEST(CommandLine, EachFormMeansWhatItSays) {
  const struct {
    // The words after the program name. After "--" each word is an argument: "plan --cp437 --
    // --csv -" expects the arguments "--csv" and "-", with csv still false. An option's value is
    // never taken for the command: in "--pdf plan form x" the command is form and "plan" is the
    // PDF name.
    std::vector<std::string> args;
    // A bad variable matters only where the command uses it. KORVALE_DRIVE_Q is ignored by plan,
    // and a bogus KORVALE_PRINTER is carried along unchecked while plan does not print; the
    // refusal table has the same variables where they do count.
    Env env;
    Meaning meaning;
  } cases[] = {
      {{}, {}, {Command::Run, "", "", "", {}}},
      {{"--dir=/w"}, {}, {Command::Run, "/w", "", "", {}}},
      {{"--dir", "/w", "--printer=none"}, {}, {Command::Run, "/w", "none", "", {}}},
      {{"--printe", "none"}, {}, {Command::Run, "", "none", "", {}}},  // an unambiguous abbreviation
      {{}, {{"KORVALE_PRINTER", "dir:/p"}}, {Command::Run, "", "dir:/p", "", {}}},
      {{"--printer", "none"}, {{"KORVALE_PRINTER", "dir:/p"}}, {Command::Run, "", "none", "", {}}},
      {{"init", "DIR"}, {}, {Command::Init, "", "", "", {"DIR"}}},
      {{"init", "--", "-odd"}, {}, {Command::Init, "", "", "", {"-odd"}}},
      {{"init", "plan"}, {}, {Command::Init, "", "", "", {"plan"}}},
      {{"plan", "a.DTA", "--csv", "b.DTA"}, {}, {Command::Plan, "", "", "", {"a.DTA", "b.DTA"}, true}},
      {{"plan", "--cp437", "--", "--csv", "-"}, {}, {Command::Plan, "", "", "", {"--csv", "-"}, false, true}},
      {{"plan", "--print", "--printer", "none", "--dir=/w", "x"}, {},
       {Command::Plan, "/w", "none", "", {"x"}, false, false, true}},
      {{"plan", "x"}, {{"KORVALE_PRINTER", "bogus"}}, {Command::Plan, "", "bogus", "", {"x"}}},  // not printing
      {{"plan", "x"}, {{"KORVALE_DRIVE_Q", "/q"}}, {Command::Plan, "", "", "", {"x"}}},  // plan has no drives
      {{"form", "--pdf=out.pdf", "x", "y"}, {}, {Command::Form, "", "", "out.pdf", {"x", "y"}}},
      {{"form", "--pdf", "-", "x"}, {}, {Command::Form, "", "", "-", {"x"}}},
      {{"mark", "--answers=class.csv", "--csv", "NAVEX07.DTA"}, {}, {Command::Mark, "", "", "", {"NAVEX07.DTA"}, true}},
      {{"mark", "--answers=class.csv", "c/NAVEX#0.DTA", "c/NAVEX#1.DTA"},
       {},
       {Command::Mark, "", "", "", {"c/NAVEX#0.DTA", "c/NAVEX#1.DTA"}}},
      {{"mark", "--answers=class.csv", "--pdf", "class.pdf", "NAVEX07.DTA"}, {},
       {Command::Mark, "", "", "class.pdf", {"NAVEX07.DTA"}}},
      {{"mark", "--answers=class.csv", "--print", "--printer", "none", "--dir", "/w", "NAVEX07.DTA"}, {},
       {Command::Mark, "/w", "none", "", {"NAVEX07.DTA"}, false, false, true}},
      {{"mark", "--cp437", "--answers=class.csv", "NAVEX07.DTA"}, {},
       {Command::Mark, "", "", "", {"NAVEX07.DTA"}, false, true}},
      {{"ipex", "--print", "--printer", "none", "A/IPEX07.DTA", "B/IPEX08.DTA"}, {},
       {Command::Ipex, "", "none", "", {"A/IPEX07.DTA", "B/IPEX08.DTA"}, false, false, true}},
      {{"ipex", "--dir", "/w", "--cp437", "IPEX07.DTA"}, {}, {Command::Ipex, "/w", "", "", {"IPEX07.DTA"}, false, true}},
      {{"--dir", "/w", "plan", "x"}, {}, {Command::Plan, "/w", "", "", {"x"}}},  // options before the command
      {{"--pdf", "plan", "form", "x"}, {}, {Command::Form, "", "", "plan", {"x"}}},  // "plan" is --pdf's value
      {{"--dir=plan"}, {}, {Command::Run, "plan", "", "", {}}},
      {{"-h"}, {}, {Command::Help, "", "", "", {}}},
      {{"--version"}, {}, {Command::Version, "", "", "", {}}},
      {{"-V", "stray", "--dir=a", "--dir=b"}, {}, {Command::Version, "", "", "", {}}},
      {{"-hV"}, {}, {Command::Help, "", "", "", {}}},
      {{"init", "-V"}, {}, {Command::Version, "", "", "", {}}},
      {{"plan", "--help"}, {}, {Command::Help, "", "", "", {}}},
      {{"plan", "--help", "--csv", "--pdf", "x"}, {}, {Command::Help, "", "", "", {}}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    // Names the row in each failure below it, since the assertions share the same lines for the
    // whole table. It shows the words only, so rows with no arguments are told apart by their
    // position.
    SCOPED_TRACE(shown);
    // Declared outside the assertion because the macro runs its statement in a block of its own,
    // and o is needed afterwards. A throw here is fatal: the remaining rows are not run.
    HostOptions o;
    ASSERT_NO_THROW(o = parseOptions(c.args, c.env));
    EXPECT_EQ(o.command, c.meaning.command);
    // Help and version win over mistakes elsewhere on the line: "-V stray --dir=a --dir=b" is
    // accepted, though a repeated --dir is refused otherwise. The other fields carry no meaning
    // then and are not compared, so the empty ones in those rows promise nothing.
    if (o.command == Command::Help || o.command == Command::Version) continue;
    EXPECT_EQ(o.workDir, c.meaning.workDir);
    // value_or folds an unset option and an empty one into "", so this table cannot tell the two
    // apart.
    EXPECT_EQ(o.printer.value_or(""), c.meaning.printer);
    EXPECT_EQ(o.pdfOut.value_or(""), c.meaning.pdfOut);
    EXPECT_EQ(o.arguments, c.meaning.arguments);
    EXPECT_EQ(o.csv, c.meaning.csv);
    EXPECT_EQ(o.cp437, c.meaning.cp437);
    EXPECT_EQ(o.toPrinter, c.meaning.toPrinter);
  }
}

// The topic is the command word on the line, whether or not arguments stand between it and the
// help option; with no command word it is Run, the program's own help.
TEST(CommandLine, HelpIsForTheCommandItFollows) {
  EXPECT_EQ(parseOptions({"--help"}, {}).helpTopic, Command::Run);
  EXPECT_EQ(parseOptions({"plan", "-h"}, {}).helpTopic, Command::Plan);
  EXPECT_EQ(parseOptions({"form", "x", "--help"}, {}).helpTopic, Command::Form);
  EXPECT_EQ(parseOptions({"init", "--help"}, {}).helpTopic, Command::Init);
}

TEST(CommandLine, EachRefusalSaysWhy) {
  const struct {
    // An exact name beats a longer one it begins: --print is accepted although --printer starts
    // the same way, while --pr fits both and is refused as ambiguous. A word after "--" is not
    // looked up as a command, so "-- init" is an unexpected argument.
    std::vector<std::string> args;
    Env env;
    // The opening words of the message, so a row may leave off the hint in brackets. The message
    // names where a bad value came from: the same bogus printer is reported under --printer or
    // under KORVALE_PRINTER.
    std::string message;
  } cases[] = {
      {{"init", "w", "--printer", "none"}, {},
       "--printer is not an option of korvale init (korvale init --help lists its options)"},
      {{"--csv"}, {}, "--csv is not an option of korvale (korvale --help lists its options)"},
      {{"form", "--csv", "x"}, {}, "--csv is not an option of korvale form (korvale form --help lists its options)"},
      {{"plan", "--editor", "vi", "x"}, {}, "--editor is not an option of korvale plan"},
      {{"plan", "--drive", "A=/a", "x"}, {}, "--drive is not an option of korvale plan"},
      {{"--bogus"}, {}, "unknown option --bogus (korvale --help lists the options)"},
      {{"--bogus=1"}, {}, "unknown option --bogus (korvale --help lists the options)"},
      {{"-x"}, {}, "unknown option -x (korvale --help lists the options)"},
      {{"plan", "--pr", "x"}, {}, "ambiguous option --pr (--print, --printer)"},
      {{"plan", "--csv=yes", "x"}, {}, "--csv takes no value"},
      {{"plan", "x", "--pdf"}, {}, "--pdf needs a value"},
      {{"--dir"}, {}, "--dir needs a value"},
      {{"--dir="}, {}, "--dir needs a directory"},
      {{"--dir", "a", "--dir", "b"}, {}, "--dir is given twice"},
      {{"plan", "--csv", "--pdf", "o.pdf", "x"}, {}, "choose one of --csv and --pdf"},
      {{"form", "--print", "--cp437", "x"}, {}, "choose one of --print and --cp437"},
      {{"plan", "--printer", "none", "x"}, {}, "--printer goes with --print"},
      {{"--printer", "bogus"}, {}, "--printer: unknown printer 'bogus'"},
      {{"plan", "--print", "--printer", "bogus", "x"}, {}, "--printer: unknown printer 'bogus'"},
      {{}, {{"KORVALE_PRINTER", "bogus"}}, "KORVALE_PRINTER: unknown printer 'bogus'"},
      {{"plan", "--print", "x"}, {{"KORVALE_PRINTER", "bogus"}}, "KORVALE_PRINTER: unknown printer 'bogus'"},
      {{}, {{"KORVALE_DRIVE_Q", "/q"}}, "KORVALE_DRIVE_Q: drive Q is not one of A to M"},
      {{"--drive", "Z=/z"}, {}, "--drive: drive Z is not one of A to M"},
      {{"--drive", "A"}, {}, "--drive needs L=DIR"},
      {{"init"}, {}, "init needs one DIR"},
      {{"init", "a", "b"}, {}, "unexpected argument b (korvale init --help lists the usage)"},
      {{"plan"}, {}, "plan needs at least one FILE"},
      {{"form", "--pdf", "o.pdf"}, {}, "form needs at least one FILE"},
      {{"stray"}, {}, "unknown command stray (korvale --help lists the commands)"},
      {{"--printer", "none", "init", "w"}, {}, "--printer is not an option of korvale init"},
      {{"--dir", "/w", "x", "plan"}, {}, "unknown command x"},
      {{"--", "init"}, {}, "unexpected argument init"},
      {{"PLAN", "x"}, {}, "unknown command PLAN"},
      {{"mark", "x"}, {}, "mark needs --answers CSV"},
      {{"mark", "--answers", "a.csv"}, {}, "mark needs at least one FILE"},
      {{"mark", "x", "y"}, {}, "mark needs --answers CSV"},
      {{"mark", "x", "--answers="}, {}, "--answers needs a file name"},
      {{"mark", "x", "--answers", "a.csv", "--editor", "vi"}, {}, "--editor is not an option of korvale mark"},
      {{"mark", "x", "--answers", "a.csv", "--csv", "--cp437"}, {}, "choose one of --csv and --cp437"},
      {{"mark", "x", "--answers", "a.csv", "--printer", "none"}, {}, "--printer goes with --print"},
      {{"plan", "x", "--answers", "a.csv"}, {}, "--answers is not an option of korvale plan"},
      {{"ipex", "--csv", "x"}, {}, "--csv is not an option of korvale ipex"},
      {{"ipex", "--printer", "none", "x"}, {}, "--printer goes with --print"},
      {{"ipex"}, {}, "ipex needs at least one FILE"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    // Caught by hand because the message has to be read. Reaching the line after the call means
    // nothing was thrown, which is recorded without stopping the loop.
    try {
      parseOptions(c.args, c.env);
      ADD_FAILURE() << shown << "was accepted";
    } catch (const OptionsError& e) {
      // A message shorter than the expected text is compared whole and so fails; substr from 0
      // does not throw.
      EXPECT_EQ(e.message.substr(0, c.message.size()), c.message) << shown;
    }
  }
}

// Every line of the help fits an 80-column terminal, and the help names
// every command and option of the tables.
TEST(CommandLine, HelpNamesEveryCommandAndOptionWithinEightyColumns) {
  // Entries without a name are skipped below, so the program's own help is put in by hand.
  std::vector<Command> topics = {Command::Run};
  for (const CommandInfo& command : commandTable())
    if (!command.name.empty()) topics.push_back(command.command);
  for (Command topic : topics) {
    // getline drops the line break, so it is not counted. size() counts bytes, so a character
    // outside ASCII would weigh more than the one column it fills.
    std::istringstream lines(helpText(topic));
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 78u) << line;
  }
  const std::string help = helpText();
  // An entry without a name is searched as "korvale " alone, so it needs no exception here.
  for (const CommandInfo& command : commandTable())
    EXPECT_NE(help.find("korvale " + std::string(command.name)), std::string::npos) << command.name;
  for (const OptionInfo& option : optionTable()) {
    EXPECT_NE(help.find("--" + std::string(option.longName)), std::string::npos) << option.longName;
    // Not each option has a variable; an empty name would be found at position 0 and prove
    // nothing.
    if (!option.environment.empty()) {
      EXPECT_NE(help.find(option.environment), std::string::npos) << option.environment;
    }
  }
  for (const char* part : {"Keys:", "Environment:", "Exit status:", "XDG_DATA_HOME", "EDITOR", "NO_COLOR"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  // Backspace edits a line answer only: the entry screens take it as a typed key.
  const std::string keys = help.substr(help.find("Keys:"), help.find("Environment:") - help.find("Keys:"));
  // The expected text includes the line break and the indent, so wrapping this part of the help
  // differently fails here even if the words stay.
  EXPECT_NE(keys.find("entry screens and tables it is\n                        typed into the field"),
            std::string::npos) << keys;
  // A command's own help lists its options and no other.
  const std::string form = helpText(Command::Form);
  EXPECT_NE(form.find("--cp437"), std::string::npos);
  EXPECT_EQ(form.find("--csv"), std::string::npos);
  EXPECT_EQ(form.find("--editor"), std::string::npos);
}

// A command's help is about that command: its options say what they do
// there, not in the other commands, and its exit statuses are its own (a
// batch command is not left with F10 and Y).
TEST(CommandLine, CommandHelpSpeaksOfItsOwnCommand) {
  // Cuts from the heading to just before the next blank line. With no blank line after it, find
  // gives npos and the count is large enough for substr to run to the end of the text. A missing
  // heading gives an empty string, which the exit status searches below report.
  const auto section = [](const std::string& help, const std::string& head) {
    const std::size_t start = help.find(head);
    return start == std::string::npos ? std::string() : help.substr(start, help.find("\n\n", start) - start);
  };
  for (const CommandInfo& command : commandTable()) {
    if (command.name.empty()) continue;
    const std::string help = helpText(command.command);
    const std::string name(command.name);
    const std::string options = section(help, "Options:"), statuses = section(help, "Exit status:");
    for (const CommandInfo& other : commandTable()) {
      // The command may name itself. A nameless entry would leave only a space and a punctuation
      // mark to search for. Words such as "plan" and "form" also occur in ordinary sentences, so
      // another command's name counts only between a space and a comma, colon or semicolon.
      if (other.name.empty() || other.command == command.command) continue;
      for (const char* after : {",", ":", ";"})
        EXPECT_EQ(options.find(" " + std::string(other.name) + after), std::string::npos)
            << name << " --help speaks of " << other.name << ":\n" << options;
    }
    EXPECT_EQ(options.find("after a command"), std::string::npos) << name;
    for (const char* program : {"F10", "korvale was left", "terminal"})
      EXPECT_EQ(statuses.find(program), std::string::npos) << name << ": " << statuses;
    // The leading line break ties each status to the start of a line in the list, so a digit
    // inside a sentence does not satisfy the check.
    for (const char* status : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  128+N "})
      EXPECT_NE(statuses.find(status), std::string::npos) << name << " lacks exit status" << status;
  }
  // Both commands take --csv but write different rows, so each help must carry its own wording and
  // not the other's.
  const std::string plan = helpText(Command::Plan), mark = helpText(Command::Mark);
  EXPECT_NE(plan.find("one row a leg"), std::string::npos) << plan;
  EXPECT_EQ(plan.find("student"), std::string::npos) << plan;
  EXPECT_NE(mark.find("one row per student and leg"), std::string::npos) << mark;
  EXPECT_EQ(mark.find("one row a leg"), std::string::npos) << mark;
  // The program's own help still tells every command's --csv and how to leave.
  const std::string program = helpText();
  // Here the command's name comes before the wording, since this one text describes --csv for more
  // than one command.
  for (const char* part : {"plan, one row a leg", "mark, one row", "F10 and Y"})
    EXPECT_NE(program.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace korvale
