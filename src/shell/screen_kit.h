#pragma once
// Screen images, the background and the function bar, the message window
// with its catalogue, and the printer page end.
#include <string>

#include "shell/screen_image.h"
#include "shell/system.h"

namespace korvale {

// Reads an image file and copies its bytes to the screen at `offset`.
void loadScreenImage(System& sys, const std::string& name, int offset);

// Copies the background image to the screen; the cursor goes to row 2, column 1.
void drawBackground(System& sys);
// Hides the soft-key line and shows the function bar on row 24.
void showFunctionBar(System& sys);

// ---- Message window ----
enum class MessageStyle { Information, Question, Warning, Error, Blinking };

// Row and centre column of a position code such as 9.649999 (row 9, column 64).
MessageWindow positionFromCode(float code);
// Sets the position of the next window by its code.
void setMessagePosition(System& sys, float code);

// Draws the window of sys.message in a style, after saving rows 2-22 to G.BLD
// (unless `saveScreen` is false: then the save of an earlier window stays,
// so one removeMessage takes both away); then resets the message fields.
// When G.BLD cannot be written the save is kept in memory only.
void showMessage(System& sys, MessageStyle style, bool saveScreen = true);
// Puts rows 2-22 back from G.BLD and deletes it.
void removeMessage(System& sys);

// The catalogue. Each sets the lines and shows them in their style at the
// position set beforehand (else the default).
namespace msg {
void printingInProgress(System& sys);
void printing(System& sys);  // "PRINTING " + kind + ident
void printerNotReady(System& sys);
void searchingFor(System& sys);  // uses run.chosenName
void calculating(System& sys);
void allDataCorrect(System& sys);
void tasBelow60(System& sys, bool saveScreen = true);
void tasAbove120(System& sys, bool saveScreen = true);
void multiplesOf5Kts(System& sys, bool saveScreen = true);
void diskNotReady(System& sys);
void notFound(System& sys);          // run.chosenName + " NOT FOUND" / continue or quit
void noneFoundOnDrive(System& sys);  // "NO " + kind + " FOUND ON DRIVE " + dataDrive
void exitQuestion(System& sys);
void mapScaleRange(System& sys);
void tooManyTurningPoints(System& sys);
void multiplesOf5Deg(System& sys);
void windAbove30(System& sys);
void invalidTime(System& sys);
void minutesAbove30(System& sys);
// "NO " + kind + " IN MEMORY. USE F1, F2 OR F3 FIRST"; then abandons the
// calling function: continues at the head of the IPEX-mode menu when
// currentFunction is "F8", else of the main menu.
[[noreturn]] void noExerciseInMemory(System& sys);
// Background, the blinking window for two to three seconds, background.
void functionNotInstalled(System& sys);
}  // namespace msg

// Ends the printed page by pageFeedMode ("T", "A" or other).
void pageEnd(System& sys);

}  // namespace korvale
