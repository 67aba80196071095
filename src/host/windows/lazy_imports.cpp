// gdi32 and winspool are loaded the first time a printout to a Windows
// printer needs them, not at every start: under wine, loading them is a
// third of the time to the drawn main menu. (MinGW's linker has no working
// delay-load, so this file does what one would.)
//
// A call to an imported function goes through its import slot, the pointer
// __imp_NAME: directly where the header declares the function dllimport
// (gdi32's), else through a stub NAME that jumps through the slot
// (winspool's). This file defines both itself, the slot first pointing to a
// stand-in that loads the library from the system folder, puts the real
// function in the slot and calls it; later calls go straight through. When
// the library or the function cannot be had, the stand-in fails as the
// function does (a zero result) with ERROR_MOD_NOT_FOUND or
// ERROR_PROC_NOT_FOUND as the last error. A function of theirs used but not
// listed here is imported at start as usual (from the toolchain's default
// libraries), which the test of korvale.exe's imports reports: add it here.
#include "host/windows/win32.h"

#include <wingdi.h>
#include <winspool.h>

static_assert(sizeof(void*) == 8, "the stand-ins follow the one calling convention of 64-bit Windows");

namespace korvale {
namespace {

struct LazyName {
  const wchar_t* library;
  const char* function;
};

FARPROC lazyFunction(const LazyName& name) {
  HMODULE library = ::LoadLibraryExW(name.library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) {
    ::SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  FARPROC function = ::GetProcAddress(library, name.function);
  if (function == nullptr) ::SetLastError(ERROR_PROC_NOT_FOUND);
  return function;
}

template <typename F>
struct Lazy;
template <typename R, typename... A>
struct Lazy<R (*)(A...)> {
  using Function = R (*)(A...);
  template <Function* slot, const LazyName* name>
  static R call(A... args) {
    FARPROC found = lazyFunction(*name);
    if (found == nullptr) return R{};
    Function real;
    static_assert(sizeof real == sizeof found);
    __builtin_memcpy(&real, &found, sizeof real);
    __atomic_store_n(slot, real, __ATOMIC_RELEASE);
    return real(args...);
  }
};

}  // namespace
}  // namespace korvale

#define KORVALE_LAZY(library, fn)                                                                   \
  extern "C" decltype(&::fn) __imp_##fn;                                                            \
  namespace korvale {                                                                               \
  namespace {                                                                                       \
  constexpr LazyName kLazy_##fn{library, #fn};                                                      \
  }                                                                                                 \
  }                                                                                                 \
  decltype(&::fn) __imp_##fn = &korvale::Lazy<decltype(&::fn)>::call<&__imp_##fn, &korvale::kLazy_##fn>; \
  asm(".text\n.globl " #fn "\n.p2align 4\n" #fn ":\n\tjmp *__imp_" #fn "(%rip)\n");

// The spooler (printer_sinks.cpp).
KORVALE_LAZY(L"winspool.drv", ClosePrinter)
KORVALE_LAZY(L"winspool.drv", EndDocPrinter)
KORVALE_LAZY(L"winspool.drv", EndPagePrinter)
KORVALE_LAZY(L"winspool.drv", GetDefaultPrinterW)
KORVALE_LAZY(L"winspool.drv", GetPrinterW)
KORVALE_LAZY(L"winspool.drv", OpenPrinterW)
KORVALE_LAZY(L"winspool.drv", StartDocPrinterW)
KORVALE_LAZY(L"winspool.drv", StartPagePrinter)
KORVALE_LAZY(L"winspool.drv", WritePrinter)

// GDI text for printers that take no raw text (printer_sinks.cpp).
KORVALE_LAZY(L"gdi32.dll", AbortDoc)
KORVALE_LAZY(L"gdi32.dll", CreateDCW)
KORVALE_LAZY(L"gdi32.dll", CreateFontW)
KORVALE_LAZY(L"gdi32.dll", DeleteDC)
KORVALE_LAZY(L"gdi32.dll", DeleteObject)
KORVALE_LAZY(L"gdi32.dll", EndDoc)
KORVALE_LAZY(L"gdi32.dll", EndPage)
KORVALE_LAZY(L"gdi32.dll", GetDeviceCaps)
KORVALE_LAZY(L"gdi32.dll", GetTextExtentPoint32W)
KORVALE_LAZY(L"gdi32.dll", GetTextMetricsW)
KORVALE_LAZY(L"gdi32.dll", SelectObject)
KORVALE_LAZY(L"gdi32.dll", SetBkMode)
KORVALE_LAZY(L"gdi32.dll", StartDocW)
KORVALE_LAZY(L"gdi32.dll", StartPage)
KORVALE_LAZY(L"gdi32.dll", TextOutW)
