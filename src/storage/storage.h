#pragma once
// Exercise storage: the save to the data drive and the selection of a stored
// exercise (askSaveExercise, selectExercise and continueOrQuit are declared
// with the other procedures the menus run).
#include <string>
#include <vector>

#include "platform/files.h"
#include "shell/system.h"

namespace korvale {

// Asks for the drive and writes the exercise file of the current kind there,
// under the save recovery: a file or device fault shows "DISK NOT READY." and
// asks again; the save ends only with a successful write. Sets dataDrive.
void saveExercise(System& sys);

// The drive question's line input at the cursor: Backspace and the left arrow
// remove the last typed character, Esc all of them.
std::string readDriveAnswer(System& sys);
// A non-empty answer becomes dataDrive; one character gets a ":".
void applyDriveAnswer(System& sys, const std::string& answer);

// The file list shows this many names at a time (17 rows of 4 cells).
inline constexpr int kListPageSize = 68;

// The names of the listed exercise files, in the order they are shown: the
// files (not folders) of a listing, sorted by name ignoring case.
std::vector<std::string> listedNames(const std::vector<DirEntry>& entries);
// The 18-column cell of a name: base name padded to 8, ".", extension padded
// to 3, 6 blanks (a longer base or extension is cut to fit).
std::string listCell(const std::string& name);

}  // namespace korvale
