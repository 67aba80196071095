#include "app/options.h"

#include <stdexcept>

#include "app/option_names.h"
#include "host/host_process.h"

namespace korvale {

const std::vector<OptionInfo>& optionTable() {
  // The words that name host things come from the host.
  static const std::string dirHelp = "the working directory: settings, screen images, working\n"
                                     "files. Default: the current directory when it holds\n" +
                                     std::string(hostHelpWords().defaultWorkDir) + "first use";
  static const std::string editorHelp =
      "the text editor for the IPEX fix lists, split at blanks.\n" + std::string(hostHelpWords().defaultEditor);
  static const std::vector<OptionInfo> options = {
      {OptionId::Help, "help", 'h', "", "", false, false, "show this help (after a command: its own) and leave"},
      {OptionId::Version, "version", 'V', "", "", false, false, "show the version and leave"},
      {OptionId::Dir, "dir", 0, "DIR", "", false, false, dirHelp},
      {OptionId::Drive, "drive", 0, "L=DIR", "KORVALE_DRIVE_L", true, false,
       "the directory behind drive letter L (A to M, either case).\n"
       "Default: the folder L in the working directory. A drive\n"
       "whose directory does not exist is not ready"},
      {OptionId::Printer, "printer", 0, "SPEC", "KORVALE_PRINTER", false, false,
       "where printouts go: pdf:DIR, lp[:QUEUE], dir:DIR,\n"
       "file:PATH or none. Default: pdf:WORKDIR/PRINTOUT, one PDF\n"
       "file per printout"},
      {OptionId::Editor, "editor", 0, "CMD", "KORVALE_EDITOR", false, false, editorHelp},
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

}  // namespace korvale
