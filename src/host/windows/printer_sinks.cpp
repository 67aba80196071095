// A printer of the Windows spooler by name as the printer lp[:QUEUE].
#include "host/printer_sinks.h"

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "host/host_env.h"
#include "host/windows/host_io.h"
#include "platform/cp437.h"
#include "platform/fault.h"

namespace korvale {
namespace {

constexpr char kSpoolerHint[] = "Check the printer in the Windows settings, or choose another printer with --printer.";

// Gives the system's text for an error, cut to fit inside parentheses: "Access is denied." with
// its line end becomes "Access is denied". A code without a text gives "error " and its number.
std::string winMessage(DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, which is
  // why a pointer to the pointer is passed and LocalFree is due. IGNORE_INSERTS leaves
  // placeholders such as %1 alone, as no arguments are given.
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n > 0 ? narrow(std::wstring_view(text, n)) : "error " + std::to_string(error);
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

// Why a printer takes no job now, or nothing when it does.
std::string notReady(DWORD status) {
  // Flags can be set together: paused and out of paper gives "paused, out of paper", in the order
  // of the calls below. An empty result means ready.
  std::string why;
  auto add = [&](DWORD flag, const char* what) {
    if (status & flag) why += (why.empty() ? "" : ", ") + std::string(what);
  };
  add(PRINTER_STATUS_PAUSED, "paused");
  add(PRINTER_STATUS_OFFLINE, "offline");
  add(PRINTER_STATUS_ERROR, "in error");
  add(PRINTER_STATUS_PAPER_OUT, "out of paper");
  add(PRINTER_STATUS_PAPER_JAM, "jammed");
  add(PRINTER_STATUS_DOOR_OPEN, "open");
  add(PRINTER_STATUS_NOT_AVAILABLE, "not available");
  add(PRINTER_STATUS_USER_INTERVENTION, "waiting for the user");
  add(PRINTER_STATUS_PENDING_DELETION, "being removed");
  return why;
}

// Whether the printer's driver takes the printer's own bytes: a text
// ("Generic / Text Only") or raw printer. Any other gets the printout drawn.
bool takesRawBytes(const std::wstring& driver, const std::wstring& datatype) {
  auto lower = [](std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return s;
  };
  const std::wstring d = lower(driver);
  // Any one of the three is enough. The datatype must be exactly "raw", while the driver name need
  // only contain one of the texts; case does not matter.
  return d.find(L"generic / text only") != std::wstring::npos || lower(datatype) == L"raw" ||
         d.find(L"raw") != std::wstring::npos;
}

// A monospaced font whose 80 cells fill `across` device units, or null:
// its height measured, as fonts differ.
HFONT fontFor80Columns(HDC dc, int across) {
  for (const wchar_t* face : {L"Consolas", L"Courier New"}) {
    HFONT trial = ::CreateFontW(-1000, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, face);
    SIZE cell{};
    HGDIOBJ old = ::SelectObject(dc, trial);
    ::GetTextExtentPoint32W(dc, L"M", 1, &cell);
    ::SelectObject(dc, old);
    ::DeleteObject(trial);
    if (cell.cx <= 0) continue;
    const int size = static_cast<int>(1000.0 * across / (80.0 * cell.cx));
    return ::CreateFontW(-size, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, face);
  }
  return nullptr;
}

// The printer's bytes drawn on the pages of a document, in the font
// selected into `dc`: runs of text at their columns, a new line at LF (and
// past column 80, the printer's automatic line end), a new page at a form
// feed and when a page is full. A page starts with its first mark, so the
// job's final form feed leaves no empty page behind.
class PageDrawer {
 public:
  PageDrawer(HDC dc, int margin) : dc_(dc), margin_(margin) {
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::GetTextExtentPoint32W(dc, L"M", 1, &cell_);
    pitch_ = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
    linesPerPage_ = std::max(1, (::GetDeviceCaps(dc, VERTRES) - 2 * margin) / pitch_);
  }

  // Whether every page and run was drawn.
  bool draw(const std::string& job) {
    for (char byte : job) take(static_cast<std::uint8_t>(byte));
    endPage();
    return ok_;
  }

 private:
  void take(std::uint8_t b) {
    if (b == '\r') {
      flush();
      column_ = 0;
    } else if (b == '\n') {
      nextLine();
    } else if (b == '\f') {
      endPage();
    } else {
      if (column_ >= 80) nextLine();
      if (run_.empty()) runColumn_ = column_;
      run_ += static_cast<wchar_t>(cp437ToUnicode(b));
      ++column_;
    }
  }
  void openPage() {
    if (!pageOpen_) ok_ = ok_ && ::StartPage(dc_) > 0;
    pageOpen_ = true;
  }
  void flush() {
    if (!run_.empty()) {
      openPage();
      ok_ = ok_ && ::TextOutW(dc_, margin_ + runColumn_ * cell_.cx, margin_ + line_ * pitch_, run_.data(),
                              static_cast<int>(run_.size()));
    }
    run_.clear();
  }
  void endPage() {
    flush();
    if (pageOpen_) ok_ = ok_ && ::EndPage(dc_) > 0;
    pageOpen_ = false;
    line_ = column_ = 0;
  }
  void nextLine() {
    flush();
    column_ = 0;
    if (++line_ >= linesPerPage_) endPage();
  }

  HDC dc_;
  int margin_;
  SIZE cell_{};
  int pitch_ = 1, linesPerPage_ = 1;
  bool ok_ = true, pageOpen_ = false;
  int line_ = 0, column_ = 0, runColumn_ = 0;
  std::wstring run_;
};

// Each printout one job of the Windows spooler, to a printer by name (or
// the default printer), its state checked first.
class SpoolerPrinter : public JobPrinter {
 public:
  explicit SpoolerPrinter(LpSettings settings)
      : settings_(std::move(settings)), place_("printer lp" + (settings_.queue.empty() ? "" : ":" + settings_.queue)) {}

 private:
  LpSettings settings_;
  std::string place_;

  std::string deliver(const std::string& job) override {
    std::wstring name = widen(settings_.queue);
    if (name.empty()) {
      DWORD size = 0;
      ::GetDefaultPrinterW(nullptr, &size);
      name.assign(size, L'\0');
      if (size == 0 || !::GetDefaultPrinterW(name.data(), &size))
        throw Fault(errc::kDeviceUnavailable, place_ + " (no default printer)", kSpoolerHint);
      name.resize(size > 0 ? size - 1 : 0);
    }
    HANDLE opened = nullptr;
    if (!::OpenPrinterW(name.data(), &opened, nullptr))
      throw Fault(errc::kDeviceUnavailable, place_ + " (" + winMessage(::GetLastError()) + ")", kSpoolerHint);
    struct Closer {
      HANDLE h;
      ~Closer() { ::ClosePrinter(h); }
    } closer{opened};
    DWORD needed = 0;
    ::GetPrinterW(opened, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !::GetPrinterW(opened, 2, buffer.data(), needed, &needed))
      throw Fault(errc::kDeviceFault, place_ + " (" + winMessage(::GetLastError()) + ")", kSpoolerHint);
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    const std::string shownName = narrow(name);
    if (const std::string why = notReady(info->Status); !why.empty())
      throw Fault(errc::kDeviceUnavailable, place_ + " (printer " + shownName + " is " + why + ")", kSpoolerHint);
    if (!takesRawBytes(info->pDriverName ? info->pDriverName : L"", info->pDatatype ? info->pDatatype : L"")) {
      drawn(name, job);
      return "drawn on printer " + shownName;
    }
    std::wstring title = widen(jobTitle().empty() ? "korvale" : "korvale " + jobTitle());
    std::wstring datatype = L"RAW";
    DOC_INFO_1W doc{title.data(), nullptr, datatype.data()};
    const DWORD id = ::StartDocPrinterW(opened, 1, reinterpret_cast<BYTE*>(&doc));
    if (id == 0) throw Fault(errc::kDeviceFault, place_ + " (" + winMessage(::GetLastError()) + ")", kSpoolerHint);
    DWORD written = 0;
    const bool sent = ::StartPagePrinter(opened) &&
                      ::WritePrinter(opened, const_cast<char*>(job.data()), static_cast<DWORD>(job.size()), &written) &&
                      written == job.size() && ::EndPagePrinter(opened);
    const DWORD error = ::GetLastError();
    ::EndDocPrinter(opened);
    if (!sent) throw Fault(errc::kDeviceIo, place_ + " (" + winMessage(error) + ")", kSpoolerHint);
    return "sent to printer " + shownName + " as job " + std::to_string(id);
  }

  // A printer that takes no raw text gets the printout drawn through GDI,
  // the 80 columns across its printable width in a monospaced font with the
  // box-drawing characters; a form feed, and a full page, start a new page.
  void drawn(const std::wstring& printer, const std::string& job) {
    HDC dc = ::CreateDCW(L"WINSPOOL", printer.c_str(), nullptr, nullptr);
    if (dc == nullptr) throw Fault(errc::kDeviceUnavailable, place_ + " (" + winMessage(::GetLastError()) + ")", kSpoolerHint);
    struct DcCloser {
      HDC dc;
      ~DcCloser() { ::DeleteDC(dc); }
    } dcCloser{dc};
    const int width = ::GetDeviceCaps(dc, HORZRES);
    const int margin = width / 20;
    HFONT font = fontFor80Columns(dc, width - 2 * margin);
    if (font == nullptr) throw Fault(errc::kDeviceFault, place_ + " (no monospaced font for the printout)", kSpoolerHint);
    struct FontCloser {
      HFONT font;
      ~FontCloser() { ::DeleteObject(font); }
    } fontCloser{font};
    ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);  // a line printed over another (CR) shows both
    std::wstring title = widen(jobTitle().empty() ? "korvale" : "korvale " + jobTitle());
    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = title.c_str();
    if (::StartDocW(dc, &doc) <= 0)
      throw Fault(errc::kDeviceFault, place_ + " (" + winMessage(::GetLastError()) + ")", kSpoolerHint);
    PageDrawer pages(dc, margin);
    if (!pages.draw(job)) {
      const DWORD error = ::GetLastError();
      ::AbortDoc(dc);
      throw Fault(errc::kDeviceIo, place_ + " (" + winMessage(error) + ")", kSpoolerHint);
    }
    if (::EndDoc(dc) <= 0) throw Fault(errc::kDeviceIo, place_ + " (" + winMessage(::GetLastError()) + ")", kSpoolerHint);
  }

};

}  // namespace

std::unique_ptr<Printer> makeLpPrinter(LpSettings settings) {
  return std::make_unique<SpoolerPrinter>(std::move(settings));
}

}  // namespace korvale
