/*
 * Fills Settings from the two setup files, field by field in file order, and gives every Fault on
 * the way a hint about the working directory. The caller gets either all the fields or a Fault,
 * never a half-filled result.
 */
#include "core/settings.h"

#include "platform/fault.h"
#include "core/field_reader.h"
#include "core/numbers.h"

namespace korvale {

int colour(float setting) { return static_cast<int>(roundHalfEven(setting)); }

namespace {
const char* kHint =
    "korvale needs SETUP1.KVL, SETUP2.KVL, KVL_BKGR.BLD and KVL_NMNU.BLD in its working directory; "
    "create one with: korvale init DIR, then start korvale --dir DIR";

std::string readOrExplain(Files& files, const std::string& name) {
  try {
    return files.read(name);
  } catch (const Fault& f) {
    // What is wrong with the file (a folder, a FIFO ...) comes first.
    throw Fault(f.code(), f.place(), f.hint().empty() ? kHint : f.hint() + "\n" + kHint);
  }
}
}  // namespace

Settings readSettings(Files& files) {
  Settings s;
  try {
    FieldReader one(readOrExplain(files, "SETUP1.KVL"), "SETUP1.KVL");
    // The order here is the order of the numbers in SETUP1.KVL; moving an entry would put values
    // into the wrong settings.
    float* targets[] = {&s.normalForeground, &s.normalBackground, &s.unused3,          &s.unused4,
                        &s.editForeground,   &s.editBackground,   &s.cursorBlockForeground,
                        &s.messageForeground, &s.infoBackground,  &s.warningBackground};
    for (float* t : targets) *t = static_cast<float>(one.readNumber());

    FieldReader two(readOrExplain(files, "SETUP2.KVL"), "SETUP2.KVL");
    s.pageFeedMode = two.readText();
    s.pageLength = static_cast<float>(two.readNumber());
    s.unused2_3 = static_cast<float>(two.readNumber());
    s.windSpeedMode = two.readText();
  } catch (const Fault& f) {
    // A fault from readOrExplain already carries the hint; one without it comes from reading the
    // fields.
    if (!f.hint().empty()) throw;
    throw Fault(f.code(), f.place(), kHint);
  }
  return s;
}

}  // namespace korvale
