#include "platform/line_printer.h"

namespace korvale {

void LinePrinter::moveTo(int column) {
  if (column < column_) endLine();
  if (column > column_) {
    sink_.send(std::string(static_cast<std::size_t>(column - column_), ' '));
    column_ = column;
  }
}

void LinePrinter::print(std::string_view text) {
  for (char c : text) {
    if (column_ > kWidth) endLine();
    sink_.send(std::string_view(&c, 1));
    ++column_;
  }
}

void LinePrinter::endLine() {
  sink_.send("\r\n");
  column_ = 1;
}

void LinePrinter::nextZone() {
  int next = ((column_ - 1) / 14 + 1) * 14 + 1;
  if (next > kWidth) {
    endLine();
  } else {
    moveTo(next);
  }
}

void LinePrinter::finishJob() {
  column_ = 1;
  sink_.finishJob();
}

void LinePrinter::abandonJob() {
  column_ = 1;
  sink_.abandonJob();
}

}  // namespace korvale
