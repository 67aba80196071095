// korvale.exe as Windows sees it (its resources), and the Windows host's
// own pieces of the start: the console text writer.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace korvale
