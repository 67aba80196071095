#pragma once
// The C interface between the program and its two printing modules, shared
// objects it loads only when a printout needs them: fontconfig's search for
// the PDF font (when the font is not where the package puts it) and the
// print service client (libcups). The terminal, the text printouts and a
// PDF in the packaged font map neither library.
//
// Each module exports one function, named by the interface's version, that
// returns its table of entry points. Nothing crosses the boundary but plain
// C data: texts as pointer and length, results through a caller's callback
// or fixed buffers, outcomes as a KorvaleModuleStatus.
#include <stddef.h>

extern "C" {

enum KorvaleModuleStatus {
  KORVALE_MODULE_OK = 0,
  KORVALE_MODULE_NO_FONT = 1,         // no monospaced font with the box and shade characters
  KORVALE_MODULE_FAILED = 2,          // the library failed; the message says why
  KORVALE_MODULE_NO_SERVICE = 3,      // the print service cannot be reached
  KORVALE_MODULE_NO_QUEUE = 4,        // no such destination (or no default one)
  KORVALE_MODULE_REFUSED = 5,         // the service refused the job
  KORVALE_MODULE_JOB_HELD = 6,        // the job stayed held (and was cancelled)
  KORVALE_MODULE_JOB_ABORTED = 7,     // the service aborted or cancelled the job
};

struct KorvaleBytes {
  const char* data;
  size_t size;
};

// Receives output bytes piece by piece.
typedef void (*KorvaleAppend)(void* sink, const char* data, size_t size);

// ---- korvale-fontconfig.so ----
#define KORVALE_FONTCONFIG_MODULE_ENTRY "korvale_fontconfig_module_v1"

struct KorvaleFontconfigModule {
  // The font files fontconfig offers for the PDF printouts, best first:
  // monospaced, regular, upright single fonts with ASCII and the CP437 box,
  // block and shade characters (DejaVu Sans Mono before the others). Each
  // path goes to `append` with its closing NUL. fontconfig is started on
  // the first call and kept for the life of the process.
  int (*printoutFonts)(KorvaleAppend append, void* sink, char* message, size_t messageSize);
};
typedef const KorvaleFontconfigModule* (*KorvaleFontconfigModuleEntry)(void);

// ---- korvale-cups.so ----
#define KORVALE_CUPS_MODULE_ENTRY "korvale_cups_module_v2"

enum KorvaleQueueFlags {
  KORVALE_QUEUE_STOPPED = 1,      // printer-state stopped
  KORVALE_QUEUE_PAUSED = 2,       // printer-state-reasons holds paused
  KORVALE_QUEUE_REJECTING = 4,    // not accepting jobs
  KORVALE_QUEUE_RAW = 8,          // a raw queue: it takes the printer's own bytes
  KORVALE_QUEUE_LETTER = 16,      // default media of the North American sizes
};

struct KorvaleQueue {
  char name[256];     // the destination (the default one when none was named)
  int flags;          // KorvaleQueueFlags
  char media[128];    // the default media's name, when the queue has one
  char reasons[256];  // printer-state-reasons and -message, for the user
};

struct KorvaleJob {
  int id;
  char reasons[256];  // job-state-reasons of a held or aborted job
};

// Whether the program is to end (a terminating signal came): nonzero then.
typedef int (*KorvaleStopCheck)(void);

struct KorvaleCupsModule {
  // Every request to the service has a few seconds to be answered, and
  // gives up within a fraction of a second once `stop` says so (NULL: only
  // the time limit). Set once, before the other calls.
  void (*setStopCheck)(KorvaleStopCheck stop);
  // The state of `queue` (NULL or empty: the default destination).
  int (*describe)(const char* queue, KorvaleQueue* out, char* message, size_t messageSize);
  // Sends one document as one job (`raw`: as application/vnd.cups-raw,
  // otherwise application/pdf) and follows it for up to `followMs`
  // milliseconds: until the service has printed it, or aborted or held it.
  // A job still pending or printing then is taken as accepted.
  int (*submit)(const char* queue, const char* title, int raw, KorvaleBytes document, int followMs, KorvaleJob* job,
                char* message, size_t messageSize);
};
typedef const KorvaleCupsModule* (*KorvaleCupsModuleEntry)(void);

}  // extern "C"
