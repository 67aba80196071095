// Output names Windows cannot keep as they are written, refused on Windows
// before anything is written, kept on the other hosts.
#include <gtest/gtest.h>

#include "host/output_names.h"

namespace korvale {
namespace {

TEST(OutputNames, WhatWindowsCannotKeepIsNamed) {
  struct Case {
    const char* path;
    const char* problem;  // a piece of the reason; empty: a name Windows keeps
  } cases[] = {
      {"out.pdf", ""},
      {"C:\\kv\\J\xC3\xBCrgen M\xC3\xBCller\\out.pdf", ""},
      {"..\\prints/out.pdf", ""},
      {"\\\\?\\C:\\kv\\out.pdf", ""},
      {"console.pdf", ""},
      {"COM10.pdf", ""},
      {"out.pdf.", "dot at the end"},
      {"outdir.", "dot at the end"},
      {"outdir.\\out.pdf", "dot at the end"},
      {"out.pdf ", "blank at the end"},
      {"out.pdf:stream", "stream"},
      {"C:\\kv\\out.pdf:stream", "stream"},
      {"NUL", "device"},
      {"AUX", "device"},
      {"nul.pdf", "device"},
      {"COM1.pdf", "device"},
      {"con", "device"},
      {"CON", "device"},
      {"prints\\LPT9.txt", "device"},
      {"NUL .pdf", "device"},
      {"CONOUT$", "device"},
      {"\\\\.\\NUL", "device"},
      {"out|x.pdf", "< > \" | * ?"},
      {"out\nx.pdf", "control characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string why = windowsNameProblem(c.path);
    if (*c.problem == '\0') {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(c.problem), std::string::npos) << why;
    }
#ifdef _WIN32
    EXPECT_EQ(outputNameProblem(c.path), why);
#else
    EXPECT_EQ(outputNameProblem(c.path), "");
#endif
  }
}

}  // namespace
}  // namespace korvale
