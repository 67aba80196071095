// Fuzz target for the exercise-file reader: any bytes either load or are
// refused with a Fault; a loaded exercise stays inside its tables and writes
// back a file that loads to the same exercise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fault.h"
#include "formats/exercise_file.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvale;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    (void)readExerciseIdent(bytes, "fuzz");
  } catch (const Fault& f) {
    check(f.code() >= errc::kInternal);
  }
  Exercise ex;
  try {
    readNavexFile(bytes, "fuzz", ex);
  } catch (const Fault& f) {
    check(f.code() >= errc::kInternal);
    check(ex.navexIdent.empty() && ex.legCount == 0);  // a refused file changes nothing
    return 0;
  }
  check(ex.legCount >= 0 && ex.legs() <= kLegTableSize - 1);
  for (int i = 1; i <= ex.legs(); ++i) check(ex.legTrackText[static_cast<std::size_t>(i)].size() == 3);
  // Texts with a double quote inside cannot be written back in this format.
  if (ex.navexIdent.find('"') != std::string::npos || ex.takeOffTime.find('"') != std::string::npos) return 0;
  const std::string written = writeNavexFile(ex);
  Exercise again;
  readNavexFile(written, "fuzz", again);  // must not throw
  check(writeNavexFile(again) == written);
  return 0;
}
