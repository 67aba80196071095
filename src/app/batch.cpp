#include "app/batch.h"

#include <array>
#include <charconv>
#include <functional>
#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "formats/exercise_file.h"
#include "grading/answers_csv.h"
#include "grading/plan_table.h"
#include "ipex/answer_sheet.h"
#include "ipex/interpolation.h"
#include "navcalc/flight_plan.h"
#include "output/printouts.h"
#include "platform/cp437.h"
#include "platform/fault.h"
#include "host/posix/host_devices.h"
#include "host/posix/host_env.h"
#include "host/posix/printer_sinks.h"
#include "platform/line_printer.h"
#include "core/settings.h"
#include "core/system.h"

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

// A text for the CSV: control characters as their CP437 glyphs (as the screen
// shows them), so that no terminal or spreadsheet takes them for commands.
// Exercise texts are CP437; a host file name keeps its other bytes as they are.
std::string csvText(const std::string& cp437) { return cp437ToUtf8(cp437, true); }
std::string csvHostText(const std::string& name) {
  std::string shown;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    shown += b < 32 || b == 127 ? cp437ToUtf8(std::string(1, c), true) : std::string(1, c);
  }
  return shown;
}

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

// The shortest text that reads back as the same single-precision value: 270, 12.5.
std::string shortestNumber(float value) {
  std::array<char, 32> text{};
  auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? std::string(text.data(), end) : std::string();
}

// "08:16" as 496; empty when the text is not MM:SS.
std::string mmssSeconds(const std::string& text) {
  if (text.size() != 5 || text[2] != ':') return "";
  for (std::size_t i : {0u, 1u, 3u, 4u})
    if (text[i] < '0' || text[i] > '9') return "";
  return std::to_string(std::stoi(text.substr(0, 2)) * 60 + std::stoi(text.substr(3, 2)));
}

// One row a leg; the exercise's values are repeated on every row, so each
// row stands on its own in a spreadsheet or a script.
constexpr const char* kCsvHeader =
    "file,ident,wind_from_deg,wind_kts,tas_kts,take_off_time,pass_start_time,total_distance_nm,landing_time,"
    "leg,tt_deg,distance_nm,th_deg,gs_kts,leg_time_mmss,leg_time_s,procedure_turn,schedule_time\n";

void writeCsvRows(std::ostream& out, const std::string& file, const Exercise& ex) {
  const std::string exercise = csvField(csvHostText(file)) + ',' + csvField(csvText(ex.navexIdent)) + ',' +
                               shortestNumber(ex.windDirection) + ',' + shortestNumber(ex.windSpeed) + ',' +
                               shortestNumber(ex.tas) + ',' + csvField(csvText(ex.takeOffTime)) + ',' +
                               csvField(csvText(ex.passStartTime)) + ',' + oneDecimal(ex.totalDistance) + ',' +
                               csvField(csvText(ex.landingTime));
  for (int i = 1; i <= ex.legs(); ++i) {
    auto leg = static_cast<std::size_t>(i);
    out << exercise << ',' << i << ',' << csvField(csvText(ex.legTrackText[leg])) << ',' << oneDecimal(ex.legDistance[leg])
        << ',' << csvField(csvText(ex.legHeadingText[leg])) << ',' << oneDecimal(ex.legGroundSpeed[leg]) << ','
        << csvField(csvText(ex.legTimeText[leg])) << ',' << mmssSeconds(ex.legTimeText[leg]) << ','
        << (ex.legProcedureTurn[leg] == 1 ? 1 : 0) << ',' << csvField(csvText(ex.scheduleTime[leg])) << "\n";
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
  } catch (const std::exception& e) {
    // Whatever else goes wrong with one file, the others still print.
    err << "korvale: " << path << ": " << e.what() << "\n";
    return std::nullopt;
  }
  if (auto problem = checkAndComputePlan(ex)) {
    err << "korvale: " << path << ": the exercise cannot be computed: " << problem->reason << "\n";
    return std::nullopt;
  }
  return ex;
}

// korvale mark: every student's answers are read and checked before anything
// is written, so bad rows leave the output empty.
int runMark(const HostOptions& options, std::ostream& out, std::ostream& err) {
  std::optional<Exercise> ex = loadExercise(options.arguments.front(), err);
  if (!ex) return 1;
  const std::string& answersPath = *options.answers;
  std::string answers;
  try {
    answers = readHostFile(answersPath);
  } catch (const Fault& fault) {
    err << "korvale: " << answersPath << ": " << reason(fault) << "\n";
    return 1;
  }
  const int legs = planTableLegs(*ex);
  const AnswersParse parsed = parseAnswersCsv(answers, legs);
  for (const AnswersError& e : parsed.errors)
    err << "korvale: " << answersPath << ":" << e.line << ": " << e.message << "\n";
  if (!parsed.errors.empty()) return 1;
  const std::vector<MarkedStudent> marked = markStudents(ex->plan(), legs, parsed.students);
  out << (options.csv ? marksCsv(ex->plan(), legs, marked) : marksText(ex->plan(), legs, marked));
  out.flush();
  if (!out) {
    err << "korvale: cannot write the output\n";
    return 1;
  }
  return 0;
}

// Reads an IPEX exercise file and the NAVEX exercise file of its number
// beside it (the name found as the program finds it, either case), computes
// the passing times as PRINT does and writes the answer sheet. Reports and
// returns false on failure; `ident` is the exercise's.
bool writeIpexAnswerSheet(LinePrinter& lines, const std::string& path, const Settings& settings,
                          std::string& ident, std::ostream& err) {
  std::string fixList, navexName, navexBytes;
  try {
    fixList = readHostFile(path);
    const std::size_t slash = path.rfind('/');
    HostFiles beside(slash == std::string::npos ? "." : path.substr(0, slash + 1), {});
    ident = readExerciseIdent(fixList, path);
    navexName = exerciseFileName("NAVEX", ident);
    navexBytes = beside.read(navexName);
  } catch (const Fault& fault) {
    std::string why = reason(fault);
    if (navexName.empty() && fault.code() == errc::kInputPastEnd && fault.hint().empty())
      why = "the file ends before its ident (not an IPEX exercise file?)";
    if (!navexName.empty() && fault.code() == errc::kFileNotFound) why = "no " + navexName + " beside it";
    err << "korvale: " << path << ": " << why << "\n";
    return false;
  }
  Exercise navex;
  InterpolationList list;
  try {
    readNavexFile(navexBytes, navexName, navex);
    if (auto problem = checkAndComputePlan(navex)) {
      err << "korvale: " << path << ": " << navexName << " cannot be computed: " << problem->reason << "\n";
      return false;
    }
    list = throughListFile(interpolateStoredExercise(fixList, path, navexBytes, navexName, navex));
  } catch (const Fault& fault) {
    err << "korvale: " << path << ": " << (fault.place() == path ? "" : fault.place() + ": ") << reason(fault)
        << "\n";
    return false;
  }
  float currentRow = 0;
  writeInterpolationPrintout(lines, list, settings, currentRow);
  return true;
}

// The page settings of the answer sheets: those of the working directory,
// else the defaults (pages of 72 lines ended by a form feed).
Settings batchSettings(const HostOptions& options) {
  try {
    HostFiles files(options.workDir.empty() ? chooseWorkDir(environmentMap()).path : options.workDir, {});
    return readSettings(files);
  } catch (const Fault&) {
    return Settings{};
  } catch (const OptionsError&) {
    return Settings{};
  }
}

}  // namespace

int runBatch(const HostOptions& options, std::ostream& out, std::ostream& err) {
  if (options.command == Command::Mark) return runMark(options, out, err);
  int chosen = (options.csv ? 1 : 0) + (options.cp437 ? 1 : 0) + (options.toPrinter ? 1 : 0) +
               (options.pdfOut ? 1 : 0);
  if (chosen > 1) {
    err << "korvale: choose one of --csv, --cp437, --print and --pdf\n";
    return kExitUsage;
  }
  const Output output = options.csv        ? Output::Csv
                        : options.cp437     ? Output::Cp437
                        : options.toPrinter ? Output::Printer
                        : options.pdfOut    ? Output::Pdf
                                            : Output::Text;
  const bool form = options.command == Command::Form;
  const bool ipex = options.command == Command::Ipex;
  const Settings settings = ipex ? batchSettings(options) : Settings{};

  std::unique_ptr<Printer> printer;
  if (output == Output::Printer) {
    std::string spec;
    if (options.printer) {
      spec = *options.printer;
    } else {
      spec = defaultPrinterSpec(options.workDir.empty() ? chooseWorkDir(environmentMap()).path : options.workDir);
    }
    try {
      printer = makePrinter(spec);
    } catch (const std::invalid_argument& e) {
      err << "korvale: " << e.what() << "\n";
      return kExitUsage;
    }
  }

  if (output == Output::Csv) out << kCsvHeader;
  bool allPrinted = true;
  // The PDF of --pdf, written as the printouts are made: opened with the
  // first one, so that no printout at all leaves OUT as it was.
  std::unique_ptr<OutputFile> pdfFile;
  std::unique_ptr<PrinterPdfWriter> pdf;
  auto pdfFault = [&](const Fault& fault) {
    err << "korvale: " << *options.pdfOut << ": cannot write the PDF (" << fault.what() << ")\n";
    if (!fault.hint().empty()) err << "korvale: " << fault.hint() << "\n";
    return kExitFailure;
  };
  for (const std::string& path : options.arguments) {
    JobBuffer job;
    LinePrinter lines(job);
    std::string title;
    if (ipex) {
      std::string ident;
      if (!writeIpexAnswerSheet(lines, path, settings, ident, err)) {
        allPrinted = false;
        continue;
      }
      title = printoutTitle(ExerciseKind::Ipex, ident, "ipex");
    } else {
      std::optional<Exercise> ex = loadExercise(path, err);
      if (!ex) {
        allPrinted = false;
        continue;
      }
      if (output == Output::Csv) {
        writeCsvRows(out, path, *ex);
        continue;
      }
      if (form) {
        writeBlankFormPrintout(lines, *ex);
      } else {
        writeFlightPlanPrintout(lines, *ex);
      }
      title = printoutTitle(ExerciseKind::Navex, ex->navexIdent, form ? "form" : "plan");
    }
    switch (output) {
      case Output::Text: out << printerBytesToText(job.bytes()); break;
      case Output::Cp437: out << job.bytes(); break;
      case Output::Pdf:
        try {
          if (!pdf) {
            std::function<void(std::string_view)> write;
            if (*options.pdfOut == "-") {
              write = [&](std::string_view bytes) { out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); };
            } else {
              pdfFile = std::make_unique<OutputFile>(*options.pdfOut);
              write = [file = pdfFile.get()](std::string_view bytes) { file->write(bytes); };
            }
            pdf = std::make_unique<PrinterPdfWriter>(std::move(write));
          }
          pdf->addJob(job.bytes());
        } catch (const Fault& fault) {
          return pdfFault(fault);
        }
        break;
      case Output::Printer:
        try {
          printer->setJobTitle(title);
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

  if (pdf) {
    try {
      pdf->finish();
      if (pdfFile) pdfFile->commit();
    } catch (const Fault& fault) {
      return pdfFault(fault);
    }
  }
  out.flush();
  if (!out) {
    err << "korvale: cannot write the output\n";
    return kExitFailure;
  }
  return allPrinted ? kExitOk : kExitFailure;
}

}  // namespace korvale
