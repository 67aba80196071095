#pragma once
// The texts of the class's browser pages: the form bodies browsers send
// (application/x-www-form-urlencoded), UTF-8 checks and HTML escaping.
// Written by hand: the HTTP library leaves form bodies to its user, and the
// rules are short and easier to bound (and fuzz) here than to borrow.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

struct FormField {
  std::string name;
  std::string value;
};

// Bounds of a form: the student's plan has some 45 fields of a few
// characters; anything far beyond is refused whole.
inline constexpr std::size_t kMaxFormFields = 128;
inline constexpr std::size_t kMaxFormNameBytes = 32;
inline constexpr std::size_t kMaxFormValueBytes = 512;

// Decodes "a=1&b=x+y%21": '+' is a blank, %XX a byte. Every name and value
// must be UTF-8 after decoding and no name may come twice. Empty pieces
// ("a=1&&b=2") are skipped. On a malformed body: nothing, and `problem`
// says what is wrong in a plain sentence.
std::optional<std::vector<FormField>> decodeForm(std::string_view body, std::string& problem);

// The value of the field `name`, or nothing.
const std::string* formValue(const std::vector<FormField>& fields, std::string_view name);

// Whether the bytes are UTF-8: no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool isUtf8(std::string_view text);

// Text for HTML, in elements and in quoted attribute values alike.
std::string htmlEscaped(std::string_view text);

// Text for a JSON string (without the quotes); the text is UTF-8.
std::string jsonEscaped(std::string_view text);

// Text for a URL's path or query piece (everything but unreserved bytes as %XX).
std::string urlEncoded(std::string_view text);

// The value of `name` in a URL's query ("a=1&b=2"), decoded; nothing when
// it is missing or malformed.
std::optional<std::string> queryValue(std::string_view query, std::string_view name);

}  // namespace korvale
