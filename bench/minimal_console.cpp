// The baseline of korvale.exe's start-up under wine (bench/windows.sh): the
// least a program can do to show one 80x25 screen in a console, the same
// soft-key labels on its last row, in one WriteConsoleOutputW of every cell.
// It imports only kernel32 and the C runtime.
#include <windows.h>

int main() {
  static const wchar_t labels[] =
      L"1NEW    2AUTO   3SELECT 4CHANGE 5PRINT  6FORM   7FP.PEN 8IPEX   9CLEAR  0DOS    ";
  static CHAR_INFO cells[25 * 80];
  for (int i = 0; i < 25 * 80; ++i) {
    const bool last = i >= 24 * 80;
    cells[i].Char.UnicodeChar = last ? labels[i - 24 * 80] : L'\u2592';
    cells[i].Attributes = last ? BACKGROUND_BLUE | BACKGROUND_GREEN | BACKGROUND_RED
                               : FOREGROUND_BLUE | FOREGROUND_GREEN | FOREGROUND_RED | BACKGROUND_BLUE;
  }
  SMALL_RECT area{0, 0, 79, 24};
  return WriteConsoleOutputW(GetStdHandle(STD_OUTPUT_HANDLE), cells, COORD{80, 25}, COORD{0, 0}, &area) ? 0 : 1;
}
