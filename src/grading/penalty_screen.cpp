#include "grading/penalty_screen.h"

#include "grading/penalties.h"
#include "grading/plan_table.h"
#include "core/screen_kit.h"

namespace korvale {

void drawPenaltyReport(System& sys, const PenaltyReport& report) {
  auto& screen = sys.io.screen;
  drawBackground(sys);
  sys.setNormalColours();
  for (const ReportText& t : report.texts) {
    screen.setForeground(reportForeground(t.ink, sys.settings));
    screen.printAt(t.row, t.column, t.text);
  }
  sys.setNormalColours();
}

void computePenalties(System& sys) {
  Exercise& ex = sys.ex;
  const int legs = planTableLegs(ex);
  ex.marking() = computePenalties(ex.plan(), ex.student(), legs);
  // The student tables are emptied only once the report stands, so a fault
  // on the way (a missing screen image) loses nothing typed.
  drawPenaltyReport(sys, penaltyReport(ex.plan(), ex.student(), ex.marking(), legs));
  if (ex.marking().toneDue()) sys.io.speaker.tone(kPenaltyToneFrequency, kPenaltyToneTicks);
  clearStudentTables(ex.student());
  throw GoToMenu{Menu::Main};
}

}  // namespace korvale
