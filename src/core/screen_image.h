#pragma once
// The screen-image file format (KVL_BKGR.BLD, KVL_NMNU.BLD, G.BLD): marker
// byte FD, segment and offset (little-endian, not used when reading), the
// length n, n bytes of character/attribute pairs, and the end byte 1A.
#include <string>

namespace korvale {

inline constexpr unsigned char kImageMarker = 0xFD;
inline constexpr unsigned char kImageEnd = 0x1A;
inline constexpr int kScreenSaveOffset = 160;  // row 2, column 1
inline constexpr int kScreenSaveBytes = 3360;  // rows 2 to 22

// The screen bytes an image file holds. Fault 54 without the marker byte.
std::string decodeScreenImage(const std::string& fileBytes, const std::string& place);
// An image file: marker, segment, offset, length, bytes, end byte.
std::string encodeScreenImage(const std::string& screenBytes, int segment = 0xB80A, int offset = 0);
}  // namespace korvale
