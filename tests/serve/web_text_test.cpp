// The form bodies of the class's pages, UTF-8 and escaping.
#include <gtest/gtest.h>

#include "serve/web_text.h"

namespace korvale {
namespace {

struct FormCase {
  std::string body;
  std::vector<std::pair<std::string, std::string>> fields;  // empty with a problem
  std::string problem;
};

TEST(FormDecoder, TakesWellFormedBodiesAndRefusesTheRest) {
  const std::vector<FormCase> cases = {
      {"", {}, ""},
      {"a=1", {{"a", "1"}}, ""},
      {"student=Ann+Lee&th1=90", {{"student", "Ann Lee"}, {"th1", "90"}}, ""},
      {"a=%3Cscript%3E&b=%c3%a9", {{"a", "<script>"}, {"b", "\xC3\xA9"}}, ""},
      {"a=&b", {{"a", ""}, {"b", ""}}, ""},
      {"&&a=1&&", {{"a", "1"}}, ""},
      {"a=1=2", {{"a", "1=2"}}, ""},
      {"a=%", {}, "the form is not properly encoded"},
      {"a=%4", {}, "the form is not properly encoded"},
      {"a=%zz", {}, "the form is not properly encoded"},
      {"a=%ff", {}, "the form is not UTF-8 text"},
      {"a=%c0%af", {}, "the form is not UTF-8 text"},          // overlong "/"
      {"a=%ed%a0%80", {}, "the form is not UTF-8 text"},       // a surrogate
      {"=1", {}, "the form has a field without a name"},
      {"a=1&a=2", {}, "the form has the field a twice"},
      {"a=" + std::string(600, 'x'), {}, "the form is not properly encoded"},
      {std::string(40, 'n') + "=1", {}, "the form is not properly encoded"},
  };
  for (const FormCase& c : cases) {
    std::string problem;
    const auto fields = decodeForm(c.body, problem);
    if (c.problem.empty()) {
      ASSERT_TRUE(fields) << c.body << ": " << problem;
      ASSERT_EQ(fields->size(), c.fields.size()) << c.body;
      for (std::size_t i = 0; i < c.fields.size(); ++i) {
        EXPECT_EQ((*fields)[i].name, c.fields[i].first) << c.body;
        EXPECT_EQ((*fields)[i].value, c.fields[i].second) << c.body;
      }
    } else {
      EXPECT_FALSE(fields) << c.body;
      EXPECT_EQ(problem, c.problem) << c.body;
    }
  }
}

TEST(FormDecoder, RefusesMoreFieldsThanAPlanHas) {
  std::string body;
  for (std::size_t i = 0; i <= kMaxFormFields; ++i) body += "f" + std::to_string(i) + "=1&";
  std::string problem;
  EXPECT_FALSE(decodeForm(body, problem));
  EXPECT_EQ(problem, "the form has too many fields");
}

TEST(WebText, EscapesNamesForHtmlJsonAndUrls) {
  EXPECT_EQ(htmlEscaped("<script>alert(\"x\")&'</script>"),
            "&lt;script&gt;alert(&quot;x&quot;)&amp;&#39;&lt;/script&gt;");
  EXPECT_EQ(jsonEscaped("a\"b\\c\n</script>"), "a\\\"b\\\\c\\u000a\\u003c/script\\u003e");
  EXPECT_EQ(urlEncoded("a b/é"), "a%20b%2F%C3%A9");
  EXPECT_EQ(queryValue("x=1&y=a+b", "y"), "a b");
  EXPECT_FALSE(queryValue("x=%", "x"));
}

TEST(WebText, Utf8CheckFollowsTheStandard) {
  EXPECT_TRUE(isUtf8("plain"));
  EXPECT_TRUE(isUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
  EXPECT_FALSE(isUtf8("\x80"));
  EXPECT_FALSE(isUtf8("\xC3"));
  EXPECT_FALSE(isUtf8("\xE0\x80\xAF"));      // overlong
  EXPECT_FALSE(isUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
}

}  // namespace
}  // namespace korvale
