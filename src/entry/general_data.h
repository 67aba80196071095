#pragma once
// The general data screen: the nine general values of the exercise, one
// field per row, edited as the cells of one editor. Typed keys collect in the
// entry; an arrow key leaves the field, and on leaving the input rules decide
// whether the entry goes into the record.
#include <string>

#include "core/cell_editor.h"
#include "core/system.h"

namespace korvale {

// What NEW starts from: ident "00", take-off time "00:00:00", no legs, map
// scale 1, all other general values 0.
void setNewExerciseDefaults(Exercise& ex);

class GeneralDataScreen : public CellEditor {
 public:
  explicit GeneralDataScreen(System& sys);

  // The whole screen on the keyboard: NEW edits at once; any other function
  // first shows the filled screen and asks, and Y there changes nothing.
  void run();

  // The background, the labels and the stored values in the normal colours.
  void open();
  // Editing begins in the ident, with an empty entry: the first key typed
  // starts it afresh whatever the stored ident is.
  void startEditing();
  // After the final Y: the background, legCount and nmPerMapUnit.
  void close();

 private:
  CellMove navigate(Trap arrow) const override;
  void typed() override;
  void checkEntry() override;
  bool checksEmptyEntry() const override;
  void resumeAfterNo() override;

  Exercise& ex_;
  std::string takeOffHhmm_;  // hours and minutes of takeOffTime, as edited
};

}  // namespace korvale
