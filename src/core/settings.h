#pragma once
// The settings read once at start-up from SETUP1.KVL and SETUP2.KVL.
#include <string>

#include "platform/files.h"

namespace korvale {

struct Settings {
  // SETUP1.KVL (colours; reals, rounded when used as colours)
  float normalForeground = 7;
  float normalBackground = 0;
  float unused3 = 0;
  float unused4 = 0;
  float editForeground = 0;
  float editBackground = 7;
  float cursorBlockForeground = 15;
  float messageForeground = 15;
  float infoBackground = 1;
  float warningBackground = 4;
  // SETUP2.KVL
  std::string pageFeedMode = "A";
  float pageLength = 72;
  float unused2_3 = 0;
  std::string windSpeedMode;
};

// A colour setting as a colour number (nearest, halves to even).
int colour(float setting);

// Reads both files from the working directory. A missing or short file is a
// Fault (53 or 62) with a hint for a new user.
Settings readSettings(Files& files);

}  // namespace korvale
