#include "entry/general_data.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "entry/input_rules.h"
#include "entry/entry_screens.h"
#include "core/screen_kit.h"

namespace korvale {

namespace {

struct FieldLayout {
  int row;
  const char* label;
  const char* unit;
  int unitColumn;
  int valueColumn;
  CellKind kind;
  std::string_view pattern;  // number fields
  int width;                 // text fields: the longest text while typing
  float limit;               // number fields: the largest value while typing
  float dropValue;           // number fields: shown when the limit is passed
};

constexpr int kLabelColumn = 5;
constexpr int kUnitColumn = 45;

// In screen order; the row is the field's number, the cell its place here.
constexpr std::array<FieldLayout, 9> kFields{{
    {field::kIdent, "NAVEX IDENT/No", "", kUnitColumn, 41, CellKind::Text, "", 2, 0, 0},
    {field::kMapScale, "MAP SCALE", "1:", 35, 37, CellKind::Number, "######", 0, 999999, 1},
    {field::kTurningPoints, "NUMBER OF TURNING POINTS", "", kUnitColumn, 40, CellKind::Number, "###", 0, 9, 0},
    {field::kTas, "TAS", "kts", kUnitColumn, 40, CellKind::Number, "###", 0, 999, 0},
    {field::kWindDirection, "WIND DIRECTION", "deg", kUnitColumn, 40, CellKind::Number, "###", 0, 360, 0},
    {field::kWindSpeed, "WIND SPEED", "kts", kUnitColumn, 40, CellKind::Number, "###", 0, 99, 0},
    {field::kTakeOffTime, "TAKE-OFF TIME", "[HH:MM]", kUnitColumn, 38, CellKind::Text, "", 5, 0, 0},
    {field::kMinutesToStart, "FLYING TIME TO STARTING POINT", "min", kUnitColumn, 40, CellKind::Number, "###", 0,
     59, 0},
    {field::kMinutesReturn, "FLYING TIME FOR RETURN FLIGHT", "min", kUnitColumn, 40, CellKind::Number, "###", 0,
     59, 0},
}};

const FieldLayout& layoutOf(int cell) { return kFields.at(static_cast<std::size_t>(cell)); }

// The record field of a number field (each takes entryValue unrounded).
float* numberField(Exercise& ex, int row) {
  switch (row) {
    case field::kMapScale: return &ex.mapScale;
    case field::kTurningPoints: return &ex.turningPoints;
    case field::kTas: return &ex.tas;
    case field::kWindDirection: return &ex.windDirection;
    case field::kWindSpeed: return &ex.windSpeed;
    case field::kMinutesToStart: return &ex.minutesToStart;
    case field::kMinutesReturn: return &ex.minutesReturn;
    default: return nullptr;
  }
}

}  // namespace

GeneralDataScreen::GeneralDataScreen(System& sys) : CellEditor(sys), ex_(sys.ex) {
  std::vector<EntryCell> cells;
  for (const FieldLayout& f : kFields) {
    if (f.row == field::kIdent) {
      cells.push_back(textCell(
          f.row, f.valueColumn, f.width, [this] { return ex_.navexIdent; },
          [this](const std::string& text) { ex_.navexIdent = text; }));
    } else if (f.row == field::kTakeOffTime) {
      cells.push_back(textCell(
          f.row, f.valueColumn, f.width, [this] { return takeOffHhmm_; },
          [this](const std::string& text) {
            takeOffHhmm_ = text;  // already in the form HH:MM
            ex_.takeOffTime = takeOffHhmm_ + ":00";
          }));
    } else {
      float* value = numberField(ex_, f.row);
      cells.push_back(numberCell(
          f.row, f.valueColumn, f.pattern, [value] { return *value; }, [value](float v) { *value = v; }));
    }
  }
  setCells(std::move(cells));
}

void GeneralDataScreen::run() {
  open();
  if (sys_.run.currentFunction != MenuFunction::New) {
    if (askAllDataCorrect(sys_)) return;  // confirmed as it stands
    removeMessage(sys_);
  }
  startEditing();
  runKeyLoop();
  close();
}

void GeneralDataScreen::open() {
  drawBackground(sys_);
  ex_.turningPoints = std::max(ex_.legCount - 1, 0.0f);
  takeOffHhmm_ = ex_.takeOffTime.substr(0, 5);
  sys_.setNormalColours();
  for (int cell = 0; cell < cellCount(); ++cell) {
    const FieldLayout& f = layoutOf(cell);
    sys_.io.screen.printAt(f.row, kLabelColumn, f.label);
    if (*f.unit) sys_.io.screen.printAt(f.row, f.unitColumn, f.unit);
    drawCell(cell, Colours::Normal);
  }
}

void GeneralDataScreen::startEditing() {
  start(0, TypingState::Typing);
  showCurrent();
}

void GeneralDataScreen::close() {
  sys_.setNormalColours();
  drawBackground(sys_);
  ex_.legCount = ex_.turningPoints + 1;
  ex_.nmPerMapUnit = ex_.mapScale == 1 ? 1.0f : ex_.mapScale / 1852000.0f;
  sys_.run.commandBuffer.clear();
}

// Up and left go back a field, right and down forwards; from the last
// field forwards is the final question.
CellMove GeneralDataScreen::navigate(Trap arrow) const {
  if (arrow == Trap::Right || arrow == Trap::Down)
    return st_.cell + 1 < cellCount() ? CellMove::to(st_.cell + 1) : CellMove::ask();
  return st_.cell > 0 ? CellMove::to(st_.cell - 1) : CellMove::stay();
}

// A text typed past its width starts afresh with the key just typed (drawn
// alone in the blanked field); a number typed past its limit is dropped, and
// the field shows the drop value.
void GeneralDataScreen::typed() {
  if (st_.entryText.empty()) return;
  const FieldLayout& f = layoutOf(st_.cell);
  if (f.kind == CellKind::Text) {
    const auto width = static_cast<std::size_t>(f.width);
    if (st_.entryText.size() > width) st_.entryText = st_.entryText.substr(st_.entryText.size() - 1);
    if (st_.entryText.size() == 1)
      printField(sys_, f.row, f.valueColumn, std::string(width, ' '), Colours::Edit);
  } else if (st_.entryValue > f.limit) {
    st_.entryValue = f.dropValue;
    st_.entryText.clear();
  }
  drawEntry(Colours::Edit);
}

void GeneralDataScreen::checkEntry() { checkInput(sys_, st_); }

// The TAS has to be entered before its field can be left.
bool GeneralDataScreen::checksEmptyEntry() const { return st_.fieldRow == field::kTas && ex_.tas == 0; }

// N keeps the cursor in the last field.
void GeneralDataScreen::resumeAfterNo() {
  drawCell(st_.previousCell, Colours::Normal);
  showCurrent();
}

void editGeneralData(System& sys) { GeneralDataScreen(sys).run(); }

void setNewExerciseDefaults(Exercise& ex) {
  ex.navexIdent = "00";
  ex.takeOffTime = "00:00:00";
  ex.legCount = 0;
  ex.mapScale = 1;
  ex.tas = 0;
  ex.windDirection = 0;
  ex.windSpeed = 0;
  ex.minutesToStart = 0;
  ex.minutesReturn = 0;
}

void newExercise(System& sys) {
  Exercise& ex = sys.ex;
  setNewExerciseDefaults(ex);
  editGeneralData(sys);
  for (std::size_t leg = 1; leg <= 8; ++leg) {
    ex.legTrack[leg] = 0;
    ex.legTrackText[leg] = "000";
    ex.legMapDistance[leg] = 0;
    ex.legDistance[leg] = 0;
  }
}

}  // namespace korvale
