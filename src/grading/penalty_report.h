#pragma once
// The penalty report as the screen shows it after marking: every text with
// its row, column and foreground. Only the foreground changes; the background
// stays the normal one. The screen prints these texts, `korvale mark` writes
// the same rows as text.
#include <string>
#include <vector>

#include "core/exercise.h"
#include "core/settings.h"
#include "platform/line_printer.h"

namespace korvale {

// Which foreground setting a text is drawn in.
enum class ReportInk { Normal, Message };

struct ReportText {
  int row = 0;
  int column = 0;
  std::string text;  // CP437
  ReportInk ink = ReportInk::Normal;
};

struct PenaltyReport {
  static constexpr int kFirstRow = 5;
  int lastRow = kFirstRow;         // the row of the total line
  std::vector<ReportText> texts;   // in drawing order
};

// Row 5 headings, one row per leg from row 7, the rule, the column totals
// and the total line on row 10 + legs.
PenaltyReport penaltyReport(const ComputedPlan& plan, const StudentTables& student, const MarkingResults& marks,
                            int legs);

// normalForeground or messageForeground as a colour number.
int reportForeground(ReportInk ink, const Settings& settings);

// Rows kFirstRow..lastRow as 80-column texts without trailing blanks (CP437).
std::vector<std::string> reportLines(const PenaltyReport& report);

// One student's report on paper, one page: the exercise's title box as on
// the flight-plan printout, "STUDENT: " and the name (CP437), then the
// report's rows at their columns, ended by a form feed. Faults of the
// printer escape; the job is neither finished nor abandoned here.
void writePenaltyReportPrintout(LinePrinter& printer, const Exercise& ex, const std::string& studentName,
                                const PenaltyReport& report);

}  // namespace korvale
