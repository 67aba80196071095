#pragma once
// How the help texts and the messages name an option and a command.
#include <string>

#include "app/options.h"

namespace korvale {

// "--printer".
std::string optionName(const OptionInfo& option);
// "korvale plan"; "korvale" for the program itself.
std::string commandLine(const CommandInfo& command);
// "--printer SPEC"; "--csv" for a flag.
std::string optionUsage(const OptionInfo& option);

}  // namespace korvale
