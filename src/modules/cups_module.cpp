// korvale-cups.so: printouts as jobs of the print service (CUPS), through
// libcups. The program asks for a queue's state before it sends anything,
// and follows each job until the service has taken it.
#include <cups/cups.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/print_module_interface.h"

namespace korvale {
namespace {

// Time limit in milliseconds for httpConnect2, so a server that does not answer cannot hold up a
// call for longer while connecting.
constexpr int kConnectMs = 5000;
constexpr long long kHeldGraceMs = 1000;  // a job held (or stopped) this long stays so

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

// One connection to the print service for the length of a call, to the
// server named now (CUPS_SERVER, client.conf), not the one of the first call.
http_t* connectNow() {
  cupsSetServer(nullptr);
  // The 1 asks for a blocking connection, so that later requests on it wait for their data.
  return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr);
}

// Closes the connection on every way out of a call, exceptions included. http_ is null when
// connecting failed, so a caller tests get() before using it. Copying is ruled out because two
// owners would close the same connection twice.
class Connection {
 public:
  Connection() : http_(connectNow()) {}
  ~Connection() {
    if (http_) httpClose(http_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  http_t* get() const { return http_; }

 private:
  http_t* http_;
};

std::string where() { return std::string(cupsServer()) + ":" + std::to_string(ippPort()); }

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

// The North American sizes (PWG names na_*, or PPD names) are printed on
// Letter, everything else on A4.
bool letterMedia(const std::string& media) {
  // Just the beginning of the name is compared: "na_letter_8.5x11in" is Letter, "iso_a4_210x297mm"
  // is not. An empty name, when no default was found, counts as A4.
  if (media.rfind("na_", 0) == 0) return true;
  for (const char* name : {"Letter", "Legal", "letter", "legal"})
    if (media.rfind(name, 0) == 0) return true;
  return false;
}

// Declared ahead because describe() uses it too; reasons is written just when the queue is
// stopped.
bool queueStopped(http_t* http, const char* queue, std::string& reasons);

// Describes the named queue, or the user's default queue when the name is null or empty. The
// result is cleared first, so the early returns leave it without flags, with the explanation in
// message.
int describe(const char* queue, KorvaleQueue* out, char* message, std::size_t messageSize) {
  *out = KorvaleQueue{};
  Connection http;
  if (!http.get()) {
    setText(message, messageSize, "the print service at " + where() + " does not answer");
    return KORVALE_MODULE_NO_SERVICE;
  }
  const char* name = queue && *queue ? queue : nullptr;
  cups_dest_t* dest = cupsGetNamedDest(http.get(), name, nullptr);
  if (!dest) {
    // A null destination alone does not tell a missing queue from a service that failed; the
    // status of the last request does, and it decides which code is returned.
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL) {
      setText(message, messageSize, "the print service at " + where() + " does not answer (" + lastError() + ")");
      return KORVALE_MODULE_NO_SERVICE;
    }
    setText(message, messageSize, name ? "no print queue " + std::string(name) : std::string("no default print queue"));
    return KORVALE_MODULE_NO_QUEUE;
  }
  setText(out->name, sizeof out->name, dest->name);
  // These options are texts owned by dest, and one that the service did not give is null and
  // leaves its flag clear. The state is a number written as text, "5" for a stopped queue.
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  const char* reasons = cupsGetOption("printer-state-reasons", dest->num_options, dest->options);
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  const char* model = cupsGetOption("printer-make-and-model", dest->num_options, dest->options);
  if (state && std::atoi(state) == IPP_PSTATE_STOPPED) out->flags |= KORVALE_QUEUE_STOPPED;
  if (hasReason(reasons, "paused")) out->flags |= KORVALE_QUEUE_PAUSED;
  if (accepting && std::strcmp(accepting, "true") != 0) out->flags |= KORVALE_QUEUE_REJECTING;
  if (rawModel(model)) out->flags |= KORVALE_QUEUE_RAW;
  if (reasons && std::strcmp(reasons, "none") != 0) setText(out->reasons, sizeof out->reasons, reasons);
  if (out->flags & KORVALE_QUEUE_STOPPED) {
    // With the state message, where whoever stopped the queue said why.
    std::string said;
    // Asks the service directly and replaces the reasons set above, but only if the queue is still
    // stopped and the answer has a text.
    if (queueStopped(http.get(), dest->name, said) && !said.empty()) setText(out->reasons, sizeof out->reasons, said);
  }

  // A raw queue gets neither a media name nor the Letter flag, since its bytes are not laid out by
  // the service.
  if (!(out->flags & KORVALE_QUEUE_RAW)) {
    // The user's own default for the queue (lpoptions), else the queue's.
    std::string media;
    if (const char* own = cupsGetOption("media", dest->num_options, dest->options)) media = own;
    if (media.empty()) {
      if (cups_dinfo_t* info = cupsCopyDestInfo(http.get(), dest)) {
        if (ipp_attribute_t* fallback = cupsFindDestDefault(http.get(), dest, info, CUPS_MEDIA))
          if (const char* keyword = ippGetString(fallback, 0, nullptr)) media = keyword;
        // The keyword belongs to info, so it has been copied into media before info is freed.
        cupsFreeDestInfo(info);
      }
    }
    setText(out->media, sizeof out->media, media);
    if (letterMedia(media)) out->flags |= KORVALE_QUEUE_LETTER;
  }
  // Freed last, because the name and the option texts used above all point into dest.
  cupsFreeDests(1, dest);
  return KORVALE_MODULE_OK;
}

struct JobState {
  int state = 0;  // ipp_jstate_t; 0: unknown
  std::string reasons;
};

// Asks for one job's state. Without an answer the state stays 0, which submit() treats as a job
// still on its way.
JobState jobState(http_t* http, int id) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  // The URI just names the job; the request itself travels over http, whatever host stands here.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
  // The count 3 must match the number of names in wanted.
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
  JobState result;
  // cupsDoRequest takes over the request and frees it, so just the response is deleted here.
  if (ipp_t* response = cupsDoRequest(http, request, "/")) {
    if (ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
      result.state = ippGetInteger(state, 0);
    result.reasons = reasonsOf(response, "job-state-reasons", "job-printer-state-message");
    ippDelete(response);
  }
  return result;
}

// Whether the job's queue is stopped now (as when its printer failed).
bool queueStopped(http_t* http, const char* queue, std::string& reasons) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  // The path is percent-encoded while the URI is put together, so a queue name with special
  // characters still gives a valid URI.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   queue);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const wanted[] = {"printer-state", "printer-state-reasons", "printer-state-message"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
  bool stopped = false;
  // Without an answer the queue is reported as not stopped, so one failed request does not make a
  // job look stuck.
  if (ipp_t* response = cupsDoRequest(http, request, "/")) {
    if (ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
      stopped = ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    if (stopped) reasons = reasonsOf(response, "printer-state-reasons", "printer-state-message");
    ippDelete(response);
  }
  return stopped;
}

// Creates a job, sends the document as its one file and then watches the job for up to followMs
// milliseconds. KORVALE_MODULE_OK means that the service has the printout, not that it is on
// paper.
int submit(const char* queue, const char* title, int raw, KorvaleBytes document, int followMs, KorvaleJob* job,
           char* message, std::size_t messageSize) {
  *job = KorvaleJob{};
  Connection http;
  if (!http.get()) {
    setText(message, messageSize, "the print service at " + where() + " does not answer");
    return KORVALE_MODULE_NO_SERVICE;
  }
  const int id = cupsCreateJob(http.get(), queue, title, 0, nullptr);
  if (id == 0) {
    setText(message, messageSize, "the print service refused the job (" + lastError() + ")");
    return KORVALE_MODULE_REFUSED;
  }
  // Set as soon as the number is known, so the caller has it even when a later step fails.
  job->id = id;
  auto refused = [&](const std::string& what) {
    // The error text is fetched before the cancelling, which is a request of its own and would
    // replace it. The job is cancelled because it already exists in the queue without a complete
    // document.
    const std::string why = lastError();
    cupsCancelJob2(http.get(), queue, id, 0);
    setText(message, messageSize, what + " (" + why + ")");
    return KORVALE_MODULE_REFUSED;
  };
  // Raw bytes pass to the printer unfiltered, while a PDF goes through the filters of the queue.
  // The final 1 in the call below marks this as the last document of the job.
  const char* format = raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_PDF;
  if (cupsStartDocument(http.get(), queue, id, title, format, 1) != HTTP_STATUS_CONTINUE)
    return refused("the print service did not take the printout");
  if (cupsWriteRequestData(http.get(), document.data, document.size) != HTTP_STATUS_CONTINUE)
    return refused("the print service did not take the whole printout");
  if (cupsFinishDocument(http.get(), queue) != IPP_STATUS_OK)
    return refused("the print service did not take the printout");

  // Follow the job: printed, or still on its way when the time is up, is
  // taken; aborted, cancelled, or held or stopped for good is not.
  const long long deadline = nowMs() + followMs;
  // The time since which the job has been stuck without a break, or -1 while it is not.
  long long stuckSince = -1;
  // The pauses begin short so that a quick job is noticed early: 20, 40, 80, 160 and 320 ms, then
  // 200 ms each time.
  for (int wait = 20;; wait = wait < 200 ? wait * 2 : 200) {
    const JobState state = jobState(http.get(), id);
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
    // The queue is asked just when the job itself is neither held nor stopped. For a held job
    // printerReasons therefore stays empty, and the job's own reasons are reported below.
    const bool stuck = state.state == IPP_JSTATE_HELD || state.state == IPP_JSTATE_STOPPED ||
                       queueStopped(http.get(), queue, printerReasons);
    const long long now = nowMs();
    // Any look that finds the job moving starts the grace time over. Stuck first at 5000 ms, a job
    // is cancelled at the first look from 6000 ms on.
    if (!stuck) {
      stuckSince = -1;
    } else if (stuckSince < 0) {
      stuckSince = now;
    } else if (now - stuckSince >= kHeldGraceMs) {
      // Cancelled, so that it does not come out later beside the printout
      // that the user starts again.
      cupsCancelJob2(http.get(), queue, id, 0);
      const std::string why = !printerReasons.empty() ? printerReasons : state.reasons;
      setText(job->reasons, sizeof job->reasons, why);
      setText(message, messageSize,
              std::string(state.state == IPP_JSTATE_HELD ? "job " + std::to_string(id) + " was held"
                                                         : "the queue stopped with job " + std::to_string(id)) +
                  (why.empty() ? "" : " (" + why + ")") + "; it was cancelled");
      return KORVALE_MODULE_JOB_HELD;
    }
    // Tested last, so a final state or a used-up grace time found in the same round comes before
    // the deadline. Even with followMs at 0 the job is looked at once.
    if (now >= deadline) return KORVALE_MODULE_OK;  // pending or printing: the service has it
    pause(wait);
  }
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

// Filled by position, so the order must follow the members of the interface's struct.
constexpr KorvaleCupsModule kModule{describeGuarded, submitGuarded};

}  // namespace
}  // namespace korvale

// C linkage keeps the name unmangled, so it can be looked up in the loaded library, and default
// visibility exports it even when the build hides other symbols. The table is static: the caller
// must not free it, nor use it after unloading the module.
extern "C" __attribute__((visibility("default"))) const KorvaleCupsModule* korvale_cups_module_v1(void) {
  return &korvale::kModule;
}
