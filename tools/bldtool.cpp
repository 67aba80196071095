// bldtool: builds a screen image (.BLD) from its readable text form, and
// shows a .BLD file in that form, so the images can be edited as text.
//
//   bldtool build SOURCE.txt OUT.BLD
//   bldtool show FILE.BLD
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "app/image_source.h"
#include "platform/fault.h"
#include "core/screen_image.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "build" && argc == 4) {
      std::string bytes = korvale::screenBytesFromSource(slurp(argv[2]));
      std::ofstream out(argv[3], std::ios::binary);
      out << korvale::encodeScreenImage(bytes, 0xB800, 0);
      if (!out) throw std::runtime_error(std::string("cannot write ") + argv[3]);
      return 0;
    }
    if (mode == "show" && argc == 3) {
      std::cout << korvale::sourceFromScreenBytes(korvale::decodeScreenImage(slurp(argv[2]), argv[2]));
      return 0;
    }
    std::cerr << "usage: bldtool build SOURCE.txt OUT.BLD | bldtool show FILE.BLD\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "bldtool: " << e.what() << "\n";
    return 1;
  }
}
