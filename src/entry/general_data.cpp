// The general data screen: one column of nine fields, edited one at a time.
// Typed keys collect in the entry text; an arrow key leaves the field, and on
// leaving the input rules decide whether the entry goes into the record.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "entry/entry_kit.h"
#include "entry/entry_screens.h"
#include "entry/input_rules.h"
#include "shell/numbers.h"
#include "shell/screen_kit.h"

namespace korvale {

namespace {

enum class FieldKind { Text, Number };

struct FieldLayout {
  int row;
  const char* label;
  const char* unit;
  int unitColumn;
  int valueColumn;
  FieldKind kind;
  std::string_view pattern;  // number fields
  int width;                 // text fields: the longest text while typing
  float limit;               // number fields: the largest value while typing
  float dropValue;           // number fields: shown when the limit is passed
};

constexpr int kLabelColumn = 5;
constexpr int kUnitColumn = 45;

// In screen order; the row is the field's number.
constexpr std::array<FieldLayout, 9> kFields{{
    {field::kIdent, "NAVEX IDENT/No", "", kUnitColumn, 41, FieldKind::Text, "", 2, 0, 0},
    {field::kMapScale, "MAP SCALE", "1:", 35, 37, FieldKind::Number, "######", 0, 999999, 1},
    {field::kTurningPoints, "NUMBER OF TURNING POINTS", "", kUnitColumn, 40, FieldKind::Number, "###", 0, 9, 0},
    {field::kTas, "TAS", "kts", kUnitColumn, 40, FieldKind::Number, "###", 0, 999, 0},
    {field::kWindDirection, "WIND DIRECTION", "deg", kUnitColumn, 40, FieldKind::Number, "###", 0, 360, 0},
    {field::kWindSpeed, "WIND SPEED", "kts", kUnitColumn, 40, FieldKind::Number, "###", 0, 99, 0},
    {field::kTakeOffTime, "TAKE-OFF TIME", "[HH:MM]", kUnitColumn, 38, FieldKind::Text, "", 5, 0, 0},
    {field::kMinutesToStart, "FLYING TIME TO STARTING POINT", "min", kUnitColumn, 40, FieldKind::Number, "###", 0,
     59, 0},
    {field::kMinutesReturn, "FLYING TIME FOR RETURN FLIGHT", "min", kUnitColumn, 40, FieldKind::Number, "###", 0,
     59, 0},
}};

constexpr int kFirstRow = field::kIdent;
constexpr int kLastRow = field::kMinutesReturn;

const FieldLayout& layoutOf(int row) {
  for (const FieldLayout& f : kFields)
    if (f.row == row) return f;
  return kFields.front();
}

class GeneralDataScreen {
 public:
  explicit GeneralDataScreen(System& sys) : sys_(sys), ex_(sys.ex) {}

  void run() {
    open();
    if (sys_.run.currentFunction != MenuFunction::New) {
      if (askAllDataCorrect(sys_)) return;  // confirmed as it stands
      removeMessage(sys_);
    }
    edit();
    close();
  }

 private:
  // What the key loop is doing.
  enum class Phase {
    Editing,    // typing into the current field; arrows leave it
    Confirmed,  // the final question was answered yes
  };

  void open() {
    drawBackground(sys_);
    ex_.turningPoints = std::max(ex_.legCount - 1, 0.0f);
    takeOffHhmm_ = ex_.takeOffTime.substr(0, 5);
    sys_.setNormalColours();
    for (const FieldLayout& f : kFields) {
      sys_.io.screen.printAt(f.row, kLabelColumn, f.label);
      if (*f.unit) sys_.io.screen.printAt(f.row, f.unitColumn, f.unit);
      drawStored(f.row, Colours::Normal);
    }
  }

  void edit() {
    st_ = FieldEditState{};
    st_.fieldRow = st_.previousRow = kFirstRow;
    st_.fieldColumn = st_.previousColumn = layoutOf(kFirstRow).valueColumn;
    // On opening the ident starts with an empty text, so the first key
    // typed starts it afresh whatever the stored ident is.
    drawStored(st_.fieldRow, Colours::Edit);
    sys_.io.screen.locate(st_.fieldRow, st_.fieldColumn);

    ArrowTraps traps(sys_);
    phase_ = Phase::Editing;
    while (phase_ != Phase::Confirmed) {
      KeyInput in = sys_.io.keyboard.poll();
      if (in.empty()) continue;
      if (in.trap)
        onArrow(*in.trap);
      else
        st_.entryText += in.chars;  // every key is taken, whatever it yields
      st_.entryValue = entryNumber(st_.entryText);
      if (phase_ == Phase::Confirmed || st_.entryText.empty()) continue;
      applyTypingLimit();
      drawEntry();
    }
  }

  void close() {
    sys_.setNormalColours();
    drawBackground(sys_);
    ex_.legCount = ex_.turningPoints + 1;
    ex_.nmPerMapUnit = ex_.mapScale == 1 ? 1.0f : ex_.mapScale / 1852000.0f;
    sys_.run.commandBuffer.clear();
  }

  // ---- Typing ----

  // A text typed past its width starts afresh with the key just typed; a
  // number typed past its limit is dropped.
  void applyTypingLimit() {
    const FieldLayout& f = layoutOf(st_.fieldRow);
    if (f.kind == FieldKind::Text) {
      if (static_cast<int>(st_.entryText.size()) > f.width) st_.entryText = st_.entryText.substr(st_.entryText.size() - 1);
    } else if (st_.entryValue > f.limit) {
      st_.entryValue = f.dropValue;
      st_.entryText.clear();
    }
  }

  void drawEntry() {
    const FieldLayout& f = layoutOf(st_.fieldRow);
    if (f.kind == FieldKind::Text) {
      if (st_.entryText.size() == 1)
        printField(sys_, f.row, f.valueColumn, std::string(static_cast<std::size_t>(f.width), ' '), Colours::Edit);
      printField(sys_, f.row, f.valueColumn, st_.entryText, Colours::Edit);
    } else {
      printField(sys_, f.row, f.valueColumn, formatPattern(st_.entryValue, f.pattern), Colours::Edit);
    }
  }

  // ---- Arrow keys ----

  void onArrow(Trap trap) {
    const bool forwards = trap == Trap::Right || trap == Trap::Down;
    if (!leaveField()) return;
    if (forwards) {
      if (st_.fieldRow < kLastRow)
        moveTo(st_.fieldRow + 2);
      else
        finalQuestion();
    } else if (st_.fieldRow > kFirstRow) {
      moveTo(st_.fieldRow - 2);
    }
  }

  // Checks and stores the entry; false when the cursor has to stay.
  bool leaveField() {
    // The TAS has to be entered before its field can be left.
    if (st_.entryText.empty() && st_.fieldRow == field::kTas && ex_.tas == 0) checkInput(sys_, st_);
    if (st_.entryText.empty()) return !st_.inputRejected;
    checkInput(sys_, st_);
    if (st_.inputRejected) return false;
    store();
    return true;
  }

  void store() {
    const float v = st_.entryValue;  // numbers are stored unrounded
    switch (st_.fieldRow) {
      case field::kIdent: ex_.navexIdent = st_.entryText; break;
      case field::kMapScale: ex_.mapScale = v; break;
      case field::kTurningPoints: ex_.turningPoints = v; break;
      case field::kTas: ex_.tas = v; break;
      case field::kWindDirection: ex_.windDirection = v; break;
      case field::kWindSpeed: ex_.windSpeed = v; break;
      case field::kTakeOffTime:
        takeOffHhmm_ = st_.entryText;  // already in the form HH:MM
        ex_.takeOffTime = takeOffHhmm_ + ":00";
        break;
      case field::kMinutesToStart: ex_.minutesToStart = v; break;
      case field::kMinutesReturn: ex_.minutesReturn = v; break;
      default: break;
    }
    st_.entryText.clear();
  }

  // Arrival at a field: a text field's entry starts as its stored text, so
  // typing appends to it until the width is passed.
  void moveTo(int row) {
    st_.previousRow = st_.fieldRow;
    st_.previousColumn = st_.fieldColumn;
    st_.fieldRow = row;
    st_.fieldColumn = layoutOf(row).valueColumn;
    if (row == field::kIdent)
      st_.entryText = ex_.navexIdent;
    else if (row == field::kTakeOffTime)
      st_.entryText = takeOffHhmm_;
    else
      st_.entryValue = storedNumber(row);
    drawStored(st_.previousRow, Colours::Normal);
    drawStored(st_.fieldRow, Colours::Edit);
    sys_.io.screen.locate(st_.fieldRow, st_.fieldColumn);
  }

  void finalQuestion() {
    if (askAllDataCorrect(sys_)) {
      phase_ = Phase::Confirmed;
      return;
    }
    removeMessage(sys_);
    drawStored(st_.previousRow, Colours::Normal);
    drawStored(kLastRow, Colours::Edit);
    sys_.io.screen.locate(st_.fieldRow, st_.fieldColumn);
  }

  // ---- Stored values ----

  float storedNumber(int row) const {
    switch (row) {
      case field::kMapScale: return ex_.mapScale;
      case field::kTurningPoints: return ex_.turningPoints;
      case field::kTas: return ex_.tas;
      case field::kWindDirection: return ex_.windDirection;
      case field::kWindSpeed: return ex_.windSpeed;
      case field::kMinutesToStart: return ex_.minutesToStart;
      case field::kMinutesReturn: return ex_.minutesReturn;
      default: return 0;
    }
  }

  void drawStored(int row, Colours colours) {
    const FieldLayout& f = layoutOf(row);
    std::string text;
    if (f.kind == FieldKind::Number) {
      text = formatPattern(storedNumber(row), f.pattern);
    } else {
      text = row == field::kIdent ? ex_.navexIdent : takeOffHhmm_;
      if (static_cast<int>(text.size()) < f.width) text.resize(static_cast<std::size_t>(f.width), ' ');
    }
    printField(sys_, f.row, f.valueColumn, text, colours);
  }

  System& sys_;
  Exercise& ex_;
  FieldEditState st_;
  std::string takeOffHhmm_;  // hours and minutes of takeOffTime, as edited
  Phase phase_ = Phase::Editing;
};

}  // namespace

void editGeneralData(System& sys) { GeneralDataScreen(sys).run(); }

void newExercise(System& sys) {
  Exercise& ex = sys.ex;
  ex.navexIdent = "00";
  ex.takeOffTime = "00:00:00";
  ex.legCount = 0;
  ex.mapScale = 1;
  ex.tas = 0;
  ex.windDirection = 0;
  ex.windSpeed = 0;
  ex.minutesToStart = 0;
  ex.minutesReturn = 0;
  editGeneralData(sys);
  for (int leg = 1; leg <= 8; ++leg) {
    ex.legTrack[leg] = 0;
    ex.legTrackText[leg] = "000";
    ex.legMapDistance[leg] = 0;
    ex.legDistance[leg] = 0;
  }
}

}  // namespace korvale
