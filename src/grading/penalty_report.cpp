/*
 * Lays the marks out once as positioned texts, which the screen can draw directly and reportLines
 * flattens into plain rows for paper or text output. Rows and columns count from 1, and every row
 * below the headings depends on the number of legs, so all outputs keep the same layout. The
 * printout adds a title box and the student's name around those rows.
 */
#include "grading/penalty_report.h"

#include <algorithm>

#include "core/numbers.h"
#include "core/plan_layout.h"

namespace korvale {

PenaltyReport penaltyReport(const ComputedPlan& plan, const StudentTables& student, const MarkingResults& marks,
                            int legs) {
  legs = std::clamp(legs, 0, kLegTableSize - 1);
  PenaltyReport report;
  auto put = [&](int row, int column, std::string text, ReportInk ink) {
    report.texts.push_back({row, column, std::move(text), ink});
  };
  constexpr auto normal = ReportInk::Normal;
  constexpr auto message = ReportInk::Message;

  put(5, 18, "TH", normal);
  put(5, 33, "PEN", normal);
  put(5, 45, "TIME ON LEG", normal);
  put(5, 63, "PEN", normal);
  for (int i = 1; i <= legs; ++i) {
    const auto leg = static_cast<std::size_t>(i);
    // Leg 1 lands on row 7, leaving row 6 blank under the headings; the rule on row 7 + legs
    // follows the last leg directly.
    const int row = 6 + i;
    put(row, 13, plan.legHeadingText[leg], normal);
    put(row, 23, formatPattern(student.studentHeading[leg], "###.#"), normal);
    put(row, 33, formatPattern(marks.headingPenalty[leg], "###"), message);
    put(row, 43, plan.legTimeText[leg], normal);
    put(row, 53, marks.studentLegTime[leg], normal);
    put(row, 63, formatPattern(marks.timePenalty[leg], "###"), message);
  }
  // Covers columns 13 to 65, ending under the last digit of the time penalties, which start at 63
  // and are three wide.
  put(7 + legs, 13, std::string(53, '='), message);
  put(8 + legs, 32, formatPattern(marks.headingPenaltyTotal, "####"), message);
  put(8 + legs, 62, formatPattern(marks.timePenaltyTotal, "####"), message);
  put(10 + legs, 13, "TOTAL PENALTIES FOR PREPARATION OF FLIGHT PLAN:", message);
  put(10 + legs, 63, formatPattern(marks.totalPenalty, "###"), message);
  report.lastRow = 10 + legs;
  return report;
}

int reportForeground(ReportInk ink, const Settings& settings) {
  return colour(ink == ReportInk::Message ? settings.messageForeground : settings.normalForeground);
}

std::vector<std::string> reportLines(const PenaltyReport& report) {
  const int first = PenaltyReport::kFirstRow;
  // With 8 legs lastRow is 18, so rows 5 to 18 give 14 lines; rows without texts stay as blank
  // lines.
  std::vector<std::string> lines(static_cast<std::size_t>(std::max(0, report.lastRow - first + 1)), std::string(80, ' '));
  for (const ReportText& t : report.texts) {
    if (t.row < first || t.row > report.lastRow || t.column < 1 || t.column > 80) continue;
    std::string& line = lines[static_cast<std::size_t>(t.row - first)];
    const auto column = static_cast<std::size_t>(t.column - 1);
    // A text never runs past column 80.
    line.replace(column, std::min(t.text.size(), 80 - column), t.text, 0, 80 - column);
  }
  // On an all-blank line the search returns npos, and adding 1 wraps to 0, so the whole line is
  // erased.
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

void writePenaltyReportPrintout(LinePrinter& p, const Exercise& ex, const std::string& studentName,
                                const PenaltyReport& report) {
  // The report's own left edge: the planned headings and the total line.
  constexpr int kLeftColumn = 13;
  const std::string stars(79, '*');
  p.endLine();
  p.printAt(1, stars);
  p.endLine();
  // Three rows between the star lines, with the title on the middle one.
  for (const bool withTitle : {false, true, false}) {
    p.printAt(1, "*");
    if (withTitle) p.printAt(kTitleColumn, titleText(ex));
    p.printAt(79, "*");
    p.endLine();
  }
  p.printAt(1, stars);
  p.endLine();
  p.endLine();
  p.printAt(kLeftColumn, "STUDENT: " + studentName);
  p.endLine();
  p.endLine();
  for (const std::string& line : reportLines(report)) {
    // An empty row still ends its line below, which keeps the later rows at their height on the
    // page.
    if (!line.empty()) p.printAt(1, line);
    p.endLine();
  }
  p.print("\f");
  p.endLine();
}

}  // namespace korvale
