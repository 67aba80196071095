// The selection of a stored exercise: the drive question, the file list with
// its marker moved by the arrow keys, loading on Return, and the
// continue-or-quit wait after a failure. The selection recovery turns a file
// or device fault into "NO ... FOUND ON DRIVE ..." (while the drive is asked
// and the files are listed) or "<name> NOT FOUND" (once a file is chosen).
#include <algorithm>
#include <cctype>

#include "platform/fault.h"
#include "core/answer.h"
#include "core/numbers.h"
#include "core/screen_kit.h"
#include "formats/exercise_file.h"
#include "storage/recovery_file.h"
#include "storage/storage.h"
#include "storage/storage_messages.h"

namespace korvale {
namespace {

const std::string kEntryMarker = "\x11\xCD\xCD<";  // ◄══<

struct SplitName {
  std::string base, extension;
  bool hasExtension = false;
};

SplitName splitName(const std::string& name) {
  std::size_t dot = name.find('.');
  if (dot == std::string::npos) return {name, {}, false};
  return {name.substr(0, dot), name.substr(dot + 1), true};
}

// The folder a path names its file in ("A:", "A:\DATA\"): the drive and
// every part up to the last backslash. A drive text that does not end there
// ("A:\DATA") begins the file names instead, so the listed names of its
// pattern live in this folder, not behind the drive text.
std::string folderOf(const std::string& path) {
  const bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  const std::size_t start = drive ? 2 : 0;
  const std::size_t slash = path.rfind('\\');
  return path.substr(0, slash == std::string::npos || slash < start ? start : slash + 1);
}

std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The file list on the screen: one page of names, the marker, the arrows.
class FileList {
 public:
  FileList(System& sys, std::vector<DirEntry> names, std::uint64_t freeBytes)
      : sys_(sys), names_(std::move(names)), freeBytes_(freeBytes) {}

  int pages() const { return (static_cast<int>(names_.size()) + kListPageSize - 1) / kListPageSize; }
  int entryCount() const {
    return std::min(kListPageSize, static_cast<int>(names_.size()) - page_ * kListPageSize);
  }
  const DirEntry& chosen() const { return names_[static_cast<std::size_t>(page_ * kListPageSize + markedEntry_)]; }

  void show(int page, int entry) {
    page_ = page;
    drawPage();
    markedEntry_ = entry;
    selectedEntry_ = entry;
    markEntry();
  }

  void move(Trap key) {
    const int n = markedEntry_;
    const int count = entryCount();
    const bool morePages = page_ + 1 < pages();
    switch (key) {
      case Trap::Up:
        if (n - 4 >= 0) return select(n - 4);
        if (page_ > 0) show(page_ - 1, n + kListPageSize - 4);
        return;
      case Trap::Left:
        if (n - 1 >= 0) return select(n - 1);
        if (page_ > 0) show(page_ - 1, kListPageSize - 1);
        return;
      case Trap::Right:
        if (n + 1 < count) return select(n + 1);
        if (morePages) show(page_ + 1, 0);
        return;
      case Trap::Down:
        if (n + 4 < count) return select(n + 4);
        if (morePages && n + 4 >= kListPageSize) {
          int next = std::min(kListPageSize, static_cast<int>(names_.size()) - (page_ + 1) * kListPageSize);
          show(page_ + 1, std::min(n + 4 - kListPageSize, next - 1));
        }
        return;
      case Trap::Return:
        return;
    }
  }

 private:
  static int markerRow(int n) { return 6 + n / 4; }
  static int markerColumn(int n) { return 13 + 18 * (n % 4); }

  void select(int t) {
    selectedEntry_ = t;
    markEntry();
  }

  void markEntry() {
    auto& screen = sys_.io.screen;
    screen.setCursorVisible(false);
    screen.printAt(markerRow(markedEntry_), markerColumn(markedEntry_), "    ");
    screen.setForeground(colour(sys_.settings.messageForeground));
    screen.printAt(markerRow(selectedEntry_), markerColumn(selectedEntry_), kEntryMarker);
    markedEntry_ = selectedEntry_;
    screen.setForeground(colour(sys_.settings.normalForeground));
  }

  void drawPage() {
    auto& screen = sys_.io.screen;
    const std::string kind = kindText(sys_.run.exerciseKind);
    drawBackground(sys_);
    screen.locate(5, 1);
    screen.setCursorVisible(false);
    screen.newLine();
    const int first = page_ * kListPageSize;
    for (int i = 0; i < entryCount(); ++i) {
      if (screen.column() - 1 + 17 >= kScreenColumns) screen.newLine();
      screen.print(listCell(names_[static_cast<std::size_t>(first + i)]));
    }
    screen.newLine();
    screen.print(plainNumber(static_cast<double>(freeBytes_)) + " Bytes free");
    screen.newLine();
    std::string heading = "THESE " + kind + " ARE STORED ON " + sys_.run.dataDrive;
    screen.printAt(5, 1, heading.substr(0, kScreenColumns));
    if (pages() > 1) {
      std::string where = "PAGE " + std::to_string(page_ + 1) + " OF " + std::to_string(pages());
      screen.printAt(5, kScreenColumns + 1 - static_cast<int>(where.size()), where);
    }
    screen.setColours(colour(sys_.settings.messageForeground), 0);
    screen.printAt(25, 15, "INDICATE DESIRED " + kind + " WITH ARROW, THEN PRESS RETURN");
    sys_.setNormalColours();
  }

  System& sys_;
  std::vector<DirEntry> names_;
  std::uint64_t freeBytes_;
  int page_ = 0;
  int markedEntry_ = 0;
  int selectedEntry_ = 0;
};

// Arms the file list's keys for its lifetime.
class ListKeys {
 public:
  explicit ListKeys(System& sys) : sys_(sys) {
    sys.io.keyboard.armTraps({Trap::Up, Trap::Left, Trap::Right, Trap::Down, Trap::Return});
  }
  ~ListKeys() { release(); }
  ListKeys(const ListKeys&) = delete;
  ListKeys& operator=(const ListKeys&) = delete;
  void release() {
    if (!armed_) return;
    armed_ = false;
    sys_.io.keyboard.disarmTraps();
    sys_.io.screen.setCursorVisible(true);
  }

 private:
  System& sys_;
  bool armed_ = true;
};

// Which failure window the selection recovery shows: none found on the drive
// while the drive is asked and the files are listed, the name not found once
// a file has been chosen.
enum class SelectPhase { ListingFiles, Loading };

// One pass of the selection, from the drive question to a loaded exercise
// (true), or to the failure window (false).
bool selectAndLoad(System& sys) {
  auto& screen = sys.io.screen;
  auto& files = sys.io.files;
  const std::string kind = kindText(sys.run.exerciseKind);
  SelectPhase selectPhase = SelectPhase::ListingFiles;
  if (sys.run.dataDrive.empty()) sys.run.dataDrive = "A:";
  try {
    drawBackground(sys);
    screen.printAt(12, 27, "RETRIVE " + kind + " FROM DRIVE ");
    screen.printAt(12, 52, sys.run.dataDrive);
    screen.newLine();
    screen.locate(12, 52);
    applyDriveAnswer(sys, readDriveAnswer(sys));

    const std::string listPattern = sys.run.dataDrive + kind + "*.DTA";
    std::vector<DirEntry> names = listedEntries(files.list(listPattern));
    if (names.empty()) throw Fault(errc::kFileNotFound, listPattern);
    FileList list(sys, std::move(names), files.freeBytes(listPattern));

    DirEntry chosen;
    {
      ListKeys keys(sys);
      list.show(0, 0);
      for (;;) {
        std::optional<Trap> key = sys.io.keyboard.pollTrapsOnly();
        if (!key) continue;
        if (*key == Trap::Return) break;
        list.move(*key);
      }
      keys.release();
      chosen = list.chosen();
    }

    sys.run.chosenName = splitName(listCell(chosen).substr(0, 8)).base + ".DTA";
    selectPhase = SelectPhase::Loading;
    showFunctionBar(sys);
    msg::searchingFor(sys, sys.run.chosenName);
    // The listed file itself, under its whole name: the cell may show it cut.
    std::string ident = readExerciseIdent(files.read(folderOf(listPattern) + chosen.name), sys.run.chosenName);

    // The exercise to load is always a NAVEX file: for an IPEX file it is the
    // navigation exercise the interpolation exercise belongs to.
    const std::string navexFilePath = sys.run.dataDrive + exerciseFileName("NAVEX", ident);
    sys.run.chosenName = exerciseFileName("NAVEX", ident, "");
    readNavexFile(files.read(navexFilePath), sys.run.chosenName, sys.ex);
    markExerciseStored(sys);
    return true;
  } catch (const Fault& fault) {
    if (fault.code() < errc::kInternal) throw;
    drawBackground(sys);
    if (selectPhase == SelectPhase::ListingFiles) {
      msg::noneFoundOnDrive(sys, sys.run.exerciseKind, sys.run.dataDrive);
    } else {
      msg::notFound(sys, sys.run.chosenName);
    }
    return false;
  }
}

// C or c: true; Q or q: false. Other keys are ignored.
bool continueChosen(System& sys) { return waitForAnswer(sys, "CQ") == 'C'; }

// The menu to go back to when the user quits: the main menu from SELECT, the
// IPEX-mode menu from it, else the menu of the current kind.
[[noreturn]] void quitSelection(System& sys) {
  drawBackground(sys);
  if (sys.run.currentFunction == MenuFunction::Select) throw GoToMenu{Menu::Main};
  if (sys.run.currentFunction == MenuFunction::Ipex) throw GoToMenu{Menu::Ipex};
  throw GoToMenu{sys.currentMenu()};
}

}  // namespace

std::string listCell(const DirEntry& entry) {
  SplitName n = splitName(entry.name);
  std::string cell = padded(n.base.substr(0, 8), 8);
  cell += n.hasExtension ? "." + padded(n.extension.substr(0, 3), 3) : std::string(4, ' ');
  return cell + (entry.isDirectory ? "<DIR> " : std::string(6, ' '));
}

std::vector<DirEntry> listedEntries(std::vector<DirEntry> entries) {
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const DirEntry& a, const DirEntry& b) { return upper(a.name) < upper(b.name); });
  return entries;
}

void selectExercise(System& sys) {
  // The selection recovery is in force from the drive question until a load
  // succeeds or the user quits.
  struct Scope {
    System& sys;
    Recovery before;
    ~Scope() { sys.run.recovery = before; }
  } scope{sys, sys.run.recovery};
  for (;;) {
    sys.run.recovery = Recovery::Selection;
    if (selectAndLoad(sys)) return;
    if (!continueChosen(sys)) quitSelection(sys);
  }
}

void continueOrQuit(System& sys) {
  if (!continueChosen(sys)) quitSelection(sys);
  selectExercise(sys);
}

}  // namespace korvale
