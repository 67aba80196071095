/*
 * Forwards printer and file calls to the wrapped devices, running the present callback first
 * wherever the call may keep the user waiting.
 */
#include "platform/presenting_devices.h"

namespace korvale {

void PresentingPrinter::send(std::string_view bytes) {
  if (!jobStarted_) {
    present_();
    // Set only after present_ returns, so if it throws, the next send draws again; later pieces of
    // the job skip the drawing.
    jobStarted_ = true;
  }
  passTitleOn();
  printer_.send(bytes);
}

void PresentingPrinter::finishJob() {
  jobStarted_ = false;
  present_();
  // Repeated here because the title may have changed since the last send, or nothing was sent.
  passTitleOn();
  printer_.finishJob();
}

void PresentingPrinter::abandonJob() {
  // Cleared so that the next job's first send draws again.
  jobStarted_ = false;
  passTitleOn();
  printer_.abandonJob();
}

std::string PresentingFiles::read(const std::string& path) {
  present_();
  return files_.read(path);
}

void PresentingFiles::write(const std::string& path, std::string_view bytes) {
  // If present_ throws, nothing has been written.
  present_();
  files_.write(path, bytes);
}

void PresentingFiles::makeFolder(const std::string& path) {
  present_();
  files_.makeFolder(path);
}

void PresentingFiles::remove(const std::string& path) {
  present_();
  files_.remove(path);
}

bool PresentingFiles::exists(const std::string& path) {
  present_();
  return files_.exists(path);
}

std::vector<DirEntry> PresentingFiles::list(const std::string& pattern) {
  present_();
  return files_.list(pattern);
}

std::uint64_t PresentingFiles::freeBytes(const std::string& path) {
  present_();
  return files_.freeBytes(path);
}

}  // namespace korvale
