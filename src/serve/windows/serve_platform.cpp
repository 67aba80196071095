// The class server's system services on Windows. There is no QR encoder in
// this build (no Windows build of libqrencode in Debian): the addresses are
// printed as text only.
#include "serve/serve_platform.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "host/host_devices.h"
#include "platform/fault.h"

namespace korvale {

struct AnswersFile::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
};

namespace {

std::wstring widened(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string why(const std::string& path, const char* what) {
  return path + ": " + what + " (Windows error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

AnswersFile::AnswersFile(std::string path) : path_(std::move(path)), handle_(std::make_unique<Handle>()) { open(); }

AnswersFile::~AnswersFile() { close(); }

void AnswersFile::close() noexcept {
  if (handle_->file != INVALID_HANDLE_VALUE) CloseHandle(handle_->file);
  handle_->file = INVALID_HANDLE_VALUE;
}

void AnswersFile::open() {
  // Others may read it meanwhile (korvale mark), nobody else may write it.
  HANDLE file = CreateFileW(widened(path_).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION)
      throw AnswersFileError(path_ + ": another korvale serve is writing this file");
    throw AnswersFileError(why(path_, "cannot be opened"));
  }
  handle_->file = file;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    close();
    throw AnswersFileError(path_ + ": not a regular file");
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) throw AnswersFileError(why(path_, "cannot be read"));
  size_ = static_cast<std::uint64_t>(size.QuadPart);
}

std::string AnswersFile::readAll(std::size_t limit) {
  std::string bytes;
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(handle_->file, start, nullptr, FILE_BEGIN)) throw AnswersFileError(why(path_, "cannot be read"));
  char buffer[65536];
  while (true) {
    DWORD n = 0;
    if (!ReadFile(handle_->file, buffer, sizeof buffer, &n, nullptr)) throw AnswersFileError(why(path_, "cannot be read"));
    if (n == 0) break;
    bytes.append(buffer, n);
    if (bytes.size() > limit) throw AnswersFileError(path_ + ": larger than " + std::to_string(limit) + " bytes");
  }
  size_ = bytes.size();
  return bytes;
}

namespace {

bool cutTo(HANDLE file, std::uint64_t size) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file) && FlushFileBuffers(file);
}

}  // namespace

void AnswersFile::append(std::string_view bytes) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size_);
  bool good = SetFilePointerEx(handle_->file, at, nullptr, FILE_BEGIN);
  std::size_t done = 0;
  while (good && done < bytes.size()) {
    DWORD n = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    good = WriteFile(handle_->file, bytes.data() + done, chunk, &n, nullptr) && n > 0;
    done += n;
  }
  good = good && FlushFileBuffers(handle_->file);
  if (!good) {
    const std::string message = why(path_, "cannot be written");
    cutTo(handle_->file, size_);
    throw AnswersFileError(message);
  }
  size_ += bytes.size();
}

void AnswersFile::truncate(std::uint64_t size) {
  if (!cutTo(handle_->file, size)) throw AnswersFileError(why(path_, "cannot be written"));
  size_ = size;
}

void AnswersFile::replace(std::string_view bytes) {
  // Windows replaces no file that is open without delete sharing.
  close();
  try {
    writeHostFileAtomically(path_, bytes);
  } catch (const Fault& fault) {
    open();
    throw AnswersFileError(path_ + ": cannot be written (" + fault.what() + ")");
  }
  open();
}

std::string randomBytes(std::size_t bytes) {
  std::string raw(bytes, '\0');
  if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(raw.data()), static_cast<ULONG>(bytes),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    throw std::runtime_error("no random bytes from the system");
  return raw;
}

std::string localDateTime() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

std::vector<int> stopSignals() { return {SIGINT, SIGTERM}; }

bool reuseAddressIsSafe() { return false; }

// Without a QR code on this host, nothing needs to know.
bool standardOutputIsTerminal() { return false; }

std::string terminalQrCode(const std::string&) { return ""; }

}  // namespace korvale
