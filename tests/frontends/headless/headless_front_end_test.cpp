#include "frontends/headless/headless.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "support/test_support.h"

using namespace korvale;

namespace {

TEST(HeadlessFrontEnd, TheFirstWaitRunsTheTaskOnceThenKeysComeFromTheScript) {
  test::TempDir dir;
  HeadlessMachine machine(std::make_unique<HostFiles>(dir.path(), std::map<char, std::string>{}));
  HeadlessFrontEnd frontEnd(machine);
  FrontEnd& io = frontEnd;
  int runs = 0;
  io.afterFirstFrame([&] { ++runs; });
  machine.keys.add("a<F1>");
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(io.keys().nextKey(-1), Key::character('a'));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(io.keys().nextKey(-1), Key::function(1));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(frontEnd.frames, 2);  // each wait shows the screen first
  EXPECT_THROW(io.keys().nextKey(-1), ScriptEnded);
  EXPECT_EQ(&io.clock(), &machine.clock);
}

}  // namespace
