#include "app/serve_command.h"

#include <sstream>

#include "app/batch.h"
#include "platform/exit_status.h"
#include "serve/serve.h"

namespace korvale {

int runServeCommand(const HostOptions& options, std::ostream& out, std::ostream& err) {
  ServeOptions serve;
  serve.files = options.arguments;
  if (options.listen) serve.listen = *options.listen;
  serve.answers = options.answers;
  serve.classList = options.classList;
  serve.workDir = options.workDir;
  serve.reportsLater = options.reportsLater;
  // The downloads are `korvale mark FILE... --answers CSV --csv` and
  // `--pdf -` themselves, so they are byte for byte what mark gives.
  const AnswersMarker marker = [&options](const std::string& answersPath, bool pdf, std::string& bytes,
                                          std::string& error) {
    HostOptions mark;
    mark.command = Command::Mark;
    mark.arguments = options.arguments;
    mark.answers = answersPath;
    mark.workDir = options.workDir;
    if (pdf) {
      mark.pdfOut = "-";
    } else {
      mark.csv = true;
    }
    std::ostringstream marks, messages;
    const int status = runBatch(mark, marks, messages);
    bytes = marks.str();
    error = messages.str();
    return status == kExitOk;
  };
  return runServe(serve, marker, out, err);
}

}  // namespace korvale
