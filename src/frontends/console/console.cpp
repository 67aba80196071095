#include "frontends/console/console.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/windows/win32.h"
#include "platform/cp437.h"

namespace korvale {
namespace {

// Half a blink period: DOS shows a blinking character for about a quarter
// of a second, then hides it as long.
constexpr DWORD kBlinkPhaseMs = 270;
// What closing the window leaves to save the exercise before the system
// ends the process (it allows five seconds).
constexpr DWORD kCloseGraceMs = 4500;

std::atomic<int> gEndSignal{0};
std::atomic<bool> gSuspended{false};  // an editor has the console
HANDLE gWake = nullptr;      // set by the control handler
HANDLE gSavedOut = nullptr;  // set once the way out is done

BOOL WINAPI onControl(DWORD event) {
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT: signal = SIGINT; break;
    case CTRL_BREAK_EVENT: signal = SIGBREAK; break;
    case CTRL_CLOSE_EVENT: signal = kConsoleClosed; break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: signal = kConsoleLogoff; break;
    default: return FALSE;
  }
  // While an editor has the console, Ctrl-C and Ctrl-Break are the editor's business.
  if ((signal == SIGINT || signal == SIGBREAK) && gSuspended.load()) return TRUE;
  int none = 0;
  gEndSignal.compare_exchange_strong(none, signal);
  ::SetEvent(gWake);
  // The process ends when this returns for a closing window: wait until the
  // program has saved and given the console back.
  if (signal == kConsoleClosed || signal == kConsoleLogoff) ::WaitForSingleObject(gSavedOut, kCloseGraceMs);
  return TRUE;
}

// The key of a console key record, as a PC keyboard gives it.
std::optional<Key> keyOf(const KEY_EVENT_RECORD& k) {
  const WORD vk = k.wVirtualKeyCode;
  if (vk >= VK_F1 && vk <= VK_F10) return Key::function(vk - VK_F1 + 1);
  switch (vk) {
    case VK_UP: return Key::extended(scan::kUp);
    case VK_DOWN: return Key::extended(scan::kDown);
    case VK_LEFT: return Key::extended(scan::kLeft);
    case VK_RIGHT: return Key::extended(scan::kRight);
    case VK_RETURN: return Key::character('\r');
    case VK_ESCAPE: return Key::character(27);
    case VK_BACK: return Key::character(8);
    case VK_TAB: return Key::character(9);
    default: break;
  }
  const wchar_t c = k.uChar.UnicodeChar;
  if (c == 0) return std::nullopt;  // a shift key and the like
  if (c < 32) return Key::character(static_cast<char>(c));
  const std::uint8_t b = unicodeToCp437(c);
  if (b == '?' && c != L'?') return std::nullopt;  // no such character in CP437
  return Key::character(static_cast<char>(b));
}

class WinConsole : public FrontEnd, public KeySource, public Clock, public Speaker {
 public:
  explicit WinConsole(TextScreen& screen);
  ~WinConsole() override { restore(); }

  KeySource& keys() override { return *this; }
  Clock& clock() override { return *this; }
  Speaker& speaker() override { return *this; }
  void present() override;
  void afterFirstFrame(std::function<void()> task) override { afterFirstFrame_ = std::move(task); }
  void suspend() override;
  void resume() override;
  void restore() override;
  void tidyForShell() override { ::SetConsoleMode(in_, shellInMode_); }
  // A console program is not stopped from outside: nothing to pass on.
  void lentTo(int) override {}
  // The console's way out has no hard end of its own: the system ends the process.
  void removeOnHardEnd(const std::string&, const std::string&) override {}
  int endRequested() const override { return gEndSignal.load(); }

  std::optional<Key> nextKey(int timeoutMs) override;
  double secondsSinceMidnight() override;
  void sleepMs(int ms) override;
  void beep() override { tone(800, 4); }
  void tone(int frequency, int ticks) override;

 private:
  void enter();
  void fitWindow();
  void measure();
  bool blinking() const;
  // Waits for input (or only for the wake event) at most `ms`, blinking on
  // the way; true when input records are there.
  bool waitFor(DWORD ms, bool forInput);
  void readRecords();

  TextScreen& screen_;
  HANDLE in_ = nullptr;
  HANDLE shellOut_ = nullptr;
  Handle programOut_;  // the program's own screen buffer, when the console gives one
  HANDLE out_ = nullptr;
  DWORD shellInMode_ = 0, shellOutMode_ = 0;
  CONSOLE_CURSOR_INFO shellCursor_{};
  bool active_ = false, suspended_ = false;
  bool ownWindow_ = false;  // no other program shares the console
  int rows_ = 0, columns_ = 0, top_ = 0, left_ = 0;
  bool resizeAsked_ = false, noticeShown_ = false;
  std::uint64_t drawnVersion_ = ~0ull;
  bool drawnBlinkOn_ = true;
  ULONGLONG blinkStart_ = 0;
  std::vector<Key> pending_;
  std::function<void()> afterFirstFrame_;
};

WinConsole* gOpen = nullptr;
std::terminate_handler gOldTerminate = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER gOldCrashFilter = nullptr;

// A fault that ends the program (an uncaught C++ exception, an access
// violation) still gives the console back: its modes, its screen and cursor.
[[noreturn]] void onTerminate() {
  if (gOpen != nullptr) gOpen->restore();
  if (gOldTerminate != nullptr) gOldTerminate();
  std::abort();
}

LONG WINAPI onCrash(EXCEPTION_POINTERS* fault) {
  if (gOpen != nullptr) gOpen->restore();
  return gOldCrashFilter != nullptr ? gOldCrashFilter(fault) : EXCEPTION_CONTINUE_SEARCH;
}

WinConsole::WinConsole(TextScreen& screen) : screen_(screen) {
  requireFrontEnd();
  in_ = ::GetStdHandle(STD_INPUT_HANDLE);
  shellOut_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::GetConsoleMode(in_, &shellInMode_);
  ::GetConsoleMode(shellOut_, &shellOutMode_);
  ::GetConsoleCursorInfo(shellOut_, &shellCursor_);
  if (gWake == nullptr) gWake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (gSavedOut == nullptr) gSavedOut = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(onControl, TRUE);
  // A screen buffer of its own, so the shell's screen comes back untouched.
  programOut_.reset(::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr));
  out_ = programOut_ ? programOut_.get() : shellOut_;
  // Started on its own (the Start menu, a double click), the program has the
  // console window to itself: it makes it the DOS screen, 80x25.
  ownWindow_ = startedInOwnWindow();
  if (ownWindow_) {
    ::SetConsoleTitleW(L"korvale");
    fitWindow();
  }
  active_ = true;
  gOpen = this;
  static bool exitHook = false;
  if (!exitHook) {
    exitHook = true;
    std::atexit([] {
      if (gOpen != nullptr) gOpen->restore();
    });
    gOldTerminate = std::set_terminate(onTerminate);
    gOldCrashFilter = ::SetUnhandledExceptionFilter(onCrash);
  }
  enter();
}

void WinConsole::enter() {
  // Keys one at a time without echo; Ctrl-C stays the system's (the control
  // handler); mouse clicks and window sizes arrive as records (no Quick
  // Edit, which would take the clicks).
  ::SetConsoleMode(in_, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS);
  if (out_ != shellOut_) ::SetConsoleActiveScreenBuffer(out_);
  measure();
  drawnVersion_ = ~0ull;
}

void WinConsole::fitWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(out_, &info)) return;
  // The buffer must hold the window at every step: grow it, set the window,
  // then shrink it to the window.
  ::SetConsoleScreenBufferSize(out_, COORD{static_cast<SHORT>(std::max<int>(info.dwSize.X, kScreenColumns)),
                                           static_cast<SHORT>(std::max<int>(info.dwSize.Y, kScreenRows))});
  SMALL_RECT window{0, 0, static_cast<SHORT>(kScreenColumns - 1), static_cast<SHORT>(kScreenRows - 1)};
  ::SetConsoleWindowInfo(out_, TRUE, &window);
  ::SetConsoleScreenBufferSize(out_, COORD{kScreenColumns, kScreenRows});
}

void WinConsole::measure() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(out_, &info)) return;
  rows_ = info.srWindow.Bottom - info.srWindow.Top + 1;
  columns_ = info.srWindow.Right - info.srWindow.Left + 1;
  top_ = info.srWindow.Top;
  left_ = info.srWindow.Left;
  if ((rows_ < kScreenRows || columns_ < kScreenColumns) && !resizeAsked_) {
    // Asked once: a console window that can grow to 80x25 does.
    resizeAsked_ = true;
    COORD size{static_cast<SHORT>(std::max<int>(info.dwSize.X, kScreenColumns)),
               static_cast<SHORT>(std::max<int>(info.dwSize.Y, kScreenRows))};
    ::SetConsoleScreenBufferSize(out_, size);
    SMALL_RECT window{0, 0, static_cast<SHORT>(kScreenColumns - 1), static_cast<SHORT>(kScreenRows - 1)};
    if (::SetConsoleWindowInfo(out_, TRUE, &window) && ::GetConsoleScreenBufferInfo(out_, &info)) {
      rows_ = info.srWindow.Bottom - info.srWindow.Top + 1;
      columns_ = info.srWindow.Right - info.srWindow.Left + 1;
      top_ = info.srWindow.Top;
      left_ = info.srWindow.Left;
    }
  }
  noticeShown_ = false;
  drawnVersion_ = ~0ull;
}

bool WinConsole::blinking() const {
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenColumns; ++c)
      if (screen_.attrAt(r, c) & 0x80) return true;
  return false;
}

void WinConsole::present() {
  if (!active_ || suspended_) return;
  if (rows_ < kScreenRows || columns_ < kScreenColumns) {
    if (noticeShown_) return;
    const std::wstring notice = widen("korvale needs a console window of at least 80x25 characters (now " +
                                      std::to_string(columns_) + "x" + std::to_string(rows_) + ")");
    DWORD written = 0;
    COORD home{static_cast<SHORT>(left_), static_cast<SHORT>(top_)};
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(out_, &info);
    ::FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y),
                                  COORD{0, 0}, &written);
    ::FillConsoleOutputAttribute(out_, 0x07, static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y),
                                 COORD{0, 0}, &written);
    ::WriteConsoleOutputCharacterW(out_, notice.data(), static_cast<DWORD>(notice.size()), home, &written);
    noticeShown_ = true;
    drawnVersion_ = ~0ull;
    return;
  }
  const bool blinkOn = ((::GetTickCount64() - blinkStart_) / kBlinkPhaseMs) % 2 == 0;
  if (screen_.version() == drawnVersion_ && blinkOn == drawnBlinkOn_) return;
  CHAR_INFO cells[kScreenRows * kScreenColumns];
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenColumns; ++c) {
      const Cell& cell = screen_.cell(r, c);
      CHAR_INFO& out = cells[(r - 1) * kScreenColumns + (c - 1)];
      out.Char.UnicodeChar = static_cast<WCHAR>(cp437ToUnicode(cell.ch));
      WORD attribute = cell.attr & 0x7F;  // the console's bit 7 is a bright background
      // A blinking character is hidden in the off phase: a blank on its background.
      if ((cell.attr & 0x80) && !blinkOn) out.Char.UnicodeChar = L' ';
      out.Attributes = attribute;
    }
  SMALL_RECT region{static_cast<SHORT>(left_), static_cast<SHORT>(top_), static_cast<SHORT>(left_ + kScreenColumns - 1),
                    static_cast<SHORT>(top_ + kScreenRows - 1)};
  ::WriteConsoleOutputW(out_, cells, COORD{kScreenColumns, kScreenRows}, COORD{0, 0}, &region);
  CONSOLE_CURSOR_INFO cursor{25, screen_.cursorVisible() ? TRUE : FALSE};
  ::SetConsoleCursorInfo(out_, &cursor);
  if (screen_.cursorVisible())
    ::SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(left_ + screen_.column() - 1),
                                           static_cast<SHORT>(top_ + screen_.row() - 1)});
  drawnVersion_ = screen_.version();
  drawnBlinkOn_ = blinkOn;
}

bool WinConsole::waitFor(DWORD ms, bool forInput) {
  const ULONGLONG deadline = ms == INFINITE ? 0 : ::GetTickCount64() + ms;
  for (;;) {
    DWORD waitMs = ms == INFINITE ? INFINITE : static_cast<DWORD>(std::max<LONGLONG>(
                                                   0, static_cast<LONGLONG>(deadline - ::GetTickCount64())));
    // Wakes for the blink only while something on the screen blinks.
    if (active_ && !suspended_ && blinking()) {
      const ULONGLONG sinceStart = ::GetTickCount64() - blinkStart_;
      const DWORD toToggle = static_cast<DWORD>(kBlinkPhaseMs - sinceStart % kBlinkPhaseMs);
      waitMs = std::min(waitMs, toToggle);
    }
    HANDLE handles[2] = {gWake, in_};
    const DWORD got = ::WaitForMultipleObjects(forInput ? 2 : 1, handles, FALSE, waitMs);
    if (gEndSignal.load() != 0) return false;
    if (got == WAIT_OBJECT_0 + 1) return true;
    present();  // a blink phase, or nothing
    if (ms != INFINITE && ::GetTickCount64() >= deadline) return false;
    if (got == WAIT_FAILED) return false;
  }
}

void WinConsole::readRecords() {
  INPUT_RECORD records[64];
  DWORD count = 0;
  if (!::ReadConsoleInputW(in_, records, 64, &count)) {
    // The console is gone: as a hang-up.
    int none = 0;
    gEndSignal.compare_exchange_strong(none, kConsoleClosed);
    return;
  }
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      measure();
      present();
    } else if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
      // Keys typed while the window is too small to show the screen would act unseen.
      if (noticeShown_) continue;
      if (std::optional<Key> key = keyOf(record.Event.KeyEvent))
        for (WORD n = 0; n < std::max<WORD>(1, record.Event.KeyEvent.wRepeatCount); ++n) pending_.push_back(*key);
    } else if (record.EventType == MOUSE_EVENT) {
      const MOUSE_EVENT_RECORD& m = record.Event.MouseEvent;
      if (m.dwEventFlags != 0 || !(m.dwButtonState & FROM_LEFT_1ST_BUTTON_PRESSED) || noticeShown_) continue;
      // A click on the soft-key line types the label of the key under it.
      const int row = m.dwMousePosition.Y - top_ + 1, column = m.dwMousePosition.X - left_ + 1;
      if (std::optional<int> softKey = screen_.softKeyAt(row, column)) pending_.push_back(Key::function(*softKey));
    }
  }
}

std::optional<Key> WinConsole::nextKey(int timeoutMs) {
  if (gEndSignal.load() != 0) throw TerminationRequested{gEndSignal.load()};
  present();
  if (afterFirstFrame_) std::exchange(afterFirstFrame_, nullptr)();
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    if (gEndSignal.load() != 0) throw TerminationRequested{gEndSignal.load()};
    if (!pending_.empty()) {
      Key key = pending_.front();
      pending_.erase(pending_.begin());
      return key;
    }
    DWORD waitMs = INFINITE;
    if (timeoutMs >= 0) {
      const ULONGLONG now = ::GetTickCount64();
      waitMs = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    }
    if (waitFor(waitMs, true)) {
      readRecords();
      continue;
    }
    if (gEndSignal.load() != 0) continue;
    return std::nullopt;
  }
}

double WinConsole::secondsSinceMidnight() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  return local.wHour * 3600.0 + local.wMinute * 60.0 + local.wSecond + local.wMilliseconds / 1000.0;
}

void WinConsole::sleepMs(int ms) {
  present();
  if (ms > 0) waitFor(static_cast<DWORD>(ms), false);
}

// Beep blocks for as long as the tone sounds: it plays on a thread of its
// own, so the screen goes on meanwhile, as the PC speaker did.
void WinConsole::tone(int frequency, int ticks) {
  if (!active_ || suspended_) return;
  present();
  if (frequency < 37 || frequency > 32767 || ticks <= 0) return;
  const DWORD ms = static_cast<DWORD>(ticks * 1000.0 / 18.2 + 0.5);
  try {
    std::thread([frequency, ms] { ::Beep(static_cast<DWORD>(frequency), ms); }).detach();
  } catch (const std::exception&) {
    // No thread to spare: no tone.
  }
}

void WinConsole::suspend() {
  if (!active_ || suspended_) return;
  present();
  ::SetConsoleMode(in_, shellInMode_);
  if (out_ != shellOut_) ::SetConsoleActiveScreenBuffer(shellOut_);
  ::SetConsoleCursorInfo(shellOut_, &shellCursor_);
  suspended_ = true;
  gSuspended = true;
}

void WinConsole::resume() {
  if (!active_ || !suspended_) return;
  suspended_ = false;
  gSuspended = false;
  ::FlushConsoleInputBuffer(in_);
  enter();
  present();
}

void WinConsole::restore() {
  if (!active_) return;
  active_ = false;
  suspended_ = false;
  gSuspended = false;
  ::SetConsoleMode(in_, shellInMode_);
  if (out_ != shellOut_) {
    ::SetConsoleActiveScreenBuffer(shellOut_);
  } else {
    // Drawn on the shell's own screen: the shell goes on below the last row.
    ::SetConsoleCursorPosition(out_, COORD{0, static_cast<SHORT>(top_ + kScreenRows - 1)});
    DWORD written = 0;
    ::WriteConsoleW(out_, L"\r\n", 2, &written, nullptr);
  }
  ::SetConsoleCursorInfo(shellOut_, &shellCursor_);
  programOut_.reset();
  out_ = shellOut_;
  if (gOpen == this) gOpen = nullptr;
  ::SetEvent(gSavedOut);
}

}  // namespace

void requireFrontEnd() {
  DWORD mode = 0;
  if (!::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) ||
      !::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode))
    throw std::runtime_error(
        "standard input and output must be a console (run korvale in a console window; "
        "see korvale --help for the batch commands)");
}

std::unique_ptr<FrontEnd> openFrontEnd(TextScreen& screen) {
  if (gOpen != nullptr) throw std::logic_error("the console is already open");
  return std::make_unique<WinConsole>(screen);
}

std::string endReason(int end) {
  switch (end) {
    case kConsoleClosed: return "the console window was closed";
    case kConsoleLogoff: return "ended by logoff or shutdown";
    case SIGBREAK: return "ended by Ctrl-Break";
    case SIGINT: return "ended by Ctrl-C (SIGINT)";
    default: return "ended by signal " + std::to_string(end);
  }
}

}  // namespace korvale
