#include "app/options.h"

#include <gtest/gtest.h>

namespace korvale {
namespace {

TEST(Options, DirDrivesPrinterEditor) {
  HostOptions o = parseOptions({"--dir", "/w", "--drive", "b=/media/b", "--drive", "A=/a", "--printer", "none",
                                "--editor", "nano"},
                               {{"KORVALE_DRIVE_C", "/c"}, {"KORVALE_DRIVE_B", "/env-b"}});
  EXPECT_EQ(o.command, Command::Run);
  EXPECT_EQ(o.workDir, "/w");
  EXPECT_EQ(o.drives.at('A'), "/a");
  EXPECT_EQ(o.drives.at('B'), "/media/b");  // the option beats the environment
  EXPECT_EQ(o.drives.at('C'), "/c");
  EXPECT_EQ(o.printer, "none");
  EXPECT_EQ(o.editor, "nano");
}

TEST(Options, CommandsAndTheirArguments) {
  EXPECT_EQ(parseOptions({"init", "DIR"}, {}).command, Command::Init);
  EXPECT_EQ(parseOptions({"--help"}, {}).command, Command::Help);
  EXPECT_EQ(parseOptions({"--version"}, {}).command, Command::Version);
  HostOptions p = parseOptions({"plan", "--csv", "a.DTA", "b.DTA"}, {});
  EXPECT_EQ(p.command, Command::Plan);
  EXPECT_TRUE(p.csv);
  EXPECT_EQ(p.arguments.size(), 2u);
  EXPECT_EQ(parseOptions({"form", "--pdf", "out.pdf", "x"}, {}).pdfOut, "out.pdf");
  HostOptions m = parseOptions({"mark", "NAVEX07.DTA", "--answers", "class.csv", "--csv"}, {});
  EXPECT_EQ(m.command, Command::Mark);
  EXPECT_EQ(m.arguments, std::vector<std::string>{"NAVEX07.DTA"});
  EXPECT_EQ(m.answers, "class.csv");
  EXPECT_TRUE(m.csv);
  HostOptions i = parseOptions({"ipex", "--cp437", "A/IPEX07.DTA"}, {});
  EXPECT_EQ(i.command, Command::Ipex);
  EXPECT_TRUE(i.cp437);
  EXPECT_EQ(i.arguments, std::vector<std::string>{"A/IPEX07.DTA"});
}

TEST(Options, MistakesAreExplained) {
  const std::vector<std::vector<std::string>> bad = {
      {"--drive", "Z=/z"}, {"--drive", "AB=/x"}, {"--drive", "A"}, {"--dir"}, {"--bogus"},
      {"init"},            {"plan"},             {"stray"},        {"form", "--csv", "x"},
      {"mark", "x"},       {"mark", "--answers", "a.csv"},   {"mark", "x", "y", "--answers", "a.csv"},
      {"plan", "x", "--answers", "a.csv"},   {"mark", "x", "--answers", "a.csv", "--pdf", "o.pdf"},
      {"mark", "x", "--answers"},            {"ipex"},            {"ipex", "--csv", "x"}};
  for (const auto& args : bad) {
    EXPECT_THROW(parseOptions(args, {}), OptionsError) << args.front();
  }
  EXPECT_THROW(parseOptions({}, {{"KORVALE_DRIVE_Q", "/q"}}), OptionsError);
}

}  // namespace
}  // namespace korvale
