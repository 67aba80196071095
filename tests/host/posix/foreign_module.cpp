// A stand-in for a printing module that someone else put where korvale
// looks for its modules: loading it runs its constructor, which leaves the
// file that KORVALE_TEST_MARK names.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void leaveMark() {
  if (const char* mark = std::getenv("KORVALE_TEST_MARK")) {
    if (std::FILE* f = std::fopen(mark, "w")) std::fclose(f);
  }
}

}  // namespace
