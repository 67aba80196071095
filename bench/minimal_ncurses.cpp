// The baseline of the start-up figure: a minimal ncurses program that fills
// the 80x25 screen in colour, with a bottom line of korvale's soft-key labels
// (bench/first_frame waits for them, as for korvale's), draws it once and
// leaves.
#include <curses.h>

#include <clocale>
#include <cstring>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLUE);
  init_pair(2, COLOR_BLACK, COLOR_WHITE);
  const char* labels = " 1NEW    2AUTO   3SELECT 4CHANGE 5PRINT  6FORM   7FP.PEN 8IPEX   9CLEAR  0DOS   ";
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      char ch = static_cast<char>('A' + (row + column) % 26);
      if (row == 24) ch = column < static_cast<int>(std::strlen(labels)) ? labels[column] : ' ';
      mvaddch(row, column, static_cast<chtype>(ch) | COLOR_PAIR(row == 24 ? 2 : 1));
    }
  refresh();
  endwin();
  return 0;
}
