#include "platform/line_printer.h"

#include <algorithm>

namespace korvale {
namespace {

constexpr std::string_view kBlanks =
    "                                                                                ";  // a line's width

}  // namespace

void LinePrinter::moveTo(int column) {
  if (column < column_) endLine();
  while (column > column_) {
    const auto step = std::min(static_cast<std::size_t>(column - column_), kBlanks.size());
    sink_.send(kBlanks.substr(0, step));
    column_ += static_cast<int>(step);
  }
}

// Sends the text in pieces that end at the line's last column.
void LinePrinter::print(std::string_view text) {
  while (!text.empty()) {
    if (column_ > kWidth) endLine();
    const auto room = static_cast<std::size_t>(kWidth - column_ + 1);
    const std::string_view piece = text.substr(0, room);
    sink_.send(piece);
    column_ += static_cast<int>(piece.size());
    text.remove_prefix(piece.size());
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

namespace {

// The title belongs to one printout: gone once it ended, however it ended.
class TitleOfOneJob {
 public:
  explicit TitleOfOneJob(Printer& sink) : sink_(sink) {}
  ~TitleOfOneJob() { sink_.setJobTitle({}); }
  TitleOfOneJob(const TitleOfOneJob&) = delete;
  TitleOfOneJob& operator=(const TitleOfOneJob&) = delete;

 private:
  Printer& sink_;
};

}  // namespace

void LinePrinter::finishJob() {
  column_ = 1;
  TitleOfOneJob title(sink_);
  sink_.finishJob();
}

void LinePrinter::abandonJob() {
  column_ = 1;
  TitleOfOneJob title(sink_);
  sink_.abandonJob();
}

}  // namespace korvale
