#include <functional>
#include <utility>

#include "host/printer_sinks.h"

namespace korvale {
namespace {

std::function<int()>& stopCheck() {
  static std::function<int()> check;
  return check;
}

}  // namespace

PrintStopCheck::PrintStopCheck(std::function<int()> endRequested) { stopCheck() = std::move(endRequested); }

PrintStopCheck::~PrintStopCheck() { stopCheck() = nullptr; }

int printStopRequested() { return stopCheck() ? stopCheck()() : 0; }

}  // namespace korvale
