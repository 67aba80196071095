#include "host/host_devices.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/run_program.h"
#include "host/windows/host_io.h"
#include "platform/fault.h"
#include "platform/files.h"

namespace korvale {
namespace {

}  // namespace

namespace {

bool programFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool hasExtension(const std::string& word, const char* ext) {
  const std::size_t n = std::strlen(ext);
  if (word.size() <= n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(word[word.size() - n + i])) != ext[i]) return false;
  return true;
}

// Only programs are started, never a batch file, which would run through the
// command interpreter: ".exe" and ".com", tried in that order when the word
// has none.
std::string programNamed(const std::string& path) {
  if (hasExtension(path, ".exe") || hasExtension(path, ".com")) return programFile(path) ? path : std::string();
  for (const char* ext : {".exe", ".com"})
    if (programFile(path + ext)) return path + ext;
  return {};
}

// A command-line argument as the C runtime's parser (CommandLineToArgvW)
// reads it back as one word.
std::wstring quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

std::string findProgram(const std::string& word, const std::string& searchPath) {
  if (word.empty()) return {};
  if (word.find_first_of("\\/:") != std::string::npos) return programNamed(word);
  std::size_t start = 0;
  for (;;) {
    std::size_t semicolon = searchPath.find(';', start);
    std::string dir = searchPath.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
    // An empty entry would be the current folder, which a program name never means here.
    if (!dir.empty()) {
      std::string found = programNamed(dir + (dir.back() == '\\' ? "" : "\\") + word);
      if (!found.empty()) return found;
    }
    if (semicolon == std::string::npos) return {};
    start = semicolon + 1;
  }
}

std::string hostDefaultEditor(const std::map<std::string, std::string>& environment) {
  // Notepad comes with Windows.
  for (const char* root : {"SystemRoot", "windir", "SYSTEMROOT", "WINDIR"})
    if (auto it = environment.find(root); it != environment.end() && !it->second.empty()) {
      const std::string notepad = it->second + "\\system32\\notepad.exe";
      if (programFile(notepad)) return notepad;
    }
  return {};
}

// In the user's temporary folder, which only the user may open.
PrivateFolder::PrivateFolder() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) throw winError(::GetLastError());
  std::wstring made;
  for (int attempt = 0; attempt < 100 && made.empty(); ++attempt) {
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const std::wstring candidate =
        std::wstring(temp, n) + L"korvale-edit-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
        std::to_wstring(static_cast<unsigned long long>(now.QuadPart) + static_cast<unsigned>(attempt));
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) made = candidate;
    else if (::GetLastError() != ERROR_ALREADY_EXISTS) throw winError(::GetLastError());
  }
  if (made.empty()) throw winError(ERROR_ALREADY_EXISTS);
  path_ = narrow(made);
  try {
    folder_ = HostFolder::open(path_);
  } catch (const HostError&) {
    ::RemoveDirectoryW(made.c_str());
    throw;
  }
}

PrivateFolder::~PrivateFolder() {
  if (folder_) {
    const std::wstring path = folder_.held().path;
    try {
      for (const FolderEntry& entry : folderEntries(path)) ::DeleteFileW(childPath(path, entry.name).c_str());
    } catch (const HostError&) {
      // Nothing listed: nothing to remove but the folder.
    }
    folder_ = HostFolder();
    ::RemoveDirectoryW(path.c_str());
  }
}

// The program runs by CreateProcessW, never through the command
// interpreter; the wait looks every tenth of a second whether this program
// is to end (Ctrl-C, the window closed): then the other has a short time to
// end before it is ended.
ProgramEnd runProgram(const std::string& program, std::vector<std::string> words, const ProgramRun& run) {
  std::wstring commandLine = quoted(widen(program));
  for (std::size_t i = 1; i < words.size(); ++i) commandLine += L" " + quoted(widen(words[i]));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (run.beforeRun) run.beforeRun();
  ProgramEnd end;
  end.started = ::CreateProcessW(widen(program).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &process) != 0;
  if (end.started) {
    ::CloseHandle(process.hThread);
    bool ended = false;
    int waitedMs = 0;
    for (;;) {
      if (::WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
      if (!ended && run.endRequested && run.endRequested() != 0) ended = true;
      if (ended && (waitedMs += 100) >= run.endMs) {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        break;
      }
    }
    end.endedByItself = !ended;
    ::CloseHandle(process.hProcess);
  }
  if (run.afterRun) run.afterRun();
  return end;
}

bool isStandardOutputFile(const std::string& hostPath) {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE || ::GetFileType(out) != FILE_TYPE_DISK) return false;
  // By the file's ID (FileIdInfo): the handle a shell's redirection gives
  // may lack the access GetFileInformationByHandle needs. Wine gives such a
  // handle no volume serial number: then the sizes must match too.
  FILE_ID_INFO standardOutput{}, input{};
  FILE_STANDARD_INFO outSize{}, inSize{};
  if (!::GetFileInformationByHandleEx(out, FileIdInfo, &standardOutput, sizeof standardOutput) ||
      !::GetFileInformationByHandleEx(out, FileStandardInfo, &outSize, sizeof outSize))
    return false;
  try {
    Handle file = openForReading(longPath(hostPath), true);
    if (!::GetFileInformationByHandleEx(file.get(), FileIdInfo, &input, sizeof input) ||
        !::GetFileInformationByHandleEx(file.get(), FileStandardInfo, &inSize, sizeof inSize))
      return false;
    const bool volume = standardOutput.VolumeSerialNumber == 0
                            ? outSize.EndOfFile.QuadPart == inSize.EndOfFile.QuadPart
                            : input.VolumeSerialNumber == standardOutput.VolumeSerialNumber;
    return volume && std::memcmp(&input.FileId, &standardOutput.FileId, sizeof input.FileId) == 0;
  } catch (const HostError&) {
    return false;  // an input that cannot be opened is not this file
  }
}

}  // namespace korvale
