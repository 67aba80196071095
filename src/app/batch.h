#pragma once
// The batch commands: `korvale plan FILE...` and `korvale form FILE...`
// compute each NAVEX exercise file and write its flight-plan printout or
// blank form, `korvale ipex FILE...` each IPEX exercise file's answer sheet,
// to standard output (UTF-8 text, or the raw CP437 printer bytes), to the
// printer, to one PDF, or the plan as CSV. `korvale mark FILE --answers CSV`
// marks a class's flight plans for one exercise file. `korvale auto` makes a
// class's random exercise files (app/auto_batch.h).
#include <iosfwd>

#include "app/options.h"

namespace korvale {

// Runs plan, form or ipex with the parsed options. A file that cannot be read or
// computed is reported on `err` by name and skipped; the others still print.
// Returns the exit status: 0 when every file printed, 1 otherwise, 2 for a
// usage error. mark writes nothing unless every row of the answers is good;
// bad rows are named on `err` with their line numbers (status 1).
int runBatch(const HostOptions& options, std::ostream& out, std::ostream& err);

}  // namespace korvale
