// korvale plan --csv: each row carries its exercise, so rows of several
// files stand apart.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/exercises.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using test::TempDir;

std::string csvOf(const TempDir& dir, const std::string& files, int& status) {
  const std::string command = "cd '" + dir.path() + "' && '" KORVALE_BINARY_DIR "/korvale' plan --csv " + files +
                              " >out.csv 2>err.txt";
  int raw = std::system(command.c_str());
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return dir.read("out.csv");
}

// Splits a CSV line into fields, quotes taken off.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      out.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

TEST(PlanCsv, EveryRowCarriesItsExerciseAndTheLegTimeInSeconds) {
  TempDir dir;
  dir.write("NAVEX07.DTA", test::workedExampleFile("07"));
  // An ident with a comma; a wind of 12.5 kts and a TAS of 90.5 (written by other means).
  dir.write("NAVEX08.DTA", "\",8\",1,2,45,12.5,90.5,\"23:50:00\",15,0\r\n180,30\r\n10,61.7\r\n");
  int status = -1;
  std::istringstream csv(csvOf(dir, "NAVEX08.DTA NAVEX07.DTA", status));
  EXPECT_EQ(status, 0);
  EXPECT_NE(csv.str().find(",\",8\","), std::string::npos) << "the ident with a comma is quoted";
  std::string line;
  ASSERT_TRUE(std::getline(csv, line));
  const std::vector<std::string> header = fields(line);
  ASSERT_EQ(header.size(), 18u) << line;
  auto column = [&](const std::string& name) {
    for (std::size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return i;
    ADD_FAILURE() << "no column " << name;
    return std::size_t{0};
  };
  std::vector<std::vector<std::string>> rows;
  while (std::getline(csv, line)) rows.push_back(fields(line));
  ASSERT_EQ(rows.size(), 5u);

  const struct {
    const char* file;
    const char* ident;
    const char* wind;
    const char* windSpeed;
    const char* tas;
    const char* takeOff;
    const char* passStart;
    const char* total;
    const char* landing;
  } exercises[] = {
      {"NAVEX08.DTA", ",8", "45", "12.5", "90.5", "23:50:00", "00:05:00", "91.7", "01:11:00"},
      {"NAVEX07.DTA", "07", "270", "20", "100", "10:00:00", "10:05:00", "44.3", "10:36:00"},
  };
  const int legsOf[] = {2, 3};
  std::size_t r = 0;
  for (int e = 0; e < 2; ++e) {
    for (int leg = 1; leg <= legsOf[e]; ++leg, ++r) {
      const auto& row = rows[r];
      ASSERT_EQ(row.size(), header.size()) << "row " << r;
      const auto& x = exercises[e];
      EXPECT_EQ(row[column("file")], x.file);
      EXPECT_EQ(row[column("ident")], x.ident);
      EXPECT_EQ(row[column("wind_from_deg")], x.wind);
      EXPECT_EQ(row[column("wind_kts")], x.windSpeed);
      EXPECT_EQ(row[column("tas_kts")], x.tas);
      EXPECT_EQ(row[column("take_off_time")], x.takeOff);
      EXPECT_EQ(row[column("pass_start_time")], x.passStart);
      EXPECT_EQ(row[column("total_distance_nm")], x.total);
      EXPECT_EQ(row[column("landing_time")], x.landing);
      EXPECT_EQ(row[column("leg")], std::to_string(leg));
      const std::string mmss = row[column("leg_time_mmss")];
      ASSERT_EQ(mmss.size(), 5u) << mmss;
      EXPECT_EQ(row[column("leg_time_s")], std::to_string(std::stoi(mmss.substr(0, 2)) * 60 + std::stoi(mmss.substr(3))))
          << mmss;
    }
  }
  // The 170-degree turn of NAVEX08's second leg is a procedure turn: one
  // minute in the schedule, not in the leg time.
  EXPECT_EQ(rows[0][column("procedure_turn")], "0");
  EXPECT_EQ(rows[1][column("procedure_turn")], "1");
}

// A file name with a double quote and a comma: the field is quoted and the
// quote written twice, so the row keeps its columns.
TEST(PlanCsv, AFileNameWithAQuoteIsEscaped) {
  TempDir dir;
  dir.write("say \"hi\",07.DTA", "\"07\",500000,1,270,20,100,\"10:00:00\",5,4\r\n360,50\r\n");
  int status = -1;
  const std::string csv = csvOf(dir, "'say \"hi\",07.DTA'", status);
  EXPECT_EQ(status, 0) << dir.read("err.txt");
  const std::vector<std::string> rows = test::linesOf(csv);
  ASSERT_EQ(rows.size(), 2u) << csv;
  EXPECT_EQ(rows[1].rfind("\"say \"\"hi\"\",07.DTA\",07,", 0), 0u) << rows[1];
  EXPECT_EQ(fields(rows[1]).size(), fields(rows[0]).size());
  EXPECT_EQ(fields(rows[1])[0], "say \"hi\",07.DTA");
}

}  // namespace
}  // namespace korvale
