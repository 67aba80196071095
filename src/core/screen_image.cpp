/*
 * Packs screen bytes into an image file and unpacks them again; decoding checks the marker and the
 * size before it copies, and passes over the stored segment and offset.
 */
#include "core/screen_image.h"

#include "platform/fault.h"

namespace korvale {

std::string decodeScreenImage(const std::string& fileBytes, const std::string& place) {
  if (fileBytes.empty() || static_cast<unsigned char>(fileBytes[0]) != kImageMarker)
    throw Fault(errc::kBadFileMode, place, "a screen image must begin with the marker byte FD");
  if (fileBytes.size() < 7) throw Fault(errc::kInputPastEnd, place);
  // Low byte first: a length of 3360 is stored as 20 0D, and 0x20 | (0x0D << 8) gives 3360 back.
  std::size_t length = static_cast<unsigned char>(fileBytes[5]) |
                       (static_cast<std::size_t>(static_cast<unsigned char>(fileBytes[6])) << 8);
  if (fileBytes.size() < 7 + length) throw Fault(errc::kInputPastEnd, place);
  // Whatever follows the counted bytes, the end byte included, is ignored.
  return fileBytes.substr(7, length);
}

std::string encodeScreenImage(const std::string& screenBytes, int segment, int offset) {
  std::string out;
  out += static_cast<char>(kImageMarker);
  out += static_cast<char>(segment & 0xFF);
  out += static_cast<char>((segment >> 8) & 0xFF);
  out += static_cast<char>(offset & 0xFF);
  out += static_cast<char>((offset >> 8) & 0xFF);
  out += static_cast<char>(screenBytes.size() & 0xFF);
  out += static_cast<char>((screenBytes.size() >> 8) & 0xFF);
  out += screenBytes;
  out += static_cast<char>(kImageEnd);
  return out;
}

}  // namespace korvale
