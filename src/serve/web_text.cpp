#include "serve/web_text.h"

#include <algorithm>
#include <cstdint>

namespace korvale {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One name or value: '+' is a blank, %XX a byte; nothing when an escape is
// cut short or not hexadecimal, or the result is longer than `limit`.
std::optional<std::string> decodePiece(std::string_view piece, std::size_t limit) {
  std::string out;
  out.reserve(std::min(piece.size(), limit));
  for (std::size_t i = 0; i < piece.size(); ++i) {
    char c = piece[i];
    if (c == '+') {
      c = ' ';
    } else if (c == '%') {
      if (i + 2 >= piece.size()) return std::nullopt;
      const int high = hexValue(piece[i + 1]);
      const int low = hexValue(piece[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (out.size() >= limit) return std::nullopt;
    out += c;
  }
  return out;
}

}  // namespace

std::optional<std::vector<FormField>> decodeForm(std::string_view body, std::string& problem) {
  std::vector<FormField> fields;
  while (!body.empty()) {
    const std::size_t amp = std::min(body.find('&'), body.size());
    const std::string_view piece = body.substr(0, amp);
    body.remove_prefix(std::min(amp + 1, body.size()));
    if (piece.empty()) continue;
    if (fields.size() >= kMaxFormFields) {
      problem = "the form has too many fields";
      return std::nullopt;
    }
    const std::size_t eq = std::min(piece.find('='), piece.size());
    auto name = decodePiece(piece.substr(0, eq), kMaxFormNameBytes);
    auto value = decodePiece(piece.substr(std::min(eq + 1, piece.size())), kMaxFormValueBytes);
    if (!name || !value) {
      problem = "the form is not properly encoded";
      return std::nullopt;
    }
    if (name->empty()) {
      problem = "the form has a field without a name";
      return std::nullopt;
    }
    if (!isUtf8(*name) || !isUtf8(*value)) {
      problem = "the form is not UTF-8 text";
      return std::nullopt;
    }
    if (formValue(fields, *name)) {
      problem = "the form has the field " + *name + " twice";
      return std::nullopt;
    }
    fields.push_back({std::move(*name), std::move(*value)});
  }
  return fields;
}

const std::string* formValue(const std::vector<FormField>& fields, std::string_view name) {
  for (const FormField& f : fields)
    if (f.name == name) return &f.value;
  return nullptr;
}

bool isUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t cp = 0, least = 0;
    if ((b & 0xE0) == 0xC0) {
      length = 2, cp = b & 0x1Fu, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3, cp = b & 0x0Fu, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4, cp = b & 0x07u, least = 0x10000;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::string htmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string jsonEscaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || c == '<' || c == '>' || c == '&') {
      // Also < > & as escapes, so that no text ends a script element.
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string urlEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::optional<std::string> queryValue(std::string_view query, std::string_view name) {
  std::string problem;
  const auto fields = decodeForm(query, problem);
  if (!fields) return std::nullopt;
  const std::string* value = formValue(*fields, name);
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace korvale
