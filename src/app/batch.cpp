#include "app/batch.h"

#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "navcalc/flight_plan.h"
#include "output/printouts.h"
#include "platform/fault.h"
#include "platform/host/host_devices.h"
#include "platform/host/host_env.h"
#include "platform/host/printer_sinks.h"
#include "platform/line_printer.h"
#include "storage/exercise_file.h"

namespace korvale {
namespace {

// Collects one printout's bytes.
class JobBuffer : public Printer {
 public:
  void send(std::string_view bytes) override { bytes_.append(bytes); }
  void finishJob() override {}
  void abandonJob() override { bytes_.clear(); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

enum class Output { Text, Cp437, Printer, Pdf, Csv };

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string oneDecimal(float value) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(1) << static_cast<double>(value);
  return s.str();
}

void writeCsvRows(std::ostream& out, const std::string& file, const Exercise& ex) {
  for (int i = 1; i <= ex.legs(); ++i) {
    auto leg = static_cast<std::size_t>(i);
    out << csvField(file) << ',' << csvField(ex.navexIdent) << ',' << i << ',' << ex.legTrackText[leg] << ','
        << oneDecimal(ex.legDistance[leg]) << ',' << ex.legHeadingText[leg] << ','
        << oneDecimal(ex.legGroundSpeed[leg]) << ',' << ex.legTimeText[leg] << ','
        << (ex.legProcedureTurn[leg] == 1 ? 1 : 0) << ',' << ex.scheduleTime[leg] << "\n";
  }
}

// Why a file could not be read, for someone who named it on the command line.
std::string reason(const Fault& fault) {
  if (!fault.hint().empty()) return fault.hint();
  switch (fault.code()) {
    case errc::kInputPastEnd: return "the file ends before the exercise does (not a NAVEX exercise file?)";
    case errc::kFileNotFound: return "no such file";
    default: return fault.what();
  }
}

// Reads and computes one exercise file; reports and returns nothing on failure.
std::optional<Exercise> loadExercise(const std::string& path, std::ostream& err) {
  Exercise ex;
  try {
    readNavexFile(readHostFile(path), path, ex);
  } catch (const Fault& fault) {
    err << "korvale: " << path << ": " << reason(fault) << "\n";
    return std::nullopt;
  }
  if (auto problem = planProblem(ex)) {
    err << "korvale: " << path << ": the exercise cannot be computed: " << problem->reason << "\n";
    return std::nullopt;
  }
  computePlan(ex);
  return ex;
}

}  // namespace

int runBatch(const HostOptions& options, std::ostream& out, std::ostream& err) {
  int chosen = (options.csv ? 1 : 0) + (options.cp437 ? 1 : 0) + (options.toPrinter ? 1 : 0) +
               (options.pdfOut ? 1 : 0);
  if (chosen > 1) {
    err << "korvale: choose one of --csv, --cp437, --print and --pdf\n";
    return 2;
  }
  const Output output = options.csv        ? Output::Csv
                        : options.cp437     ? Output::Cp437
                        : options.toPrinter ? Output::Printer
                        : options.pdfOut    ? Output::Pdf
                                            : Output::Text;
  const bool form = options.command == Command::Form;

  std::unique_ptr<Printer> printer;
  if (output == Output::Printer) {
    std::string workDir = options.workDir.empty() ? currentDirectory() : options.workDir;
    try {
      printer = makePrinter(options.printer.value_or(defaultPrinterSpec(workDir)));
    } catch (const std::invalid_argument& e) {
      err << "korvale: " << e.what() << "\n";
      return 2;
    }
  }

  if (output == Output::Csv)
    out << "file,ident,leg,tt,distance_nm,th,gs_kts,leg_time,procedure_turn,schedule\n";
  bool allPrinted = true;
  std::vector<std::string> pdfJobs;
  for (const std::string& path : options.arguments) {
    std::optional<Exercise> ex = loadExercise(path, err);
    if (!ex) {
      allPrinted = false;
      continue;
    }
    if (output == Output::Csv) {
      writeCsvRows(out, path, *ex);
      continue;
    }
    JobBuffer job;
    LinePrinter lines(job);
    if (form) {
      writeBlankFormPrintout(lines, *ex);
    } else {
      writeFlightPlanPrintout(lines, *ex);
    }
    switch (output) {
      case Output::Text: out << printerBytesToText(job.bytes()); break;
      case Output::Cp437: out << job.bytes(); break;
      case Output::Pdf: pdfJobs.push_back(job.bytes()); break;
      case Output::Printer:
        try {
          printer->send(job.bytes());
          printer->finishJob();
          if (std::string receipt = printer->lastJobReceipt(); !receipt.empty())
            err << "korvale: " << path << ": " << receipt << "\n";
        } catch (const Fault& fault) {
          printer->abandonJob();
          err << "korvale: " << path << ": printer not ready (" << fault.what() << ")\n";
          if (!fault.hint().empty()) err << "korvale: " << fault.hint() << "\n";
          allPrinted = false;
        }
        break;
      case Output::Csv: break;
    }
  }

  if (output == Output::Pdf && !pdfJobs.empty()) {
    try {
      writeHostFileAtomically(*options.pdfOut, renderPrinterPdf(pdfJobs));
    } catch (const Fault& fault) {
      err << "korvale: " << *options.pdfOut << ": cannot write the PDF (" << fault.what() << ")\n";
      if (!fault.hint().empty()) err << "korvale: " << fault.hint() << "\n";
      return 1;
    }
  }
  out.flush();
  if (!out) {
    err << "korvale: cannot write the output\n";
    return 1;
  }
  return allPrinted ? 0 : 1;
}

}  // namespace korvale
