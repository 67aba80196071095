#include "host/posix/print_modules.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fault.h"
#include "host/posix/host_io.h"
#include "host/printer_sinks.h"

#if defined(__SANITIZE_ADDRESS__)
#define KORVALE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVALE_LEAK_CHECKED 1
#endif
#endif
#ifdef KORVALE_LEAK_CHECKED
// fontconfig, which the font module may ask for the font, keeps its configuration
// for the life of the process: one set of allocations, however many PDFs are
// drawn. (The leak checker reads this from the program, not from a module.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Without the count of suppressed leaks at exit, standard error holds what
// the program says, as in the plain build.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

#ifndef KORVALE_MODULE_DIR_FROM_BIN
#define KORVALE_MODULE_DIR_FROM_BIN "../lib/korvale"
#endif

namespace korvale {
namespace {

std::string& chosenDirectory() {
  static std::string dir;
  return dir;
}

// Where the installed program keeps its modules, then beside the program.
std::vector<std::string> moduleDirectories() {
  if (!chosenDirectory().empty()) return {chosenDirectory()};
  const std::string bin = programDirectory();
  return {bin + "/" + KORVALE_MODULE_DIR_FROM_BIN, bin};
}

// Why a module's folder or file may not be loaded from (empty when it may):
// it must be owned by root or by the user running the program and be
// writable by no one else, as ssh and sudo check their files. Loading runs
// the module's code, so a module that another user could have put or
// changed there is never loaded.
std::string unsafe(const struct stat& st, const char* what) {
  if (st.st_uid != 0 && st.st_uid != ::geteuid())
    return std::string(what) + " belongs to user " + std::to_string(st.st_uid) + ", neither root nor you";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return std::string(what) + " may be written by others";
  return {};
}

// The entry function of a module, its table of entry points.
void* loadModule(const char* file, const char* entry, const char* purpose) {
  std::string tried;
  for (const std::string& dir : moduleDirectories()) {
    const std::string path = dir + "/" + file;
    // The folder and the file are checked as opened, and the file loaded
    // through its descriptor: what was checked is what runs.
    Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Fd module(folder ? ::openat(folder.get(), file, O_RDONLY | O_CLOEXEC) : -1);
    if (!module) {
      tried += (tried.empty() ? "" : ", ") + dir;
      continue;
    }
    struct stat folderStat{}, fileStat{};
    std::string why;
    if (::fstat(folder.get(), &folderStat) != 0 || ::fstat(module.get(), &fileStat) != 0) {
      why = std::strerror(errno);
    } else if (!S_ISREG(fileStat.st_mode)) {
      why = "it is not a file";
    } else {
      why = unsafe(folderStat, "its folder");
      if (why.empty()) why = unsafe(fileStat, "the file");
    }
    if (!why.empty())
      throw Fault(errc::kDeviceUnavailable, std::string(purpose) + " (" + path + " not loaded: " + why + ")",
                  "A printing module is loaded only from a folder and file owned by root or by you that no one "
                  "else may write; reinstall korvale.");
    const std::string opened = "/proc/self/fd/" + std::to_string(module.get());
    void* handle = ::dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* error = ::dlerror();
      throw Fault(errc::kDeviceUnavailable, std::string(purpose) + " (" + path + ": " + (error ? error : "") + ")",
                  "The libraries the printout needs are missing; reinstall korvale with its dependencies.");
    }
    // The loader knows a module by the name it was opened under: the
    // descriptor stays open, as the module stays loaded, so no later module
    // gets the same /proc name (and this one's handle instead of its own).
    static_cast<void>(module.release());
    void* function = ::dlsym(handle, entry);
    if (!function)
      throw Fault(errc::kDeviceUnavailable, std::string(purpose) + " (" + path + " is not this version's module)",
                  "Reinstall korvale.");
    return function;
  }
  throw Fault(errc::kDeviceUnavailable, std::string(purpose) + " (no " + file + " in " + tried + ")",
              "Reinstall korvale: its printing modules are missing.");
}

template <typename Module, typename Entry>
const Module& module(const char* file, const char* entry, const char* purpose) {
  void* function = loadModule(file, entry, purpose);
  // A function pointer from dlsym, as POSIX allows.
  Entry get = nullptr;
  static_assert(sizeof get == sizeof function);
  __builtin_memcpy(&get, &function, sizeof get);
  const Module* table = get();
  if (!table) throw Fault(errc::kDeviceUnavailable, std::string(purpose) + " (" + file + " gives no entry points)");
  return *table;
}

}  // namespace

std::string programDirectory() {
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<std::size_t>(n));
  std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : exe.substr(0, slash);
}

const KorvaleFontconfigModule& fontconfigModule() {
  static const KorvaleFontconfigModule& loaded = module<KorvaleFontconfigModule, KorvaleFontconfigModuleEntry>(
      "korvale-fontconfig.so", KORVALE_FONTCONFIG_MODULE_ENTRY, "PDF printout");
  return loaded;
}

const KorvaleCupsModule& cupsModule() {
  static const KorvaleCupsModule& loaded = [] () -> const KorvaleCupsModule& {
    const KorvaleCupsModule& m = module<KorvaleCupsModule, KorvaleCupsModuleEntry>(
        "korvale-cups.so", KORVALE_CUPS_MODULE_ENTRY, "print service");
    m.setStopCheck([] { return printStopRequested(); });
    return m;
  }();
  return loaded;
}

void setPrintModuleDirectory(std::string dir) { chosenDirectory() = std::move(dir); }

}  // namespace korvale
