#include "serve/serve_platform.h"

#include <string>

namespace korvale {

std::string randomHex(std::size_t bytes) {
  const std::string raw = randomBytes(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (char c : raw) {
    const auto b = static_cast<unsigned char>(c);
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

}  // namespace korvale
