// Fuzz target for the form bodies of the class's pages (korvale serve):
// any bytes are either a list of fields or a problem, never both; every
// name and value decoded is UTF-8, within its bounds, and no name comes
// twice. Escaped for HTML, a value holds no markup character; what a cell
// rule takes is what the flight-plan table holds.
#include <set>

#include "fuzz/fuzz_support.h"
#include "grading/plan_cells.h"
#include "serve/web_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvale;
  using fuzz::check;
  const std::string body = fuzz::bytesOf(data, size);
  std::string problem;
  const auto fields = decodeForm(body, problem);
  check(fields.has_value() == problem.empty());
  if (!fields) return 0;
  check(fields->size() <= kMaxFormFields);
  std::set<std::string> names;
  for (const FormField& f : *fields) {
    check(!f.name.empty() && f.name.size() <= kMaxFormNameBytes && f.value.size() <= kMaxFormValueBytes);
    check(isUtf8(f.name) && isUtf8(f.value));
    check(names.insert(f.name).second);
    check(htmlEscaped(f.value).find_first_of("<>\"'") == std::string::npos);
  }
  // Every value taken by a cell rule is what the table holds.
  for (const FormField& f : *fields) {
    std::string why;
    if (const auto number = planNumberCell(f.value, why)) check(*number >= 0 && *number <= 360 && f.value.size() <= 5);
    why.clear();
    if (const auto time = planTimeCell(f.value, why))
      check(time->empty() ? f.value.empty() : time->size() == 2 && (*time)[0] >= '0' && (*time)[0] <= '5');
  }
  return 0;
}
