// The print service (CUPS, through its module) as the printer lp[:QUEUE].
#include "host/printer_sinks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/cp437.h"
#include "platform/fault.h"
#include "host/host_env.h"
#include "host/posix/host_io.h"
#include "host/posix/print_modules.h"

namespace korvale {
namespace {

// Ignores SIGPIPE while it lives, so a print service that closes its end
// gives EPIPE instead of ending this program.
class SigpipeIgnored {
 public:
  SigpipeIgnored() {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~SigpipeIgnored() { ::sigaction(SIGPIPE, &saved_, nullptr); }
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

 private:
  struct sigaction saved_{};
};

// The job's name in the print service's lists: the printout's title in
// words ("NAVEX07 plan"), or the program's name for an untitled one.
std::string printServiceJobName(std::string_view title) {
  std::string name;
  for (char c : title) {
    const auto b = static_cast<unsigned char>(c);
    name += c == '-' ? ' ' : (b < 32 || b >= 127) ? '_' : c;
  }
  return name.empty() ? "korvale" : name;
}

constexpr char kQueueHint[] = "Check the print queue (lpstat -p) or choose another printer with --printer.";

// Why a queue takes no job now, or nothing when it does.
std::string notReady(const KorvaleQueue& queue) {
  std::string why;
  auto add = [&](const char* what) { why += (why.empty() ? "" : ", ") + std::string(what); };
  if (queue.flags & KORVALE_QUEUE_STOPPED) add("stopped");
  if ((queue.flags & KORVALE_QUEUE_PAUSED) && !(queue.flags & KORVALE_QUEUE_STOPPED)) add("paused");
  if (queue.flags & KORVALE_QUEUE_REJECTING) add("not accepting jobs");
  if (!why.empty() && queue.reasons[0] != 0) why += std::string(": ") + queue.reasons;
  return why;
}

// Each printout one job of the print service: the printer's own bytes to a
// raw queue, our PDF on the queue's default paper to any other.
class PrintServicePrinter : public JobPrinter {
 public:
  explicit PrintServicePrinter(LpSettings settings)
      : settings_(std::move(settings)), place_("printer lp" + (settings_.queue.empty() ? "" : ":" + settings_.queue)) {}

 private:
  std::string deliver(const std::string& job) override {
    const KorvaleCupsModule& service = cupsModule();
    char message[512] = "";
    KorvaleQueue queue{};
    switch (service.describe(settings_.queue.c_str(), &queue, message, sizeof message)) {
      case KORVALE_MODULE_OK: break;
      case KORVALE_MODULE_NO_QUEUE:
        throw Fault(errc::kDeviceUnavailable, place_ + " (" + message + ")",
                    "lpstat -p lists the print queues; choose one with --printer lp:QUEUE.");
      case KORVALE_MODULE_NO_SERVICE:
        throw Fault(errc::kDeviceUnavailable, place_ + " (" + message + ")",
                    "Start the print service (cups), or choose another printer with --printer.");
      default: throw Fault(errc::kDeviceFault, place_ + " (" + message + ")", kQueueHint);
    }
    const std::string name = queue.name;
    if (const std::string why = notReady(queue); !why.empty())
      throw Fault(errc::kDeviceUnavailable, place_ + " (queue " + name + " is " + why + ")", kQueueHint);

    const bool raw = (queue.flags & KORVALE_QUEUE_RAW) != 0;
    const std::string document =
        raw ? job : renderPrinterPdf({job}, (queue.flags & KORVALE_QUEUE_LETTER) ? kLetter : kA4);
    SigpipeIgnored sigpipe;
    KorvaleJob sent{};
    const std::string title = printServiceJobName(jobTitle());
    const int status = service.submit(name.c_str(), title.c_str(), raw ? 1 : 0, {document.data(), document.size()},
                                      settings_.followMs, &sent, message, sizeof message);
    const std::string place = place_ + " (queue " + name + ": " + message + ")";
    switch (status) {
      case KORVALE_MODULE_OK: break;
      case KORVALE_MODULE_JOB_HELD: throw Fault(errc::kDeviceTimeout, place, kQueueHint);
      case KORVALE_MODULE_NO_SERVICE: throw Fault(errc::kDeviceUnavailable, place, kQueueHint);
      default: throw Fault(errc::kDeviceFault, place, kQueueHint);
    }
    return "sent to print queue " + name + " as job " + name + "-" + std::to_string(sent.id);
  }

  LpSettings settings_;
  std::string place_;
};

}  // namespace

std::unique_ptr<Printer> makeLpPrinter(LpSettings settings) {
  return std::make_unique<PrintServicePrinter>(std::move(settings));
}

}  // namespace korvale
