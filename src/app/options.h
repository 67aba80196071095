#pragma once
// Command-line options of the host program.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvale {

enum class Command { Run, Init, Plan, Form, Mark, Ipex, Help, Version };

struct HostOptions {
  Command command = Command::Run;
  std::string workDir;                  // --dir; empty: the current directory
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
};

struct OptionsError {
  std::string message;
};

// Parses argv (without the program name) and the environment lookups.
// Throws OptionsError with a message for the user.
HostOptions parseOptions(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment);

std::string usageText();

}  // namespace korvale
