#include "host/temp_names.h"

#include <cctype>

namespace korvale {
namespace {

bool randomPart(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::string freshTemporaryName() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::uint64_t counter = 0;
  std::uint64_t seed = randomSeed() + ++counter * 0x9E3779B97F4A7C15ULL;
  seed ^= seed >> 29;
  std::string name = kTempPrefix + std::to_string(currentProcessId()) + "-";
  for (int i = 0; i < 6; ++i) {
    name += kAlphabet[seed % (sizeof kAlphabet - 1)];
    seed /= sizeof kAlphabet - 1;
  }
  return name;
}

TempName classifyTempName(std::string_view name) {
  if (name.rfind(kTempPrefix, 0) != 0) return TempName::NotOurs;
  name.remove_prefix(sizeof kTempPrefix - 1);
  if (randomPart(name)) return TempName::Stale;
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > 10 || !randomPart(name.substr(dash + 1)))
    return TempName::NotOurs;
  std::uint64_t pid = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return TempName::NotOurs;
    pid = pid * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (pid == currentProcessId() || processRuns(pid)) return TempName::OwnerRuns;
  return TempName::Stale;
}

}  // namespace korvale
