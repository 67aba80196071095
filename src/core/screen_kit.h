#pragma once
// Screen images, the background and the function bar, the message window
// with the kit's own messages, and the printer page end.
#include <string>
#include <utility>

#include "core/screen_image.h"
#include "core/system.h"

namespace korvale {

// Reads an image file and copies its bytes to the screen at `offset`.
void loadScreenImage(System& sys, const std::string& name, int offset);

// Copies the background image to the screen; the cursor goes to row 2, column 1.
void drawBackground(System& sys);
// Hides the soft-key line and shows the function bar on row 24.
void showFunctionBar(System& sys);

// A line for row 24, said once at the next menu head: the function bar's
// row is the program's own, so the note takes it when it shows the bar or
// nothing; a screen that reaches row 24 keeps it. CP437 text.
void noteOnRow24(System& sys, std::string note);
// Where the printout that just finished went ("Printout written to
// PRINTOUT/NAVEX07-plan-0001.pdf"), when the printer can tell.
void noteWherePrintoutWent(System& sys);
// At the head of a menu: the note on row 24, then it is gone.
void showRowNote(System& sys);

// ---- Message window ----
enum class MessageStyle { Information, Question, Warning, Error, Blinking };

// Where a window stands: the reference row R and the centre column C.
struct MessagePosition {
  int row = 11;
  int column = 39;
};
inline constexpr MessagePosition kDefaultMessagePosition{};

// The position of a code such as 9.649999 (row 9, centre column 64).
MessagePosition positionFromCode(float code);

// The lines of a window: the first always; the second, or empty; the third
// is shown only under a second one, but its length counts for the width.
struct MessageLines {
  MessageLines(std::string first, std::string second = {}, std::string third = {})
      : line1(std::move(first)), line2(std::move(second)), line3(std::move(third)) {}
  std::string line1, line2, line3;
};

// What a window does with the screen under it: saves rows 2-22 to G.BLD, or
// keeps the save of an earlier window still shown, so that one removeMessage
// takes both away.
enum class ScreenUnder { Save, KeepEarlierSave };

// Draws the window of `lines` at `position` in a style. The screen under it
// is kept in memory and written to G.BLD too; when G.BLD cannot be written
// the copy in memory serves alone. The normal colours are in force
// afterwards.
void showMessage(System& sys, MessageStyle style, MessagePosition position, const MessageLines& lines,
                 ScreenUnder under = ScreenUnder::Save);
// Puts rows 2-22 back as the last window saved them and deletes G.BLD.
void removeMessage(System& sys);
// Forgets the saved screen and deletes G.BLD, as every way out of the
// program does. A G.BLD that cannot be removed (a read-only directory, a
// folder of that name) is left; that never stops the program.
void discardScreenSave(System& sys);
// Deletes G.BLD where it can (also a stale one at start-up).
void removeScreenSaveFile(Files& files);

// The kit's own messages; the subsystems keep theirs.
namespace msg {
void printerNotReady(System& sys);
// name + " NOT FOUND" / "CONTINUE OR QUIT? [C/Q]"
void notFound(System& sys, const std::string& name);
void exitQuestion(System& sys);
// Under the entry screens (row 21, centre column 39).
void allDataCorrect(System& sys);
// "NO " + kind + " IN MEMORY. USE F1, F2 OR F3 FIRST"; then abandons the
// calling function: continues at the head of the IPEX-mode menu when the
// current function is IPEX, else of the main menu.
[[noreturn]] void noExerciseInMemory(System& sys);
// Background, the blinking window for two to three seconds, background.
void functionNotInstalled(System& sys);
}  // namespace msg

// Ends the printed page by pageFeedMode ("T", "A" or other).
void pageEnd(System& sys);

}  // namespace korvale
