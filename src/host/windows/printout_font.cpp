// The font of the PDF printouts on Windows: KORVALE_FONT, else DejaVu Sans
// Mono shipped beside korvale.exe, else in the system's fonts, else Consolas.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/printout_font.h"
#include "host/windows/win32.h"
#include "platform/fault.h"

namespace korvale {
namespace {

std::string programDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return ".";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? "." : narrow(path.substr(0, slash));
}

std::string environment(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD n = ::GetEnvironmentVariableW(name, value, 1024);
  return n > 0 && n < 1024 ? narrow(std::wstring_view(value, n)) : std::string();
}

bool exists(const std::string& file) {
  return ::GetFileAttributesW(widen(file).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

const pdf::PrintoutFont& printoutFont() {
  static std::unique_ptr<pdf::PrintoutFont> font;
  // PDFs may be made on several threads (the class's pages): one finds the font.
  static std::mutex finding;
  const std::lock_guard<std::mutex> held(finding);
  if (font) return *font;
  if (std::string named = environment(L"KORVALE_FONT"); !named.empty()) {
    // The font the user named, or none: a device name (NUL, CON, COM1) or a
    // folder is refused as any file that is not a font is.
    if (const std::string why = readPrintoutFont(named, font); !why.empty())
      throw Fault(errc::kDeviceFault, "PDF printout (" + named + ": " + why + ")",
                  "Name a monospaced TrueType font with box-drawing characters in KORVALE_FONT, or unset it.");
    return *font;
  }
  std::vector<std::string> candidates{programDirectory() + "\\DejaVuSansMono.ttf"};
  if (const std::string windows = environment(L"WINDIR"); !windows.empty()) {
    candidates.push_back(windows + "\\Fonts\\DejaVuSansMono.ttf");
    candidates.push_back(windows + "\\Fonts\\consola.ttf");
  }
  std::string why;
  for (const std::string& file : candidates) {
    if (!exists(file)) {
      if (why.empty()) why = file + " is not there";
      continue;
    }
    const std::string wrong = readPrintoutFont(file, font);
    if (wrong.empty()) return *font;
    why = file + ": " + wrong;
  }
  throw Fault(errc::kDeviceFault, "PDF printout (no font: " + why + ")",
              "Put DejaVuSansMono.ttf beside korvale.exe (it comes with korvale), or name a monospaced font "
              "with box-drawing characters in KORVALE_FONT.");
}

}  // namespace korvale
