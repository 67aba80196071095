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
