// `korvale mark` through the real binary, against FP.PEN typed for the same
// students through the keys.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/printer_sinks.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::Harness;
using test::TempDir;

// The worked example: TAS 100, wind 270/20, 1:500000, legs 360/50, 90/74, 200/40.
const std::string kExerciseFile = test::workedExampleFile("07");

using Outcome = test::Run;
Outcome korvale(const TempDir& dir, const std::string& args) { return test::runKorvale(dir, args); }

// One student's answers as typed: per leg TT, TH, GS, minutes, seconds
// ("" leaves the cell empty).
struct Student {
  std::string name;
  std::array<std::array<std::string, 5>, 3> legs;
};

const std::vector<Student> kClass = {
    {"Anna", {{{"360", "350", "98", "8", "20"}, {"090", "85.5", "120", "10", "7"}, {"200", "200", "91.4", "7", "5"}}}},
    {"Berg, Bo", {{{"", "348", "", "08", "16"}, {"", "087", "", "10", "00"}, {"", "211", "", "7", "13"}}}},
    {"Cy", {{{"", "", "", "", ""}, {"45", ".5", "", "9", ""}, {"", "359", "", "007", "0"}}}},
};

std::string csvField(const std::string& text) {
  return text.find(',') == std::string::npos ? text : "\"" + text + "\"";
}

std::string answersCsv(const std::vector<Student>& students) {
  std::string csv = "student,leg,tt,th,gs,minutes,seconds\n";
  for (const Student& s : students)
    for (std::size_t leg = 0; leg < 3; ++leg) {
      csv += csvField(s.name) + "," + std::to_string(leg + 1);
      for (const std::string& cell : s.legs[leg]) csv += "," + cell;
      csv += "\n";
    }
  return csv;
}

// The exercise and the answers of kClass, as class.csv.
void writeTheClass(const TempDir& dir) {
  dir.write("NAVEX07.DTA", kExerciseFile);
  dir.write("class.csv", answersCsv(kClass));
}

// FP.PEN for the student: every cell typed from TT of leg 1 on, Right after
// each, which from the last cell asks the question; then Y.
std::string fpPenKeys(const Student& s) {
  std::string keys = "<F7>";
  for (const auto& leg : s.legs)
    for (const std::string& cell : leg) keys += cell + "<Right>";
  return keys + "Y";
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string rtrim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string points(float value) { return std::to_string(static_cast<int>(value)); }

TEST(MarkCommand, GivesThePenaltiesOfFpPenTypedForTheSameStudents) {
  TempDir dir;
  writeTheClass(dir);
  const Outcome csv = korvale(dir, "mark --csv NAVEX07.DTA --answers class.csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
  const Outcome text = korvale(dir, "mark NAVEX07.DTA --answers class.csv");
  ASSERT_EQ(text.status, 0) << text.err;

  const std::vector<std::string> csvLines = lines(csv.out);
  ASSERT_EQ(csvLines.size(), 1 + 4 * kClass.size());
  EXPECT_EQ(csvLines[0], "student,leg,th,th_planned,th_penalty,leg_time,leg_time_planned,time_penalty,total_penalty");
  const std::vector<std::string> textLines = lines(text.out);

  int totals[3] = {};
  for (std::size_t s = 0; s < kClass.size(); ++s) {
    SCOPED_TRACE(kClass[s].name);
    Harness h;
    h.dir.write("A/NAVEX07.DTA", kExerciseFile);
    h.keys("<F3><Enter><Enter>" + fpPenKeys(kClass[s]));
    h.runMenusUntilScriptEnds();
    const Exercise& ex = h.sys.ex;
    ASSERT_FALSE(h.sys.io.keyboard.armed(Trap::Right)) << "FP.PEN did not end";

    // CSV: one row per leg, then the totals
    const std::string name = csvField(kClass[s].name);
    for (std::size_t leg = 1; leg <= 3; ++leg) {
      std::vector<std::string> f;
      std::string row = csvLines[1 + 4 * s + (leg - 1)];
      ASSERT_EQ(row.rfind(name + "," + std::to_string(leg) + ",", 0), 0u) << row;
      row.erase(0, name.size() + 1);
      std::istringstream fields(row);
      for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
      ASSERT_GE(f.size(), 7u) << row;
      EXPECT_EQ(f[2], ex.legHeadingText[leg]);
      EXPECT_EQ(f[3], points(ex.headingPenalty[leg])) << "leg " << leg;
      EXPECT_EQ(f[4], ex.studentLegTime[leg]) << "leg " << leg;
      EXPECT_EQ(f[5], ex.legTimeText[leg]);
      EXPECT_EQ(f[6], points(ex.timePenalty[leg])) << "leg " << leg;
    }
    EXPECT_EQ(csvLines[4 + 4 * s], name + ",,,," + points(ex.headingPenaltyTotal) + ",,," +
                                       points(ex.timePenaltyTotal) + "," + points(ex.totalPenalty));
    totals[s] = static_cast<int>(ex.totalPenalty);

    // text: the report as the screen shows it, rows 5 to the total line
    const std::size_t first = s * 12;  // name, blank, 9 rows, a blank line between students
    ASSERT_GT(textLines.size(), first + 10);
    EXPECT_EQ(textLines[first], "STUDENT: " + kClass[s].name);
    EXPECT_EQ(textLines[first + 1], "");
    for (int r = 5; r <= 13; ++r)
      EXPECT_EQ(textLines[first + 2 + static_cast<std::size_t>(r - 5)], rtrim(h.row(r))) << "row " << r;
  }
  // the three students differ: a perfect plan, a few points, the cap
  EXPECT_EQ(totals[0], 24);
  EXPECT_EQ(totals[1], 5);
  EXPECT_EQ(totals[2], 350);
}

TEST(MarkCommand, BadRowsAreNamedAndNothingIsWritten) {
  TempDir dir;
  dir.write("NAVEX07.DTA", kExerciseFile);
  dir.write("class.csv",
            "student,leg,th,minutes,seconds\n"
            "Anna,1,350,8,20\n"
            "Anna,2,361,10,7\n"    // above 360
            "Anna,3,200,7,60\n"    // above 59
            "Bo,4,90,1,1\n");      // no leg 4
  const Outcome r = korvale(dir, "mark NAVEX07.DTA --answers class.csv");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const std::vector<std::string> err = lines(r.err);
  ASSERT_GE(err.size(), 3u) << r.err;
  EXPECT_EQ(err[0].rfind("korvale: class.csv:3: ", 0), 0u) << err[0];
  EXPECT_EQ(err[1].rfind("korvale: class.csv:4: ", 0), 0u) << err[1];
  EXPECT_EQ(err[2].rfind("korvale: class.csv:5: ", 0), 0u) << err[2];

  const struct {
    const char* args;
    const char* says;
  } failures[] = {
      {"mark NAVEX07.DTA --answers missing.csv", "korvale: missing.csv: "},
      {"mark NAVEX99.DTA --answers class.csv", "korvale: NAVEX99.DTA: "},
      {"mark NAVEX07.DTA", "korvale: mark needs --answers CSV"},
  };
  for (const auto& f : failures) {
    const Outcome o = korvale(dir, f.args);
    EXPECT_NE(o.status, 0) << f.args;
    EXPECT_EQ(o.out, "") << f.args;
    EXPECT_EQ(o.err.rfind(f.says, 0), 0u) << f.args << ": " << o.err;
  }
}

// The pages of a printout as text, each with its form feed.
std::vector<std::string> pagesOf(const std::string& text) {
  std::vector<std::string> pages;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t feed = text.find('\f', start);
    const std::size_t end = feed == std::string::npos ? text.size() : text.find('\n', feed) + 1;
    pages.push_back(text.substr(start, end - start));
    start = end;
  }
  return pages;
}

std::string pdfText(const std::string& path) {
  std::string out;
  if (FILE* p = ::popen(("pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

// --cp437, --pdf and --print give one page a student: the exercise's title
// box, the student's name and the report of the text output.
TEST(MarkCommand, PrintsOnePenaltyReportAStudent) {
  TempDir dir;
  writeTheClass(dir);
  const Outcome text = korvale(dir, "mark NAVEX07.DTA --answers class.csv");
  ASSERT_EQ(text.status, 0) << text.err;
  const Outcome raw = korvale(dir, "mark --cp437 NAVEX07.DTA --answers class.csv");
  ASSERT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.err, "");
  const std::vector<std::string> pages = pagesOf(printerBytesToText(raw.out));
  ASSERT_EQ(pages.size(), kClass.size()) << printerBytesToText(raw.out);
  test::expectGolden("penalty_printout_07.txt", pages[0]);

  // Each page: the title box with the ident, the name, the text output's report.
  const std::vector<std::string> textLines = lines(text.out);
  for (std::size_t s = 0; s < kClass.size(); ++s) {
    SCOPED_TRACE(kClass[s].name);
    const std::vector<std::string> page = lines(pages[s]);
    ASSERT_GE(page.size(), 8u + 9u + 1u);
    EXPECT_EQ(page[0], "");
    EXPECT_EQ(page[1], std::string(79, '*'));
    EXPECT_EQ(rtrim(page[3]).substr(0, 43), "*" + std::string(33, ' ') + " NAVEX 07");
    EXPECT_EQ(page[7], std::string(12, ' ') + "STUDENT: " + kClass[s].name);
    EXPECT_EQ(page[8], "");
    for (std::size_t r = 0; r < 9; ++r)  // rows 5 to 13 of the report
      EXPECT_EQ(page[9 + r], textLines[s * 12 + 2 + r]) << "report row " << r + 5;
    EXPECT_EQ(page.back(), "\f");
  }

  // The same pages in one PDF, and each as its own printout on --print.
  const Outcome pdf = korvale(dir, "mark --pdf class.pdf NAVEX07.DTA --answers class.csv");
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  EXPECT_EQ(pdf.out, "");
  EXPECT_EQ(test::pdfPages(dir.file("class.pdf")), 3);
  const std::string pdfWords = pdfText(dir.file("class.pdf"));
  for (const char* shown : {"STUDENT: Anna", "STUDENT: Berg, Bo", "STUDENT: Cy", "NAVEX 07",
                            "TOTAL PENALTIES FOR PREPARATION OF FLIGHT PLAN:   350"})
    EXPECT_NE(pdfWords.find(shown), std::string::npos) << shown << " not in\n" << pdfWords;

  const Outcome printed = korvale(dir, "mark --print --printer dir:out NAVEX07.DTA --answers class.csv");
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.err,
            "korvale: student Anna: written to out/NAVEX07-mark-Anna-0001.txt\n"
            "korvale: student Berg, Bo: written to out/NAVEX07-mark-Berg,_Bo-0001.txt\n"
            "korvale: student Cy: written to out/NAVEX07-mark-Cy-0001.txt\n");
  const char* files[] = {"out/NAVEX07-mark-Anna-0001.txt", "out/NAVEX07-mark-Berg,_Bo-0001.txt",
                         "out/NAVEX07-mark-Cy-0001.txt"};
  for (std::size_t s = 0; s < kClass.size(); ++s) EXPECT_EQ(dir.read(files[s]), pages[s]);

  const Outcome none = korvale(dir, "mark --print --printer none NAVEX07.DTA --answers class.csv");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err.rfind("korvale: student Anna: printer not ready", 0), 0u) << none.err;
}

// A name is printed in the printer's code page; bad answers print nothing.
TEST(MarkCommand, PrintedNamesAreCp437AndBadAnswersPrintNothing) {
  TempDir dir;
  dir.write("NAVEX07.DTA", kExerciseFile);
  dir.write("class.csv", "student,leg,th,minutes,seconds\n"
                         "J\xC3\xBCrgen,1,350,8,20\nJ\xC3\xBCrgen,2,85,10,7\nJ\xC3\xBCrgen,3,200,7,5\n");
  const Outcome raw = korvale(dir, "mark --cp437 NAVEX07.DTA --answers class.csv");
  ASSERT_EQ(raw.status, 0) << raw.err;
  EXPECT_NE(raw.out.find("STUDENT: J\x81rgen\r\n"), std::string::npos) << raw.out;

  dir.write("bad.csv", "student,leg,th,minutes,seconds\nAnna,1,350,8,20\nAnna,2,361,10,7\nAnna,3,200,7,5\n");
  const Outcome bad = korvale(dir, "mark --pdf bad.pdf NAVEX07.DTA --answers bad.csv");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_FALSE(dir.exists("bad.pdf"));
  const Outcome badPrint = korvale(dir, "mark --print --printer dir:out NAVEX07.DTA --answers bad.csv");
  EXPECT_EQ(badPrint.status, 1);
  EXPECT_FALSE(dir.exists("out"));
}

// A school's year in one answers file: far beyond the 64 KB of the
// program's own files, each bad line still named by its number. A folder or
// a FIFO is refused without waiting for it.
TEST(MarkCommand, AWholeYearInOneFile) {
  TempDir dir;
  std::string exercise = "\"08\",500000,8,270,20,100,\"10:00:00\",5,4\r\n";
  for (int leg = 1; leg <= 8; ++leg) exercise += std::to_string(leg * 40) + ",30\r\n";
  dir.write("NAVEX08.DTA", exercise);
  constexpr int kStudents = 3000;
  std::string csv = "student,leg,th,minutes,seconds\n";
  for (int s = 1; s <= kStudents; ++s)
    for (int leg = 1; leg <= 8; ++leg)
      csv += "Student " + std::to_string(s) + "," + std::to_string(leg) + "," + std::to_string((s + leg * 40) % 360) +
             "," + std::to_string(s % 20) + "," + std::to_string(s % 60) + "\n";
  ASSERT_GT(csv.size(), 6u * 64 * 1024);
  dir.write("year.csv", csv);
  const Outcome good = korvale(dir, "mark NAVEX08.DTA --answers year.csv --csv");
  EXPECT_EQ(good.status, 0) << good.err.substr(0, 300);
  EXPECT_EQ(good.err.substr(0, 300), "");
  EXPECT_EQ(lines(good.out).size(), 1u + kStudents * 9u);
  EXPECT_EQ(lines(good.out).back().rfind("Student 3000,,,,", 0), 0u);

  dir.write("bad.csv", csv + "Student 9,9,90,1,1\n" + "Student 10,1,400,1,1\n");
  const Outcome bad = korvale(dir, "mark NAVEX08.DTA --answers bad.csv");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  const int last = 1 + kStudents * 8;
  EXPECT_EQ(bad.err.substr(0, 1000), "korvale: bad.csv:" + std::to_string(last + 1) +
                         ": leg \"9\" is not a leg of the exercise (1 to 8)\n"
                         "korvale: bad.csv:" + std::to_string(last + 2) + ": student \"Student 10\" has leg 1 twice "
                         "(first on line 74)\n");

  ASSERT_EQ(std::system(("mkdir '" + dir.file("folder.csv") + "' && mkfifo '" + dir.file("fifo.csv") + "'").c_str()),
            0);
  for (const char* refused : {"folder.csv", "fifo.csv"}) {
    const Outcome r = korvale(dir, std::string("mark NAVEX08.DTA --answers ") + refused);
    EXPECT_EQ(r.status, 1) << refused;
    EXPECT_EQ(r.err.rfind(std::string("korvale: ") + refused + ": ", 0), 0u) << r.err;
  }
}

// A spreadsheet where the comma is the decimal mark saves its CSV with
// semicolons (or tabs) between the fields and decimal commas: such a file
// is marked exactly as its comma twin, in every output.
TEST(MarkCommand, ASemicolonOrTabFileIsMarkedAsItsCommaTwin) {
  TempDir dir;
  writeTheClass(dir);
  const std::string comma = answersCsv(kClass);
  // The same answers as a spreadsheet of such a country saves them.
  auto twin = [&](char separator) {
    std::string out;
    bool inQuotes = false;
    for (char c : comma) {
      if (c == '"') inQuotes = !inQuotes;
      out += !inQuotes && c == ',' ? separator : !inQuotes && c == '.' ? ',' : c;
    }
    return out;
  };
  dir.write("semicolon.csv", twin(';'));
  dir.write("tab.csv", twin('\t'));
  ASSERT_NE(dir.read("semicolon.csv").find(";85,5;"), std::string::npos) << dir.read("semicolon.csv");
  ASSERT_NE(dir.read("semicolon.csv").find("\"Berg, Bo\";"), std::string::npos);
  for (const char* output : {"", "--csv", "--cp437"}) {
    const Outcome expected = korvale(dir, std::string("mark ") + output + " NAVEX07.DTA --answers class.csv");
    ASSERT_EQ(expected.status, 0) << expected.err;
    for (const char* file : {"semicolon.csv", "tab.csv"}) {
      SCOPED_TRACE(std::string(file) + " " + output);
      const Outcome got = korvale(dir, std::string("mark ") + output + " NAVEX07.DTA --answers " + file);
      EXPECT_EQ(got.status, 0);
      EXPECT_EQ(got.err, "");
      EXPECT_EQ(got.out, expected.out);
    }
  }
  const Outcome pdf = korvale(dir, "mark --pdf comma.pdf NAVEX07.DTA --answers class.csv");
  const Outcome semicolonPdf = korvale(dir, "mark --pdf semicolon.pdf NAVEX07.DTA --answers semicolon.csv");
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  ASSERT_EQ(semicolonPdf.status, 0) << semicolonPdf.err;
  EXPECT_EQ(dir.read("semicolon.pdf"), dir.read("comma.pdf"));
}

// A huge name and a file of repeated rows give a few lines of errors, not
// megabytes: each field cut after 40 characters, the first 20 errors by
// line and then how many more there were.
TEST(MarkCommand, ErrorsOfAHugeFileStayFew) {
  TempDir dir;
  writeTheClass(dir);
  const std::string huge(10 * 1024 * 1024, 'N');
  dir.write("huge.csv", "student,leg,th,minutes,seconds\n" + huge + ",1,90,5,0\n");
  const Outcome name = korvale(dir, "mark NAVEX07.DTA --answers huge.csv");
  EXPECT_EQ(name.status, 1);
  EXPECT_EQ(name.out, "");
  const std::string cut = "\"" + std::string(40, 'N') + "...\"";
  EXPECT_EQ(name.err, "korvale: huge.csv:2: student " + cut + " has no row for leg 2\n"
                      "korvale: huge.csv:2: student " + cut + " has no row for leg 3\n");

  std::string repeated = answersCsv(kClass);
  const std::string row = "Anna,1,360,350,98,8,20\n";
  for (int i = 0; i < 100000; ++i) repeated += row;
  dir.write("repeated.csv", repeated);
  for (const char* output : {"", "--pdf repeated.pdf"}) {
    SCOPED_TRACE(output);
    const Outcome r = korvale(dir, std::string("mark ") + output + " NAVEX07.DTA --answers repeated.csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::vector<std::string> err = lines(r.err);
    ASSERT_EQ(err.size(), 21u) << r.err.substr(0, 2000);
    EXPECT_EQ(err[0], "korvale: repeated.csv:11: student \"Anna\" has leg 1 twice (first on line 2)");
    EXPECT_EQ(err[19], "korvale: repeated.csv:30: student \"Anna\" has leg 1 twice (first on line 2)");
    EXPECT_EQ(err[20], "korvale: repeated.csv: 99980 more errors not shown");
  }
  EXPECT_FALSE(dir.exists("repeated.pdf"));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the sanitizer keeps freed memory for a while: no figure to take
#else
constexpr bool kSanitized = false;
#endif

// The peak resident memory of one run of the program in `dir`, in KB.
long peakKb(const TempDir& dir, const std::string& args) {
  const std::string command = "cd '" + dir.path() + "' && exec '" KORVALE_BINARY_DIR "/korvale' " + args +
                              " </dev/null >/dev/null 2>&1";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage{};
  EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args;
  return usage.ru_maxrss;
}

// Printed marks go out one student at a time, as the text does: a class of
// 12,000 takes little more memory as a PDF than as text (it took some 3.5 KB
// a student more when the pages were all made first).
TEST(MarkCommand, APrintedYearTakesTheMemoryOfTheTextReport) {
  if (kSanitized) GTEST_SKIP() << "memory figures of a sanitized build say nothing";
  TempDir dir;
  std::string exercise = "\"08\",500000,8,270,20,100,\"10:00:00\",5,4\r\n";
  for (int leg = 1; leg <= 8; ++leg) exercise += std::to_string(leg * 40) + ",30\r\n";
  dir.write("NAVEX08.DTA", exercise);
  std::string csv = "student,leg,th,minutes,seconds\n";
  for (int s = 1; s <= 12000; ++s)
    for (int leg = 1; leg <= 8; ++leg)
      csv += "Student " + std::to_string(s) + "," + std::to_string(leg) + "," + std::to_string((s + leg * 40) % 360) +
             "," + std::to_string(s % 20) + "," + std::to_string(s % 60) + "\n";
  dir.write("year.csv", csv);
  const long text = peakKb(dir, "mark NAVEX08.DTA --answers year.csv");
  const long pdf = peakKb(dir, "mark --pdf year.pdf NAVEX08.DTA --answers year.csv");
  const long cp437 = peakKb(dir, "mark --cp437 NAVEX08.DTA --answers year.csv");
  EXPECT_LT(pdf, text + 16 * 1024) << "text " << text << " KB";
  EXPECT_LT(cp437, text + 4 * 1024) << "text " << text << " KB";
}

// The length of the valid UTF-8 sequence at `i` that is neither a C0 nor a
// C1 control character (nor DEL); 0 when there is none.
std::size_t shownCharacterAt(const std::string& text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b == '\n' || (b >= 0x20 && b < 0x7F)) return 1;
  const std::size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  if (b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) return 0;  // U+0080 to U+009F
  return length;
}

// Cells with terminal commands in them (a title change, clearing the
// screen, the one-byte CSI, as UTF-8 and alone) are named without them.
TEST(MarkCommand, TheBytesOfACellNeverReachTheTerminal) {
  TempDir dir;
  dir.write("NAVEX07.DTA", kExerciseFile);
  dir.write("class.csv",
            "student,leg,th,minutes,seconds\n"
            "Anna,1,\"\x1b]0;owned\x07\x1b[2J\",8,20\n"
            "Anna,\x1b[H2,350,8,20\n"
            "Bo\xc2\x9b" "2J,1,350,8,20\n"
            "Cy,1,350,\x9b" "2J,5\n"
            "Cy,2,\x7f\x1b" "c,8,5\n");
  const Outcome r = korvale(dir, "mark NAVEX07.DTA --answers class.csv");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  for (std::size_t i = 0; i < r.err.size();) {
    const std::size_t n = shownCharacterAt(r.err, i);
    ASSERT_NE(n, 0u) << "byte " << i << " of: " << r.err;
    i += n;
  }
  for (int line = 2; line <= 6; ++line)
    EXPECT_NE(("\n" + r.err).find("\nkorvale: class.csv:" + std::to_string(line) + ": "), std::string::npos)
        << line << ": " << r.err;
  EXPECT_NE(r.err.find("\u2190]0;owned"), std::string::npos) << r.err;  // ←]0;owned: Esc as its glyph
}

// An exercise of more legs than the flight-plan table shows is not marked
// in part: the command names it and writes nothing, whatever the answers hold.
TEST(MarkCommand, AnExerciseOfMoreLegsThanTheTableIsRefusedWhole) {
  TempDir dir;
  std::string nineLegs = "\"09\",500000,9,270,20,100,\"10:00:00\",5,4\r\n";
  for (int leg = 0; leg < 9; ++leg) nineLegs += (leg % 2 ? "90" : "360") + std::string(",20\r\n");
  dir.write("NAVEX09.DTA", nineLegs);
  std::string csv = "student,leg,th,minutes,seconds\n";
  for (int leg = 1; leg <= 8; ++leg) csv += "Anna," + std::to_string(leg) + ",90,1,1\n";
  dir.write("class.csv", csv);
  const Outcome r = korvale(dir, "mark NAVEX09.DTA --answers class.csv");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("korvale: NAVEX09.DTA: 9 legs", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("at most 8"), std::string::npos) << r.err;
  // the plan of the same file still prints all its legs
  const Outcome plan = korvale(dir, "plan NAVEX09.DTA");
  EXPECT_EQ(plan.status, 0) << plan.err;
  EXPECT_NE(plan.out.find("     9 "), std::string::npos) << plan.out;
}

}  // namespace
}  // namespace korvale
