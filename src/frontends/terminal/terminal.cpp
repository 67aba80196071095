// The terminal itself. Its terminfo entry gives the control strings; the
// frame writer sends only what changed; keys are read as raw bytes from
// standard input and decoded by the key decoder. Waiting is poll(2) on
// standard input and a self-pipe that the signal handlers write to, without
// a time-out unless the program waits for a time, so an idle program sleeps.
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "host/posix/host_io.h"
#include "frontends/terminal/console_tone.h"
#include "frontends/terminal/frame_writer.h"
#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/terminal.h"
#include "frontends/terminal/terminfo.h"

namespace korvale {
namespace {

// How long a lone Esc waits for the rest of an escape sequence: long enough
// for a sequence split over a slow link, short enough for the Esc key.
constexpr int kEscapeWaitMs = 100;

// ---------------------------------------------------------------------------
// What the signal handlers need, kept in plain static storage: they only use
// write(2), tcsetattr(3) and sigaction(2) on it.

struct HandlerState {
  termios shellModes{};    // the terminal as we found it
  termios programModes{};  // the terminal as we run it
  char leave[512] = {};    // resets modes, attributes and colours, shows the cursor, leaves the alternate screen
  std::size_t leaveLength = 0;
  char enter[256] = {};    // resets the modes another program may have left, enters the alternate screen again
  std::size_t enterLength = 0;
  int wakeRead = -1;
  int wakeWrite = -1;
};

HandlerState gState;
volatile sig_atomic_t gActive = 0;     // the program has the terminal
volatile sig_atomic_t gSuspended = 0;  // lent to an external program
// The process the terminal is lent to (the editor), 0: none known. A stop
// of this program stops it too, and continuing continues both.
volatile sig_atomic_t gLentTo = 0;
// The lent program has stopped by itself and this program follows it (the
// editor's own Ctrl-Z): it is not stopped a second time.
volatile sig_atomic_t gLentStopped = 0;
// A terminating signal that the program has still to act on: the next wait
// for a key throws TerminationRequested, and the program saves what would
// be lost on its way out.
volatile sig_atomic_t gEndSignal = 0;

// How long the program has from a terminating signal to its end before the
// alarm ends it where it stands.
constexpr unsigned kEndGraceSeconds = 10;

// Signals of a fault of the program itself. Sent by another process, they
// end it as a hang-up does; raised by the program's own fault, the terminal
// is given back and the signal takes its course (a core, a sanitizer's
// report), as nothing can be saved from a crashing state.
constexpr std::array<int, 7> kFaultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
// Every other signal whose default ends the program: the hang-up way out
// (the exercise saved, the terminal restored, status 128 + N). SIGALRM is
// also the alarm of that way out; the real-time signals are added to these.
constexpr std::array<int, 14> kEndSignals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGALRM, SIGUSR1, SIGUSR2,
                                             SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
// Stops (the terminal given back first) and what follows them.
constexpr std::array<int, 5> kControlSignals = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH};

struct sigaction gOldActions[NSIG];

// The signals that end the program, with the real-time ones.
sigset_t endSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndSignals) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  return set;
}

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

// The program is to end: noted for the next wait, with the alarm as a limit.
void requestEnd(int sig) {
  // A hang-up often comes twice (from the terminal and from the shell); the
  // first one counts.
  if (gEndSignal != 0) return;
  gEndSignal = sig;
  ::alarm(kEndGraceSeconds);
  wake('E');
}

// Whether another process sent the signal (kill, sigqueue), rather than the
// kernel for something this program did or the program itself (abort).
bool sentByAnother(const siginfo_t* info) {
  return info != nullptr && info->si_code <= 0 && info->si_pid != ::getpid();
}

extern "C" void onFatalSignal(int sig, siginfo_t* info, void*) {
  if (sentByAnother(info)) return requestEnd(sig);
  restoreFromHandler();
  gActive = 0;
  // Let the previous disposition (the default, or a sanitizer's report) have it.
  ::sigaction(sig, &gOldActions[sig], nullptr);
  // A fault of the program repeats when the handler returns; a signal the
  // program raised itself is raised again.
  if (info == nullptr || info->si_code <= 0 || sig == SIGABRT) ::raise(sig);
}

extern "C" void onEndSignal(int sig, siginfo_t* info, void*) {
  // While an editor has the terminal, Ctrl-C and Ctrl-\ are the editor's business.
  if ((sig == SIGINT || sig == SIGQUIT) && gSuspended) return;
  // A write into a pipe nobody reads: the write fails (EPIPE) as a write to
  // a full disk does.
  if (sig == SIGPIPE && !sentByAnother(info)) return;
  if (sig == SIGALRM && gEndSignal != 0) {
    // The way out took too long: end here.
    restoreFromHandler();
    ::_exit(128 + gEndSignal);
  }
  requestEnd(sig);
}

void installHandler(int sig, void (*handler)(int));

void sleepFromHandler(long ms) {
  timespec ts{0, ms * 1000 * 1000};
  ::nanosleep(&ts, nullptr);
}

// Waits up to `ms` for the lent program to stop, taking the stop's report
// (so its waiter does not take it for a stop of its own). False when it
// did not stop in time or has ended.
bool lentProgramStops(pid_t pid, int ms) {
  for (int waited = 0; waited <= ms; waited += 10) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOHANG) == 0 && info.si_pid == pid) return true;
    // An end is only looked at: its report stays for the waiter.
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == pid)
      return false;
    sleepFromHandler(10);
  }
  return false;
}

// How a stopped lent program was stopped, for its continuing.
struct LentStop {
  pid_t pid = 0;
  bool forced = false;   // by SIGSTOP: it could not tidy the terminal itself
  bool haveModes = false;
  termios modes{};       // the terminal as the lent program had it
};

// A stop of this program while the terminal is lent: the lent program is
// stopped first, as the terminal's own Ctrl-Z would stop it (SIGTSTP, so it
// tidies the terminal itself; SIGSTOP when it does not stop from that), and
// the terminal goes back as the shell had it.
LentStop stopLentProgram() {
  LentStop stop;
  stop.pid = static_cast<pid_t>(gLentTo);
  if (stop.pid <= 0 || gLentStopped) return {};
  stop.haveModes = ::tcgetattr(STDIN_FILENO, &stop.modes) == 0;
  if (::kill(stop.pid, SIGTSTP) != 0) return {};
  if (!lentProgramStops(stop.pid, 500)) {
    stop.forced = true;
    ::kill(stop.pid, SIGSTOP);
    lentProgramStops(stop.pid, 500);
  }
  writeFromHandler(gState.leave, gState.leaveLength);
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gState.shellModes);
  return stop;
}

// Continued: the lent program goes on with the terminal as it had it; one
// that was stopped without its knowing is asked to draw its screen again
// (as after a change of the window's size).
void continueLentProgram(const LentStop& stop) {
  if (stop.pid <= 0) return;
  if (stop.haveModes) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &stop.modes);
  ::kill(stop.pid, SIGCONT);
  if (stop.forced) ::kill(stop.pid, SIGWINCH);
}

extern "C" void onControlSignal(int sig) {
  int saved = errno;
  if (sig == SIGWINCH) {
    wake('W');
  } else if (sig == SIGCONT) {
    wake('C');
  } else {
    // SIGTSTP, SIGTTIN, SIGTTOU: the terminal goes back to the shell, the
    // program stops, and takes the terminal again when continued.
    bool owned = gActive && !gSuspended;
    if (owned) restoreFromHandler();
    const LentStop lent = gActive && gSuspended ? stopLentProgram() : LentStop{};
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);  // stops here until SIGCONT
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    installHandler(sig, onControlSignal);
    // Followed the lent program's own stop: its waiter continues it.
    gLentStopped = 0;
    continueLentProgram(lent);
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
  // The stops wait for each other: the terminal is written by one at a time.
  for (int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&sa.sa_mask, stop);
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, nullptr);
}

void installInfoHandler(int sig, void (*handler)(int, siginfo_t*, void*), int flags) {
  struct sigaction sa{};
  sa.sa_sigaction = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | flags;
  ::sigaction(sig, &sa, &gOldActions[sig]);
}

void installHandlers() {
  for (int sig : kFaultSignals) installInfoHandler(sig, onFatalSignal, 0);
  for (int sig : kEndSignals) installInfoHandler(sig, onEndSignal, SA_RESTART);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) installInfoHandler(sig, onEndSignal, SA_RESTART);
  for (int sig : kControlSignals) {
    ::sigaction(sig, nullptr, &gOldActions[sig]);
    installHandler(sig, onControlSignal);
  }
  // A write beyond the file size limit fails (EFBIG) as a write to a full
  // disk does, instead of ending the program.
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, &gOldActions[SIGXFSZ]);
}

void removeHandlers() {
  for (int sig : kFaultSignals) ::sigaction(sig, &gOldActions[sig], nullptr);
  for (int sig : kEndSignals) ::sigaction(sig, &gOldActions[sig], nullptr);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) ::sigaction(sig, &gOldActions[sig], nullptr);
  for (int sig : kControlSignals) ::sigaction(sig, &gOldActions[sig], nullptr);
  ::sigaction(SIGXFSZ, &gOldActions[SIGXFSZ], nullptr);
}

// Blocks the signals that write to the terminal while a frame is sent,
// so no reset sequence lands in the middle of one of its sequences.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set = endSignalSet();
    for (int sig : kControlSignals) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};

void appendText(char* buffer, std::size_t capacity, std::size_t& length, std::string_view text) {
  if (length + text.size() >= capacity) return;
  std::memcpy(buffer + length, text.data(), text.size());
  length += text.size();
}

double monotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// xterm's mouse reports: button presses and releases, in the SGR form that
// has no limit on the column.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";

// How a CP437 character looks on a terminal without UTF-8: its character in
// the VT100 line-drawing set (0: none), and a plain character instead.
struct PlainGlyph {
  char lineDrawing;
  char plain;
};

PlainGlyph plainGlyph(std::uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return {0, static_cast<char>(b)};
  switch (b) {
    case 0xB3: case 0xBA: return {'x', '|'};
    case 0xC4: case 0xCD: return {'q', '-'};
    case 0xB4: case 0xB5: case 0xB6: case 0xB9: return {'u', '+'};
    case 0xC3: case 0xC6: case 0xC7: case 0xCC: return {'t', '+'};
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return {'v', '+'};
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return {'w', '+'};
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return {'n', '+'};
    case 0xBF: case 0xB7: case 0xB8: case 0xBB: return {'k', '+'};
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: return {'j', '+'};
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return {'m', '+'};
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return {'l', '+'};
    case 0xB0: case 0xB1: case 0xB2: return {'a', ':'};
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return {'0', '#'};
    case 0xF8: return {'f', '\''};
    case 0xF1: return {'g', '#'};
    case 0xF2: return {'z', '>'};
    case 0xF3: return {'y', '<'};
    case 0xE3: return {'{', '*'};
    case 0x9C: return {'}', 'f'};
    case 0x18: case 0x1E: return {'-', '^'};
    case 0x19: case 0x1F: return {'.', 'v'};
    case 0x1A: case 0x10: return {'+', '>'};
    case 0x1B: case 0x11: return {',', '<'};
    case 0x04: return {'`', '+'};
    case 0x07: case 0xF9: case 0xFA: return {'~', 'o'};
    case 0x00: case 0xFF: return {0, ' '};
    default: return {0, '?'};
  }
}

GlyphTable makeGlyphs(bool utf8, const std::string& lineDrawingMap) {
  GlyphTable glyphs;
  for (std::size_t b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    if (utf8) {
      char32_t cp = cp437ToUnicode(byte, true);
      glyphs[b].bytes = ::wcwidth(static_cast<wchar_t>(cp)) == 1 ? utf8Encode(cp) : "?";
      continue;
    }
    PlainGlyph g = plainGlyph(byte);
    glyphs[b].bytes = std::string(1, g.plain);
    // The map lists pairs: a VT100 line-drawing character, then the
    // character this terminal shows it by.
    for (std::size_t i = 0; g.lineDrawing != 0 && i + 1 < lineDrawingMap.size(); i += 2) {
      if (lineDrawingMap[i] != g.lineDrawing) continue;
      glyphs[b] = Glyph{std::string(1, lineDrawingMap[i + 1]), true};
      break;
    }
  }
  return glyphs;
}

// The colour command of the old form (setf/setb) counts blue as 1 and red
// as 4, the other way round from the curses colour numbers.
int oldColourNumber(int colour) { return (colour & ~5) | ((colour & 1) << 2) | ((colour & 4) >> 2); }

TerminalControls readControls(const TerminfoEntry& ti, int colours, bool utf8) {
  TerminalControls c;
  c.colours = colours;
  c.backgroundColourErase = ti.flag("bce");
  c.moveInAttributes = ti.flag("msgr");
  c.lastCellScrolls = ti.flag("am") && !ti.flag("xenl");
  c.clearScreen = ti.text("clear");
  c.clearToLineEnd = ti.text("el");
  c.attributesOff = ti.text("sgr0");
  c.bold = ti.text("bold");
  c.blink = ti.text("blink");
  c.reverse = ti.text("rev");
  bool newForm = !ti.text("setaf").empty() && !ti.text("setab").empty();
  for (int n = 0; n < 16 && n < colours; ++n) {
    auto i = static_cast<std::size_t>(n);
    c.foreground[i] = newForm ? ti.withParameters("setaf", n) : ti.withParameters("setf", oldColourNumber(n));
    c.background[i] = newForm ? ti.withParameters("setab", n) : ti.withParameters("setb", oldColourNumber(n));
  }
  c.cursorHidden = ti.text("civis");
  c.cursorShown = ti.text("cnorm");
  c.carriageReturn = ti.text("cr");
  c.cursorLeftOne = ti.text("cub1");
  if (!utf8) {
    c.lineDrawingOn = ti.text("smacs");
    c.lineDrawingOff = ti.text("rmacs");
  }
  c.autoMarginsOff = ti.text("rmam");
  c.autoMarginsOn = ti.text("smam");
  c.moveTo = [&ti](int row, int column) { return ti.withParameters("cup", row, column); };
  c.moveToColumn = [&ti](int column) { return ti.withParameters("hpa", column); };
  c.moveToRow = [&ti](int row) { return ti.withParameters("vpa", row); };
  c.moveRight = [&ti](int n) { return n == 1 ? ti.text("cuf1") : ti.withParameters("cuf", n); };
  c.moveLeft = [&ti](int n) { return n == 1 ? ti.text("cub1") : ti.withParameters("cub", n); };
  return c;
}

// The keys of the terminal's description. Keys this program does not use
// are listed too, so that their sequences are skipped whole.
std::vector<KeySequence> readKeySequences(const TerminfoEntry& ti) {
  std::vector<KeySequence> keys;
  auto add = [&](const std::string& name, std::optional<Key> key) {
    std::string bytes = ti.text(name.c_str());
    if (!bytes.empty()) keys.push_back({bytes, key});
  };
  for (int n = 1; n <= 10; ++n) add("kf" + std::to_string(n), Key::function(n));
  for (int n = 11; n <= 63; ++n) add("kf" + std::to_string(n), std::nullopt);
  add("kcuu1", Key::extended(scan::kUp));
  add("kcud1", Key::extended(scan::kDown));
  add("kcub1", Key::extended(scan::kLeft));
  add("kcuf1", Key::extended(scan::kRight));
  add("kent", Key::character('\r'));
  for (const char* name : {"khome", "kend", "kich1", "kdch1", "kpp", "knp", "kbeg", "kcbt", "ka1", "ka3", "kb2",
                           "kc1", "kc3", "kri", "kind"})
    add(name, std::nullopt);
  return keys;
}

bool noColourWanted() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

class TtyTerminal;
TtyTerminal* gOpen = nullptr;
std::terminate_handler gOldTerminate = nullptr;

class TtyTerminal final : public Terminal, public KeySource, public Clock, public Speaker {
 public:
  explicit TtyTerminal(TextScreen& screen);
  ~TtyTerminal() override { restore(); }

  KeySource& keys() override { return *this; }
  Clock& clock() override { return *this; }
  Speaker& speaker() override { return *this; }

  void present() override;
  void suspend() override;
  void resume() override;
  void restore() override;
  void tidyForShell() override;
  void lentTo(int processId) override { gLentTo = processId; }
  int endRequested() const override { return gEndSignal; }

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
  void send(std::string_view bytes);
  std::optional<Key> keyOf(const DecodeResult& r) const;
  [[noreturn]] void hangUp();
  void buildControlStrings();

  TextScreen& screen_;
  std::unique_ptr<TerminfoEntry> terminfo_;
  std::unique_ptr<FrameWriter> writer_;
  KeyDecoder decoder_;
  bool active_ = false;
  bool suspended_ = false;
  bool alternateScreen_ = false;
  int colours_ = 0;
  bool utf8_ = false;
  bool mouse_ = false;
  std::string smcup_;
  std::string bell_;
  int rows_ = 0, columns_ = 0;

  std::string pending_;  // key bytes read and not yet decoded
  bool noticeShown_ = false;
  bool resizeAsked_ = false;
};

void restoreOpenTerminal() {
  if (gOpen != nullptr) gOpen->restore();
}

[[noreturn]] void onTerminate() {
  restoreOpenTerminal();
  if (gOldTerminate != nullptr) gOldTerminate();
  std::abort();
}

TtyTerminal::TtyTerminal(TextScreen& screen) : screen_(screen) {
  Terminal::requireTerminal();
  std::setlocale(LC_ALL, "");
  bool utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  terminfo_ = std::make_unique<TerminfoEntry>(STDOUT_FILENO);
  const TerminfoEntry& ti = *terminfo_;
  if (ti.text("cup").empty() || ti.flag("hc")) {
    const char* type = std::getenv("TERM");
    throw std::runtime_error(std::string("the terminal type \"") + (type ? type : "") +
                             "\" cannot place the cursor, and korvale draws a full screen "
                             "(run it in a terminal window, or set TERM to the type of your terminal)");
  }
  if (::tcgetattr(STDIN_FILENO, &gState.shellModes) != 0)
    throw std::runtime_error(std::string("cannot read the terminal settings: ") + std::strerror(errno));
  if (gState.wakeRead < 0) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
      throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    gState.wakeRead = fds[0];
    gState.wakeWrite = fds[1];
  }
  installHandlers();

  // Keys one at a time without echo; Ctrl-C stays a signal. Ctrl-S and
  // Ctrl-Q are keys here, not flow control that freezes the screen.
  termios modes = gState.shellModes;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
  modes.c_lflag |= ISIG;
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
  ::tcgetattr(STDIN_FILENO, &gState.programModes);

  int colours = 0;
  if (!noColourWanted() && ti.number("colors") >= 8 &&
      ((!ti.text("setaf").empty() && !ti.text("setab").empty()) ||
       (!ti.text("setf").empty() && !ti.text("setb").empty())))
    colours = ti.number("colors");
  bool mouse = !ti.text("kmous").empty();
  std::string smcup = ti.text("smcup");
  alternateScreen_ = !smcup.empty();
  bell_ = ti.text("bel");
  if (bell_.empty()) bell_ = "\a";
  writer_ = std::make_unique<FrameWriter>(readControls(ti, colours, utf8), makeGlyphs(utf8, ti.text("acsc")));
  decoder_ = KeyDecoder(readKeySequences(ti));

  colours_ = colours;
  utf8_ = utf8;
  mouse_ = mouse;
  smcup_ = smcup;
  rows_ = ti.number("lines");
  buildControlStrings();

  active_ = true;
  gActive = 1;
  gOpen = this;
  static bool exitHooks = false;
  if (!exitHooks) {
    exitHooks = true;
    std::atexit(restoreOpenTerminal);
  }
  gOldTerminate = std::set_terminate(onTerminate);
  send(std::string_view(gState.enter, gState.enterLength));
  remeasure();
}

// The modes another program (an editor) may leave set, put as this program
// and the shell expect them: no origin mode, the whole screen as the scroll
// region, no insert mode, the keypad and cursor keys in their normal mode,
// automatic margins. (The terminal's reset strings rs1 and rs2 are not
// used: on many terminals they begin with a full reset that clears the
// screen the shell gets back.)
std::string modeResets(const TerminfoEntry& ti, int rows) {
  std::string out;
  const std::string region = ti.text("csr");
  const bool vt100 = region.rfind("\x1b[", 0) == 0;
  if (vt100) out += "\x1b[?6l";  // origin mode off: no terminfo name for it
  if (!region.empty()) out += vt100 ? std::string("\x1b[r") : ti.withParameters("csr", 0, std::max(rows, 1) - 1);
  out += ti.text("rmir");
  out += ti.text("rmkx");
  // Entries of terminals that always wrap (screen, tmux) name no smam.
  const std::string wrap = ti.text("smam");
  out += wrap.empty() && vt100 ? std::string("\x1b[?7h") : wrap;
  return out;
}

// What leaving and entering send (the signal handlers send them too), for
// the terminal's size now.
void TtyTerminal::buildControlStrings() {
  const TerminfoEntry& ti = *terminfo_;
  SignalBlock block;
  const std::string resets = modeResets(ti, rows_);
  gState.leaveLength = 0;
  appendText(gState.leave, sizeof gState.leave, gState.leaveLength, resets);
  appendText(gState.leave, sizeof gState.leave, gState.leaveLength, ti.text("sgr0"));
  if (colours_ > 0) appendText(gState.leave, sizeof gState.leave, gState.leaveLength, ti.text("op"));
  if (!utf8_) appendText(gState.leave, sizeof gState.leave, gState.leaveLength, ti.text("rmacs"));
  appendText(gState.leave, sizeof gState.leave, gState.leaveLength, ti.text("cnorm"));
  if (mouse_) appendText(gState.leave, sizeof gState.leave, gState.leaveLength, kMouseOff);
  if (alternateScreen_) {
    appendText(gState.leave, sizeof gState.leave, gState.leaveLength, ti.text("rmcup"));
  } else {
    // Without an alternate screen the shell goes on below the last row.
    appendText(gState.leave, sizeof gState.leave, gState.leaveLength,
               ti.withParameters("cup", std::min(std::max(rows_, 1), kScreenRows) - 1, 0) + "\r\n");
  }
  gState.enterLength = 0;
  appendText(gState.enter, sizeof gState.enter, gState.enterLength, resets);
  appendText(gState.enter, sizeof gState.enter, gState.enterLength, smcup_);
  appendText(gState.enter, sizeof gState.enter, gState.enterLength, ti.text("enacs"));
  if (mouse_) appendText(gState.enter, sizeof gState.enter, gState.enterLength, kMouseOn);
}

void TtyTerminal::send(std::string_view bytes) {
  if (bytes.empty()) return;
  SignalBlock block;
  static_cast<void>(writeAll(STDOUT_FILENO, bytes));
}

void TtyTerminal::restore() {
  if (!active_) return;
  active_ = false;
  gActive = 0;
  if (suspended_) {
    suspended_ = false;
    gSuspended = 0;
  } else {
    send(std::string_view(gState.leave, gState.leaveLength));
  }
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gState.shellModes);
  writer_.reset();
  terminfo_.reset();
  if (gEndSignal != 0) ::alarm(0);  // the way out got here in time
  removeHandlers();
  if (gOpen == this) {
    gOpen = nullptr;
    std::set_terminate(gOldTerminate);
  }
}

void TtyTerminal::tidyForShell() {
  if (!active_) return;
  // What the editor left (it stopped without tidying up) goes too.
  gLentStopped = 1;
  send(std::string_view(gState.leave, gState.leaveLength));
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gState.shellModes);
}

void TtyTerminal::suspend() {
  if (!active_ || suspended_) return;
  present();
  send(std::string_view(gState.leave, gState.leaveLength));
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gState.shellModes);
  suspended_ = true;
  gSuspended = 1;
}

void TtyTerminal::resume() {
  if (!active_ || !suspended_) return;
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gState.programModes);
  suspended_ = false;
  gSuspended = 0;
  gLentTo = 0;
  gLentStopped = 0;
  send(std::string_view(gState.enter, gState.enterLength));
  remeasure();
  present();
}

void TtyTerminal::remeasure() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows_ = ws.ws_row;
    columns_ = ws.ws_col;
  } else {
    rows_ = terminfo_->number("lines");
    columns_ = terminfo_->number("cols");
  }
  writer_->setTerminalSize(rows_, columns_);
  noticeShown_ = false;
  buildControlStrings();
}

void TtyTerminal::handleEvents() {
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
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gState.programModes);
    send(std::string_view(gState.enter, gState.enterLength));
    resized = true;
  }
  if (resized) remeasure();
}

void TtyTerminal::present() {
  if (!active_ || suspended_) return;
  bool fits = rows_ >= kScreenRows && columns_ >= kScreenColumns;
  std::string out;
  if (!fits) {
    if (noticeShown_) return;
    if (!resizeAsked_) {
      // xterm and its kin resize their window on this request; others ignore it.
      resizeAsked_ = true;
      out += "\x1b[8;" + std::to_string(std::max(rows_, kScreenRows)) + ";" +
             std::to_string(std::max(columns_, kScreenColumns)) + "t";
    }
    out += writer_->message("korvale needs a terminal of at least 80x25 characters (now " +
                            std::to_string(columns_) + "x" + std::to_string(rows_) + ")");
    noticeShown_ = true;
    send(out);
    return;
  }
  noticeShown_ = false;
  out = writer_->update(screen_);
  if (out.empty()) return;
  send(out);
}

TtyTerminal::Wait TtyTerminal::waitFor(int timeoutMs, bool forInput) {
  bool forever = timeoutMs < 0;
  double deadline = monotonicMs() + (timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    int waitMs = -1;
    if (!forever) {
      double left = deadline - monotonicMs();
      waitMs = left > 0 ? static_cast<int>(left + 0.999) : 0;
    }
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
    if (!forever && monotonicMs() >= deadline) return Wait::Timeout;
  }
}

// The terminal is gone (end of input): as a hang-up signal.
void TtyTerminal::hangUp() {
  if (gEndSignal == 0) {
    gEndSignal = SIGHUP;
    ::alarm(kEndGraceSeconds);
  }
  throw TerminationRequested{gEndSignal};
}

// A click on the soft-key line types the label of the key under it, as its
// function key would.
std::optional<Key> TtyTerminal::keyOf(const DecodeResult& r) const {
  if (r.status == DecodeStatus::Key) return r.key;
  if (r.status != DecodeStatus::Click || !screen_.softKeysShown() || r.click.row != kScreenRows) return std::nullopt;
  std::optional<int> softKey = softKeyAtColumn(r.click.column);
  if (!softKey) return std::nullopt;
  return Key::function(*softKey);
}

std::optional<Key> TtyTerminal::nextKey(int timeoutMs) {
  if (gEndSignal != 0) throw TerminationRequested{gEndSignal};
  present();
  bool forever = timeoutMs < 0;
  double deadline = monotonicMs() + (timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    if (gEndSignal != 0) throw TerminationRequested{gEndSignal};
    while (!pending_.empty()) {
      DecodeResult r = decoder_.decode(pending_);
      if (r.status == DecodeStatus::Incomplete) break;
      pending_.erase(0, r.length);
      if (std::optional<Key> key = keyOf(r)) return key;
    }
    int waitMs = kEscapeWaitMs;
    if (pending_.empty()) {
      double left = deadline - monotonicMs();
      waitMs = forever ? -1 : left > 0 ? static_cast<int>(left + 0.999) : 0;
    }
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
      DecodeResult r = decoder_.decode(pending_, true);
      pending_.erase(0, r.length > 0 ? r.length : pending_.size());
      if (std::optional<Key> key = keyOf(r)) return key;
      continue;
    }
    return std::nullopt;
  }
}

double TtyTerminal::secondsSinceMidnight() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(ts.tv_nsec) / 1e9;
}

void TtyTerminal::sleepMs(int ms) {
  present();
  if (ms > 0) waitFor(ms, false);
}

void TtyTerminal::beep() {
  if (!active_ || suspended_) return;
  send(bell_);
}

// On a Linux virtual console the speaker plays the tone itself (and the
// program does not wait for it); any other terminal rings its bell instead.
// The screen is drawn first, so the tone comes with what it belongs to.
void TtyTerminal::tone(int frequency, int ticks) {
  if (!active_ || suspended_) return;
  present();
  if (!playConsoleTone(STDOUT_FILENO, frequency, ticks)) beep();
}

}  // namespace

void Terminal::requireTerminal() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw std::runtime_error(
        "standard input and output must be a terminal (run korvale in a terminal window; "
        "see korvale --help for the batch commands)");
}

std::unique_ptr<Terminal> Terminal::open(TextScreen& screen) {
  if (gOpen != nullptr) throw std::logic_error("the terminal is already open");
  return std::make_unique<TtyTerminal>(screen);
}

}  // namespace korvale
