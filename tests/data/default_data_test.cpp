// The committed screen images are the ones their text sources build.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/image_source.h"
#include "platform/text_screen.h"
#include "core/screen_image.h"

namespace korvale {
namespace {

// Binary mode keeps line-end translation from changing image bytes. A file that can't be opened
// gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DefaultData, ImagesMatchTheirSources) {
  for (const char* name : {"KVL_BKGR", "KVL_NMNU"}) {
    std::string dir = std::string(KORVALE_SOURCE_DIR) + "/data/";
    // The text source is the master: after editing it, the .BLD must be rebuilt with the command
    // in the failure message, or this comparison fails.
    std::string built = screenBytesFromSource(slurp(dir + name + ".txt"));
    std::string committed = decodeScreenImage(slurp(dir + name + ".BLD"), name);
    EXPECT_EQ(built, committed) << name << ": rebuild with bldtool build data/" << name << ".txt data/" << name
                                << ".BLD";
  }
}

TEST(DefaultData, BackgroundLeavesTheSoftKeyRowAndBarFitsRow24) {
  std::string dir = std::string(KORVALE_SOURCE_DIR) + "/data/";
  EXPECT_EQ(decodeScreenImage(slurp(dir + "KVL_BKGR.BLD"), "bg").size(), 24u * kBytesPerRow);
  EXPECT_EQ(decodeScreenImage(slurp(dir + "KVL_NMNU.BLD"), "bar").size(), 1u * kBytesPerRow);
}

TEST(ImageSource, ShowThenBuildGivesTheSameBytes) {
  std::string bytes;
  // Every character but 0 (shown as a blank), control glyphs included, and a
  // few dozen attributes.
  for (int i = 1; i <= 255; ++i) {
    bytes += static_cast<char>(i);
    // Since 7 and 40 share no factor, the attributes run through all 40 values from 0x10 to 0x37.
    bytes += static_cast<char>((i * 7) % 40 + 0x10);
  }
  // Fills up to four whole rows; the 510 bytes so far are complete character and attribute pairs.
  bytes += std::string(4 * kBytesPerRow - bytes.size(), '\x07');
  EXPECT_EQ(screenBytesFromSource(sourceFromScreenBytes(bytes)), bytes);
}

TEST(ImageSource, MistakesNameTheirLine) {
  try {
    // Only B is declared as an attribute, so the X in BX, on the sixth line, is the mistake.
    screenBytesFromSource("attr B 1F\ntext\nabc\nend\nattributes\nBX\nend\n");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("line 6"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace korvale
