#pragma once
// Marking mode of the flight-plan table: the instructor types a student's
// plan into the table's cells, five per leg (TT, TH, GS, minutes, seconds),
// and moves between them with the arrow keys. Moving below the last leg asks
// "ALL DATA CORRECT ? [Y/N]"; Y hands the plan over to the marking.
//
// Cells are numbered by fieldNumber from 1 (leg n, cell k: 5(n-1)+k); the
// editor's cell index is fieldNumber - 1. Exercises whose ident begins with
// "#" give the true track, so the cursor never enters a TT cell there.
#include "core/cell_editor.h"
#include "core/system.h"

namespace korvale {

class PlanTableEditor : public CellEditor {
 public:
  explicit PlanTableEditor(System& sys);

  // The first cell (TH of leg 1 for a "#" exercise, else TT of leg 1) shows
  // the cell cursor block, whatever it holds; the editor waits for a first key.
  void begin();
  // begin(), then the keys until the answer Y.
  void run();

  // fieldNumber of the current cell.
  int fieldNumber() const { return state().cell + 1; }
  int legs() const { return legs_; }

 private:
  CellMove navigate(Trap arrow) const override;
  void typed() override;
  void entryStored() override;
  void resumeAfterNo() override;
  void drawCell(int index, Colours colours) override;

  bool isTrackField(int field) const { return (field + 5) % 5 == 1; }
  void typedNumber();
  void typedText();

  Exercise& ex_;
  int legs_;
  bool tracksGiven_;  // "#" exercise: TT cells are never entered
};

}  // namespace korvale
