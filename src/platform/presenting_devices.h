#pragma once
// Devices that put the screen on the terminal before they work. The terminal
// draws the screen when the program waits for a key or sleeps; a printout,
// the print service or a slow drive can take seconds without either, and
// what the program drew for that time (the "PRINTING ..." window, the
// function bar) must be what the user sees meanwhile. These wrappers ask the
// terminal to draw first. The headless machine has nothing to draw and uses
// its devices directly.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/devices.h"
#include "platform/files.h"

namespace korvale {

class PresentingPrinter : public Printer {
 public:
  PresentingPrinter(Printer& printer, std::function<void()> present)
      : printer_(printer), present_(std::move(present)) {}
  // The first bytes of a job go out after the screen is drawn.
  void send(std::string_view bytes) override;
  // So does the finished job, which the print service may take its time over.
  void finishJob() override;
  void abandonJob() override;
  std::string lastJobReceipt() const override { return printer_.lastJobReceipt(); }

 private:
  // The printer behind names the job as this one was told.
  void passTitleOn() { printer_.setJobTitle(jobTitle()); }

  Printer& printer_;
  std::function<void()> present_;
  bool jobStarted_ = false;
};

// Every access to the disk draws the screen first.
class PresentingFiles : public Files {
 public:
  PresentingFiles(Files& files, std::function<void()> present) : files_(files), present_(std::move(present)) {}
  std::string read(const std::string& path) override;
  void write(const std::string& path, std::string_view bytes) override;
  void remove(const std::string& path) override;
  bool exists(const std::string& path) override;
  void makeFolder(const std::string& path) override;
  std::vector<DirEntry> list(const std::string& pattern) override;
  std::uint64_t freeBytes(const std::string& path) override;
  std::string hostPath(const std::string& path) override { return files_.hostPath(path); }
  void driveChanged(char letter) override { files_.driveChanged(letter); }

 private:
  Files& files_;
  std::function<void()> present_;
};

}  // namespace korvale
