// The terminal's signal handlers. Waiting is poll(2) on standard input and
// the self-pipe that these handlers write to.
#include "frontends/terminal/terminal_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "host/posix/host_io.h"

namespace korvale::tty {

HandlerState gState;
volatile sig_atomic_t gActive = 0;
volatile sig_atomic_t gSuspended = 0;
volatile sig_atomic_t gEndSignal = 0;
volatile sig_atomic_t gLentTo = 0;
volatile sig_atomic_t gLentStopped = 0;
volatile sig_atomic_t gContinued = 0;

namespace {
// The file the hard end removes (setHardEndFile).
volatile sig_atomic_t gHardEndDirectory = -1;
char gHardEndName[64] = {};
}  // namespace

namespace {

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
    if (gHardEndDirectory >= 0) ::unlinkat(gHardEndDirectory, gHardEndName, 0);
    ::_exit(128 + gEndSignal);
  }
  requestEnd(sig);
}

void installHandler(int sig, void (*handler)(int));

void sleepFromHandler(long ms) {
  timespec ts{0, ms * 1000 * 1000};
  ::nanosleep(&ts, nullptr);
}

// Waits up to `ms` for the lent program to stop (its report is taken here;
// once it is continued, before its waiter looks again, there is none).
// False when it did not stop in time or has ended.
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
    gContinued = 1;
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
    // The terminal class enters its modes again, in one place, when it
    // sees the continue (see gContinued); SIGCONT's own handler wakes it.
    if (owned && gActive) {
      gContinued = 1;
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

}  // namespace

void openWakePipe() {
  if (gState.wakeRead >= 0) return;
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  gState.wakeRead = fds[0];
  gState.wakeWrite = fds[1];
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

void setLeaveAndEnter(std::string_view leave, std::string_view enter) {
  SignalBlock block;
  // Cut where the storage ends: a terminal's strings are far shorter.
  gState.leaveLength = std::min(leave.size(), sizeof gState.leave);
  std::memcpy(gState.leave, leave.data(), gState.leaveLength);
  gState.enterLength = std::min(enter.size(), sizeof gState.enter);
  std::memcpy(gState.enter, enter.data(), gState.enterLength);
}

void noteHangUp() {
  if (gEndSignal != 0) return;
  gEndSignal = SIGHUP;
  ::alarm(kEndGraceSeconds);
}

void setHardEndFile(int directory, std::string_view name) {
  gHardEndDirectory = -1;
  if (directory < 0 || name.empty() || name.size() >= sizeof gHardEndName) return;
  std::memcpy(gHardEndName, name.data(), name.size());
  gHardEndName[name.size()] = '\0';
  gHardEndDirectory = directory;
}

void endedInTime() {
  if (gEndSignal != 0) ::alarm(0);
}

SignalBlock::SignalBlock() {
  sigset_t set = endSignalSet();
  for (int sig : kControlSignals) sigaddset(&set, sig);
  ::sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalBlock::~SignalBlock() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace korvale::tty
