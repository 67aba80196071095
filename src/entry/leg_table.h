#pragma once
// The leg table: for every leg its true track and its length on the map (or
// in nautical miles when the map scale is 1), edited as a grid of two
// columns of cells. The arrow keys store the field's entry and move; there
// are no messages, only limits while typing.
#include "core/cell_editor.h"
#include "core/system.h"

namespace korvale {

class LegTableScreen : public CellEditor {
 public:
  explicit LegTableScreen(System& sys);

  // The whole screen on the keyboard: NEW edits at once; any other function
  // first shows the filled table and asks, and Y there changes nothing.
  void run();

  // The background, the headings and one row per leg.
  void draw();
  // Editing begins in the track of leg 1, waiting for a first digit or ".".
  void startEditing();
  // After the final Y: the background; in nautical-mile mode the distances
  // are copied into the map distances.
  void close();
  // In nautical miles: the lengths typed into legDistance become the map lengths.
  void copyNauticalMiles();

 private:
  CellMove navigate(Trap arrow) const override;
  void typed() override;
  void entryStored() override;
  void resumeAfterNo() override;

  bool nauticalMiles() const { return ex_.mapScale == 1; }

  Exercise& ex_;
};

}  // namespace korvale
