#pragma once
// An 80-column line printer over a byte sink: it tracks the print column,
// starts a new line before a move to a column left of the head, and ends
// lines with CR LF.
#include <string>
#include <string_view>

#include "platform/devices.h"

namespace korvale {

class LinePrinter {
 public:
  static constexpr int kWidth = 80;
  explicit LinePrinter(Printer& sink) : sink_(sink) {}

  // Moves the head to `column` (from 1), starting a new line first when the
  // head stands right of it.
  void moveTo(int column);
  // Prints CP437 text at the head; a character past column 80 starts a new
  // line first, as the printer's automatic line end does.
  void print(std::string_view text);
  void printAt(int column, std::string_view text) {
    moveTo(column);
    print(text);
  }
  // Ends the line (CR LF); the head goes back to column 1.
  void endLine();
  // Moves to the next print zone of 14 columns; past the last zone the line ends.
  void nextZone();
  // An empty line: ends the current one if anything stands on it, then one more.
  int column() const { return column_; }

  // Names the printout being printed ("NAVEX07-plan"); it holds until the
  // printout is finished or abandoned.
  void setJobTitle(std::string title) { sink_.setJobTitle(std::move(title)); }

  // Where the last finished printout went, when the sink can tell.
  std::string lastJobReceipt() const { return sink_.lastJobReceipt(); }

  // The printout is complete / failed (for sinks that keep each apart).
  void finishJob();
  void abandonJob();

 private:
  Printer& sink_;
  int column_ = 1;
};

}  // namespace korvale
