#include "app/batch.h"

#include <algorithm>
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
#include "app/auto_batch.h"
#include "core/field_reader.h"
#include "formats/exercise_file.h"
#include "grading/answers_csv.h"
#include "grading/penalties.h"
#include "grading/penalty_report.h"
#include "grading/plan_table.h"
#include "ipex/answer_sheet.h"
#include "ipex/interpolation.h"
#include "navcalc/flight_plan.h"
#include "output/printouts.h"
#include "platform/cp437.h"
#include "platform/fault.h"
#include "host/host_devices.h"
#include "host/host_env.h"
#include "host/printer_sinks.h"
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
    default: return faultInWords(fault);
  }
}

// Whether the bytes begin as a fix list does: ident, map scale, "SP".
bool isFixList(const std::string& bytes) {
  try {
    FieldReader fields(bytes.substr(0, 1024), "");
    fields.readText();
    fields.readNumber();
    return fields.readText() == "SP";
  } catch (const Fault&) {
    return false;
  }
}

// Whether the bytes read as a NAVEX exercise file.
bool isNavexExercise(const std::string& bytes) {
  try {
    Exercise ex;
    readNavexFile(bytes, "", ex);
    return true;
  } catch (const Fault&) {
    return false;
  }
}

// Reads and computes one exercise file; reports and returns nothing on failure.
std::optional<Exercise> loadExercise(const std::string& path, std::ostream& err) {
  Exercise ex;
  std::string bytes;
  try {
    bytes = readHostFile(path);
    readNavexFile(bytes, path, ex);
  } catch (const Fault& fault) {
    if (isFixList(bytes)) {
      err << "korvale: " << path << " is a fix list (korvale ipex prints it)\n";
    } else {
      err << "korvale: " << path << ": " << reason(fault) << "\n";
    }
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

Output chosenOutput(const HostOptions& options) {
  return options.csv         ? Output::Csv
         : options.cp437     ? Output::Cp437
         : options.toPrinter ? Output::Printer
         : options.pdfOut    ? Output::Pdf
                             : Output::Text;
}

// The printer of --print: --printer's, else the default printer of the
// working directory. Null after reporting a spec that names no printer
// (`status` kExitUsage) or a working directory that cannot be made
// (kExitFailure).
std::unique_ptr<Printer> openBatchPrinter(const HostOptions& options, std::ostream& err, int& status) {
  std::string workDir = options.workDir;
  if (!options.printer && workDir.empty()) {
    // The default working directory is made whole (the default files), as
    // the screen makes it, before its PRINTOUT folder is.
    const WorkDirChoice choice = chooseWorkDir(environmentMap());
    workDir = choice.path;
    if (choice.dataHome && prepareDataHomeWorkDir(workDir, err) != kExitOk) {
      status = kExitFailure;
      return nullptr;
    }
  }
  const std::string spec = options.printer ? *options.printer : defaultPrinterSpec(workDir);
  try {
    return makePrinter(spec);
  } catch (const std::invalid_argument& e) {
    err << "korvale: " << e.what() << "\n";
    status = kExitUsage;
    return nullptr;
  }
}

// The printouts of one batch command on their way out: to standard output as
// text or printer bytes, each to the printer, or all into one PDF at the end.
class PrintoutDelivery {
 public:
  PrintoutDelivery(Output output, Printer* printer, std::ostream& out, std::ostream& err,
                   std::optional<std::string> pdfOut = {})
      : output_(output), printer_(printer), out_(out), err_(err), pdfOut_(std::move(pdfOut)) {}

  // One printout; `label` names it in messages (the file it came from).
  // False when the printer failed on it (said on err).
  bool deliver(const std::string& label, const std::string& bytes, const std::string& title) {
    switch (output_) {
      case Output::Text: out_ << printerBytesToText(bytes); break;
      case Output::Cp437: out_ << bytes; break;
      case Output::Pdf: return addToPdf(bytes);
      case Output::Printer:
        try {
          printer_->setJobTitle(title);
          printer_->send(bytes);
          printer_->finishJob();
          if (std::string receipt = printer_->lastJobReceipt(); !receipt.empty())
            err_ << "korvale: " << label << ": " << receipt << "\n";
        } catch (const Fault& fault) {
          printer_->abandonJob();
          err_ << "korvale: " << label << ": printer not ready: " << fault.place() << "\n";
          if (!fault.hint().empty()) err_ << "korvale: " << fault.hint() << "\n";
          return false;
        }
        break;
      case Output::Csv: break;
    }
    return true;
  }

  // With --pdf OUT, the end of the one PDF of every printout; false when it
  // could not be written (said on err).
  bool finish() {
    if (pdfFailed_) return false;
    if (!pdf_) return true;
    try {
      pdf_->finish();
      if (pdfFile_) pdfFile_->commit();
    } catch (const Fault& fault) {
      return pdfFault(fault);
    }
    return true;
  }

 private:
  // The PDF is written as the printouts come, so that it takes no more
  // memory for many pages than for one. It is opened with the first
  // printout: without any, OUT stays as it was.
  bool addToPdf(const std::string& bytes) {
    if (pdfFailed_) return false;
    try {
      if (!pdf_) {
        std::function<void(std::string_view)> write;
        if (*pdfOut_ == "-") {
          write = [this](std::string_view b) { out_.write(b.data(), static_cast<std::streamsize>(b.size())); };
        } else {
          pdfFile_ = std::make_unique<OutputFile>(*pdfOut_, OutputKind::Pdf);
          write = [file = pdfFile_.get()](std::string_view b) { file->write(b); };
        }
        pdf_ = std::make_unique<PrinterPdfWriter>(std::move(write));
      }
      pdf_->addJob(bytes);
    } catch (const Fault& fault) {
      return pdfFault(fault);
    }
    return true;
  }
  bool pdfFault(const Fault& fault) {
    pdfFailed_ = true;
    pdf_.reset();
    pdfFile_.reset();
    err_ << "korvale: " << *pdfOut_ << ": cannot write the PDF (" << faultInWords(fault, *pdfOut_) << ")\n";
    if (!fault.hint().empty()) err_ << "korvale: " << fault.hint() << "\n";
    return false;
  }

  Output output_;
  Printer* printer_;
  std::ostream& out_;
  std::ostream& err_;
  std::optional<std::string> pdfOut_;
  std::unique_ptr<OutputFile> pdfFile_;      // OUT, unless it is standard output
  std::unique_ptr<PrinterPdfWriter> pdf_;   // writes into pdfFile_: goes first
  bool pdfFailed_ = false;
};

// The answers' errors on err, each with its line (line 0: the file as a whole).
void reportAnswersErrors(const std::string& answersPath, const std::vector<AnswersError>& errors, std::ostream& err) {
  for (const AnswersError& e : errors) {
    err << "korvale: " << answersPath;
    if (e.line > 0) err << ":" << e.line;
    err << ": " << e.message << "\n";
  }
}

// A student's name in a message: at most 40 characters, then "...".
std::string shownName(const std::string& name) {
  constexpr std::size_t kShown = 40;
  std::size_t end = 0, characters = 0;
  while (end < name.size() && characters < kShown) {
    ++end, ++characters;
    while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
  }
  return terminalSafeText(name.substr(0, end)) + (end < name.size() ? "..." : "");
}

// Each student's penalty report on paper as the student is marked, one
// printout a student, headed by the student's exercise: the pages go out
// one after another, so that a whole year takes no more memory than one.
class PrintedMarks {
 public:
  PrintedMarks(const std::vector<Exercise>& exercises, const std::vector<MarkedExercise>& shown,
               PrintoutDelivery& delivery)
      : exercises_(exercises), shown_(shown), delivery_(delivery) {}
  void add(const StudentAnswers& student) {
    const Exercise& ex = exercises_.at(student.exercise);
    const MarkedExercise& e = shown_.at(student.exercise);
    JobBuffer job;
    LinePrinter lines(job);
    // The names come from the CSV as UTF-8; the printer's bytes are CP437.
    writePenaltyReportPrintout(
        lines, ex, toCp437(student.name),
        penaltyReport(ex.plan(), student.tables, computePenalties(*e.plan, student.tables, e.legs), e.legs));
    const std::string title = printoutTitle(ExerciseKind::Navex, ex.navexIdent, "mark", student.name);
    if (!delivery_.deliver("student " + shownName(student.name), job.bytes(), title)) allPrinted_ = false;
  }
  bool allPrinted() const { return allPrinted_; }

 private:
  const std::vector<Exercise>& exercises_;
  const std::vector<MarkedExercise>& shown_;
  PrintoutDelivery& delivery_;
  bool allPrinted_ = true;
};

// korvale mark: every student's answers are read and checked before anything
// is written, so bad rows leave the output empty. With several exercise
// files (a class that flew different exercises) each row names its own.
int runMark(const HostOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<std::string> paths;
  for (const std::string& path : options.arguments)
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);  // a file named twice is one
  std::vector<Exercise> exercises;
  bool allLoaded = true;
  for (const std::string& path : paths) {
    std::optional<Exercise> ex = loadExercise(path, err);
    // Marking some legs only would give a report that looks whole.
    if (ex && !markableWhole(*ex)) {
      err << "korvale: " << path << ": " << ex->legs() << " legs; marking takes exercises of at most "
          << kPlanTableLegs << " legs (the rows of the flight-plan table)\n";
      ex.reset();
    }
    allLoaded = allLoaded && ex.has_value();
    if (ex) exercises.push_back(std::move(*ex));
  }
  if (!allLoaded) return kExitFailure;
  const std::string& answersPath = *options.answers;
  std::string answers;
  try {
    answers = readHostFile(answersPath, kMaxAnswersBytes);
  } catch (const Fault& fault) {
    err << "korvale: " << answersPath << ": " << reason(fault) << "\n";
    return kExitFailure;
  }
  std::vector<AnswersExercise> named;
  std::vector<MarkedExercise> shown;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const int legs = planTableLegs(exercises[i]);
    named.push_back({paths[i], exercises[i].navexIdent, legs});
    shown.push_back({csvHostText(paths[i]), csvText(exercises[i].navexIdent), &exercises[i].plan(), legs});
  }
  // Every row is checked before the first mark is written; then each
  // student is marked and written in turn, whatever the output.
  const Output output = chosenOutput(options);
  int status = kExitOk;
  if (output == Output::Csv || output == Output::Text) {
    MarksWriter marks(out, shown, output == Output::Csv, answersNameExercises(answers));
    const std::vector<AnswersError> errors =
        forEachStudentAnswers(answers, named, [&](const StudentAnswers& student) { marks.add(student); });
    reportAnswersErrors(answersPath, errors, err);
    if (!errors.empty()) return kExitFailure;
    marks.finish();
  } else {
    std::unique_ptr<Printer> printer;
    int refused = kExitOk;
    if (output == Output::Printer && !(printer = openBatchPrinter(options, err, refused))) return refused;
    PrintoutDelivery delivery(output, printer.get(), out, err, options.pdfOut);
    PrintedMarks printed(exercises, shown, delivery);
    const std::vector<AnswersError> errors =
        forEachStudentAnswers(answers, named, [&](const StudentAnswers& student) { printed.add(student); });
    reportAnswersErrors(answersPath, errors, err);
    if (!errors.empty()) return kExitFailure;
    if (!delivery.finish()) return kExitFailure;
    status = printed.allPrinted() ? kExitOk : kExitFailure;
  }
  out.flush();
  if (!out) {
    err << "korvale: cannot write the output to standard output; what it holds is incomplete\n";
    return kExitFailure;
  }
  return status;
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
    if (!isFixList(fixList) && isNavexExercise(fixList)) {
      err << "korvale: " << path << " is a NAVEX exercise (korvale plan prints it)\n";
      return false;
    }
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

// The NAVEX exercise file beside one of the IPEX exercise files `paths`
// that standard output is (written onto, the input would be lost), or "".
// Files that cannot be read are left to the answer sheets to report.
std::string navexBesideIsStandardOutput(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    try {
      const std::size_t slash = path.rfind('/');
      HostFiles beside(slash == std::string::npos ? "." : path.substr(0, slash + 1), {});
      const std::string navex = beside.hostPath(exerciseFileName("NAVEX", readExerciseIdent(readHostFile(path), path)));
      if (isStandardOutputFile(navex)) return navex;
    } catch (const Fault&) {
    }
  }
  return "";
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
  if (options.command == Command::Auto) return runAuto(options, out, err);
  if (!options.workDir.empty() && !workDirExists(options.workDir, err)) return kExitFailure;
  try {
    checkOneOutput(chosenOutputs(options));
  } catch (const OptionsError& e) {
    err << "korvale: " << e.message << "\n";
    return kExitUsage;
  }
  if (options.command == Command::Mark) return runMark(options, out, err);
  const Output output = chosenOutput(options);
  const bool form = options.command == Command::Form;
  const bool ipex = options.command == Command::Ipex;
  const Settings settings = ipex ? batchSettings(options) : Settings{};
  if (const std::string navex = ipex ? navexBesideIsStandardOutput(options.arguments) : ""; !navex.empty()) {
    err << "korvale: " << navex << ": input file is output file; nothing was written\n";
    return kExitUsage;
  }

  std::unique_ptr<Printer> printer;
  int refused = kExitOk;
  if (output == Output::Printer && !(printer = openBatchPrinter(options, err, refused))) return refused;
  PrintoutDelivery delivery(output, printer.get(), out, err, options.pdfOut);

  if (output == Output::Csv) out << kCsvHeader;
  bool allPrinted = true;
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
    if (!delivery.deliver(path, job.bytes(), title)) allPrinted = false;
  }
  if (!delivery.finish()) return kExitFailure;
  out.flush();
  if (!out) {
    err << "korvale: cannot write the output to standard output; what it holds is incomplete\n";
    return kExitFailure;
  }
  return allPrinted ? kExitOk : kExitFailure;
}

}  // namespace korvale
