// The baseline of the start-up figure: a minimal ncurses program that fills
// the 80x25 screen in colour, draws it once and leaves, as korvale does with
// KORVALE_EXIT_AFTER_FIRST_DRAW=1.
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLUE);
  init_pair(2, COLOR_BLACK, COLOR_WHITE);
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column)
      mvaddch(row, column, static_cast<chtype>('A' + (row + column) % 26) | COLOR_PAIR(row == 24 ? 2 : 1));
  refresh();
  endwin();
  return 0;
}
