#include "app/app.h"

#include <map>
#include <ostream>

#include "app/default_files.h"
#include "platform/fault.h"
#include "platform/host/host_env.h"

namespace korvale {

int initWorkingDirectory(const std::string& dir, std::ostream& out, std::ostream& err) {
  try {
    createDirectories(dir);
    createDirectories(dir + "/A");
    HostFiles files(dir, {});
    for (const auto& f : defaultFiles()) {
      if (files.exists(f.name)) {
        out << "kept " << dir << "/" << f.name << "\n";
        continue;
      }
      files.write(f.name, f.bytes);
      out << "wrote " << dir << "/" << f.name << "\n";
    }
    out << "korvale is ready: korvale --dir " << dir << "\n";
    return 0;
  } catch (const Fault& f) {
    err << errorReport(f.code(), f.place(), f.hint());
    return 1;
  }
}

std::string errorReport(int code, const std::string& place, const std::string& hint) {
  std::string report = "Error " + std::to_string(code) + " in " + place + "\n";
  if (!hint.empty()) report += hint + "\n";
  return report;
}

}  // namespace korvale
