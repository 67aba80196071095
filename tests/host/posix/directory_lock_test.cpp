// One program per working directory: the lock is the directory's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "host/posix/host_env.h"
#include "support/test_support.h"

namespace korvale {
namespace {

using State = DirectoryLock::State;

TEST(DirectoryLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  test::TempDir dir;
  std::optional<DirectoryLock> first(std::in_place, dir.path());
  EXPECT_EQ(first->state(), State::Held);
  EXPECT_EQ(DirectoryLock(dir.path()).state(), State::TakenByAnother);
  first.reset();
  EXPECT_EQ(DirectoryLock(dir.path()).state(), State::Held);
  // Nothing is made in the directory for it.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(DirectoryLock(dir.file("missing")).state(), State::NotPossible);
}

}  // namespace
}  // namespace korvale
