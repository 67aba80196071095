// Printing through a real print service: a cupsd of the test's own on a
// loopback port, with queues whose backend writes each job to a file, and
// the real binary (or the sink in this process) printing to them.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/menus.h"
#include "navcalc/flight_plan.h"
#include "platform/cp437.h"
#include "platform/fault.h"
#include "platform/presenting_devices.h"
#include "host/host_devices.h"
#include "host/printer_sinks.h"
#include "formats/exercise_file.h"
#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::TempDir;

// This one path is both what REQUIRE_CUPS tests for execute permission and what the fixture hands
// to execl, which does no PATH search, so the check and the start cannot mean different programs.
constexpr char kCupsd[] = "/usr/sbin/cupsd";
const std::string kExercise = test::workedExampleFile("07");

// std::system returns a wait status, not an exit code: on Linux a command that exits with 1 gives
// 256, and WEXITSTATUS turns that back into 1. A command ended by a signal gives -1, which matches
// neither the 0 nor the 1 the tests expect.
int shell(const std::string& command) {
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

using test::commandOutput;

// Binding with port 0 lets the kernel choose a port, and getsockname reads back which one it was.
// The socket is closed again before the return, so the number is known to be free only at that
// moment and callers use it at once. The result is -1 if the bind or the lookup fails. One test
// also uses such a port as an address where nobody listens.
int freeLoopbackPort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// Makes a bare TCP connection and drops it; no request is sent. On loopback a port without a
// listener refuses at once, so this is cheap enough to poll with.
bool answers(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// A PPD for a printer that takes `format` as it comes, on `paper` by default.
std::string printerPpd(const std::string& paper, const std::string& format = "application/pdf") {
  // Both papers are always defined, and `paper` only picks the default, so it must be spelled as
  // one of the two keywords, Letter or A4. It goes into all four Default lines, which have to
  // agree. In the cupsFilter line, 0 is the cost and "-" means that no filter program is run.
  // Sizes are in points, 72 to the inch: 8.5 by 11 inches is 612 by 792.
  return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
         "*LanguageEncoding: ISOLatin1\n*PCFileName: \"KVPDF.PPD\"\n*Manufacturer: \"Test\"\n"
         "*Product: \"(PDF file)\"\n*ModelName: \"PDF file\"\n*ShortNickName: \"PDF file\"\n*NickName: \"PDF file\"\n"
         "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
         "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
         "*cupsFilter: \"" + format + " 0 -\"\n"
         "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
         "*DefaultPageSize: " + paper + "\n"
         "*PageSize Letter/US Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
         "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n*CloseUI: *PageSize\n"
         "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
         "*DefaultPageRegion: " + paper + "\n"
         "*PageRegion Letter/US Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
         "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n*CloseUI: *PageRegion\n"
         "*DefaultImageableArea: " + paper + "\n*ImageableArea Letter/US Letter: \"0 0 612 792\"\n"
         "*ImageableArea A4/A4: \"0 0 595 842\"\n"
         "*DefaultPaperDimension: " + paper + "\n*PaperDimension Letter/US Letter: \"612 792\"\n"
         "*PaperDimension A4/A4: \"595 842\"\n";
}

// A cupsd in a temporary directory. Its queues print through the backend
// "testfile": testfile:PATH writes each job to PATH (and its title to
// PATH.title), testfile:exit:N fails
// with the backend status N (1 failed, 3 hold the job, 4 stop the queue).
class PrintService {
 public:
  PrintService() {
    // The backends run as the lp user: it must reach the folder through its parent.
    ::chmod(dir_.path().c_str(), 0755);
    ::chmod(std::filesystem::path(dir_.path()).parent_path().c_str(), 0711);
    // bin/backend is a real folder here, while its neighbours in bin become links below, so the
    // only backend this service finds is the test's own.
    for (const char* sub : {"conf", "spool", "tmp", "cache", "state", "log", "bin/backend", "ppd"})
      std::filesystem::create_directories(dir_.file(sub));
    // The mode is set with a separate chmod because the umask would take the write bits off a
    // newly created folder, and the backend, running as another user, must create its files there.
    std::filesystem::create_directories(dir_.file("out"));
    ::chmod(dir_.file("out").c_str(), 0777);
    // ServerBin points at the temporary bin, so the system's filters and helpers have to be
    // reachable through it.
    for (const char* sub : {"filter", "daemon", "cgi-bin", "notifier", "monitor"})
      std::filesystem::create_symlink(std::string("/usr/lib/cups/") + sub, dir_.file("bin/" + std::string(sub)));
    // CUPS runs a backend without arguments to list devices, and otherwise with job, user, title,
    // copies, options and perhaps a file. So $3 is the title, and the data come from $6 or, with
    // only five arguments, from standard input. For testfile:exit:3 the first cut leaves exit:3,
    // the second leaves 3, and the script ends with that status before writing anything. The title
    // is written with a newline, which the tests include in what they compare. Each job overwrites
    // the file of the one before.
    dir_.write("bin/backend/testfile",
               "#!/bin/sh\n"
               "if [ $# -eq 0 ]; then echo 'direct testfile \"Unknown\" \"Test file\"'; exit 0; fi\n"
               "out=\"${DEVICE_URI#testfile:}\"\n"
               "case \"$out\" in exit:*) echo 'ERROR: the test printer fails' >&2; exit \"${out#exit:}\";; esac\n"
               "printf '%s\\n' \"$3\" >\"$out.title\"\n"
               "if [ $# -ge 6 ]; then cat \"$6\" >\"$out\"; else cat >\"$out\"; fi\n");
    ::chmod(dir_.file("bin/backend/testfile").c_str(), 0755);
    dir_.write("ppd/letter.ppd", printerPpd("Letter"));
    dir_.write("ppd/a4.ppd", printerPpd("A4"));
    // The only type this queue takes is text/plain, which makes it the driver queue that has no
    // use for a PDF.
    dir_.write("ppd/text.ppd", printerPpd("A4", "text/plain"));

    // The port is picked before the configuration is written, since the Listen line and server_
    // must both carry it.
    port_ = freeLoopbackPort();
    // Every operation is open without a password, because the tests run lpadmin, cupsdisable and
    // cupsreject unattended. The address keeps the service on loopback.
    dir_.write("conf/cupsd.conf", "Listen 127.0.0.1:" + std::to_string(port_) +
                                      "\nLogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                      "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                                      "  </Limit>\n</Policy>\n");
    const bool root = ::geteuid() == 0;
    // Spool, cache, state and logs all lie in the temporary folder, so the machine's own print
    // service and its queues are not touched; only the data folder is shared. The User and Group
    // lines are written only for root, since an ordinary user's cupsd cannot switch to another
    // account.
    dir_.write("conf/cups-files.conf", "ServerRoot " + dir_.file("conf") + "\nRequestRoot " + dir_.file("spool") +
                                           "\nTempDir " + dir_.file("tmp") + "\nCacheDir " + dir_.file("cache") +
                                           "\nStateDir " + dir_.file("state") + "\nAccessLog " +
                                           dir_.file("log/access_log") + "\nErrorLog " + dir_.file("log/error_log") +
                                           "\nPageLog " + dir_.file("log/page_log") + "\nServerBin " +
                                           dir_.file("bin") + "\nDataDir /usr/share/cups\n" +
                                           (root ? "User lp\nGroup lp\nSystemGroup root\n" : ""));
    // The -f option keeps cupsd in the foreground, so pid_ is the daemon itself and the destructor
    // can signal it and wait for it. The child has a session of its own, which keeps a Ctrl-C at
    // the terminal from reaching it. If the exec fails, the child leaves with 127 and the port
    // never answers.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      // Standard output creates the file and standard error is opened to append, so the second
      // open does not empty it. A failed open does not keep the daemon from starting.
      const std::string log = dir_.file("log/cupsd.out");
      if (std::freopen(log.c_str(), "w", stdout) && std::freopen(log.c_str(), "a", stderr)) {
      }
      const std::string conf = dir_.file("conf/cupsd.conf"), files = dir_.file("conf/cups-files.conf");
      ::execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Waits at most 200 times 50 ms, about 10 seconds. Running out of time is not reported here: a
    // constructor cannot use ASSERT, so REQUIRE_CUPS asks running() afterwards.
    for (int i = 0; i < 200 && !answers(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server_ = "127.0.0.1:" + std::to_string(port_);
    ::setenv("CUPS_SERVER", server_.c_str(), 1);  // for the sinks in this process
  }

  // The daemon is stopped in the body, and so before dir_, where it keeps its files, is destroyed.
  // The test on pid_ matters: after a failed fork it is -1, and kill(-1, ...) would signal every
  // process the user may signal.
  ~PrintService() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      // waitpid gives 0 while the daemon still runs and its pid once it has ended, so this allows
      // about 5 seconds for an orderly stop.
      for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // If the loop already collected the daemon, this call returns -1 rather than 0, and the kill
      // is skipped. Only a daemon that is still running is killed and then waited for without a
      // limit.
      if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
    }
    ::unsetenv("CUPS_SERVER");
  }
  // A copy would stop the same process a second time. CUPS_SERVER is also shared by the whole
  // process, so a test should have only one service alive at a time.
  PrintService(const PrintService&) = delete;
  PrintService& operator=(const PrintService&) = delete;

  bool running() const { return answers(port_); }
  const std::string& server() const { return server_; }
  // Takes in cupsd.out as well, for what cupsd prints instead of logging, such as a complaint
  // about its configuration.
  std::string log() const { return dir_.read("log/error_log") + dir_.read("log/cupsd.out"); }

  // lpadmin -p NAME -v DEVICE OPTIONS -E
  void addQueue(const std::string& name, const std::string& device, const std::string& options = "") {
    // The -E must come after -p, where it enables the queue and lets it accept jobs; ahead of -p
    // it would ask for encryption. A failed ASSERT leaves only this function, so the test goes on
    // with its failure recorded.
    ASSERT_EQ(admin("lpadmin", "-p " + name + " -v '" + device + "' " + options + " -E"), 0) << name;
  }
  // The -h option sends the command to this service instead of the machine's own. Output is
  // dropped, so the exit status is all a caller learns.
  int admin(const std::string& program, const std::string& args) const {
    return shell(program + " -h " + server_ + " " + args + " >/dev/null 2>&1");
  }
  std::string outFile(const std::string& name) const { return dir_.file("out/" + name); }
  // Takes the base name of a file written by the constructor, so "text" works as well as "a4" and
  // "letter".
  std::string ppd(const std::string& paper) const { return dir_.file("ppd/" + paper + ".ppd"); }
  std::string read(const std::string& outName) const { return dir_.read("out/" + outName); }
  // The jobs not yet done, as lpstat lists them.
  std::string pendingJobs() const { return commandOutput("lpstat -h " + server_ + " -o 2>/dev/null"); }

 private:
  TempDir dir_;
  int port_ = -1;
  pid_t pid_ = -1;
  std::string server_;
};

// A macro, not a function, because GTEST_SKIP and ASSERT_TRUE return from the function they stand
// in, and here that has to be the test. It also declares `service` in the test's scope, so it is
// used once, as a statement of its own, before anything that needs the print service. The check
// for cupsd comes first, so nothing is started where it is not installed.
#define REQUIRE_CUPS(service)                                                                            \
  if (::access(kCupsd, X_OK) != 0)                                                                       \
    GTEST_SKIP() << "cups is not installed (no " << kCupsd << "): the print service tests do not run";  \
  PrintService service;                                                                                  \
  ASSERT_TRUE(service.running()) << "cupsd did not start:\n" << service.log()

struct Outcome {
  int status = -1;
  std::string out, err;
};

// KORVALE_PRINTER is dropped so that the tester's own setting plays no part. Each run overwrites
// stdout.txt and stderr.txt in `dir`, and so both are read into the result right away.
Outcome korvale(const TempDir& dir, const PrintService& service, const std::string& args) {
  const int status = shell("cd '" + dir.path() + "' && env -u KORVALE_PRINTER CUPS_SERVER=" + service.server() +
                           " '" KORVALE_BINARY_DIR "/korvale' " + args + " >stdout.txt 2>stderr.txt");
  return {status, dir.read("stdout.txt"), dir.read("stderr.txt")};
}

// Error output is kept, so a missing or broken PDF explains itself in the failure message.
std::string pdfInfo(const std::string& path) { return commandOutput("pdfinfo '" + path + "' 2>&1"); }

TEST(PrintService, AQueueWithADriverGetsOurPdfOnItsDefaultPaper) {
  REQUIRE_CUPS(service);
  service.addQueue("letter", "testfile:" + service.outFile("letter.pdf"), "-P '" + service.ppd("letter") + "'");
  service.addQueue("a4", "testfile:" + service.outFile("a4.pdf"), "-P '" + service.ppd("a4") + "'");
  // Sets the service's default destination, which the case with a plain "lp" depends on.
  ASSERT_EQ(service.admin("lpadmin", "-d a4"), 0);
  TempDir dir;
  dir.write("NAVEX07.DTA", kExercise);
  // The A4 size expected is the exact one, 210 mm / 25.4 * 72 = 595.276 points, not the rounded
  // 595 by 842 of the PPD.
  const struct {
    const char* printer;
    const char* queue;
    const char* out;
    const char* pageSize;
  } cases[] = {
      {"lp:letter", "letter", "letter.pdf", "612 x 792 pts (letter)"},
      {"lp:a4", "a4", "a4.pdf", "595.276 x 841.89 pts (A4)"},
      {"lp", "a4", "a4.pdf", "595.276 x 841.89 pts (A4)"},  // the default destination
  };
  for (const auto& c : cases) {
    // Two cases print to a4.pdf; without this the second could pass on the file left by the first.
    std::filesystem::remove(service.outFile(c.out));
    Outcome r = korvale(dir, service, std::string("form --print --printer ") + c.printer + " NAVEX07.DTA");
    EXPECT_EQ(r.status, 0) << c.printer << "\n" << r.err << service.log();
    // rfind with position 0 is a starts-with test. The expected text stops after the dash because
    // the job number is not fixed.
    EXPECT_EQ(r.err.rfind(std::string("korvale: NAVEX07.DTA: sent to print queue ") + c.queue + " as job " + c.queue +
                              "-",
                          0),
              0u)
        << r.err;
    // The file is read with no wait after the run, so the test also needs the command to return
    // only when the backend has written the job.
    const std::string info = pdfInfo(service.outFile(c.out));
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << c.printer << "\n" << info;
    EXPECT_NE(info.find(c.pageSize), std::string::npos) << c.printer << "\n" << info;
  }

  // The lines are laid out for the paper: 58 lines fill one A4 page but
  // run over a Letter page.
  std::string lines;
  for (int i = 1; i <= 58; ++i) lines += "line " + std::to_string(i) + "\r\n";
  // Here the sink runs in this process and finds the service through the CUPS_SERVER set by the
  // fixture.
  for (const auto& [queue, pages] : {std::pair{"letter", 2}, std::pair{"a4", 1}}) {
    auto printer = makePrinter(std::string("lp:") + queue);
    // The text ends with a form feed and a line end, and the A4 count of 1 shows that these must
    // not add an empty page.
    printer->send(lines + "\f\r\n");
    // The job has to be finished before its file and receipt are looked at.
    printer->finishJob();
    EXPECT_EQ(test::pdfPages(service.outFile(std::string(queue) + ".pdf")), pages) << queue;
    EXPECT_EQ(printer->lastJobReceipt().rfind(std::string("sent to print queue ") + queue, 0), 0u);
  }
}

// The queue is added without a PPD, which makes it a raw one. What arrives must equal, byte for
// byte, what the same command writes to standard output with --cp437.
TEST(PrintService, ARawQueueGetsTheExactPrinterBytes) {
  REQUIRE_CUPS(service);
  service.addQueue("raw", "testfile:" + service.outFile("raw.prn"));
  TempDir dir;
  dir.write("NAVEX07.DTA", kExercise);
  for (const char* command : {"plan", "form"}) {
    Outcome bytes = korvale(dir, service, std::string(command) + " --cp437 NAVEX07.DTA");
    ASSERT_EQ(bytes.status, 0);
    // Makes sure the reference holds a real printout with its closing form feed, so that two empty
    // outputs cannot count as equal.
    ASSERT_NE(bytes.out.find("\f\r\n"), std::string::npos);
    Outcome printed = korvale(dir, service, std::string(command) + " --print --printer lp:raw NAVEX07.DTA");
    EXPECT_EQ(printed.status, 0) << printed.err << service.log();
    EXPECT_EQ(service.read("raw.prn"), bytes.out) << command;
    EXPECT_EQ(printed.err.rfind("korvale: NAVEX07.DTA: sent to print queue raw as job raw-", 0), 0u) << printed.err;
  }
}

TEST(PrintService, AQueueThatCannotPrintIsAPrinterNotReady) {
  REQUIRE_CUPS(service);
  for (const char* queue : {"stopped", "rejecting", "fine"})
    service.addQueue(queue, "testfile:" + service.outFile(std::string(queue) + ".prn"));
  ASSERT_EQ(service.admin("cupsdisable", "stopped"), 0);
  ASSERT_EQ(service.admin("cupsreject", "-r 'queue closed for maintenance' rejecting"), 0);
  service.addQueue("aborts", "testfile:exit:1", "-o printer-error-policy=abort-job");
  service.addQueue("holds", "testfile:exit:3");
  service.addQueue("stops", "testfile:exit:4");
  service.addQueue("held", "testfile:" + service.outFile("held.prn"), "-o job-hold-until-default=indefinite");
  service.addQueue("textonly", "testfile:" + service.outFile("text.prn"), "-P '" + service.ppd("text") + "'");
  TempDir dir;
  dir.write("NAVEX07.DTA", kExercise);
  const struct {
    const char* printer;
    const char* why;  // in the message
  } cases[] = {
      {"lp:stopped", "queue stopped is stopped"},
      {"lp:rejecting", "queue rejecting is not accepting jobs: queue closed for maintenance"},  // its own words
      {"lp:aborts", "aborted job"},
      {"lp:holds", "was held"},
      {"lp:stops", "the queue stopped with job"},
      {"lp:held", "was held"},
      {"lp:textonly", "did not take the printout"},
      {"lp:nosuch", "no print queue nosuch"},
  };
  for (const auto& c : cases) {
    Outcome r = korvale(dir, service, std::string("plan --print --printer ") + c.printer + " NAVEX07.DTA");
    EXPECT_EQ(r.status, 1) << c.printer << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("korvale: NAVEX07.DTA: printer not ready: printer " + std::string(c.printer) + " (", 0), 0u)
        << c.printer << "\n" << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << c.printer << "\n" << r.err;
    EXPECT_EQ(r.err.find("Error "), std::string::npos) << "an error number instead of words: " << r.err;
  }
  // Nothing was sent to the queues that were not ready, and the held jobs
  // were cancelled, so that nothing comes out later.
  EXPECT_FALSE(std::filesystem::exists(service.outFile("stopped.prn")));
  EXPECT_FALSE(std::filesystem::exists(service.outFile("held.prn")));
  EXPECT_FALSE(std::filesystem::exists(service.outFile("text.prn")));
  EXPECT_EQ(service.pendingJobs(), "");

  // A print service that does not answer.
  Outcome gone = korvale(dir, service, "plan --print --printer lp:fine NAVEX07.DTA");
  EXPECT_EQ(gone.status, 0) << gone.err;
  const std::string closed = "127.0.0.1:" + std::to_string(freeLoopbackPort());
  const int status = shell("cd '" + dir.path() + "' && CUPS_SERVER=" + closed + " '" KORVALE_BINARY_DIR
                           "/korvale' plan --print --printer lp:fine NAVEX07.DTA >/dev/null 2>stderr.txt");
  EXPECT_EQ(status, 1);
  EXPECT_NE(dir.read("stderr.txt").find("the print service at " + closed + " does not answer"), std::string::npos)
      << dir.read("stderr.txt");
}

// On screen, PRINT to a stopped queue shows the printer window and goes back
// to the menu.
TEST(PrintService, PrintToAStoppedQueueShowsThePrinterWindow) {
  REQUIRE_CUPS(service);
  service.addQueue("stopped", "testfile:" + service.outFile("stopped.prn"));
  ASSERT_EQ(service.admin("cupsdisable", "stopped"), 0);
  test::Harness h(false);
  std::unique_ptr<Printer> printer = makePrinter("lp:stopped");
  const Platform machine = h.machine.platform();
  // The same machine as the harness's, with only the printer exchanged for the sink under test.
  System sys{Platform{machine.screen, machine.keyboard, machine.clock, machine.speaker, *printer, machine.files,
                      machine.shell}};
  startUp(sys);
  readNavexFile(kExercise, "NAVEX07.DTA", sys.ex);
  computePlan(sys.ex);
  // The key is queued before runMenus starts, since runMenus does not return to the test in
  // between.
  h.keys("<F5>");
  test::untilScriptEnds([&] { runMenus(sys); });
  EXPECT_NE(cp437ToUtf8(h.screen().rowText(11), true).find("PRINTER NOT READY. CHECK PRINTER AND TRY AGAIN"),
            std::string::npos)
      << cp437ToUtf8(h.screen().rowText(11), true);
  EXPECT_FALSE(std::filesystem::exists(service.outFile("stopped.prn")));
}

// The program on a machine of the tests, as the terminal program builds it:
// the printer behind the presenting one.
struct ScreenWithPrinter {
  // `printer` is wrapped by `shown`, and `shown` is what the program sees; the callback does
  // nothing. The exercise is read after startUp and then computed, so there is a finished plan to
  // print when the first key arrives.
  explicit ScreenWithPrinter(const std::string& spec)
      : printer(makePrinter(spec)), shown(*printer, [] {}),
        sys{Platform{h.machine.platform().screen, h.machine.platform().keyboard, h.machine.platform().clock,
                     h.machine.platform().speaker, shown, h.machine.platform().files, h.machine.platform().shell}} {
    startUp(sys);
    readNavexFile(kExercise, "NAVEX07.DTA", sys.ex);
    computePlan(sys.ex);
  }
  void run(const std::string& keys) {
    h.keys(keys);
    test::untilScriptEnds([&] { runMenus(sys); });
  }
  std::string row(int r) { return cp437ToUtf8(h.screen().rowText(r), true); }

  // The order of these members matters: each is built from those above it, and they are destroyed
  // in reverse, so the machine and the printers outlive `sys`.
  test::Harness h{false};
  std::unique_ptr<Printer> printer;
  PresentingPrinter shown;
  System sys;
};

// Jobs are named by the printout, in batch and on the screen, and the
// screen says which job it was.
TEST(PrintService, JobsCarryThePrintoutsName) {
  REQUIRE_CUPS(service);
  service.addQueue("fine", "testfile:" + service.outFile("fine.prn"));
  TempDir dir;
  dir.write("NAVEX07.DTA", kExercise);
  for (const auto& [command, title] : {std::pair{"plan", "NAVEX07 plan\n"}, std::pair{"form", "NAVEX07 form\n"}}) {
    // Removes the title left by the previous command, so the comparison can only see the one from
    // this run.
    std::filesystem::remove(service.outFile("fine.prn.title"));
    const Outcome r = korvale(dir, service, std::string(command) + " --print --printer lp:fine NAVEX07.DTA");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(service.read("fine.prn.title"), title) << command;
  }

  // Must come after REQUIRE_CUPS, which sets the server address this printer uses.
  ScreenWithPrinter screen("lp:fine");
  std::filesystem::remove(service.outFile("fine.prn.title"));
  screen.run("<F6>");
  EXPECT_EQ(service.read("fine.prn.title"), "NAVEX07 form\n");
  EXPECT_EQ(screen.row(24).rfind("Printout sent to print queue fine as job fine-", 0), 0u) << screen.row(24);
}

// A queue that takes no job: the printer window, and on row 24 what the
// print service said about it.
TEST(PrintService, WhyTheServiceRefusedStandsOnRow24) {
  REQUIRE_CUPS(service);
  service.addQueue("paused", "testfile:" + service.outFile("paused.prn"));
  // The text after -r becomes the queue's stated reason, which the second case below looks for on
  // the screen.
  ASSERT_EQ(service.admin("cupsdisable", "-r 'Paper jam in tray 2' paused"), 0);
  // The paused queue appears twice, once for the program's own wording and once for the reason
  // given by the service.
  const struct {
    const char* printer;
    const char* says;
  } cases[] = {
      {"lp:paused", "Printer lp:paused (queue paused is stopped: "},
      {"lp:paused", "Paper jam in tray 2"},
      {"lp:nosuch", "Printer lp:nosuch (no print queue nosuch)"},
  };
  for (const auto& c : cases) {
    // A new screen for each case, so row 24 cannot still hold the message of the one before.
    ScreenWithPrinter screen(c.printer);
    screen.run("<F5>");
    EXPECT_NE(screen.row(11).find("PRINTER NOT READY. CHECK PRINTER AND TRY AGAIN"), std::string::npos) << c.printer;
    EXPECT_NE(screen.row(24).find(c.says), std::string::npos) << c.printer << ": " << screen.row(24);
    // The soft keys must still be shown after the failed printout.
    EXPECT_TRUE(screen.h.screen().softKeysShown());
  }
  EXPECT_FALSE(std::filesystem::exists(service.outFile("paused.prn")));
}

// A service that takes the connection and never answers: every connection
// it accepts stays open and silent until it ends.
class SilentService {
 public:
  SilentService() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener_, 64) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      server_ = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    // The kernel completes each connect from the backlog; nobody reads.
  }
  ~SilentService() { ::close(listener_); }
  SilentService(const SilentService&) = delete;
  SilentService& operator=(const SilentService&) = delete;
  const std::string& server() const { return server_; }

 private:
  int listener_ = -1;
  std::string server_;
};

TEST(PrintService, AServiceThatNeverAnswersIsSaidSoInSeconds) {
  SilentService silent;
  ASSERT_FALSE(silent.server().empty());
  TempDir dir;
  dir.write("NAVEX07.DTA", kExercise);
  for (const char* printer : {"lp:raw", "lp"}) {
    SCOPED_TRACE(printer);
    const auto start = std::chrono::steady_clock::now();
    const int status = shell("cd '" + dir.path() + "' && env -u KORVALE_PRINTER CUPS_SERVER=" + silent.server() +
                             " timeout 60 '" KORVALE_BINARY_DIR "/korvale' plan --print --printer " + printer +
                             " NAVEX07.DTA >/dev/null 2>stderr.txt");
    const auto seconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count() / 1000.0;
    EXPECT_EQ(status, 1);
    EXPECT_NE(dir.read("stderr.txt").find("printer not ready: printer " + std::string(printer) +
                                          " (the print service at " + silent.server() + " does not answer)"),
              std::string::npos)
        << dir.read("stderr.txt");
    EXPECT_LT(seconds, 10.0) << "the service's silence was waited out";
  }
  // The same on the screen, and within a second of a stop.
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "waited");
    ::setenv("CUPS_SERVER", silent.server().c_str(), 1);
    ScreenWithPrinter screen("lp:raw");
    int asked = 0;
    const auto start = std::chrono::steady_clock::now();
    PrintStopCheck check([&] {
      ++asked;
      return stop && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(500) ? SIGTERM : 0;
    });
    screen.run("<F5>");
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ::unsetenv("CUPS_SERVER");
    EXPECT_NE(screen.row(11).find("PRINTER NOT READY. CHECK PRINTER AND TRY AGAIN"), std::string::npos);
    EXPECT_NE(screen.row(24).find("does not answer"), std::string::npos) << screen.row(24);
    EXPECT_GT(asked, 0);
    if (stop) {
      EXPECT_LT(ms, 1500) << "a stop waited for the service";
    } else {
      EXPECT_LT(ms, 10000);
    }
  }
}

}  // namespace
}  // namespace korvale
