#include "platform/presenting_devices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fault.h"
#include "frontends/headless/headless.h"
#include "support/test_support.h"

namespace korvale {
namespace {

// A printer that logs what reaches it, next to the presents.
struct LoggingPrinter : Printer {
  explicit LoggingPrinter(std::vector<std::string>& log) : log_(log) {}
  void send(std::string_view bytes) override { log_.push_back("send " + std::string(bytes)); }
  void finishJob() override { log_.push_back("finish"); }
  void abandonJob() override { log_.push_back("abandon"); }
  // A reference to the test's own log, which the present callback writes to as well; one shared
  // list is what makes the order of draws and printer calls visible.
  std::vector<std::string>& log_;
};

TEST(PresentingPrinter, TheScreenIsDrawnBeforeEachJobAndBeforeItIsHandedOver) {
  std::vector<std::string> log;
  LoggingPrinter sink(log);
  PresentingPrinter printer(sink, [&] { log.push_back("present"); });
  printer.send("a");
  printer.send("b");
  printer.finishJob();
  printer.send("c");
  printer.abandonJob();
  printer.send("d");
  printer.finishJob();
  // The second send of a job draws nothing, and neither does abandonJob. Both finishJob and
  // abandonJob end the job, so the next send draws again.
  const std::vector<std::string> expected = {"present", "send a", "send b", "present", "finish",
                                             "present", "send c", "abandon",
                                             "present", "send d", "present", "finish"};
  EXPECT_EQ(log, expected);
}

TEST(PresentingPrinter, AFaultOfThePrinterStillComesAfterTheScreen) {
  std::vector<std::string> log;
  RecordingPrinter sink;
  // Makes the sink fail on the first send, so the draw in the log must have come before the fault.
  sink.failAfterBytes = 0;
  PresentingPrinter printer(sink, [&] { log.push_back("present"); });
  EXPECT_THROW(printer.send("x"), Fault);
  EXPECT_EQ(log, std::vector<std::string>{"present"});
}

// The sink behind names its files and jobs by the title the printing code
// gave the presenting printer, and tells where the job went.
TEST(PresentingPrinter, TheJobsTitleAndReceiptPassThrough) {
  struct TitledSink : Printer {
    // Reads the sink's own title at the moment of the call, so the title must have reached the
    // sink by then.
    void send(std::string_view) override { titles.push_back("send " + jobTitle()); }
    void finishJob() override { titles.push_back("finish " + jobTitle()); }
    void abandonJob() override { titles.push_back("abandon " + jobTitle()); }
    std::string lastJobReceipt() const override { return "written to P/NAVEX07-plan-0001.pdf"; }
    std::vector<std::string> titles;
  } sink;
  PresentingPrinter printer(sink, [] {});
  printer.setJobTitle("NAVEX07-plan");
  printer.send("a");
  printer.finishJob();
  printer.setJobTitle("NAVEX07-form");
  printer.send("b");
  printer.abandonJob();
  EXPECT_EQ(sink.titles, (std::vector<std::string>{"send NAVEX07-plan", "finish NAVEX07-plan", "send NAVEX07-form",
                                                   "abandon NAVEX07-form"}));
  EXPECT_EQ(printer.lastJobReceipt(), "written to P/NAVEX07-plan-0001.pdf");
}

TEST(PresentingFiles, EveryDiskAccessDrawsTheScreenFirst) {
  test::TempDir dir;
  HostFiles host(dir.path(), {});
  int presents = 0;
  PresentingFiles files(host, [&] { ++presents; });
  files.write("G.BLD", "x");
  EXPECT_EQ(presents, 1);
  EXPECT_TRUE(files.exists("G.BLD"));
  EXPECT_EQ(files.read("G.BLD"), "x");
  EXPECT_EQ(files.list("*.BLD").size(), 1u);
  files.freeBytes("G.BLD");
  files.remove("G.BLD");
  // One draw each for write, exists, read, list, freeBytes and remove.
  EXPECT_EQ(presents, 6);
  EXPECT_THROW(files.read("G.BLD"), Fault);
  // The failed read was drawn for too: the draw comes before the file is looked for.
  EXPECT_EQ(presents, 7);
}

}  // namespace
}  // namespace korvale
