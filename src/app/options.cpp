#include "app/options.h"

#include <cctype>

namespace korvale {
namespace {

char driveLetter(const std::string& text, const std::string& what) {
  if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0])))
    throw OptionsError{what + ": a drive is one letter from A to M"};
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (up > 'M') throw OptionsError{what + ": drive " + std::string(1, up) + " is not one of A to M"};
  return up;
}

}  // namespace

std::string usageText() {
  return "Usage:\n"
         "  korvale [--dir DIR] [--drive L=DIR]... [--printer SPEC] [--editor CMD]\n"
         "        Starts the program in the working directory DIR (default: the current one),\n"
         "        which holds SETUP1.KVL, SETUP2.KVL, KVL_BKGR.BLD and KVL_NMNU.BLD.\n"
         "  korvale init DIR      Creates DIR with the default settings, screen images and drive folder A.\n"
         "  korvale plan [--csv|--cp437|--print|--pdf OUT] FILE...\n"
         "        Computes each NAVEX file and writes its flight-plan printout (or CSV).\n"
         "  korvale form [--cp437|--print|--pdf OUT] FILE...\n"
         "        Writes the blank flight-plan form of each NAVEX file.\n"
         "  korvale mark [--csv] FILE --answers CSV\n"
         "        Marks the students' flight plans in CSV (student,leg,th,minutes,seconds)\n"
         "        against the NAVEX file, as FP.PEN does: each student's penalty report (or CSV).\n"
         "  korvale ipex [--cp437|--print|--pdf OUT] FILE...\n"
         "        Computes each IPEX file (with the NAVEX file of its number beside it)\n"
         "        and writes its interpolation answer sheet.\n"
         "  korvale --help | --version\n"
         "\n"
         "Options:\n"
         "  --dir DIR        working directory (settings, screen images, working files)\n"
         "  --drive L=DIR    the directory behind drive letter L (A to M, either case);\n"
         "                   also KORVALE_DRIVE_L=DIR. Default: the folder L in the working directory.\n"
         "                   A drive whose directory does not exist is not ready.\n"
         "  --printer SPEC   where printouts go (also KORVALE_PRINTER):\n"
         "                   file:PATH, dir:DIR, lp[:QUEUE], pdf:DIR or none\n"
         "                   (default: pdf:WORKDIR/PRINTOUT, one PDF file per printout)\n"
         "  --editor CMD     text editor for the IPEX fix lists (also KORVALE_EDITOR, then VISUAL,\n"
         "                   EDITOR, else nano, vim, vi, ... found on PATH); CMD is split at blanks\n";
}

HostOptions parseOptions(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment) {
  HostOptions o;
  for (const auto& [name, value] : environment) {
    if (name.size() == 15 && name.rfind("KORVALE_DRIVE_", 0) == 0)
      o.drives[driveLetter(name.substr(14), name)] = value;
  }
  if (auto it = environment.find("KORVALE_PRINTER"); it != environment.end()) o.printer = it->second;
  if (auto it = environment.find("KORVALE_EDITOR"); it != environment.end()) o.editor = it->second;

  bool commandSeen = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const std::string& option) -> std::string {
      if (i + 1 >= args.size()) throw OptionsError{option + " needs a value"};
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      o.command = Command::Help;
    } else if (a == "--version") {
      o.command = Command::Version;
    } else if (a == "--dir") {
      o.workDir = value(a);
    } else if (a == "--drive") {
      std::string spec = value(a);
      std::size_t eq = spec.find('=');
      if (eq == std::string::npos || eq + 1 >= spec.size())
        throw OptionsError{"--drive needs L=DIR, for example --drive A=/media/floppy"};
      o.drives[driveLetter(spec.substr(0, eq), "--drive")] = spec.substr(eq + 1);
    } else if (a == "--printer") {
      o.printer = value(a);
    } else if (a == "--editor") {
      o.editor = value(a);
    } else if (a == "--csv") {
      o.csv = true;
    } else if (a == "--cp437") {
      o.cp437 = true;
    } else if (a == "--print") {
      o.toPrinter = true;
    } else if (a == "--pdf") {
      o.pdfOut = value(a);
    } else if (a == "--answers") {
      o.answers = value(a);
    } else if (!a.empty() && a[0] == '-') {
      throw OptionsError{"unknown option " + a + " (korvale --help lists the options)"};
    } else if (!commandSeen && o.arguments.empty() &&
               (a == "init" || a == "plan" || a == "form" || a == "mark" || a == "ipex")) {
      commandSeen = true;
      o.command = a == "init"   ? Command::Init
                  : a == "plan" ? Command::Plan
                  : a == "form" ? Command::Form
                  : a == "mark" ? Command::Mark
                                : Command::Ipex;
    } else {
      o.arguments.push_back(a);
    }
  }
  if (o.command == Command::Help || o.command == Command::Version) return o;
  if (o.command == Command::Init && o.arguments.size() != 1) throw OptionsError{"korvale init needs one DIR"};
  if ((o.command == Command::Plan || o.command == Command::Form) && o.arguments.empty())
    throw OptionsError{"korvale plan/form needs at least one FILE"};
  if (o.command == Command::Ipex && o.arguments.empty()) throw OptionsError{"korvale ipex needs at least one FILE"};
  if (o.command == Command::Run && !o.arguments.empty())
    throw OptionsError{"unexpected argument " + o.arguments.front() + " (korvale --help lists the commands)"};
  if (o.command == Command::Mark && (o.arguments.size() != 1 || !o.answers))
    throw OptionsError{"korvale mark needs one FILE and --answers CSV"};
  if (o.answers && o.command != Command::Mark) throw OptionsError{"--answers belongs to korvale mark"};
  if (o.command == Command::Mark && (o.cp437 || o.toPrinter || o.pdfOut))
    throw OptionsError{"korvale mark writes text or --csv only"};
  if (o.csv && o.command != Command::Plan && o.command != Command::Mark)
    throw OptionsError{"--csv belongs to korvale plan and korvale mark"};
  return o;
}

}  // namespace korvale
