// The curses terminal. Drawing goes through ncursesw; keys are read as raw
// bytes from standard input and decoded by decodeKey. Waiting is poll(2) on
// standard input and a self-pipe that the signal handlers write to, so an
// idle program uses no processor time.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/cp437.h"
#include "platform/host/host_io.h"
#include "platform/terminal/cell_style.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"

namespace korvale {
namespace {

// How long a lone Esc waits for the rest of an escape sequence.
constexpr int kEscapeWaitMs = 25;

// ---------------------------------------------------------------------------
// What the signal handlers need, kept in plain static storage: they only use
// write(2), tcsetattr(3) and sigaction(2) on it.

struct HandlerState {
  termios shellModes{};    // the terminal as we found it
  termios programModes{};  // the terminal as we run it
  char leave[256] = {};    // resets attributes and colours, shows the cursor, leaves the alternate screen
  std::size_t leaveLength = 0;
  char enter[128] = {};    // enters the alternate screen again
  std::size_t enterLength = 0;
  int wakeRead = -1;
  int wakeWrite = -1;
};

HandlerState gState;
volatile sig_atomic_t gActive = 0;     // the program has the terminal
volatile sig_atomic_t gSuspended = 0;  // lent to an external program
// A terminating signal that the program has still to act on: the next wait
// for a key throws TerminationRequested, and the program saves what would
// be lost on its way out.
volatile sig_atomic_t gEndSignal = 0;

// How long the program has from a terminating signal to its end before the
// alarm ends it where it stands.
constexpr unsigned kEndGraceSeconds = 10;

constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGQUIT};
// SIGALRM is the alarm set by the first of the others.
constexpr std::array<int, 4> kEndSignals = {SIGINT, SIGTERM, SIGHUP, SIGALRM};
constexpr std::array<int, 3> kControlSignals = {SIGTSTP, SIGCONT, SIGWINCH};

struct sigaction gOldActions[NSIG];

// Terminal bytes from a signal handler: what cannot be written is lost.
void writeFromHandler(const char* bytes, std::size_t size) {
  static_cast<void>(writeAll(STDOUT_FILENO, std::string_view(bytes, size)));
}

// Gives the terminal back from inside a signal handler.
void restoreFromHandler() {
  if (!gActive || gSuspended) return;
  writeFromHandler(gState.leave, gState.leaveLength);
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gState.shellModes);
}

void wake(char event) {
  int saved = errno;
  if (gState.wakeWrite >= 0) {
    ssize_t ignored = ::write(gState.wakeWrite, &event, 1);
    (void)ignored;
  }
  errno = saved;
}

extern "C" void onFatalSignal(int sig, siginfo_t* info, void*) {
  restoreFromHandler();
  gActive = 0;
  // Let the previous disposition (the default, or a sanitizer's report) have it.
  ::sigaction(sig, &gOldActions[sig], nullptr);
  // A fault of the program repeats when the handler returns; a signal sent
  // by someone is raised again.
  if (info == nullptr || info->si_code <= 0 || sig == SIGABRT || sig == SIGQUIT) ::raise(sig);
}

extern "C" void onEndSignal(int sig) {
  // While an editor has the terminal, Ctrl-C is the editor's business.
  if (sig == SIGINT && gSuspended) return;
  if (sig == SIGALRM) {
    // The way out took too long (or someone else's alarm): end here.
    restoreFromHandler();
    ::_exit(128 + (gEndSignal != 0 ? gEndSignal : sig));
  }
  // A hang-up often comes twice (from the terminal and from the shell); the
  // first one counts.
  if (gEndSignal != 0) return;
  gEndSignal = sig;
  ::alarm(kEndGraceSeconds);
  wake('E');
}

void installHandler(int sig, void (*handler)(int));

extern "C" void onControlSignal(int sig) {
  int saved = errno;
  if (sig == SIGWINCH) {
    wake('W');
  } else if (sig == SIGCONT) {
    wake('C');
  } else if (sig == SIGTSTP) {
    bool owned = gActive && !gSuspended;
    if (owned) restoreFromHandler();
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);  // stops here until SIGCONT
    installHandler(SIGTSTP, onControlSignal);
    if (owned && gActive) {
      ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gState.programModes);
      writeFromHandler(gState.enter, gState.enterLength);
      wake('C');
    }
  }
  errno = saved;
}

void installHandler(int sig, void (*handler)(int)) {
  struct sigaction sa{};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, nullptr);
}

void installHandlers() {
  for (int sig : kFatalSignals) {
    struct sigaction sa{};
    sa.sa_sigaction = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO;
    ::sigaction(sig, &sa, &gOldActions[sig]);
  }
  for (int sig : kEndSignals) {
    ::sigaction(sig, nullptr, &gOldActions[sig]);
    installHandler(sig, onEndSignal);
  }
  for (int sig : kControlSignals) {
    ::sigaction(sig, nullptr, &gOldActions[sig]);
    installHandler(sig, onControlSignal);
  }
}

void removeHandlers() {
  for (int sig : kFatalSignals) ::sigaction(sig, &gOldActions[sig], nullptr);
  for (int sig : kEndSignals) ::sigaction(sig, &gOldActions[sig], nullptr);
  for (int sig : kControlSignals) ::sigaction(sig, &gOldActions[sig], nullptr);
}

// Blocks the signals that write to the terminal while curses sends a frame,
// so no reset sequence lands in the middle of one of its sequences.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndSignals) sigaddset(&set, sig);
    for (int sig : kControlSignals) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};

void appendCapability(char* buffer, std::size_t capacity, std::size_t& length, const char* name) {
  char* value = ::tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  std::size_t n = std::strlen(value);
  if (length + n >= capacity) return;
  std::memcpy(buffer + length, value, n);
  length += n;
}

double monotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The line-drawing form of a CP437 character for terminals without UTF-8.
chtype plainGlyph(std::uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return b;
  switch (b) {
    case 0xB3: case 0xBA: return ACS_VLINE;
    case 0xC4: case 0xCD: return ACS_HLINE;
    case 0xB4: case 0xB5: case 0xB6: case 0xB9: return ACS_RTEE;
    case 0xC3: case 0xC6: case 0xC7: case 0xCC: return ACS_LTEE;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return ACS_BTEE;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return ACS_TTEE;
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return ACS_PLUS;
    case 0xBF: case 0xB7: case 0xB8: case 0xBB: return ACS_URCORNER;
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: return ACS_LRCORNER;
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return ACS_LLCORNER;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return ACS_ULCORNER;
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return ACS_BLOCK;
    case 0xF8: return ACS_DEGREE;
    case 0xF1: return ACS_PLMINUS;
    case 0xF2: return ACS_GEQUAL;
    case 0xF3: return ACS_LEQUAL;
    case 0xE3: return ACS_PI;
    case 0x9C: return ACS_STERLING;
    case 0x18: case 0x1E: return ACS_UARROW;
    case 0x19: case 0x1F: return ACS_DARROW;
    case 0x1A: case 0x10: return ACS_RARROW;
    case 0x1B: case 0x11: return ACS_LARROW;
    case 0x04: return ACS_DIAMOND;
    case 0x07: case 0xF9: case 0xFA: return ACS_BULLET;
    case 0x00: case 0xFF: return ' ';
    default: return '?';
  }
}

class CursesTerminal;
CursesTerminal* gOpen = nullptr;
std::terminate_handler gOldTerminate = nullptr;

class CursesTerminal final : public Terminal, public KeySource, public Clock, public Speaker {
 public:
  explicit CursesTerminal(TextScreen& screen);
  ~CursesTerminal() override { restore(); }

  KeySource& keys() override { return *this; }
  Clock& clock() override { return *this; }
  Speaker& speaker() override { return *this; }

  void present() override;
  void suspend() override;
  void resume() override;
  void restore() override;
  void setFrameObserver(std::function<void()> observer) override { frameObserver_ = std::move(observer); }

  std::optional<Key> nextKey(int timeoutMs) override;
  double secondsSinceMidnight() override;
  void sleepMs(int ms) override;
  void beep() override;
  void tone(int frequency, int ticks) override;

 private:
  enum class Wait { Input, Timeout };
  Wait waitFor(int timeoutMs, bool forInput);
  void handleEvents();
  void remeasure();
  void drawScreen();
  void drawNotice();
  void setCursorShown(bool shown);
  short pairFor(short foreground, short background);
  [[noreturn]] void hangUp();

  TextScreen& screen_;
  SCREEN* term_ = nullptr;
  bool active_ = false;
  bool suspended_ = false;
  bool utf8_ = true;
  int colours_ = 0;
  std::array<wchar_t, 256> glyphs_{};
  std::map<int, short> pairs_;
  short nextPair_ = 1;
  bool pairsRenewed_ = false;

  std::string pending_;  // key bytes read and not yet decoded
  bool fullRedraw_ = true;
  bool drawn_ = false;
  bool noticeShown_ = false;
  std::uint64_t drawnVersion_ = 0;
  int drawnRow_ = 0, drawnColumn_ = 0;
  bool drawnCursorVisible_ = false;
  int cursorShown_ = -1;  // what curs_set last made of the cursor; -1 unknown
  std::function<void()> frameObserver_;
};

void restoreOpenTerminal() {
  if (gOpen != nullptr) gOpen->restore();
}

[[noreturn]] void onTerminate() {
  restoreOpenTerminal();
  if (gOldTerminate != nullptr) gOldTerminate();
  std::abort();
}

CursesTerminal::CursesTerminal(TextScreen& screen) : screen_(screen) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw std::runtime_error(
        "standard input and output must be a terminal (run korvale in a terminal window; "
        "see korvale --help for the batch commands)");
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  if (::tcgetattr(STDIN_FILENO, &gState.shellModes) != 0)
    throw std::runtime_error(std::string("cannot read the terminal settings: ") + std::strerror(errno));
  if (gState.wakeRead < 0) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
      throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    gState.wakeRead = fds[0];
    gState.wakeWrite = fds[1];
  }
  // Our handlers go in first, so curses leaves these signals to us.
  installHandlers();
  term_ = ::newterm(nullptr, stdout, stdin);
  if (term_ == nullptr) {
    removeHandlers();
    const char* type = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal type \"") + (type ? type : "") +
                             "\" (set TERM to the type of your terminal)");
  }
  ::set_term(term_);
  ::cbreak();
  ::noecho();
  ::nonl();
  ::keypad(stdscr, FALSE);
  ::intrflush(stdscr, FALSE);
  ::typeahead(-1);
  ::scrollok(stdscr, FALSE);
  ::leaveok(stdscr, FALSE);
  if (::has_colors()) {
    ::start_color();
    colours_ = COLORS;
  }
  // Ctrl-S and Ctrl-Q are keys here, not flow control that freezes the screen.
  termios modes{};
  if (::tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  }
  ::def_prog_mode();
  ::tcgetattr(STDIN_FILENO, &gState.programModes);

  gState.leaveLength = 0;
  appendCapability(gState.leave, sizeof gState.leave, gState.leaveLength, "sgr0");
  appendCapability(gState.leave, sizeof gState.leave, gState.leaveLength, "op");
  appendCapability(gState.leave, sizeof gState.leave, gState.leaveLength, "cnorm");
  std::size_t beforeScreen = gState.leaveLength;
  appendCapability(gState.leave, sizeof gState.leave, gState.leaveLength, "rmcup");
  if (gState.leaveLength == beforeScreen) {
    gState.leave[gState.leaveLength++] = '\r';
    gState.leave[gState.leaveLength++] = '\n';
  }
  gState.enterLength = 0;
  appendCapability(gState.enter, sizeof gState.enter, gState.enterLength, "smcup");

  for (int b = 0; b < 256; ++b) {
    auto glyph = static_cast<wchar_t>(cp437ToUnicode(static_cast<std::uint8_t>(b), true));
    glyphs_[static_cast<std::size_t>(b)] = ::wcwidth(glyph) == 1 ? glyph : L'?';
  }
  active_ = true;
  gActive = 1;
  gOpen = this;
  static bool exitHooks = false;
  if (!exitHooks) {
    exitHooks = true;
    std::atexit(restoreOpenTerminal);
  }
  gOldTerminate = std::set_terminate(onTerminate);
  remeasure();
}

void CursesTerminal::restore() {
  if (!active_) return;
  active_ = false;
  gActive = 0;
  if (suspended_) {
    suspended_ = false;
    gSuspended = 0;
  } else {
    ::endwin();
  }
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gState.shellModes);
  ::delscreen(term_);
  term_ = nullptr;
  if (gEndSignal != 0) ::alarm(0);  // the way out got here in time
  removeHandlers();
  if (gOpen == this) {
    gOpen = nullptr;
    std::set_terminate(gOldTerminate);
  }
}

void CursesTerminal::suspend() {
  if (!active_ || suspended_) return;
  present();
  suspended_ = true;
  gSuspended = 1;
  ::def_prog_mode();
  ::endwin();
}

void CursesTerminal::resume() {
  if (!active_ || !suspended_) return;
  ::reset_prog_mode();
  suspended_ = false;
  gSuspended = 0;
  remeasure();
  fullRedraw_ = true;
  cursorShown_ = -1;
  present();
}

void CursesTerminal::remeasure() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    ::resizeterm(ws.ws_row, ws.ws_col);
  fullRedraw_ = true;
}

void CursesTerminal::handleEvents() {
  char events[64];
  bool resized = false, continued = false;
  for (;;) {
    ssize_t n = ::read(gState.wakeRead, events, sizeof events);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (events[i] == 'W') resized = true;
      if (events[i] == 'C') continued = true;
    }
  }
  if (!active_ || suspended_) return;
  if (continued) {
    // Back from a stop: the terminal may show anything now.
    ::reset_prog_mode();
    cursorShown_ = -1;
    resized = true;
  }
  if (resized) remeasure();
}

short CursesTerminal::pairFor(short foreground, short background) {
  int key = foreground * 256 + background;
  auto it = pairs_.find(key);
  if (it != pairs_.end()) return it->second;
  if (nextPair_ >= COLOR_PAIRS || nextPair_ > 255) {
    // All pairs given out: start again once, drawing the whole screen anew.
    if (pairsRenewed_) return 0;
    pairsRenewed_ = true;
    pairs_.clear();
    nextPair_ = 1;
  }
  short pair = nextPair_++;
  ::init_pair(pair, foreground, background);
  pairs_[key] = pair;
  return pair;
}

void CursesTerminal::drawScreen() {
  for (int pass = 0; pass < 2; ++pass) {
    pairsRenewed_ = false;
    std::size_t pairsBefore = pairs_.size();
    if (fullRedraw_ || noticeShown_) ::erase();
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenColumns; ++c) {
        const Cell& cell = screen_.cell(r, c);
        CellStyle style = cellStyle(cell.attr, colours_);
        attr_t attrs = A_NORMAL;
        if (style.bold) attrs |= A_BOLD;
        if (style.blink) attrs |= A_BLINK;
        if (style.reverse) attrs |= A_REVERSE;
        short pair = colours_ > 0 ? pairFor(style.foreground, style.background) : 0;
        if (utf8_) {
          wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
          cchar_t cc;
          ::setcchar(&cc, text, attrs, pair, nullptr);
          ::mvwadd_wch(stdscr, r - 1, c - 1, &cc);
        } else {
          ::mvwaddch(stdscr, r - 1, c - 1, plainGlyph(cell.ch) | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
        }
      }
    }
    // Pairs were given out again half-way: the cells drawn before use stale pairs.
    if (!pairsRenewed_ || pairsBefore == 0) break;
    fullRedraw_ = true;
  }
  noticeShown_ = false;
}

void CursesTerminal::drawNotice() {
  ::erase();
  ::wattrset(stdscr, A_NORMAL);
  std::string notice = "korvale needs a terminal of at least 80x25 characters (now " + std::to_string(COLS) +
                       "x" + std::to_string(LINES) + ")";
  ::mvwaddnstr(stdscr, 0, 0, notice.c_str(), static_cast<int>(notice.size()));
  noticeShown_ = true;
}

void CursesTerminal::setCursorShown(bool shown) {
  int want = shown ? 1 : 0;
  if (cursorShown_ == want) return;
  if (cursorShown_ < 0) ::curs_set(1 - want);  // make curses send the state even if it thinks it is set
  ::curs_set(want);
  cursorShown_ = want;
}

void CursesTerminal::present() {
  if (!active_ || suspended_) return;
  handleEvents();
  bool fits = LINES >= kScreenRows && COLS >= kScreenColumns;
  bool changed = fullRedraw_ || !drawn_;
  if (!fits) {
    if (changed || !noticeShown_) {
      drawNotice();
      changed = true;
    }
    setCursorShown(false);
  } else {
    if (changed || noticeShown_ || screen_.version() != drawnVersion_) {
      drawScreen();
      changed = true;
    }
    if (changed || screen_.row() != drawnRow_ || screen_.column() != drawnColumn_ ||
        screen_.cursorVisible() != drawnCursorVisible_) {
      drawnRow_ = screen_.row();
      drawnColumn_ = screen_.column();
      drawnCursorVisible_ = screen_.cursorVisible();
      ::wmove(stdscr, drawnRow_ - 1, drawnColumn_ - 1);
      setCursorShown(drawnCursorVisible_);
      changed = true;
    }
  }
  drawnVersion_ = screen_.version();
  if (!changed) return;
  {
    SignalBlock block;
    if (fullRedraw_) ::clearok(curscr, TRUE);
    ::wrefresh(stdscr);
  }
  fullRedraw_ = false;
  drawn_ = true;
  if (fits && frameObserver_) frameObserver_();
}

CursesTerminal::Wait CursesTerminal::waitFor(int timeoutMs, bool forInput) {
  double deadline = monotonicMs() + (timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    double left = deadline - monotonicMs();
    int waitMs = left > 0 ? static_cast<int>(left + 0.999) : 0;
    pollfd fds[2] = {{gState.wakeRead, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    int n = ::poll(fds, forInput ? 2 : 1, waitMs);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wait::Timeout;
    }
    if (n == 0) return Wait::Timeout;
    if (fds[0].revents & POLLIN) {
      handleEvents();
      present();
    }
    if (gEndSignal != 0) return Wait::Timeout;
    if (forInput && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) return Wait::Input;
    // Only a signal's event: wait on for the rest of the time.
    if (monotonicMs() >= deadline) return Wait::Timeout;
  }
}

// The terminal is gone (end of input): as a hang-up signal.
void CursesTerminal::hangUp() {
  if (gEndSignal == 0) {
    gEndSignal = SIGHUP;
    ::alarm(kEndGraceSeconds);
  }
  throw TerminationRequested{gEndSignal};
}

std::optional<Key> CursesTerminal::nextKey(int timeoutMs) {
  if (gEndSignal != 0) throw TerminationRequested{gEndSignal};
  present();
  double deadline = monotonicMs() + (timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    if (gEndSignal != 0) throw TerminationRequested{gEndSignal};
    while (!pending_.empty()) {
      DecodeResult r = decodeKey(pending_);
      if (r.status == DecodeStatus::Incomplete) break;
      pending_.erase(0, r.length);
      if (r.status == DecodeStatus::Key) return r.key;
    }
    double left = deadline - monotonicMs();
    int waitMs = pending_.empty() ? (left > 0 ? static_cast<int>(left + 0.999) : 0) : kEscapeWaitMs;
    if (waitFor(waitMs, true) == Wait::Input) {
      char buffer[256];
      ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        // Keys typed while the terminal is too small to show the screen would
        // act unseen: they are dropped.
        if (!noticeShown_) pending_.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) hangUp();
      continue;
    }
    if (!pending_.empty()) {
      // Nothing more came: what is there is all of it (a lone Esc is Esc).
      DecodeResult r = decodeKey(pending_, true);
      pending_.erase(0, r.length > 0 ? r.length : pending_.size());
      if (r.status == DecodeStatus::Key) return r.key;
      continue;
    }
    return std::nullopt;
  }
}

double CursesTerminal::secondsSinceMidnight() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(ts.tv_nsec) / 1e9;
}

void CursesTerminal::sleepMs(int ms) {
  present();
  if (ms > 0) waitFor(ms, false);
}

void CursesTerminal::beep() {
  if (!active_ || suspended_) return;
  SignalBlock block;
  ::beep();
}

void CursesTerminal::tone(int, int) { beep(); }

}  // namespace

std::unique_ptr<Terminal> Terminal::open(TextScreen& screen) {
  if (gOpen != nullptr) throw std::logic_error("the terminal is already open");
  return std::make_unique<CursesTerminal>(screen);
}

}  // namespace korvale
