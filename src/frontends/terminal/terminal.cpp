// The terminal itself. Its terminfo entry gives the control strings; the
// frame writer sends only what changed; keys are read as raw bytes from
// standard input and decoded by the key decoder. Waiting is poll(2) on
// standard input and a self-pipe that the signal handlers write to, without
// a time-out unless the program waits for a time, so an idle program sleeps.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "host/posix/host_io.h"
#include "frontends/terminal/console_tone.h"
#include "frontends/terminal/frame_writer.h"
#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/terminal.h"
#include "frontends/terminal/terminal_controls.h"
#include "frontends/terminal/terminal_glyphs.h"
#include "frontends/terminal/terminal_signals.h"
#include "frontends/terminal/terminfo.h"

namespace korvale {
namespace {

using namespace tty;

// How long a lone Esc waits for the rest of an escape sequence: long enough
// for a sequence split over a slow link, short enough for the Esc key.
constexpr int kEscapeWaitMs = 100;

double monotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// xterm's mouse reports: button presses and releases, in the SGR form that
// has no limit on the column.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";

bool noColourWanted() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

class TtyTerminal;
TtyTerminal* gOpen = nullptr;
std::terminate_handler gOldTerminate = nullptr;

class TtyTerminal final : public FrontEnd, public KeySource, public Clock, public Speaker {
 public:
  explicit TtyTerminal(TextScreen& screen);
  ~TtyTerminal() override { restore(); }

  KeySource& keys() override { return *this; }
  Clock& clock() override { return *this; }
  Speaker& speaker() override { return *this; }

  void present() override;
  void afterFirstFrame(std::function<void()> task) override { afterFirstFrame_ = std::move(task); }
  void suspend() override;
  void resume() override;
  void restore() override;
  void tidyForShell() override;
  void lentTo(int processId) override { gLentTo = processId; }
  void removeOnHardEnd(const std::string& hostDirectory, const std::string& name) override;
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
  void reenter();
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

  std::function<void()> afterFirstFrame_;
  Fd hardEndDirectory_;  // the folder of the file the hard end removes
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
  requireFrontEnd();
  bool utf8 = localeIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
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
  openWakePipe();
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

// What leaving and entering send (the signal handlers send them too), for
// the terminal's size now.
void TtyTerminal::buildControlStrings() {
  const TerminfoEntry& ti = *terminfo_;
  const std::string resets = modeResets(ti, rows_);
  std::string leave = resets + ti.text("sgr0");
  if (colours_ > 0) leave += ti.text("op");
  if (!utf8_) leave += ti.text("rmacs");
  leave += ti.text("cnorm");
  if (mouse_) leave += kMouseOff;
  // Without an alternate screen the shell goes on below the last row.
  leave += alternateScreen_ ? ti.text("rmcup")
                            : ti.withParameters("cup", std::min(std::max(rows_, 1), kScreenRows) - 1, 0) + "\r\n";
  // The alternate screen first: it keeps the shell's cursor, which the
  // scroll-region reset would move home.
  std::string enter = smcup_ + resets + ti.text("enacs");
  if (mouse_) enter += kMouseOn;
  setLeaveAndEnter(leave, enter);
}

void TtyTerminal::removeOnHardEnd(const std::string& hostDirectory, const std::string& name) {
  setHardEndFile(-1, "");
  try {
    hardEndDirectory_ = openDirectory(hostDirectory);
  } catch (const HostError&) {
    return;  // the next start removes it
  }
  setHardEndFile(hardEndDirectory_.get(), name);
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
  endedInTime();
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
  suspended_ = false;
  gSuspended = 0;
  gLentTo = 0;
  gLentStopped = 0;
  reenter();
  present();
}

// The one place the program's modes are entered again: after a lending
// and after a stop. The terminal may show anything now: it is measured and
// the next frame is drawn whole.
void TtyTerminal::reenter() {
  gContinued = 0;
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gState.programModes);
  send(std::string_view(gState.enter, gState.enterLength));
  remeasure();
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
  if (continued || gContinued) {
    reenter();
  } else if (resized) {
    remeasure();
  }
}

void TtyTerminal::present() {
  if (!active_ || suspended_) return;
  // Continued while busy: the modes come back before the frame goes out.
  if (gContinued) handleEvents();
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
  noteHangUp();
  throw TerminationRequested{gEndSignal};
}

// A click on the soft-key line types the label of the key under it, as its
// function key would.
std::optional<Key> TtyTerminal::keyOf(const DecodeResult& r) const {
  if (r.status == DecodeStatus::Key) return r.key;
  if (r.status != DecodeStatus::Click) return std::nullopt;
  std::optional<int> softKey = screen_.softKeyAt(r.click.row, r.click.column);
  if (!softKey) return std::nullopt;
  return Key::function(*softKey);
}

std::optional<Key> TtyTerminal::nextKey(int timeoutMs) {
  if (gEndSignal != 0) throw TerminationRequested{gEndSignal};
  present();
  if (afterFirstFrame_) std::exchange(afterFirstFrame_, nullptr)();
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

void requireFrontEnd() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    throw std::runtime_error(
        "standard input and output must be a terminal (run korvale in a terminal window; "
        "see korvale --help for the batch commands)");
}

std::unique_ptr<FrontEnd> openFrontEnd(TextScreen& screen) {
  if (gOpen != nullptr) throw std::logic_error("the terminal is already open");
  return std::make_unique<TtyTerminal>(screen);
}

std::string endReason(int end) {
  switch (end) {
    case SIGHUP: return "the terminal hung up (SIGHUP)";
    case SIGTERM: return "ended by SIGTERM";
    case SIGINT: return "ended by Ctrl-C (SIGINT)";
    default: return "ended by signal " + std::to_string(end) + " (" + ::strsignal(end) + ")";
  }
}

}  // namespace korvale
