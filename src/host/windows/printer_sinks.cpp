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

std::string winMessage(DWORD error) {
  wchar_t* text = nullptr;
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
  return d.find(L"generic / text only") != std::wstring::npos || lower(datatype) == L"raw" ||
         d.find(L"raw") != std::wstring::npos;
}

// Each printout one job of the Windows spooler, to a printer by name (or
// the default printer), its state checked first.
class SpoolerPrinter : public JobPrinter {
 public:
  explicit SpoolerPrinter(LpSettings settings)
      : settings_(std::move(settings)), place_("printer lp" + (settings_.queue.empty() ? "" : ":" + settings_.queue)) {}

 private:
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
    const int width = ::GetDeviceCaps(dc, HORZRES), height = ::GetDeviceCaps(dc, VERTRES);
    const int margin = width / 20;
    // The font's height for 80 cells across: measured, as fonts differ.
    HFONT font = nullptr;
    SIZE cell{};
    for (const wchar_t* face : {L"Consolas", L"Courier New"}) {
      HFONT trial = ::CreateFontW(-1000, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, face);
      HGDIOBJ old = ::SelectObject(dc, trial);
      ::GetTextExtentPoint32W(dc, L"M", 1, &cell);
      ::SelectObject(dc, old);
      ::DeleteObject(trial);
      if (cell.cx <= 0) continue;
      const int size = static_cast<int>(1000.0 * (width - 2 * margin) / (80.0 * cell.cx));
      font = ::CreateFontW(-size, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, face);
      break;
    }
    if (font == nullptr) throw Fault(errc::kDeviceFault, place_ + " (no monospaced font for the printout)", kSpoolerHint);
    struct FontCloser {
      HFONT font;
      ~FontCloser() { ::DeleteObject(font); }
    } fontCloser{font};
    ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);  // a line printed over another (CR) shows both
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::GetTextExtentPoint32W(dc, L"M", 1, &cell);
    const int pitch = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
    const int linesPerPage = std::max(1, (height - 2 * margin) / pitch);

    std::wstring title = widen(jobTitle().empty() ? "korvale" : "korvale " + jobTitle());
    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = title.c_str();
    if (::StartDocW(dc, &doc) <= 0)
      throw Fault(errc::kDeviceFault, place_ + " (" + winMessage(::GetLastError()) + ")", kSpoolerHint);
    // A page starts with its first mark, so the job's final form feed
    // leaves no empty page behind.
    bool ok = true, pageOpen = false;
    int line = 0, column = 0, runColumn = 0;
    std::wstring run;
    auto openPage = [&] {
      if (!pageOpen) ok = ok && ::StartPage(dc) > 0;
      pageOpen = true;
    };
    auto flush = [&] {
      if (!run.empty()) {
        openPage();
        ok = ok && ::TextOutW(dc, margin + runColumn * cell.cx, margin + line * pitch, run.data(),
                              static_cast<int>(run.size()));
      }
      run.clear();
    };
    auto endPage = [&] {
      flush();
      if (pageOpen) ok = ok && ::EndPage(dc) > 0;
      pageOpen = false;
      line = column = 0;
    };
    auto nextLine = [&] {
      flush();
      column = 0;
      if (++line >= linesPerPage) endPage();
    };
    for (char byte : job) {
      const auto b = static_cast<std::uint8_t>(byte);
      if (b == '\r') {
        flush();
        column = 0;
      } else if (b == '\n') {
        nextLine();
      } else if (b == '\f') {
        endPage();
      } else {
        if (column >= 80) nextLine();  // the printer's automatic line end
        if (run.empty()) runColumn = column;
        run += static_cast<wchar_t>(cp437ToUnicode(b));
        ++column;
      }
    }
    endPage();
    if (!ok) {
      const DWORD error = ::GetLastError();
      ::AbortDoc(dc);
      throw Fault(errc::kDeviceIo, place_ + " (" + winMessage(error) + ")", kSpoolerHint);
    }
    if (::EndDoc(dc) <= 0) throw Fault(errc::kDeviceIo, place_ + " (" + winMessage(::GetLastError()) + ")", kSpoolerHint);
  }

  LpSettings settings_;
  std::string place_;
};

}  // namespace

std::unique_ptr<Printer> makeLpPrinter(LpSettings settings) {
  return std::make_unique<SpoolerPrinter>(std::move(settings));
}

}  // namespace korvale
