// Fuzz target for the screen-image files (KVL_BKGR.BLD, KVL_NMNU.BLD,
// G.BLD): any bytes decode or are refused with a file fault; decoded bytes
// copy onto the screen at every place the program copies an image to, and
// encode back to an image that decodes to them.
#include "fuzz/fuzz_support.h"
#include "platform/text_screen.h"
#include "core/screen_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvale;
  using fuzz::check;
  const std::string bytes = fuzz::bytesOf(data, size);
  std::string image;
  try {
    image = decodeScreenImage(bytes, "fuzz");
  } catch (const Fault& f) {
    fuzz::checkRefusal(f);
    return 0;
  }
  check(image.size() <= 65535 && image.size() + 7 <= bytes.size());
  for (int offset : {0, kScreenSaveOffset, 23 * kBytesPerRow}) {
    TextScreen screen;
    screen.setBytes(offset, image);
    check(screen.bytes(0, kScreenBytes).size() == static_cast<std::size_t>(kScreenBytes));
  }
  check(decodeScreenImage(encodeScreenImage(image), "again") == image);
  return 0;
}
