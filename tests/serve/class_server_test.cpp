// The class server over loopback: students at once, refusals, hostile
// requests, slow connections, the instructor's token and a clean stop.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "app/batch.h"
#include "grading/answers_csv.h"
#include "serve/serve_support.h"
#include "support/exercises.h"

namespace korvale {
namespace {

using test::HttpReply;
using test::httpGet;
using test::TempDir;
using test::workedExampleFile;
using test::httpPost;
using test::rawRequest;
using test::servedExercise;
using test::ServedClass;

std::string planBody(const std::string& name, const std::string& cells = "th1=345&mm1=8&ss1=22") {
  return "exercise=0&student=" + name + "&" + cells;
}

TEST(ClassServer, ServesTheStudentPageWithEveryCellLabelled) {
  ServedClass c({servedExercise("07")});
  const auto page = httpGet(c.port, "/");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page.header("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  for (int leg = 1; leg <= 3; ++leg)
    for (const char* cell : {"tt", "th", "gs", "mm", "ss"}) {
      const std::string id = cell + std::to_string(leg);
      EXPECT_NE(page.body.find("<label class=\"sr\" for=\"" + id + "\">"), std::string::npos) << id;
      EXPECT_NE(page.body.find("<input id=\"" + id + "\" name=\"" + id + "\""), std::string::npos) << id;
    }
  EXPECT_NE(page.body.find("NAVEX <b>07</b>"), std::string::npos);
  EXPECT_NE(page.body.find("WIND 270/20 KTS"), std::string::npos);
  EXPECT_EQ(httpGet(c.port, "/style.css").status, 200);
  EXPECT_EQ(httpGet(c.port, "/app.js").status, 200);
}

TEST(ClassServer, AnswersASubmissionWithItsReportAfterStoringIt) {
  ServedClass c({servedExercise("07")});
  const auto reply = httpPost(c.port, "/submit", planBody("%3Cscript%3Ealert(1)%3C%2Fscript%3E"));
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_NE(reply.body.find("Your plan is stored."), std::string::npos);
  EXPECT_NE(reply.body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(reply.body.find("<script>alert"), std::string::npos);
  EXPECT_NE(reply.body.find("TOTAL PENALTIES FOR PREPARATION OF FLIGHT PLAN:"), std::string::npos);
  // Already in the file when the answer came.
  EXPECT_NE(c.dir->read("answers.csv").find("<script>alert(1)</script>,1,,345,,08,22,"), std::string::npos);

  const auto again = httpPost(c.port, "/submit", planBody("%3Cscript%3Ealert(1)%3C%2Fscript%3E"));
  EXPECT_EQ(again.status, 409);
  EXPECT_NE(again.body.find("has already submitted a plan"), std::string::npos);

  const auto bad = httpPost(c.port, "/submit", planBody("Bob", "th1=361&mm2=75"));
  EXPECT_EQ(bad.status, 422);
  EXPECT_NE(bad.body.find("&quot;361&quot; is above 360"), std::string::npos);
  EXPECT_NE(bad.body.find("&quot;75&quot; is above 59"), std::string::npos);
  EXPECT_NE(bad.body.find("value=\"361\""), std::string::npos);  // what was typed stays
}

TEST(ClassServer, ManyStudentsAtOnceAreEachStoredOnce) {
  ServedClass c({servedExercise("07")});
  constexpr int kStudents = 40;
  std::vector<std::thread> students;
  std::vector<int> status(kStudents);
  for (int i = 0; i < kStudents; ++i)
    students.emplace_back([&, i] {
      status[static_cast<std::size_t>(i)] =
          httpPost(c.port, "/submit", planBody("student" + std::to_string(i), "th1=" + std::to_string(300 + i))).status;
    });
  for (auto& t : students) t.join();
  for (int s : status) EXPECT_EQ(s, 200);
  const ServeExercise e = servedExercise("07");
  const AnswersParse parsed =
      parseAnswersCsv(c.dir->read("answers.csv"), {AnswersExercise{e.file, e.exercise.navexIdent, e.legs}});
  ASSERT_TRUE(parsed.errors.empty());
  EXPECT_EQ(parsed.students.size(), static_cast<std::size_t>(kStudents));
  EXPECT_EQ(c.room->plans().size(), static_cast<std::size_t>(kStudents));
}

TEST(ClassServer, HostileRequestsGetA4xxAndTheServerGoesOn) {
  ServedClass c({servedExercise("07")});
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  auto posted = [&](const std::string& body) {
    return "POST /submit HTTP/1.1\r\nHost: x\r\n" + form + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  };
  const std::vector<std::pair<std::string, int>> requests = {
      {"GARBAGE\r\n\r\n", 400},
      {"GET / HTTP/9.9\r\n\r\n", 400},
      {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 400},  // TLS to a plain port
      {"GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404},
      {"GET /style.css/../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404},
      {"GET http://evil/ HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"DELETE / HTTP/1.1\r\nHost: x\r\n\r\n", 405},
      {"GET /?x=7 HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"GET /submit HTTP/1.1\r\nHost: x\r\n\r\n", 405},
      {"POST /submit HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n\r\nabc", 415},
      {posted("a=%G"), 400},
      {posted("exercise=0&student=%FF"), 400},
      {posted("exercise=0&student=%C3%28"), 400},
      {posted("exercise=5&student=Ann"), 400},
      {posted("exercise=0&student=Ann&evil=1"), 400},
      {posted("exercise=0&student=Ann&th1=1&th1=2"), 400},
      {posted("exercise=0&student=A%0Anne"), 400},
      {"POST /submit HTTP/1.1\r\nHost: x\r\n" + form + "Content-Length: 99999999\r\n\r\n", 413},
      {"GET / HTTP/1.1\r\nHost: x\r\nX: " + std::string(20000, 'a') + "\r\n\r\n", 431},
      {"GET /teacher/0123 HTTP/1.1\r\nHost: x\r\n\r\n", 403},
      {"GET /teacher/" + std::string(32, '0') + "/marks.csv HTTP/1.1\r\nHost: x\r\n\r\n", 403},
      {"GET /report/none HTTP/1.1\r\nHost: x\r\n\r\n", 404},
      {"GET /check?cell=evil&value=1 HTTP/1.1\r\nHost: x\r\n\r\n", 400},
  };
  for (auto [bytes, status] : requests) {
    // One request a connection: the server closes it after the answer.
    if (const auto host = bytes.find("Host: x\r\n"); host != std::string::npos)
      bytes.insert(host + 9, "Connection: close\r\n");
    const auto reply = rawRequest(c.port, bytes);
    EXPECT_EQ(reply.status, status) << bytes.substr(0, 60);
    EXPECT_FALSE(reply.body.empty()) << bytes.substr(0, 60);
  }
  EXPECT_EQ(httpGet(c.port, "/").status, 200);
  EXPECT_TRUE(c.room->plans().empty());
  EXPECT_EQ(c.dir->read("answers.csv"), "student,leg,tt,th,gs,minutes,seconds,submitted\n");
  EXPECT_EQ(c.log.str().find(c.token), std::string::npos);
}

TEST(ClassServer, TheInstructorPagesNeedTheToken) {
  ServedClass c({servedExercise("07")}, {"Ann", "Bob"});
  ASSERT_EQ(httpPost(c.port, "/submit", planBody("Ann")).status, 200);
  const std::string base = "/teacher/" + c.token;
  const auto page = httpGet(c.port, base);
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("Submitted: 1 of 2"), std::string::npos);
  EXPECT_NE(page.body.find("Missing: <span id=\"missing\">Bob</span>"), std::string::npos);
  EXPECT_NE(page.body.find(">Ann</a></th><td data-label=\"Exercise\">07</td>"), std::string::npos);
  const auto report = httpGet(c.port, base + "/report?student=Ann");
  EXPECT_EQ(report.status, 200);
  EXPECT_NE(report.body.find("STUDENT: <b>Ann</b>"), std::string::npos);
  EXPECT_EQ(httpGet(c.port, base + "/report?student=Nobody").status, 404);
  const auto table = httpGet(c.port, base + "/table.json");
  EXPECT_NE(table.body.find("\"student\":\"Ann\""), std::string::npos);
  EXPECT_EQ(httpGet(c.port, base + "/table.json?since=" + std::to_string(c.room->version())).status, 204);
  EXPECT_EQ(httpGet(c.port, base + "/marks.csv").body, "marks");
  std::string wrong = c.token;
  wrong[5] = wrong[5] == 'a' ? 'b' : 'a';
  EXPECT_EQ(httpGet(c.port, "/teacher/" + wrong).status, 403);
  EXPECT_EQ(httpPost(c.port, "/teacher/" + wrong + "/reopen", "student=Ann").status, 403);
  EXPECT_FALSE(c.room->plans().front().reopened);

  // Reopen lets Ann submit again.
  EXPECT_EQ(httpPost(c.port, "/submit", planBody("Ann")).status, 409);
  const auto reopened = httpPost(c.port, base + "/reopen", "student=Ann");
  EXPECT_EQ(reopened.status, 303);
  EXPECT_EQ(reopened.header("Location"), base);
  EXPECT_EQ(httpPost(c.port, "/submit", planBody("Ann", "th1=348")).status, 200);
  EXPECT_EQ(c.room->plans().size(), 1u);
}

TEST(ClassServer, HeldReportsWaitForTheRelease) {
  ServedClass c({servedExercise("07")}, {}, ReportsWhen::Later);
  const auto stored = httpPost(c.port, "/submit", planBody("Ann"));
  ASSERT_EQ(stored.status, 303);
  const std::string where = stored.header("Location");
  ASSERT_EQ(where.rfind("/report/", 0), 0u);
  const auto held = httpGet(c.port, where);
  EXPECT_NE(held.body.find("Your plan is stored"), std::string::npos);
  EXPECT_EQ(held.body.find("TOTAL PENALTIES"), std::string::npos);
  EXPECT_EQ(httpPost(c.port, "/teacher/" + c.token + "/release", "").status, 303);
  EXPECT_NE(httpGet(c.port, where).body.find("TOTAL PENALTIES"), std::string::npos);
}

TEST(ClassServer, SlowAndIdleConnectionsAreEnded) {
  ServerLimits limits;
  limits.readTime = std::chrono::milliseconds(300);
  ServedClass c({servedExercise("07")}, {}, ReportsWhen::AtOnce, limits);
  namespace net = boost::asio;
  net::io_context io;
  net::ip::tcp::socket idle(io), slow(io);
  idle.connect({net::ip::make_address("127.0.0.1"), c.port});
  slow.connect({net::ip::make_address("127.0.0.1"), c.port});
  net::write(slow, net::buffer(std::string("GET / HTTP/1.1\r\nHost:")));
  const auto start = std::chrono::steady_clock::now();
  std::string rest;
  boost::system::error_code ec;
  net::read(idle, net::dynamic_buffer(rest), ec);
  net::read(slow, net::dynamic_buffer(rest), ec);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(httpGet(c.port, "/").status, 200);
}

TEST(ClassServer, OneAddressCannotHoldTheServer) {
  ServerLimits limits;
  limits.connections = 40;
  limits.connectionsPerAddress = 8;
  ServedClass c({servedExercise("07")}, {}, ReportsWhen::AtOnce, limits);
  namespace net = boost::asio;
  net::io_context io;
  // One client opens every connection the server holds and sends nothing.
  std::vector<net::ip::tcp::socket> held;
  for (std::size_t i = 0; i < limits.connections; ++i) {
    held.emplace_back(io);
    held.back().connect({net::ip::make_address("127.0.0.1"), c.port});
  }
  // Another machine (another address of loopback) gets its page at once.
  const auto start = std::chrono::steady_clock::now();
  const auto page = rawRequest(c.port, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "127.0.0.2");
  EXPECT_EQ(page.status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // The connections beyond the first client's share were ended at once
  // (their ends are in by now; the rest are held, and read nothing).
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::size_t ended = 0;
  for (auto& s : held) {
    s.non_blocking(true);
    char byte;
    boost::system::error_code ec;
    s.read_some(net::buffer(&byte, 1), ec);
    if (ec == net::error::eof || ec == net::error::connection_reset) ++ended;
  }
  EXPECT_EQ(ended, limits.connections - limits.connectionsPerAddress);
  // When the first client lets go, its addresses are served again.
  held.clear();
  EXPECT_EQ(httpGet(c.port, "/").status, 200);
}

TEST(ClassServer, ABigClassPdfHoldsUpNoSubmission) {
  // A class of 10,000 stored plans and its PDF made by `korvale mark`.
  TempDir dir;
  dir.write("NAVEX07.DTA", workedExampleFile("07"));
  std::string answers = "student,leg,tt,th,gs,minutes,seconds,submitted\n";
  for (int i = 0; i < 10000; ++i)
    for (int leg = 1; leg <= 3; ++leg)
      answers += "s" + std::to_string(i) + "," + std::to_string(leg) + ",," + std::to_string(300 + leg) +
                 ",,08,22,2027-01-04 10:00:00\n";
  dir.write("answers.csv", answers);
  std::atomic<std::chrono::steady_clock::rep> made{0};  // the last PDF's making time
  auto markPdf = [&](const std::string& answersFile, std::ostream& out, std::ostream& err) {
    HostOptions mark;
    mark.command = Command::Mark;
    mark.arguments = {dir.file("NAVEX07.DTA")};
    mark.answers = dir.file(answersFile);
    mark.pdfOut = "-";
    return runBatch(mark, out, err);
  };
  {
    // A host without the PDF's font makes no PDF at all.
    dir.write("one.csv", answers.substr(0, answers.find("s1,")));
    std::ostringstream out, err;
    if (markPdf("one.csv", out, err) != 0) GTEST_SKIP() << "no PDF is made here: " << err.str();
  }
  MarksMaker pdf = [&](std::string& bytes, std::string& error) {
    const auto begun = std::chrono::steady_clock::now();
    std::ostringstream out, err;
    const int status = markPdf("answers.csv", out, err);
    bytes = out.str();
    error = err.str();
    made = (std::chrono::steady_clock::now() - begun).count();
    return status == 0;
  };
  ServedClass c({servedExercise("07")}, {}, ReportsWhen::AtOnce, {}, &dir, pdf);
  ASSERT_EQ(c.room->plans().size(), 10000u);
  HttpReply download;
  std::thread instructor([&] { download = httpGet(c.port, "/teacher/" + c.token + "/marks.pdf"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto sent = std::chrono::steady_clock::now();
  const auto reply = httpPost(c.port, "/submit", planBody("Ann"));
  const auto answered = std::chrono::steady_clock::now() - sent;
  instructor.join();
  EXPECT_EQ(reply.status, 200);
  ASSERT_EQ(download.status, 200) << download.body.substr(0, 200);
  EXPECT_EQ(download.body.rfind("%PDF-", 0), 0u);
  const std::chrono::steady_clock::duration pdfTime(made.load());
  EXPECT_GT(pdfTime, std::chrono::milliseconds(500));  // else this proves nothing
  EXPECT_LT(answered * 4, pdfTime);
}

TEST(ClassServer, ADownloadMadeWhilePlansAreStoredHoldsThem) {
  // The maker reads the file while a plan is written: it is made again, and
  // the answer holds every plan stored before it.
  std::atomic<int> made{0};
  TempDir dir;
  MarksMaker slow = [&](std::string& bytes, std::string&) {
    ++made;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    bytes = dir.read("answers.csv");
    return true;
  };
  ServedClass c({servedExercise("07")}, {}, ReportsWhen::AtOnce, {}, &dir, slow);
  ASSERT_EQ(httpPost(c.port, "/submit", planBody("Ann")).status, 200);
  HttpReply download;
  std::thread instructor([&] { download = httpGet(c.port, "/teacher/" + c.token + "/marks.pdf"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(httpPost(c.port, "/submit", planBody("Bob")).status, 200);
  instructor.join();
  EXPECT_EQ(download.status, 200);
  EXPECT_NE(download.body.find("Bob,1,"), std::string::npos);
  EXPECT_EQ(made.load(), 2);
}

TEST(ClassServer, AStopFinishesTheRequestBegun) {
  ServedClass c({servedExercise("07")});
  namespace net = boost::asio;
  net::io_context io;
  net::ip::tcp::socket begun(io), waiting(io);
  begun.connect({net::ip::make_address("127.0.0.1"), c.port});
  waiting.connect({net::ip::make_address("127.0.0.1"), c.port});
  const std::string body = planBody("Ann");
  net::write(begun, net::buffer("POST /submit HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded"
                                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  c.server->stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  net::write(begun, net::buffer(body));
  std::string answer;
  boost::system::error_code ec;
  net::read(begun, net::dynamic_buffer(answer), ec);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 100);
  EXPECT_NE(answer.find("Connection: close"), std::string::npos);
  std::string nothing;
  net::read(waiting, net::dynamic_buffer(nothing), ec);
  EXPECT_TRUE(nothing.empty());
  c.thread.join();
  EXPECT_EQ(c.room->plans().size(), 1u);
}

TEST(ClassServer, TokenComparisonLooksAtTheWholeSecret) {
  EXPECT_TRUE(sameSecret("abc", "abc"));
  EXPECT_FALSE(sameSecret("abd", "abc"));
  EXPECT_FALSE(sameSecret("ab", "abc"));
  EXPECT_FALSE(sameSecret("abcd", "abc"));
  EXPECT_FALSE(sameSecret("", "abc"));
}

}  // namespace
}  // namespace korvale
