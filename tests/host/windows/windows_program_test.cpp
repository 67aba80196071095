// korvale.exe as Windows sees it (its resources, the libraries it loads),
// and the Windows host's own pieces of the start: the command line split
// without shell32, the console text writer.
#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>
#include <shellapi.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "host/windows/command_line.h"
#include "host/windows/console_text.h"
#include "host/windows/win32.h"

namespace korvale {
namespace {

std::wstring programPath() { return widen(KORVALE_EXE); }

TEST(WindowsProgram, CarriesItsVersionFromTheProject) {
  const std::wstring exe = programPath();
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version information in " << KORVALE_EXE;
  std::vector<char> info(size);
  ASSERT_TRUE(::GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(version, KORVALE_PROJECT_VERSION);
  for (const wchar_t* name : {L"ProductVersion", L"FileVersion"}) {
    wchar_t* text = nullptr;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    ASSERT_TRUE(::VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(narrow(text), KORVALE_PROJECT_VERSION);
  }
  wchar_t* product = nullptr;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\ProductName",
                               reinterpret_cast<void**>(&product), &length));
  EXPECT_EQ(narrow(product), "korvale");
}

TEST(WindowsProgram, CarriesAnIconAndItsManifest) {
  HMODULE exe = ::LoadLibraryExW(programPath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(exe, nullptr);
  HRSRC icon = ::FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_NE(icon, nullptr) << "no icon";
  // The icon group lists its sizes, 256 pixels among them (stored as 0).
  const auto* group = static_cast<const BYTE*>(::LockResource(::LoadResource(exe, icon)));
  const int count = group[4] | group[5] << 8;
  EXPECT_GE(count, 4);
  bool large = false;
  for (int i = 0; i < count; ++i) large = large || group[6 + 14 * i] == 0;
  EXPECT_TRUE(large) << "no 256-pixel image in the icon";
  HRSRC manifest = ::FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(manifest, nullptr) << "no manifest";
  const std::string text(static_cast<const char*>(::LockResource(::LoadResource(exe, manifest))),
                         ::SizeofResource(exe, manifest));
  EXPECT_NE(text.find("<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8<"),
            std::string::npos);
  EXPECT_NE(text.find(">true</longPathAware>"), std::string::npos);
  EXPECT_NE(text.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos) << "Windows 10 and 11";
  EXPECT_NE(text.find("level=\"asInvoker\""), std::string::npos);
  ::FreeLibrary(exe);
}

// What a console would show of UTF-8 written to ConsoleTextBuffer in
// pieces: every write is whole UTF-16, never a split sequence.
std::vector<std::wstring> shownInPieces(const std::string& text, std::size_t piece, bool flushEach) {
  std::vector<std::wstring> writes;
  ConsoleTextBuffer buffer([&](std::wstring_view w) {
    writes.emplace_back(w);
    return true;
  });
  for (std::size_t i = 0; i < text.size(); i += piece) {
    const std::string part = text.substr(i, piece);
    buffer.sputn(part.data(), static_cast<std::streamsize>(part.size()));
    if (flushEach) buffer.pubsync();
  }
  buffer.pubsync();
  return writes;
}

TEST(ConsoleText, WritesWholeCharactersWhateverThePieces) {
  const std::string text = "    ▌▀▀▀▀▐\nkorvale: Jürgen Müller\\NAVEX07.DTA: 𝄞 missing\nno line end ü";
  const std::wstring expected = widen(text);
  for (std::size_t piece : {1u, 2u, 3u, 5u, 64u})
    for (bool flushEach : {false, true}) {
      std::wstring shown;
      for (const std::wstring& w : shownInPieces(text, piece, flushEach)) {
        EXPECT_EQ(w.find(L'\uFFFD'), std::wstring::npos) << "pieces of " << piece;
        shown += w;
      }
      EXPECT_EQ(shown, expected) << "pieces of " << piece << (flushEach ? ", flushed each" : "");
    }
}

TEST(ConsoleText, WritesCompleteLinesAtOnceAndKeepsTheRestForTheFlush) {
  std::vector<std::wstring> writes;
  ConsoleTextBuffer buffer([&](std::wstring_view w) {
    writes.emplace_back(w);
    return true;
  });
  const std::string form = "╔══╗\n║ü ║\n╚══╝\nrest";
  buffer.sputn(form.data(), static_cast<std::streamsize>(form.size()));
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], widen("╔══╗\n║ü ║\n╚══╝\n"));
  buffer.pubsync();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1], L"rest");
}

// The words as shell32's CommandLineToArgvW gives them, for a table of
// command lines (quotes, backslashes, blanks, quotes in quoted parts).
TEST(CommandLine, SplitsAsCommandLineToArgvW) {
  const wchar_t* lines[] = {
      L"korvale.exe",
      L"korvale.exe plan a.dta",
      L"\"C:\\Program Files\\korvale\\korvale.exe\" plan \"J\u00fcrgen M\u00fcller\\NAVEX07.DTA\"",
      L"C:\\korvale\\korvale.exe   \t plan\t\t x  ",
      L"k \"a b\" c\"d e\"f",
      L"k a\\\\b \\\"c \\\\\"d e\" \\\\\\\"f",
      L"k \"\" \"\"\" \"\"\"\" \"a\"\"b\" \"a\"\"\"b\" a\"\"b",
      L"k \"unterminated quote",
      L"k trailing\\ \"quoted\\\\\"",
      L"\"k\"x y",
      L"\"C:\\a b\\k.exe\"",
      L"k --drive A=D:\\Exercises\\ --dir \"C:\\kv\\\" x\"",
  };
  for (const wchar_t* line : lines) {
    int count = 0;
    wchar_t** expected = ::CommandLineToArgvW(line, &count);
    ASSERT_NE(expected, nullptr);
    const std::vector<std::wstring> words = splitCommandLine(line);
    std::vector<std::wstring> wanted(expected, expected + count);
    ::LocalFree(expected);
    EXPECT_EQ(words, wanted) << narrow(line);
  }
}

// korvale.exe starts with kernel32 and the C runtime, and the sockets and
// random source of korvale serve (Asio starts Winsock before main in any
// case): gdi32 and winspool are loaded when a printout needs them, shell32
// never.
TEST(WindowsProgram, ImportsOnlyKernel32AndTheCRuntime) {
  HMODULE exe = ::LoadLibraryExW(programPath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(exe, nullptr);
  const auto* base = reinterpret_cast<const BYTE*>(exe);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::vector<std::string> names;
  for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
       ++entry) {
    std::string name = reinterpret_cast<const char*>(base + entry->Name);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(name);
  }
  ::FreeLibrary(exe);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bcrypt.dll", "kernel32.dll", "msvcrt.dll", "mswsock.dll", "ws2_32.dll"}));
}

// The lazily bound functions work: the first call loads the library and
// reaches the real function (wine has no printer: it says so, rather than
// the call failing for want of the function).
TEST(LazyImports, LoadTheLibraryAtTheFirstCall) {
  DWORD size = 0;
  ::SetLastError(0);
  const BOOL found = ::GetDefaultPrinterW(nullptr, &size);
  const DWORD error = ::GetLastError();
  EXPECT_TRUE(found || size > 0 || error == ERROR_FILE_NOT_FOUND || error == ERROR_INSUFFICIENT_BUFFER) << error;
  EXPECT_NE(error, static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_NE(error, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_NE(::GetModuleHandleW(L"winspool.drv"), nullptr);
  // A font made and let go through gdi32.
  HFONT font = ::CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, L"Courier New");
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(::DeleteObject(font));
  EXPECT_NE(::GetModuleHandleW(L"gdi32.dll"), nullptr);
}

}  // namespace
}  // namespace korvale
