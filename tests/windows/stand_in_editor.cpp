// A stand-in for the text editor in the Windows tests: it appends its
// arguments, one a line, to the file KORVALE_EDITOR_LOG names, then changes
// the file it was given (its last argument) as the STAND_IN_EDIT variable
// says: "append" adds a line, "none" leaves it, "empty" empties it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (const char* log = std::getenv("KORVALE_EDITOR_LOG")) {
    std::ofstream out(log, std::ios::binary | std::ios::app);
    for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
  }
  const std::string file = argv[argc - 1];
  const char* edit = std::getenv("STAND_IN_EDIT");
  const std::string how = edit ? edit : "append";
  if (how == "none") return 0;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  in.close();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (how == "append") out << text.str() << "\"EDITED\",1\r\n";
  return 0;
}
