// Printouts filed by name: the job's title, then the next number for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fault.h"
#include "host/host_devices.h"
#include "host/printer_sinks.h"
#include "platform/line_printer.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::TempDir;

// Sorted, because directory iteration has no fixed order and the tests compare whole lists.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PrintoutNames, TheTitleNamesTheFileAndEachTitleCountsOnItsOwn) {
  TempDir dir;
  const std::string out = dir.file("PRINTOUT");
  auto printer = makePrinter("dir:" + out);
  LinePrinter lines(*printer);
  const struct {
    const char* title;
    const char* file;
  } cases[] = {
      {"NAVEX07-plan", "NAVEX07-plan-0001.txt"},
      {"NAVEX07-plan", "NAVEX07-plan-0002.txt"},
      {"NAVEX07-form", "NAVEX07-form-0001.txt"},
      {"NAVEX08-plan", "NAVEX08-plan-0001.txt"},
      {"", "korvale-0001.txt"},                       // untitled
      {"NAVEX/.-plan", "NAVEX__-plan-0001.txt"},       // never a path
      {"NAVEX 7\x01-ipex", "NAVEX 7_-ipex-0001.txt"},  // as the data file's name keeps it
      {"NAVEX##-plan", "NAVEX##-plan-0001.txt"},       // "#" is a file name's character
      {"NAVEX#3-mark-Anna_Berg", "NAVEX#3-mark-Anna_Berg-0001.txt"},
      {"IPEX07-ipex:x*y?\"<>|\\", "IPEX07-ipex_x_y______-0001.txt"},
      {"NAVEX07-plan", "NAVEX07-plan-0003.txt"},
      // A long title is cut at 40 bytes.
      {"NAVEX07-mark-Maximiliane_Alexandra_von_Hohenberg", "NAVEX07-mark-Maximiliane_Alexandra_von_H-0001.txt"},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    lines.setJobTitle(c.title);
    lines.print("x");
    lines.finishJob();
    expected.emplace_back(c.file);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(out), expected) << c.title;
    EXPECT_EQ(printer->jobTitle(), "") << "the title outlived its job: " << c.title;
  }
  // Numbers go on after the highest there, whatever made it.
  dir.write("PRINTOUT/NAVEX07-form-0041.txt", "old");
  dir.write("PRINTOUT/NAVEX07-form-x-0099.txt", "another title");
  lines.setJobTitle("NAVEX07-form");
  lines.print("x");
  lines.finishJob();
  EXPECT_TRUE(dir.exists("PRINTOUT/NAVEX07-form-0042.txt"));
}

TEST(PrintoutNames, NumbersGoOnAfterTheHighestOfTheirTitle) {
  const struct {
    std::vector<std::string> names;
    int highest;
  } cases[] = {
      {{}, 0},
      {{"NAVEX07-plan-0041.pdf", "NAVEX07-plan-0002.pdf"}, 41},  // the highest, in whatever order listed
      {{"NAVEX07-plan-0002.pdf", "NAVEX07-plan-0041.pdf", "NAVEX07-plan-0007.pdf"}, 41},
      {{"NAVEX07-plan-12345.pdf"}, 12345},                        // past four digits
      {{"NAVEX07-plan-0009.txt", "NAVEX07-form-0050.pdf"}, 0},    // another kind, another title
      {{"NAVEX07-plan-x-0099.pdf", "NAVEX07-plan-.pdf", "NAVEX07-plan-1a.pdf"}, 0},
      {{"NAVEX07-plan-123456789.pdf"}, 0},                        // no number of ours
  };
  for (const auto& c : cases) EXPECT_EQ(highestNumber(c.names, "NAVEX07-plan", "pdf"), c.highest) << c.highest;
}

TEST(PrintoutNames, PdfFilesAreNamedTheSameWay) {
  TempDir dir;
  auto printer = makePrinter("pdf:" + dir.path());
  LinePrinter lines(*printer);
  lines.setJobTitle("NAVEX07-form");
  lines.print("x");
  lines.finishJob();
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"NAVEX07-form-0001.pdf"});
  test::expectSoundPdf(dir.file("NAVEX07-form-0001.pdf"));
}

// A sink that fails the job: the title still ends with it.
class FailingSink : public Printer {
 public:
  // Accepts the bytes, so that only the end of the job fails.
  void send(std::string_view) override {}
  void finishJob() override {
    // Notes the title at the moment the job ends, which shows that it is still set while the sink
    // files the job and is cleared only afterwards.
    seen = jobTitle();
    throw Fault(errc::kDeviceIo, "printer");
  }
  void abandonJob() override { seen = jobTitle(); }
  std::string seen;
};

TEST(PrintoutNames, TheTitleEndsWithItsJobHoweverItEnds) {
  FailingSink sink;
  LinePrinter lines(sink);
  lines.setJobTitle("NAVEX07-plan");
  // The fault must reach the caller, and the title must still be gone afterwards; otherwise the
  // next untitled job would be filed under it.
  EXPECT_THROW(lines.finishJob(), Fault);
  EXPECT_EQ(sink.seen, "NAVEX07-plan");
  EXPECT_EQ(sink.jobTitle(), "");
  lines.setJobTitle("NAVEX07-form");
  // abandonJob is the other way to end a job: the sink sees the title, then it is cleared.
  lines.abandonJob();
  EXPECT_EQ(sink.seen, "NAVEX07-form");
  EXPECT_EQ(sink.jobTitle(), "");
}

}  // namespace
}  // namespace korvale
