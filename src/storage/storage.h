#pragma once
// Exercise storage: the save question and the save to the data drive, the
// selection of a stored exercise and the continue-or-quit wait.
#include <string>
#include <vector>

#include "platform/files.h"
#include "core/system.h"

namespace korvale {

// The save question on the bottom row; Y saves (saveExercise).
void askSaveExercise(System& sys);

// Asks for the drive and writes the exercise file of the current kind there,
// under the save recovery: a file or device fault shows "DISK NOT READY." and
// asks again; the save ends only with a successful write. Sets dataDrive.
void saveExercise(System& sys);

// The drive question's line input at the cursor: Backspace and the left arrow
// remove the last typed character, Esc all of them.
std::string readDriveAnswer(System& sys);
// The typed line as a text reply (leading blanks dropped, ending at a comma
// or within double quotes); when not empty it becomes dataDrive, and a drive
// of one character gets a ":".
void applyDriveAnswer(System& sys, const std::string& typed);

// Asks for the drive, lists the exercise files of the current kind there and
// loads the one chosen with the arrows and Return; returns once an exercise
// is loaded (what follows a load is the caller's). A file or device fault
// shows its window and waits for C (ask again) or Q (the background, then a
// jump to the menu the selection was called from).
void selectExercise(System& sys);
// The wait for C or Q after a failure message: C runs selectExercise (and
// returns once it has loaded), Q quits as above.
void continueOrQuit(System& sys);

// The file list shows this many names at a time (17 rows of 4 cells).
inline constexpr int kListPageSize = 68;

// The entries of a listing in the order they are shown: files and folders
// alike, sorted by name ignoring case.
std::vector<DirEntry> listedEntries(std::vector<DirEntry> entries);
// The 18-column cell of an entry: base name padded to 8, ".", extension
// padded to 3 (a longer base or extension is cut to fit), then 6 blanks, or
// "<DIR> " for a folder.
std::string listCell(const DirEntry& entry);

}  // namespace korvale
