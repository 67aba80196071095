#pragma once
// The readable text form of a screen image (.BLD): the characters as UTF-8
// rows and the colours as rows of legend letters. `bldtool` builds images
// from it and shows images in it.
//
//   # comment
//   attr B 1F          legend: letter B stands for attribute byte 1F (hex)
//   text               rows of up to 80 characters (padded with blanks)
//   ...
//   end
//   attributes         rows of legend letters (padded with the first legend)
//   ...
//   end
#include <string>

namespace korvale {

// Screen bytes (character/attribute pairs) from the text form. Throws
// std::runtime_error naming the line of a mistake.
std::string screenBytesFromSource(const std::string& source);

// The text form of screen bytes.
std::string sourceFromScreenBytes(const std::string& bytes);

}  // namespace korvale
