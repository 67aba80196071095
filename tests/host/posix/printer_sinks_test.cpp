#include "host/printer_sinks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/fault.h"
#include "host/host_devices.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::TempDir;
using test::pdfPages;

// A small printout in CP437 with two pages: a box character, CR LF, form feeds.
const std::string kTwoPages = "\r\n \xDD\xC4\xC4\xDE x\r\n\f\r\nPAGE 2\r\n\f\r\n";

using test::faultCode;

// Directory iteration has no fixed order, so the names are sorted before they are compared with a
// literal list.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}


TEST(MakePrinter, KnownAndRefusedSpecs) {
  for (const char* spec : {"none", "file:/tmp/x.prn", "dir:/tmp/x", "pdf:/tmp/x", "lp", "lp:office"})
    EXPECT_NE(makePrinter(spec), nullptr) << spec;
  // Nothing after the colon is refused, and so is an lp name that starts with a dash or holds a
  // space. Prefixes are matched by case: FILE: is not file:.
  for (const char* spec : {"", "file:", "dir:", "pdf:", "lp:", "lp:-o", "lp:a b", "printer", "FILE:x"})
    EXPECT_THROW(makePrinter(spec), std::invalid_argument) << spec;
  EXPECT_EQ(defaultPrinterSpec("/home/u/kvl"), "pdf:/home/u/kvl/PRINTOUT");
}

// "none" still gives a printer object; makePrinter stands outside the checked action, so the
// timeout has to come from send.
TEST(MakePrinter, NoneTimesOut) {
  auto p = makePrinter("none");
  EXPECT_EQ(faultCode([&] { p->send("\r\n"); }), errc::kDeviceTimeout);
}

TEST(PrinterBytesToText, Utf8WithFormFeedsAndLfLines) {
  // CR LF becomes a single LF and the form feed stays; the bytes DD C4 C4 DE become the four box
  // characters.
  EXPECT_EQ(printerBytesToText(kTwoPages), "\n ▌──▐ x\n\f\nPAGE 2\n\f\n");
}

TEST(FilePrinter, AppendsTheExactByteStream) {
  TempDir dir;
  auto p = makePrinter("file:" + dir.file("PRINTER.PRN"));
  p->send("first ");
  p->send(kTwoPages);
  p->finishJob();
  p->send("half");
  p->abandonJob();  // what went out stays, as on paper
  // The file now ends in "half", without a form feed, yet the same printer goes on writing. The
  // check on foreign contents in the next test is met by a newly made printer.
  p->send("third");
  p->finishJob();
  EXPECT_EQ(dir.read("PRINTER.PRN"), "first " + kTwoPages + "halfthird");
}

// Printer bytes are added only to a file that holds printer bytes: empty,
// or ending with a printout's form feed. Another file stays as it is.
TEST(FilePrinter, AppendsOnlyToPrinterBytes) {
  // At most one line end may follow the closing form feed: "\f\r\n" and "\f\n" are accepted,
  // "\f\r\n\r\n" is not.
  const struct {
    const char* before;
    bool appended;
  } cases[] = {
      {"", true},
      {"LAST PRINTOUT\r\n\f", true},
      {"\"07\",500000,3,270,20,100,\"10:00:00\",5,4\r\n", false},
      {"notes", false},
      {"\f\r\n", true},
      {"PAGE\f\n", true},
      {"LAST LINE\r\n", false},
      {"\f\r\n\r\n", false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("PRINTER.PRN", c.before);
    auto p = makePrinter("file:" + dir.file("PRINTER.PRN"));
    // Both calls are inside the action, so the refusal may come from either of them.
    const int code = faultCode([&] {
      p->send(kTwoPages);
      p->finishJob();
    });
    EXPECT_EQ(code, c.appended ? 0 : errc::kDeviceFault) << c.before;
    EXPECT_EQ(dir.read("PRINTER.PRN"), c.appended ? c.before + kTwoPages : std::string(c.before)) << c.before;
  }
}

TEST(FilePrinter, FullDiskAndMissingFolderArePrinterFaults) {
  // Linux opens /dev/full but fails writes to it with "no space left", which the printer reports
  // as out of paper. The fault is expected from send, so the file printer may not hold the bytes
  // back until finishJob.
  auto full = makePrinter("file:/dev/full");
  EXPECT_EQ(faultCode([&] { full->send("x"); }), errc::kOutOfPaper);
  TempDir dir;
  auto nowhere = makePrinter("file:" + dir.file("no/such/folder.prn"));
  int code = faultCode([&] { nowhere->send("x"); });
  // Only the class of the fault matters here, not which printer fault a missing folder gives.
  EXPECT_TRUE(isPrinterFault(code)) << code;
}

TEST(DirPrinter, EachPrintoutItsOwnNumberedFile) {
  TempDir dir;
  const std::string out = dir.file("PRINTOUT");  // created on the first printout
  auto p = makePrinter("dir:" + out);
  p->send(kTwoPages);
  p->finishJob();
  EXPECT_EQ(p->lastJobReceipt(), "written to " + out + "/korvale-0001.txt");
  p->send("dropped");
  p->abandonJob();
  p->finishJob();  // an empty job writes nothing
  EXPECT_EQ(p->lastJobReceipt(), "") << "an empty job told of the printout before it";
  p->send("second\r\n\f\r\n");
  p->finishJob();
  EXPECT_EQ(filesIn(out), (std::vector<std::string>{"korvale-0001.txt", "korvale-0002.txt"}));
  EXPECT_EQ(dir.read("PRINTOUT/korvale-0001.txt"), printerBytesToText(kTwoPages));
  EXPECT_EQ(dir.read("PRINTOUT/korvale-0002.txt"), "second\n\f\n");

  // numbering goes on after the highest number there, whatever made it
  dir.write("PRINTOUT/korvale-0041.txt", "old");
  p->send("x");
  p->finishJob();
  EXPECT_TRUE(dir.exists("PRINTOUT/korvale-0042.txt"));
  EXPECT_EQ(filesIn(out).size(), 4u);  // no temporary file left behind
}

TEST(DirPrinter, UnwritableFolderIsAPrinterFault) {
  TempDir dir;
  dir.write("plain-file", "");
  auto p = makePrinter("dir:" + dir.file("plain-file"));
  // The target is a plain file where a folder is needed. send only collects the job, so the fault
  // first shows in finishJob.
  p->send("x");
  int code = faultCode([&] { p->finishJob(); });
  EXPECT_TRUE(isPrinterFault(code)) << code;
  // Giving up a job after its finishJob failed must not throw; a fault here would escape and fail
  // the test.
  p->abandonJob();
}

TEST(PdfPrinter, OnePagePerFormFeed) {
  TempDir dir;
  auto p = makePrinter("pdf:" + dir.path());
  p->send(kTwoPages);
  p->finishJob();
  // Text without a closing form feed still makes a page, while the CR LF after the last form feed
  // of kTwoPages makes none: 1 page here, 2 before.
  p->send("no form feed at the end\r\n");
  p->finishJob();
  ASSERT_EQ(filesIn(dir.path()), (std::vector<std::string>{"korvale-0001.pdf", "korvale-0002.pdf"}));
  EXPECT_EQ(dir.read("korvale-0001.pdf").substr(0, 5), "%PDF-");
  EXPECT_EQ(pdfPages(dir.file("korvale-0001.pdf")), 2);
  EXPECT_EQ(pdfPages(dir.file("korvale-0002.pdf")), 1);

  // Each string in the list is a printout of its own and their pages add up: 2 + 1 = 3.
  std::string three = renderPrinterPdf({kTwoPages, "third page\r\n\f\r\n"});
  dir.write("three.pdf", three);
  EXPECT_EQ(pdfPages(dir.file("three.pdf")), 3);
}

TEST(PdfPrinter, APageFullOfLinesGoesOnToTheNext) {
  std::string lines;
  // 100 lines need two pages in either size: 60 + 40 on A4, 54 + 46 on Letter.
  for (int i = 0; i < 100; ++i) lines += "line\r\n";
  TempDir dir;
  dir.write("long.pdf", renderPrinterPdf({lines + "\f\r\n"}));
  EXPECT_EQ(pdfPages(dir.file("long.pdf")), 2);
}

using test::commandOutput;

std::string lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// 80 columns always fill the width, so a Letter page (wider and shorter than
// A4) has fewer lines: 60 on A4, 54 on Letter.
TEST(PdfPrinter, PagesOfTheSizeAskedFor) {
  const struct {
    const char* what;
    PageSize size;
    std::string job;
    int pages;
    const char* pageSize;
  } cases[] = {
      {"A4, a full page", kA4, lines(60) + "\f\r\n", 1, "595.276 x 841.89 pts (A4)"},
      {"A4, one line more", kA4, lines(61) + "\f\r\n", 2, "595.276 x 841.89 pts (A4)"},
      {"Letter, a full page", kLetter, lines(54) + "\f\r\n", 1, "612 x 792 pts (letter)"},
      {"Letter, one line more", kLetter, lines(55) + "\f\r\n", 2, "612 x 792 pts (letter)"},
      {"a form feed ends the page, it starts none", kA4, "x\r\n\f\r\n\r\n", 1, "595.276 x 841.89 pts (A4)"},
      {"a text after the last form feed is a page", kA4, "x\r\n\f\r\ny", 2, "595.276 x 841.89 pts (A4)"},
      {"nothing printed: one empty page", kA4, "", 1, "595.276 x 841.89 pts (A4)"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    dir.write("p.pdf", renderPrinterPdf({c.job}, c.size));
    EXPECT_EQ(pdfPages(dir.file("p.pdf")), c.pages) << c.what;
    // pdfinfo prints more than the size, so its output is only searched for the text. The quotes
    // keep the path one word for the shell.
    EXPECT_NE(commandOutput("pdfinfo '" + dir.file("p.pdf") + "'").find(c.pageSize),
              std::string::npos)
        << c.what;
  }
}

// Each character is drawn with its own glyph at its own column: the text
// read back from the PDF is the printout as UTF-8, column for column.
TEST(PdfPrinter, TheTextReadsBackColumnForColumn) {
  // The last line tests overprinting and wrapping. After "  A" the CR goes back to column 0, B
  // lands there, and the two spaces that follow leave the A visible, giving "B A". The dashes
  // start at column 3, so 77 of the 90 fit into 80 columns and 13 go on to the next line.
  std::string job = std::string(79, '*') + "\r\n" + "*   \xDD\xC4\xC5\xDE \xB0\xB1\xB2\xDB \xDF\xBA\xD7\xB3 "
                    "\xE1\xF8\x9C\x80\r\n" + "    2\r\n" + "  A\rB  " + std::string(90, '-') + "\r\n\f\r\n";
  TempDir dir;
  dir.write("t.pdf", renderPrinterPdf({job}));
  // With -layout pdftotext keeps the columns, with -nopgbrk it adds no form feeds between pages,
  // and the final dash sends the text to standard output.
  EXPECT_EQ(commandOutput("pdftotext -layout -nopgbrk '" + dir.file("t.pdf") + "' -"),
            std::string(79, '*') + "\n*   ▌─┼▐ ░▒▓█ ▀║╫│ ß°£Ç\n    2\nB A" + std::string(77, '-') + "\n" +
                std::string(13, '-') + "\n");
}

}  // namespace
}  // namespace korvale
