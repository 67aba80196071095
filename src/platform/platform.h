#pragma once
// Everything the program talks to, handed around as one reference.
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

namespace korvale {

struct Platform {
  TextScreen& screen;
  Keyboard& keyboard;
  Clock& clock;
  Speaker& speaker;
  Printer& printer;
  Files& files;
  CommandShell& shell;
};

}  // namespace korvale
