#include "app/output_checks.h"

#include <stdexcept>

#include "app/option_names.h"
#include "host/host_devices.h"
#include "host/output_names.h"

namespace korvale {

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

}  // namespace korvale
