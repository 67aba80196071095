#pragma once
// `korvale serve FILE...`: the class server of the serve layer, with the
// marks of mark --csv and mark --pdf for its downloads.
#include <iosfwd>

#include "app/options.h"

namespace korvale {

int runServeCommand(const HostOptions& options, std::ostream& out, std::ostream& err);

}  // namespace korvale
