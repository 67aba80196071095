// Times a program from its start to its first drawn frame, as a terminal
// sees it: the program runs on a new pseudo-terminal, and the frame counts
// as drawn once every text given with --until has come out of it. The
// program is then ended with SIGTERM. Without --until the time runs until
// the program has ended by itself.
//
//   first_frame [--size COLUMNSxROWS] [--until TEXT]... [--timeout MS]
//               [--output FILE] -- PROGRAM [ARGUMENT]...
//
// Prints one line: the microseconds to the frame (or to the end), the
// program's exit status (128+N when a signal N ended it), and 1 when the
// terminal's modes were as before when it had ended, else 0. --output keeps
// all the program wrote. Exit status 0 when the frame was seen (or the program
// ended within the time), 1 when not, 2 on a usage or system error.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int usage() {
  std::fprintf(stderr,
               "usage: first_frame [--size COLUMNSxROWS] [--until TEXT]... [--timeout MS] [--output FILE] -- "
               "PROGRAM [ARGUMENT]...\n");
  return 2;
}

bool allSeen(const std::string& output, const std::vector<std::string>& texts) {
  for (const std::string& text : texts)
    if (output.find(text) == std::string::npos) return false;
  return true;
}

// Waits up to `waitMs` for output or the program's end; reads what there is.
// False once the program has ended.
bool step(int master, int processFd, std::string& output, int waitMs) {
  pollfd p[2] = {{master, POLLIN, 0}, {processFd, POLLIN, 0}};
  if (::poll(p, 2, waitMs) < 0) return errno == EINTR;
  if (p[0].revents & POLLIN) {
    char buffer[65536];
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
  }
  return (p[1].revents & POLLIN) == 0;
}

// Reads what the program has written and not yet been read.
void readRest(int master, std::string& output) {
  pollfd p{master, POLLIN, 0};
  while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    char buffer[65536];
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) return;
    output.append(buffer, static_cast<std::size_t>(n));
  }
}

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  winsize size{25, 80, 0, 0};
  std::vector<std::string> texts;
  int timeoutMs = 5000;
  const char* outputPath = nullptr;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return usage();
    if (arg == "--size") {
      unsigned columns = 0, rows = 0;
      if (std::sscanf(argv[++i], "%ux%u", &columns, &rows) != 2 || columns == 0 || rows == 0) return usage();
      size.ws_col = static_cast<unsigned short>(columns);
      size.ws_row = static_cast<unsigned short>(rows);
    } else if (arg == "--until") {
      texts.emplace_back(argv[++i]);
    } else if (arg == "--timeout") {
      timeoutMs = std::atoi(argv[++i]);
    } else if (arg == "--output") {
      outputPath = argv[++i];
    } else {
      return usage();
    }
  }
  if (i >= argc) return usage();

  // The program's side stays open here too, so that its modes can still be
  // read once it has ended.
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("first_frame: openpty");
    return 2;
  }
  termios before{};
  ::tcgetattr(slave, &before);
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("first_frame: fork");
    return 2;
  }
  if (pid == 0) {
    ::close(master);
    if (::login_tty(::dup(slave)) != 0) ::_exit(127);
    ::execvp(argv[i], argv + i);
    std::perror("first_frame: exec");
    ::_exit(127);
  }
  const int processFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (processFd < 0) {
    std::perror("first_frame: pidfd_open");
    ::kill(pid, SIGKILL);
    return 2;
  }

  std::string output;
  const Clock::time_point deadline = start + std::chrono::milliseconds(timeoutMs);
  bool reached = false;
  bool running = true;
  Clock::time_point end = start;
  while (running && Clock::now() < deadline) {
    running = step(master, processFd, output, 100);
    if (!running) readRest(master, output);  // what it wrote before it ended
    if (!texts.empty() && allSeen(output, texts)) {
      end = Clock::now();
      reached = true;
      break;
    }
  }
  if (texts.empty() && !running) {
    end = Clock::now();
    reached = true;
  }
  if (running) ::kill(pid, SIGTERM);  // the frame is drawn, or the time is up
  // What the program writes on its way out.
  const Clock::time_point drainUntil = Clock::now() + std::chrono::seconds(5);
  while (running && Clock::now() < drainUntil) running = step(master, processFd, output, 100);
  if (running) ::kill(pid, SIGKILL);
  readRest(master, output);
  termios after{};
  ::tcgetattr(slave, &after);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const int exitStatus = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);

  if (outputPath != nullptr) {
    if (std::FILE* f = std::fopen(outputPath, "wb")) {
      std::fwrite(output.data(), 1, output.size(), f);
      std::fclose(f);
    }
  }
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(end - start).count();
  std::printf("%lld %d %d\n", static_cast<long long>(reached ? micros : -1), exitStatus,
              sameModes(before, after) ? 1 : 0);
  return reached ? 0 : 1;
}
