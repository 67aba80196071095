// The leg table: for every leg its true track and its length on the map (or
// in nautical miles when the map scale is 1), edited as a grid of two
// columns. The arrow keys store the field's entry and move; there are no
// messages, only limits while typing.
#include <cmath>
#include <string>

#include "entry/entry_kit.h"
#include "entry/entry_screens.h"
#include "shell/numbers.h"
#include "shell/screen_kit.h"
#include "shell/time_text.h"

namespace korvale {

namespace {

constexpr int kTrackColumn = 35;
constexpr int kDistanceColumn = 50;
constexpr int kLabelColumn = 15;
constexpr std::string_view kPattern = "###.#";

constexpr int rowOf(int leg) { return 2 * leg + 3; }
constexpr int legOf(int row) { return (row - 3) / 2; }

class LegTableScreen {
 public:
  explicit LegTableScreen(System& sys) : sys_(sys), ex_(sys.ex) {}

  void run() {
    draw();
    if (sys_.run.currentFunction != MenuFunction::New) {
      if (askAllDataCorrect(sys_)) return;  // the legs stand as they are
      removeMessage(sys_);
    }
    edit();
    close();
  }

 private:
  // What the key loop is doing.
  enum class Phase {
    FirstKeyWait,  // only a digit or "." starts an entry; arrows move
    FreeTyping,    // every key is taken; arrows store the entry and move
    Confirmed,     // the final question was answered yes
  };

  bool nauticalMiles() const { return ex_.mapScale == 1; }

  void draw() {
    auto& screen = sys_.io.screen;
    drawBackground(sys_);
    sys_.setNormalColours();
    screen.printAt(3, 36, "TT");
    screen.printAt(3, 50, "DIST");
    for (int leg = 1; leg <= ex_.legs(); ++leg) {
      screen.printAt(rowOf(leg), kLabelColumn, "* LEG " + printedNumber(static_cast<float>(leg)) + " *");
      drawStored(rowOf(leg), kTrackColumn, Colours::Normal);
      drawStored(rowOf(leg), kDistanceColumn, Colours::Normal);
      screen.print(nauticalMiles() ? " n.m." : " mm");
    }
  }

  void edit() {
    st_ = FieldEditState{};
    st_.fieldRow = st_.previousRow = rowOf(1);
    st_.fieldColumn = st_.previousColumn = kTrackColumn;
    drawStored(st_.fieldRow, st_.fieldColumn, Colours::Edit);
    sys_.io.screen.locate(st_.fieldRow, st_.fieldColumn);

    ArrowTraps traps(sys_);
    phase_ = Phase::FirstKeyWait;
    bool redraw = false;
    while (phase_ != Phase::Confirmed) {
      if (phase_ == Phase::FreeTyping) {
        st_.entryValue = entryNumber(st_.entryText);
        if (redraw && !st_.entryText.empty()) drawValue(st_.entryValue, Colours::Edit);
        redraw = false;
      }
      KeyInput in = sys_.io.keyboard.poll();
      if (in.trap) {
        onArrow(*in.trap);
        continue;
      }
      if (in.chars.empty()) continue;
      switch (phase_) {
        case Phase::FirstKeyWait:
          if (startsEntry(in.chars)) {
            st_.entryText = in.chars;
            phase_ = Phase::FreeTyping;
            redraw = true;
          }
          break;
        case Phase::FreeTyping:
          st_.entryText += in.chars;
          if (!withinLimits(st_.entryText)) st_.entryText.clear();  // the field keeps the last value drawn
          redraw = true;
          break;
        case Phase::Confirmed:
          break;
      }
    }
  }

  void close() {
    drawBackground(sys_);
    if (nauticalMiles())
      for (int leg = 1; leg <= ex_.legs(); ++leg) ex_.legMapDistance[leg] = ex_.legDistance[leg];
  }

  // ---- Typing ----

  static bool startsEntry(const std::string& chars) {
    return chars.size() == 1 && ((chars[0] >= '0' && chars[0] <= '9') || chars[0] == '.');
  }

  // An entry is dropped when its text passes 5 characters or its value 360
  // (tracks and distances alike). A negative value is dropped too: neither a
  // track nor a length can be below 0, and a negative track would not fit
  // its three-digit text.
  static bool withinLimits(const std::string& text) {
    if (text.size() > 5) return false;
    float value = entryNumber(text);
    return value <= 360 && value >= 0;
  }

  // ---- Arrow keys ----

  void onArrow(Trap trap) {
    if (!st_.entryText.empty()) store();
    const int leg = legOf(st_.fieldRow);
    const bool onTrack = st_.fieldColumn == kTrackColumn;
    const bool lastLeg = leg >= ex_.legs();
    switch (trap) {
      case Trap::Up:
        if (leg > 1) moveTo(leg - 1, st_.fieldColumn);
        break;
      case Trap::Left:
        if (!onTrack)
          moveTo(leg, kTrackColumn);
        else if (leg > 1)
          moveTo(leg - 1, kDistanceColumn);
        else
          redrawCurrent();
        break;
      case Trap::Right:
        if (onTrack)
          moveTo(leg, kDistanceColumn);
        else if (!lastLeg)
          moveTo(leg + 1, kTrackColumn);
        else
          finalQuestion();
        break;
      case Trap::Down:
        if (!lastLeg)
          moveTo(leg + 1, st_.fieldColumn);
        else
          finalQuestion();
        break;
      case Trap::Return:
        break;
    }
  }

  void store() {
    const int leg = legOf(st_.fieldRow);
    if (st_.fieldColumn == kTrackColumn) {
      float track = st_.entryValue;
      if (track == 0) track = 360;
      track = static_cast<float>(std::floor(static_cast<double>(track) + 0.5));
      ex_.legTrack[leg] = track;
      ex_.legTrackText[leg] = toThreeDigits(plainNumber(track));
    } else if (nauticalMiles()) {
      ex_.legDistance[leg] = st_.entryValue;
    } else {
      ex_.legMapDistance[leg] = st_.entryValue;
    }
    drawValue(st_.entryValue, Colours::Normal);
    st_.entryText.clear();
  }

  void moveTo(int leg, int column) {
    st_.previousRow = st_.fieldRow;
    st_.previousColumn = st_.fieldColumn;
    st_.fieldRow = rowOf(leg);
    st_.fieldColumn = column;
    drawStored(st_.previousRow, st_.previousColumn, Colours::Normal);
    drawStored(st_.fieldRow, st_.fieldColumn, Colours::Edit);
    sys_.io.screen.locate(st_.fieldRow, st_.fieldColumn);
  }

  void finalQuestion() {
    if (askAllDataCorrect(sys_)) {
      phase_ = Phase::Confirmed;
      return;
    }
    removeMessage(sys_);
    redrawCurrent();
    phase_ = Phase::FirstKeyWait;
  }

  // ---- Drawing ----

  void redrawCurrent() {
    drawStored(st_.fieldRow, st_.fieldColumn, Colours::Edit);
    sys_.io.screen.locate(st_.fieldRow, st_.fieldColumn);
  }

  float storedValue(int row, int column) const {
    const auto leg = static_cast<std::size_t>(legOf(row));
    if (column == kTrackColumn) return ex_.legTrack[leg];
    return nauticalMiles() ? ex_.legDistance[leg] : ex_.legMapDistance[leg];
  }

  void drawStored(int row, int column, Colours colours) {
    drawAt(row, column, storedValue(row, column), colours);
  }

  void drawValue(float value, Colours colours) { drawAt(st_.fieldRow, st_.fieldColumn, value, colours); }

  void drawAt(int row, int column, float value, Colours colours) {
    printField(sys_, row, column, formatPattern(value, kPattern), colours);
  }

  System& sys_;
  Exercise& ex_;
  FieldEditState st_;
  Phase phase_ = Phase::FirstKeyWait;
};

}  // namespace

void editLegTable(System& sys) { LegTableScreen(sys).run(); }

}  // namespace korvale
