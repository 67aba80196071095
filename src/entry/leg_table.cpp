#include "entry/leg_table.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "entry/entry_screens.h"
#include "core/screen_kit.h"
#include "core/time_text.h"

namespace korvale {

namespace {

constexpr int kTrackColumn = 35;
constexpr int kDistanceColumn = 50;
constexpr int kLabelColumn = 15;
constexpr std::string_view kPattern = "###.#";

constexpr int rowOf(int leg) { return 2 * leg + 3; }

// Two cells per leg in reading order: track 1, distance 1, track 2, ...
constexpr int trackCell(int leg) { return 2 * (leg - 1); }
constexpr int distanceCell(int leg) { return 2 * (leg - 1) + 1; }

// An entry is dropped when its text passes 5 characters or its value 360
// (tracks and distances alike). A negative value is dropped too: neither a
// track nor a length can be below 0, and a negative track would not fit
// its three-digit text.
bool withinLimits(const std::string& text) {
  if (text.size() > 5) return false;
  float value = entryNumber(text);
  return value <= 360 && value >= 0;
}

}  // namespace

LegTableScreen::LegTableScreen(System& sys) : CellEditor(sys), ex_(sys.ex) {
  std::vector<EntryCell> cells;
  // Editing starts in leg 1 even when the general data left no legs.
  const int legs = std::max(ex_.legs(), 1);
  for (int leg = 1; leg <= legs; ++leg) {
    const auto k = static_cast<std::size_t>(leg);
    cells.push_back(numberCell(
        rowOf(leg), kTrackColumn, kPattern, [this, k] { return ex_.legTrack[k]; },
        [this, k](float entry) {
          float track = entry == 0 ? 360 : entry;
          track = static_cast<float>(std::floor(static_cast<double>(track) + 0.5));
          ex_.legTrack[k] = track;
          ex_.legTrackText[k] = toThreeDigits(plainNumber(track));
        }));
    cells.push_back(numberCell(
        rowOf(leg), kDistanceColumn, kPattern,
        [this, k] { return nauticalMiles() ? ex_.legDistance[k] : ex_.legMapDistance[k]; },
        [this, k](float entry) { (nauticalMiles() ? ex_.legDistance[k] : ex_.legMapDistance[k]) = entry; }));
  }
  setCells(std::move(cells));
}

void LegTableScreen::run() {
  draw();
  if (sys_.run.currentFunction != MenuFunction::New) {
    if (askAllDataCorrect(sys_)) return;  // the legs stand as they are
    removeMessage(sys_);
  }
  startEditing();
  try {
    runKeyLoop();
  } catch (const TerminationRequested&) {
    // The program ends and saves the exercise in memory on its way out: in
    // nautical miles the lengths typed so far are in legDistance, and they
    // go to the map lengths as the table's close would take them.
    copyNauticalMiles();
    throw;
  }
  close();
}

void LegTableScreen::draw() {
  auto& screen = sys_.io.screen;
  drawBackground(sys_);
  sys_.setNormalColours();
  screen.printAt(3, 36, "TT");
  screen.printAt(3, 50, "DIST");
  for (int leg = 1; leg <= ex_.legs(); ++leg) {
    screen.printAt(rowOf(leg), kLabelColumn, "* LEG " + printedNumber(static_cast<float>(leg)) + " *");
    drawCell(trackCell(leg), Colours::Normal);
    drawCell(distanceCell(leg), Colours::Normal);
    screen.print(nauticalMiles() ? " n.m." : " mm");
  }
}

void LegTableScreen::startEditing() {
  start(trackCell(1), TypingState::Waiting);
  showCurrent();
}

void LegTableScreen::close() {
  drawBackground(sys_);
  copyNauticalMiles();
}

void LegTableScreen::copyNauticalMiles() {
  if (nauticalMiles())
    for (std::size_t leg = 1; leg <= static_cast<std::size_t>(ex_.legs()); ++leg)
      ex_.legMapDistance[leg] = ex_.legDistance[leg];
}

// Left and right walk through the cells in reading order, up and down keep
// the column. Up on leg 1 stays where it is; left on the track of leg 1 is
// drawn again as current; right from the last cell and down from the last
// leg ask the final question.
CellMove LegTableScreen::navigate(Trap arrow) const {
  const int cell = st_.cell;
  switch (arrow) {
    case Trap::Up: return cell >= 2 ? CellMove::to(cell - 2) : CellMove::stay();
    case Trap::Left: return CellMove::to(cell > 0 ? cell - 1 : cell);
    case Trap::Right: return cell + 1 < cellCount() ? CellMove::to(cell + 1) : CellMove::ask();
    case Trap::Down: return cell + 2 < cellCount() ? CellMove::to(cell + 2) : CellMove::ask();
    case Trap::Return: break;
  }
  return CellMove::stay();
}

// The field keeps showing the last value drawn when an entry is dropped; the
// next key starts a new one.
void LegTableScreen::typed() {
  if (!withinLimits(st_.entryText)) st_.entryText.clear();
  st_.entryValue = entryNumber(st_.entryText);
  if (!st_.entryText.empty()) drawEntry(Colours::Edit);
}

// The entry as typed shows in the normal colours until the cursor moves.
void LegTableScreen::entryStored() { drawEntry(Colours::Normal); }

// N goes back to the first-key wait in the same field.
void LegTableScreen::resumeAfterNo() {
  showCurrent();
  st_.typing = TypingState::Waiting;
}

void editLegTable(System& sys) { LegTableScreen(sys).run(); }

}  // namespace korvale
