/*
 * Takes values one after another from a text held in memory, with pos_ marking the next unread
 * character. Each read checks that data are left, collects its characters and then consumes at
 * most one separator, which leaves pos_ at the start of the next value.
 */
#include "core/field_reader.h"

#include "platform/fault.h"
#include "core/numbers.h"

namespace korvale {
namespace {

// Needs at least one digit: "5." and "-.5" pass, while "", "-" and "1E3" do not.
bool wellFormedNumber(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  bool digit = false, point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      digit = true;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

}  // namespace

FieldReader::FieldReader(std::string data, std::string place)
    : data_(std::move(data)), place_(std::move(place)) {}

void FieldReader::skipBlanks() {
  while (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;
}

void FieldReader::requireMore() {
  // The DOS end-of-file character also ends the data here, although atEnd() does not count it.
  if (pos_ >= data_.size() || data_[pos_] == '\x1a') throw Fault(errc::kInputPastEnd, place_);
}

// Taking no more than one separator keeps empty values: "1,,2" reads as 1, 0, 2. With "12 34"
// there is none to take, and the next read starts at 34.
void FieldReader::consumeSeparator() {
  skipBlanks();
  if (pos_ >= data_.size()) return;
  if (data_[pos_] == ',') {
    ++pos_;
  } else if (data_[pos_] == '\r') {
    ++pos_;
    if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
  } else if (data_[pos_] == '\n') {
    ++pos_;
  }
}

double FieldReader::readNumber() {
  requireMore();
  skipBlanks();
  std::size_t start = pos_;
  while (pos_ < data_.size() && data_[pos_] != ',' && data_[pos_] != ' ' && data_[pos_] != '\r' &&
         data_[pos_] != '\n')
    ++pos_;
  std::string token = data_.substr(start, pos_ - start);
  lastWellFormed_ = wellFormedNumber(token);
  consumeSeparator();
  return leadingNumber(token);
}

std::string FieldReader::readText() {
  requireMore();
  skipBlanks();
  std::string text;
  if (pos_ < data_.size() && data_[pos_] == '"') {
    ++pos_;
    while (pos_ < data_.size() && data_[pos_] != '"' && data_[pos_] != '\r' && data_[pos_] != '\n')
      text += data_[pos_++];
    if (pos_ < data_.size() && data_[pos_] == '"') ++pos_;
    // Anything between the closing quote and the separator is skipped.
    while (pos_ < data_.size() && data_[pos_] != ',' && data_[pos_] != '\r' && data_[pos_] != '\n') ++pos_;
  } else {
    while (pos_ < data_.size() && data_[pos_] != ',' && data_[pos_] != '\r' && data_[pos_] != '\n')
      text += data_[pos_++];
  }
  // Cut only after the whole text was passed over, so the next read does not start in its tail.
  if (text.size() > 255) text.resize(255);
  consumeSeparator();
  return text;
}

}  // namespace korvale
