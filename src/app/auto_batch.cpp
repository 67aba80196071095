#include "app/auto_batch.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "core/random.h"
#include "entry/auto_exercise.h"
#include "formats/exercise_file.h"
#include "host/adding_folder.h"
#include "host/host_error.h"
#include "host/host_folder.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace korvale {
namespace {

// Digits with at most one point ("90", "75.4", ".5"), which the TAS question
// reads as the number typed. Anything else on a command line is a slip.
bool plainDecimal(const std::string& text) {
  bool digit = false, point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

// Milliseconds since 1970: a new class every run, and a seed short enough
// to copy from the screen.
std::uint64_t clockSeed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + names[i];
  return text;
}

}  // namespace

std::string classIdent(int index) {
  return "#" + std::string(1, kClassIdentCharacters.at(static_cast<std::size_t>(index)));
}

std::vector<ClassExercise> makeClassExercises(int count, float tas, std::uint64_t seed) {
  UniformRandom random(seed);
  const RandomDraw draw = [&random] { return random.next(); };
  std::vector<ClassExercise> exercises;
  for (int i = 0; i < count; ++i) {
    Exercise ex = makeAutoExercise(tas, draw);
    ex.navexIdent = classIdent(i);
    exercises.push_back({exerciseFileName("NAVEX", ex.navexIdent), writeNavexFile(ex)});
  }
  return exercises;
}

namespace {

// A path for a line of the listing or of a message: as it is, or, when it
// holds a control character (a newline would split the listing, an escape
// would reach the terminal), in quotes with those characters as their
// glyphs, as the other messages show such names.
std::string shownPath(const std::string& path) {
  return holdsControlCharacter(path) ? "\"" + terminalSafeText(path) + "\"" : path;
}

}  // namespace

int runAuto(const HostOptions& options, std::ostream& out, std::ostream& err) {
  const std::string& tasText = *options.tas;
  if (!plainDecimal(tasText)) {
    err << "korvale: --tas needs a number of knots (60 to 120 in steps of 5), not '" << tasText << "'\n";
    return kExitUsage;
  }
  const auto tas = static_cast<float>(std::strtod(tasText.c_str(), nullptr));  // too many digits: infinity
  if (std::string refusal = autoTasRefusal(checkAutoTas(tas)); !refusal.empty()) {
    err << "korvale: --tas " << tasText << ": " << refusal << "\n";
    return kExitUsage;
  }
  if (options.count < 1 || options.count > static_cast<std::uint64_t>(kMostClassExercises)) {
    err << "korvale: --count " << options.count << ": from 1 to " << kMostClassExercises
        << " exercises, one for each ident #0 to #9 and #A to #Z\n";
    return kExitUsage;
  }

  const std::string folder = options.into.value_or(".");
  std::unique_ptr<AddingFolder> directory;
  std::vector<std::string> present;
  try {
    // A class's own folder is made (not its parents: a mistyped path stops here).
    directory = std::make_unique<AddingFolder>(folder, options.into.has_value());
    if (directory->made()) err << "korvale: made the folder " << shownPath(folder) << "\n";
    present = directory->names();
  } catch (const FolderError& e) {
    err << "korvale: --into " << shownPath(folder) << ": " << hostErrorText(e.error) << "\n";
    return kExitFailure;
  }

  const std::uint64_t seed = options.seed.value_or(clockSeed());
  const std::vector<ClassExercise> exercises = makeClassExercises(static_cast<int>(options.count), tas, seed);
  const std::string prefix = options.into ? joinedHostPath(folder, "") : "";

  // An exercise file already there (in either case, as the program finds
  // names) may be a class's only copy; and renumbering would make the seed
  // give other files. So nothing is written.
  std::vector<std::string> taken;
  for (const ClassExercise& e : exercises)
    for (const std::string& name : present)
      if (equalIgnoringCase(name, e.fileName)) taken.push_back(shownPath(prefix + name));
  if (!taken.empty()) {
    err << "korvale: " << joined(taken) << (taken.size() == 1 ? " is" : " are")
        << " already there; auto never replaces an exercise file, so it wrote nothing"
           " (choose another --into folder, or move them away first)\n";
    return kExitUsage;
  }

  if (!options.seed)
    err << "korvale: seed " << seed << " (--seed " << seed << " makes these exercises again)\n";
  for (const ClassExercise& e : exercises) {
    try {
      if (!directory->addNew(e.fileName, e.bytes)) {
        err << "korvale: " << shownPath(prefix + e.fileName)
            << " appeared while the class was written; it is kept, and auto stops here\n";
        return kExitFailure;
      }
    } catch (const FolderError& error) {
      err << "korvale: " << shownPath(prefix + e.fileName) << ": " << hostErrorText(error.error) << "\n";
      return kExitFailure;
    }
    out << shownPath(prefix + e.fileName) << "\n";
  }
  out.flush();
  if (!out) {
    err << "korvale: cannot write the output to standard output; what it holds is incomplete\n";
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace korvale
