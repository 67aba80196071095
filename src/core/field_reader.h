#pragma once
// Reads the values of a settings or exercise file the way they were written:
// numbers and texts separated by commas or line ends (CR LF or LF), texts
// optionally in double quotes, an empty line being a value of its own.
#include <string>
#include <string_view>

namespace korvale {

class FieldReader {
 public:
  // `place` names the file in faults.
  FieldReader(std::string data, std::string place);

  // A number: leading blanks skipped; it ends at a comma, a blank or a line
  // end; its value is that of its leading numeric part (0 if none).
  // Fault 62 (input past end) when the data are used up.
  double readNumber();
  // A text: in double quotes (then up to the closing quote), or up to the
  // next comma or line end, blanks included; at most 255 characters.
  std::string readText();

  // Whether the last number read was a well-formed decimal number
  // (not empty, nothing but a sign, digits and one point).
  bool lastNumberWellFormed() const { return lastWellFormed_; }
  bool atEnd() const { return pos_ >= data_.size(); }

 private:
  void skipBlanks();
  void consumeSeparator();
  void requireMore();

  std::string data_;
  std::string place_;
  std::size_t pos_ = 0;
  bool lastWellFormed_ = false;
};

}  // namespace korvale
