#include "host/host_devices.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/printer_sinks.h"
#include "host/windows/host_io.h"
#include "platform/fault.h"
#include "platform/files.h"

namespace korvale {
namespace {

class NoPrinter : public Printer {
 public:
  void send(std::string_view) override { throw Fault(errc::kDeviceTimeout, "printer (none attached)"); }
  void finishJob() override {}
  void abandonJob() override {}
};

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// A printer name as the spooler lists them: no control characters, and not
// read as an option.
bool plausiblePrinterName(const std::string& name) {
  if (name.empty() || name[0] == '-') return false;
  for (char ch : name)
    if (static_cast<unsigned char>(ch) < ' ' || ch == 127) return false;
  return true;
}

// A host path split into its folder and last name ("." for a bare name).
std::pair<std::string, std::string> splitPath(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of("\\/");
  if (slash == std::string::npos) {
    // "C:NAME" is NAME in drive C's current folder.
    if (hostPath.size() >= 2 && hostPath[1] == ':') return {hostPath.substr(0, 2), hostPath.substr(2)};
    return {".", hostPath};
  }
  std::string dir = hostPath.substr(0, slash);
  if (dir.empty() || (dir.size() == 2 && dir[1] == ':')) dir += '\\';
  return {dir, hostPath.substr(slash + 1)};
}

}  // namespace

std::unique_ptr<Printer> makePrinter(const std::string& spec) {
  auto rest = [&](const std::string& prefix) { return spec.substr(prefix.size()); };
  if (spec == "none") return std::make_unique<NoPrinter>();
  if (startsWith(spec, "file:") && spec.size() > 5) return makeFilePrinter(rest("file:"));
  if (startsWith(spec, "dir:") && spec.size() > 4) return makeDirPrinter(rest("dir:"));
  if (startsWith(spec, "pdf:") && spec.size() > 4) return makePdfPrinter(rest("pdf:"));
  if (spec == "lp") return makeLpPrinter({});
  if (startsWith(spec, "lp:")) {
    LpSettings lp;
    lp.queue = rest("lp:");
    if (!plausiblePrinterName(lp.queue))
      throw std::invalid_argument("printer queue '" + lp.queue + "' is not a queue name");
    return makeLpPrinter(lp);
  }
  throw std::invalid_argument("unknown printer '" + spec + "' (use file:PATH, dir:DIR, pdf:DIR, lp[:QUEUE] or none)");
}

std::string defaultPrinterSpec(const std::string& workDir) { return "pdf:" + workDir + "\\PRINTOUT"; }

std::string readHostFile(const std::string& hostPath, std::size_t limit) {
  try {
    return readRegularFile(openForReading(longPath(hostPath), true), limit);
  } catch (const WinError& e) {
    throw Fault(faultCodeForErrno(e.errnoValue()), hostPath, std::strerror(e.errnoValue()));
  } catch (const FileRefused& refused) {
    throw Fault(errc::kPathAccess, hostPath, refused.explanation());
  }
}

void writeHostFileAtomically(const std::string& hostPath, std::string_view bytes) {
  const auto [dir, name] = splitPath(hostPath);
  try {
    const std::wstring folder = longPath(dir);
    Handle held = openFolder(folder, true);
    removeStaleTemporaryFiles(folder);
    AtomicFile file(folder);
    file.write(bytes);
    if (name.empty()) {
      // "DIR\" names the folder itself, which a file cannot replace.
      file.sync();
      throw WinError(ERROR_DIRECTORY);
    }
    file.replace(name);
  } catch (const WinError& e) {
    throw hostFault(e.errnoValue(), hostPath);
  }
}

namespace {

std::string kindName(OutputKind kind) {
  return kind == OutputKind::Pdf ? "not a PDF, and --pdf replaces only a PDF"
                                 : "not a printer byte stream, and file: appends only to a file that ends with a "
                                   "printout's form feed";
}

}  // namespace

std::string outputRefusal(const std::string& hostPath, OutputKind kind, const std::vector<std::string>& inputs) {
  if (hostPath == "-") return "";
  Handle output;
  try {
    output = openForReading(longPath(hostPath), true);
  } catch (const WinError&) {
    return "";  // not there yet, or not to be read: the write tells
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(output.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(output.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return "";
  for (const std::string& input : inputs) {
    try {
      if (sameFile(output, openForReading(longPath(input), true))) return "the same file as the input " + input;
    } catch (const WinError&) {
      // An input that cannot be opened is not this file.
    }
  }
  try {
    if (!holdsOutputKind(output, kind)) return kindName(kind);
  } catch (const WinError& e) {
    return std::string("what it holds cannot be read (") + std::strerror(e.errnoValue()) + ")";
  }
  return "";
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
  } catch (const WinError&) {
    return false;  // an input that cannot be opened is not this file
  }
}

struct OutputFile::Target {
  std::string path;   // for messages
  HANDLE direct = nullptr;  // standard output, or `opened`
  Handle opened;            // a pipe, the console, a device
  Handle folder;            // the folder of a file that is replaced, held
  std::unique_ptr<AtomicFile> atomic;
  std::string name;
  Handle checked;           // the file that is replaced, as it was checked
};

OutputFile::OutputFile(const std::string& hostPath, OutputKind kind) : target_(std::make_unique<Target>()) {
  Target& t = *target_;
  t.path = hostPath;
  if (hostPath == "-") {
    t.direct = ::GetStdHandle(STD_OUTPUT_HANDLE);
    t.path = "standard output";
    return;
  }
  std::string target = hostPath;
  try {
    const std::wstring path = longPath(hostPath);
    // What stands there now, its links followed.
    // Opened once: this handle is what is checked, and it is held without
    // FILE_SHARE_DELETE until the commit, so the file checked cannot be
    // renamed away or replaced by another program meanwhile.
    Handle existing(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!existing && ::GetLastError() == ERROR_ACCESS_DENIED)
      existing.reset(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!existing && ::GetLastError() == ERROR_ACCESS_DENIED && entryType(path) == EntryType::Folder)
      throw hostFault(EISDIR, hostPath);
    if (existing) {
      BY_HANDLE_FILE_INFORMATION info{};
      const bool disk = ::GetFileType(existing.get()) == FILE_TYPE_DISK;
      if (disk && ::GetFileInformationByHandle(existing.get(), &info) &&
          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        throw hostFault(EISDIR, hostPath);
      if (disk && !holdsOutputKind(existing, kind))
        throw Fault(errc::kPathAccess, hostPath, hostPath + ": " + kindName(kind) + "; it was left as it is");
      if (!disk) {
        // A pipe, a console or a device (NUL) takes the bytes as they come.
        t.opened = std::move(existing);
        t.direct = t.opened.get();
        return;
      }
      // A link stays a link: the file it leads to is replaced.
      DWORD n = ::GetFinalPathNameByHandleW(existing.get(), nullptr, 0, FILE_NAME_NORMALIZED);
      std::wstring final(n, L'\0');
      n = ::GetFinalPathNameByHandleW(existing.get(), final.data(), n, FILE_NAME_NORMALIZED);
      final.resize(n);
      if (n > 0) target = narrow(final);
      t.checked = std::move(existing);
    }
    const auto [dir, name] = splitPath(target);
    const std::wstring folder = longPath(dir);
    t.folder = openFolder(folder, true);
    removeStaleTemporaryFiles(folder);
    t.atomic = std::make_unique<AtomicFile>(folder);
    t.name = name;
  } catch (const WinError& e) {
    throw hostFault(e.errnoValue(), target);
  }
}

OutputFile::~OutputFile() = default;

void OutputFile::write(std::string_view bytes) {
  Target& t = *target_;
  if (!t.atomic) {
    if (int err = writeAllTo(t.direct, bytes)) throw hostFault(err, t.path);
    return;
  }
  try {
    t.atomic->write(bytes);
  } catch (const WinError& e) {
    throw hostFault(e.errnoValue(), t.path);
  }
}

namespace {

// Renames the open file `file` to `path` (in its folder), through the
// handle, so that it is this very file that moves. Throws WinError.
void renameOpenFile(const Handle& file, const std::wstring& path) {
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + path.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(path.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, path.data(), path.size() * sizeof(wchar_t));
  if (!::SetFileInformationByHandle(file.get(), FileRenameInfo, info, static_cast<DWORD>(buffer.size())))
    throw WinError(::GetLastError());
}

// Deletes the open file `file` when its last handle closes.
void deleteOpenFile(const Handle& file) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = TRUE;
  ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &info, sizeof info);
}

}  // namespace

void OutputFile::commit() {
  Target& t = *target_;
  if (!t.atomic) {
    if (t.opened && !::CloseHandle(t.opened.release())) throw hostFault(errnoForWinError(::GetLastError()), t.path);
    return;
  }
  try {
    if (t.name.empty()) {
      // "DIR\" names the folder itself, which a file cannot replace.
      t.atomic->sync();
      throw WinError(ERROR_DIRECTORY);
    }
    // The file that was checked goes aside through its own handle (so it
    // is that file, whatever stands at its name by now), and the new file
    // takes the name only while it is free: a file another program put
    // there meanwhile is never replaced. The old file is deleted after.
    // Named as a temporary file is, so that the next start removes it if
    // this program ends between the two steps.
    static unsigned asideCount = 0;
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "old%03u", ++asideCount % 1000);
    const std::wstring aside =
        childPath(t.atomic->folder(), ".korvale-" + std::to_string(::GetCurrentProcessId()) + "-" + suffix);
    if (t.checked) {
      try {
        renameOpenFile(t.checked, aside);
      } catch (const WinError&) {
        // No rename through a handle (a file system without it): by name.
        t.checked.reset();
        t.atomic->replace(t.name);
        return;
      }
    }
    const bool published = t.atomic->addNew(t.name);
    if (t.checked) deleteOpenFile(t.checked);
    t.checked.reset();
    if (!published)
      throw Fault(errc::kPathAccess, t.path,
                  t.path + ": another file was put there while the PDF was written; it was left as it is");
  } catch (const WinError& e) {
    throw hostFault(e.errnoValue(), t.path);
  }
}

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

std::string chooseEditor(const std::optional<std::string>& configured,
                         const std::map<std::string, std::string>& environment) {
  auto set = [](const std::string& command) { return !editorWords(command).empty(); };
  if (configured && set(*configured)) return *configured;
  for (const char* name : {"VISUAL", "EDITOR"})
    if (auto it = environment.find(name); it != environment.end() && set(it->second)) return it->second;
  // Notepad comes with Windows.
  for (const char* root : {"SystemRoot", "windir", "SYSTEMROOT", "WINDIR"})
    if (auto it = environment.find(root); it != environment.end() && !it->second.empty()) {
      const std::string notepad = it->second + "\\system32\\notepad.exe";
      if (programFile(notepad)) return notepad;
    }
  return {};
}

namespace {

// A folder of our own in the user's temporary folder (which only the user
// may open), removed with what is in it when the object goes.
class PrivateFolder {
 public:
  PrivateFolder() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) throw WinError(::GetLastError());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      LARGE_INTEGER now{};
      ::QueryPerformanceCounter(&now);
      const std::wstring candidate = std::wstring(temp, n) + L"korvale-edit-" +
                                     std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                     std::to_wstring(static_cast<unsigned long long>(now.QuadPart) + static_cast<unsigned>(attempt));
      if (::CreateDirectoryW(candidate.c_str(), nullptr)) path_ = candidate;
      else if (::GetLastError() != ERROR_ALREADY_EXISTS) throw WinError(::GetLastError());
    }
    if (path_.empty()) throw WinError(ERROR_ALREADY_EXISTS);
  }
  ~PrivateFolder() {
    try {
      for (const FolderEntry& entry : folderEntries(path_)) ::DeleteFileW(childPath(path_, entry.name).c_str());
    } catch (const WinError&) {
      // Nothing listed: nothing to remove but the folder.
    }
    ::RemoveDirectoryW(path_.c_str());
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// The copy's name: the stored file's, when it is one plain name.
std::string copyName(const std::string& name) {
  const bool plain = !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:*?\"<>|") == std::string::npos &&
                     name.find('\0') == std::string::npos;
  return plain ? name : "EDIT.TXT";
}

}  // namespace

bool HostShell::editText(const std::string& name, std::string& text) {
  if (!editorAvailable()) return false;
  std::optional<PrivateFolder> folder;
  std::wstring copy;
  try {
    folder.emplace();
    copy = childPath(folder->path(), copyName(name));
    Handle file(::CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw WinError(::GetLastError());
    if (int err = writeAllTo(file.get(), text)) throw WinError(err == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
    if (!::CloseHandle(file.release())) throw WinError(::GetLastError());
  } catch (const WinError& e) {
    throw hostFault(e.errnoValue(), "the editor's copy of " + name);
  }
  bool endedByItself = false;
  if (!run(narrow(copy), endedByItself)) return false;
  if (!endedByItself) return true;
  try {
    text = readRegularFile(openForReading(copy, false), kMaxFileBytes);
  } catch (const WinError&) {
    // No file left (or none that can be read): nothing to keep.
  } catch (const FileRefused&) {
  }
  return true;
}

// The editor runs by CreateProcessW, never through the command interpreter;
// the wait looks every tenth of a second whether the program is to end
// (Ctrl-C, the window closed): then the editor has a short time to end
// before it is ended.
bool HostShell::run(const std::string& file, bool& endedByItself) {
  std::vector<std::string> words = editorWords(editorCommand_);
  if (words.empty()) return false;
  const std::string program = findProgram(words.front(), searchPath_);
  if (program.empty()) return false;
  std::wstring commandLine = quoted(widen(program));
  for (std::size_t i = 1; i < words.size(); ++i) commandLine += L" " + quoted(widen(words[i]));
  commandLine += L" " + quoted(widen(file));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (beforeRun_) beforeRun_();
  const bool started = ::CreateProcessW(widen(program).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process) != 0;
  if (started) {
    ::CloseHandle(process.hThread);
    bool ended = false;
    int waitedMs = 0;
    for (;;) {
      if (::WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
      if (!ended && endRequested_ && endRequested_() != 0) ended = true;
      if (ended && (waitedMs += 100) >= kEditorEndMs) {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        break;
      }
    }
    endedByItself = !ended;
    ::CloseHandle(process.hProcess);
  }
  if (afterRun_) afterRun_();
  return started;
}

}  // namespace korvale
