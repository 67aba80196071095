// korvale-cups.so: printouts as jobs of the print service (CUPS), through
// libcups. The program asks for a queue's state before it sends anything,
// and follows each job until the service has taken it.
#include <cups/cups.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "modules/cups_media.h"
#include "platform/print_module_interface.h"

namespace korvale {
namespace {

constexpr int kConnectMs = 5000;
// How long the service has to answer each request: a service that takes the
// connection and says nothing is "does not answer" after this.
constexpr long long kAnswerMs = 4000;
// How often a wait for the service looks whether the program is to end.
constexpr double kWaitSliceSeconds = 0.2;
constexpr int kConnectSliceMs = 200;
constexpr long long kHeldGraceMs = 1000;  // a job held (or stopped) this long stays so

KorvaleStopCheck gStopCheck = nullptr;

bool stopRequested() { return gStopCheck != nullptr && gStopCheck() != 0; }
void setStopCheck(KorvaleStopCheck stop) { gStopCheck = stop; }

// Cuts the text to fit and ends it with a zero byte: a field of 8 bytes keeps 7 characters. The
// text goes through "%s", so a percent sign in it is not taken as a format.
void setText(char* to, std::size_t size, const std::string& text) {
  if (size == 0) return;
  std::snprintf(to, size, "%s", text.c_str());
}

// The monotonic clock has no fixed meaning as a date but does not jump when the system time is
// set, so differences between two calls can be used as waiting times.
long long nowMs() {
  struct timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// tv_nsec must stay below one second, so ms must be less than 1000; submit passes 320 at most. A
// signal may end the sleep early, which just makes the next look at the job come sooner.
void pause(int ms) {
  struct timespec ts{0, static_cast<long>(ms) * 1000000L};
  ::nanosleep(&ts, nullptr);
}

// Must be called before any further CUPS request, since libcups keeps just the outcome of the
// latest one. Without a message the name of the status code is used.
std::string lastError() {
  const char* text = cupsLastErrorString();
  return text && *text ? text : ippErrorString(cupsLastError());
}

// The time limit of the request under way on a connection.
struct Waiting {
  long long deadline = 0;
  bool gaveUp = false;  // a request was given up: the service did not answer in time
};

// libcups calls this each time a wait for the service has lasted a slice:
// 1 waits on, 0 gives the request up.
int keepWaiting(http_t*, void* data) {
  auto* waiting = static_cast<Waiting*>(data);
  if (!stopRequested() && nowMs() < waiting->deadline) return 1;
  waiting->gaveUp = true;
  return 0;
}

// A connection to the server named now (CUPS_SERVER, client.conf), not the
// one of the first call. The connect is tried in slices, so that an end of
// the program is seen between them; a refusal ends it at once.
http_t* connectNow() {
  cupsSetServer(nullptr);
  const long long deadline = nowMs() + kConnectMs;
  for (;;) {
    const long long started = nowMs();
    if (http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                    kConnectSliceMs, nullptr))
      return http;
    const long long now = nowMs();
    if (now - started < kConnectSliceMs / 2 || now >= deadline || stopRequested()) return nullptr;
  }
}

// One connection for the length of a call. Each request on it is bounded:
// request() starts its time limit.
class Connection {
 public:
  Connection() : http_(connectNow()) {
    if (http_) httpSetTimeout(http_, kWaitSliceSeconds, keepWaiting, &waiting_);
  }
  ~Connection() {
    if (http_) httpClose(http_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  bool open() const { return http_ != nullptr; }
  // `moreMs`: for a request that sends a document, the time to send it.
  http_t* request(long long moreMs = 0) {
    waiting_.deadline = nowMs() + kAnswerMs + moreMs;
    return http_;
  }
  // A request was given up: the service did not answer (or the program is to end).
  bool gaveUp() const { return waiting_.gaveUp; }

 private:
  http_t* http_;
  Waiting waiting_;
};

std::string where() { return std::string(cupsServer()) + ":" + std::to_string(ippPort()); }

int noAnswer(char* message, std::size_t messageSize, const std::string& detail = "") {
  setText(message, messageSize,
          "the print service at " + where() + " does not answer" + (detail.empty() ? "" : " (" + detail + ")"));
  return KORVALE_MODULE_NO_SERVICE;
}

// The state texts of an IPP response: its state reasons (without "none")
// and its state message.
std::string reasonsOf(ipp_t* response, const char* reasonsName, const char* messageName) {
  // Reasons are joined with commas and the message follows a colon: "media-empty" and "door-open"
  // with the message "Out of paper" give "media-empty, door-open: Out of paper". An attribute
  // missing from the response adds nothing.
  std::string text;
  if (ipp_attribute_t* reasons = ippFindAttribute(response, reasonsName, IPP_TAG_KEYWORD)) {
    for (int i = 0; i < ippGetCount(reasons); ++i) {
      const char* reason = ippGetString(reasons, i, nullptr);
      if (!reason || std::strcmp(reason, "none") == 0) continue;
      text += (text.empty() ? "" : ", ") + std::string(reason);
    }
  }
  if (ipp_attribute_t* message = ippFindAttribute(response, messageName, IPP_TAG_TEXT)) {
    const char* m = ippGetString(message, 0, nullptr);
    if (m && *m) text += (text.empty() ? "" : ": ") + std::string(m);
  }
  return text;
}

bool hasReason(const char* reasons, const char* reason) {
  if (!reasons) return false;
  const std::size_t n = std::strlen(reason);
  for (const char* at = std::strstr(reasons, reason); at; at = std::strstr(at + 1, reason)) {
    // A match counts just where an item of the comma list begins: "paused" is found in
    // "media-low,paused" but not in "moving-to-paused". Testing for the start of the string first
    // keeps at[-1] from reading before it.
    const bool starts = at == reasons || at[-1] == ',';
    const char after = at[n];
    // "paused" and also the "-report"/"-warning"/"-error" forms
    if (starts && (after == 0 || after == ',' || after == '-')) return true;
  }
  return false;
}

// Queues without a driver take the bytes as they come; CUPS names their
// model so.
bool rawModel(const char* model) {
  if (!model) return false;
  const std::string m = model;
  return m == "Local Raw Printer" || m.find("Raw Queue") != std::string::npos ||
         m.find("Raw Printer") != std::string::npos;
}

// A queue's state as the service says it now: the state (ipp_pstate_t, 0
// when unknown) and its reasons and message, for the user.
struct PrinterState {
  int state = 0;
  std::string said;
};

PrinterState printerState(Connection& http, const char* queue) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   queue);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const wanted[] = {"printer-state", "printer-state-reasons", "printer-state-message"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
  PrinterState result;
  if (ipp_t* response = cupsDoRequest(http.request(), request, "/")) {
    if (ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
      result.state = ippGetInteger(state, 0);
    result.said = reasonsOf(response, "printer-state-reasons", "printer-state-message");
    ippDelete(response);
  }
  return result;
}

// The paper of a queue: the user's own default (lpoptions), else the queue's
// media-default, else its media-col-default (where cupsd alone may say it).
std::string defaultMedia(Connection& http, cups_dest_t* dest) {
  if (const char* own = cupsGetOption("media", dest->num_options, dest->options); own && *own) return own;
  cups_dinfo_t* info = cupsCopyDestInfo(http.request(), dest);
  if (!info) return "";
  const std::string media = queueMedia(cupsFindDestDefault(http.request(), dest, info, CUPS_MEDIA),
                                        cupsFindDestDefault(http.request(), dest, info, "media-col"));
  cupsFreeDestInfo(info);
  return media;
}

// The queue's flags from the destination's options.
int queueFlags(cups_dest_t* dest) {
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  const char* reasons = cupsGetOption("printer-state-reasons", dest->num_options, dest->options);
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  int flags = 0;
  if (state && std::atoi(state) == IPP_PSTATE_STOPPED) flags |= KORVALE_QUEUE_STOPPED;
  if (hasReason(reasons, "paused")) flags |= KORVALE_QUEUE_PAUSED;
  if (accepting && std::strcmp(accepting, "true") != 0) flags |= KORVALE_QUEUE_REJECTING;
  if (rawModel(cupsGetOption("printer-make-and-model", dest->num_options, dest->options))) flags |= KORVALE_QUEUE_RAW;
  return flags;
}

int describe(const char* queue, KorvaleQueue* out, char* message, std::size_t messageSize) {
  *out = KorvaleQueue{};
  Connection http;
  if (!http.open()) return noAnswer(message, messageSize);
  const char* name = queue && *queue ? queue : nullptr;
  // A named queue is asked for first on this connection: when that gets no
  // answer, libcups would ask again on a connection of its own, without
  // any time limit.
  PrinterState named;
  if (name) {
    named = printerState(http, name);
    if (http.gaveUp()) return noAnswer(message, messageSize);
  }
  cups_dest_t* dest = cupsGetNamedDest(http.request(), name, nullptr);
  if (http.gaveUp()) {
    if (dest) cupsFreeDests(1, dest);
    return noAnswer(message, messageSize);
  }
  if (!dest) {
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL)
      return noAnswer(message, messageSize, lastError());
    setText(message, messageSize, name ? "no print queue " + std::string(name) : std::string("no default print queue"));
    return KORVALE_MODULE_NO_QUEUE;
  }
  setText(out->name, sizeof out->name, dest->name);
  out->flags = queueFlags(dest);
  const char* reasons = cupsGetOption("printer-state-reasons", dest->num_options, dest->options);
  if (reasons && std::strcmp(reasons, "none") != 0) setText(out->reasons, sizeof out->reasons, reasons);
  if (out->flags & (KORVALE_QUEUE_STOPPED | KORVALE_QUEUE_REJECTING)) {
    // With the state message, where whoever stopped the queue or closed it said why.
    if (const std::string said = name ? named.said : printerState(http, dest->name).said; !said.empty())
      setText(out->reasons, sizeof out->reasons, said);
  }
  if (!(out->flags & KORVALE_QUEUE_RAW)) {
    const std::string media = defaultMedia(http, dest);
    setText(out->media, sizeof out->media, media);
    if (letterMedia(media)) out->flags |= KORVALE_QUEUE_LETTER;
  }
  cupsFreeDests(1, dest);
  return http.gaveUp() ? noAnswer(message, messageSize) : KORVALE_MODULE_OK;
}

struct JobState {
  int state = 0;  // ipp_jstate_t; 0: unknown
  std::string reasons;
};

JobState jobState(Connection& http, int id) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
  JobState result;
  if (ipp_t* response = cupsDoRequest(http.request(), request, "/")) {
    if (ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
      result.state = ippGetInteger(state, 0);
    result.reasons = reasonsOf(response, "job-state-reasons", "job-printer-state-message");
    ippDelete(response);
  }
  return result;
}

// Whether the job's queue is stopped now (as when its printer failed).
bool queueStopped(Connection& http, const char* queue, std::string& reasons) {
  const PrinterState printer = printerState(http, queue);
  if (printer.state != IPP_PSTATE_STOPPED) return false;
  reasons = printer.said;
  return true;
}

// Sends the document as job `id`; KORVALE_MODULE_OK, or why not (the job
// cancelled).
int sendDocument(Connection& http, const char* queue, int id, const char* title, int raw, KorvaleBytes document,
                 char* message, std::size_t messageSize) {
  auto refused = [&](const std::string& what) -> int {
    if (http.gaveUp()) return noAnswer(message, messageSize);
    const std::string why = lastError();
    cupsCancelJob2(http.request(), queue, id, 0);
    setText(message, messageSize, what + " (" + why + ")");
    return KORVALE_MODULE_REFUSED;
  };
  const char* format = raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_PDF;
  if (cupsStartDocument(http.request(), queue, id, title, format, 1) != HTTP_STATUS_CONTINUE)
    return refused("the print service did not take the printout");
  // A slow link is given time for the document: 64 KB a second.
  const auto sendMs = static_cast<long long>(document.size / 64);
  if (cupsWriteRequestData(http.request(sendMs), document.data, document.size) != HTTP_STATUS_CONTINUE)
    return refused("the print service did not take the whole printout");
  if (cupsFinishDocument(http.request(), queue) != IPP_STATUS_OK)
    return refused("the print service did not take the printout");
  return KORVALE_MODULE_OK;
}

// Follows job `id` for up to `followMs`: printed, or still on its way when
// the time is up (or the program is to end), is taken; aborted, cancelled,
// or held or stopped for good is not.
int followJob(Connection& http, const char* queue, int id, int followMs, KorvaleJob* job, char* message,
              std::size_t messageSize) {
  const long long deadline = nowMs() + followMs;
  long long stuckSince = -1;
  for (int wait = 20;; wait = wait < 200 ? wait * 2 : 200) {
    const JobState state = jobState(http, id);
    if (http.gaveUp()) return stopRequested() ? KORVALE_MODULE_OK : noAnswer(message, messageSize);
    if (state.state == IPP_JSTATE_COMPLETED) return KORVALE_MODULE_OK;
    if (state.state == IPP_JSTATE_ABORTED || state.state == IPP_JSTATE_CANCELED) {
      setText(job->reasons, sizeof job->reasons, state.reasons);
      setText(message, messageSize,
              std::string(state.state == IPP_JSTATE_ABORTED ? "the print service aborted job "
                                                            : "the print service cancelled job ") +
                  std::to_string(id) + (state.reasons.empty() ? "" : " (" + state.reasons + ")"));
      return KORVALE_MODULE_JOB_ABORTED;
    }
    std::string printerReasons;
    const bool stuck = state.state == IPP_JSTATE_HELD || state.state == IPP_JSTATE_STOPPED ||
                       queueStopped(http, queue, printerReasons);
    const long long now = nowMs();
    if (!stuck) {
      stuckSince = -1;
    } else if (stuckSince < 0) {
      stuckSince = now;
    } else if (now - stuckSince >= kHeldGraceMs) {
      // Cancelled, so that it does not come out later beside the printout
      // that the user starts again.
      cupsCancelJob2(http.request(), queue, id, 0);
      const std::string why = !printerReasons.empty() ? printerReasons : state.reasons;
      setText(job->reasons, sizeof job->reasons, why);
      setText(message, messageSize,
              std::string(state.state == IPP_JSTATE_HELD ? "job " + std::to_string(id) + " was held"
                                                         : "the queue stopped with job " + std::to_string(id)) +
                  (why.empty() ? "" : " (" + why + ")") + "; it was cancelled");
      return KORVALE_MODULE_JOB_HELD;
    }
    // Pending or printing: the service has it.
    if (now >= deadline || stopRequested()) return KORVALE_MODULE_OK;
    pause(wait);
  }
}

int submit(const char* queue, const char* title, int raw, KorvaleBytes document, int followMs, KorvaleJob* job,
           char* message, std::size_t messageSize) {
  *job = KorvaleJob{};
  Connection http;
  if (!http.open()) return noAnswer(message, messageSize);
  const int id = cupsCreateJob(http.request(), queue, title, 0, nullptr);
  if (id == 0) {
    if (http.gaveUp()) return noAnswer(message, messageSize);
    setText(message, messageSize, "the print service refused the job (" + lastError() + ")");
    return KORVALE_MODULE_REFUSED;
  }
  job->id = id;
  if (const int sent = sendDocument(http, queue, id, title, raw, document, message, messageSize);
      sent != KORVALE_MODULE_OK)
    return sent;
  return followJob(http, queue, id, followMs, job, message, messageSize);
}

// The program calls this through a table of C functions, so standard exceptions, such as a failed
// allocation, are turned into a message and a code here instead of leaving the module.
int describeGuarded(const char* queue, KorvaleQueue* out, char* message, std::size_t messageSize) {
  try {
    return describe(queue, out, message, messageSize);
  } catch (const std::exception& e) {
    setText(message, messageSize, e.what());
  }
  return KORVALE_MODULE_FAILED;
}

// The same barrier for submit(). If the exception comes after the job was created, job->id already
// holds its number.
int submitGuarded(const char* queue, const char* title, int raw, KorvaleBytes document, int followMs, KorvaleJob* job,
                  char* message, std::size_t messageSize) {
  try {
    return submit(queue, title, raw, document, followMs, job, message, messageSize);
  } catch (const std::exception& e) {
    setText(message, messageSize, e.what());
  }
  return KORVALE_MODULE_FAILED;
}

constexpr KorvaleCupsModule kModule{setStopCheck, describeGuarded, submitGuarded};

}  // namespace
}  // namespace korvale

extern "C" __attribute__((visibility("default"))) const KorvaleCupsModule* korvale_cups_module_v2(void) {
  return &korvale::kModule;
}
