#include "datamgmt/dmmain.h"

#include <algorithm>
#include <new>
#include <cstring>
#include <string>
#include <vector>

#include "datamgmt/create.h"
#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/lineed.h"
#include "datamgmt/dmprint.h"
#include "datamgmt/dmsel.h"
#include "datamgmt/grid.h"
#include "datamgmt/impexp.h"
#include "datamgmt/merge.h"
#include "datamgmt/qvqlwin.h"
#include "datamgmt/sheethelp.h"
#include "datamgmt/sort.h"
#include "datamgmt/subset.h"
#include "datamgmt/txtval.h"
#include "library/editln.h"
#include "library/filmem.h"
#include "library/menuh0.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/szorx.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor::datmgmt {

namespace {
constexpr int kStay = -1;  // the pull-down stays open
constexpr int kBar = -2;   // back to the bar

struct BarItem {
  int column;
  const char* text;
  char hot;
};
constexpr BarItem kBarItems[] = {{6, " File", 'f'},   {18, " Process", 'p'}, {32, " Browse", 'b'},
                                 {45, " Edit", 'e'},  {57, " Other", 'o'},   {70, " Help/F9", 'h'}};

using Action = int (*)();
struct Entry {
  const char* text;
  Action action;
  bool needsData;
};

bool loaded() { return ZOR().dataFileState == 3; }

int weightItem() {
  DefineWeight(8, 30);
  return kStay;
}

int selectItem() {
  SelectCases(8, 30);
  return kStay;
}

int showGrid() {
  if (GridScreen()) ZOR().dataFileState = 1;
  return kBar;
}

// Unsaved work before another file replaces it: false when the user gave up (Esc).
bool offerSave() {
  if (!loaded() || DM().saved) return true;
  int answer = AskSave(0);
  if (answer == -1) return false;
  // Esc in the name box, or a save that failed, keeps the program and the changes.
  if (answer == 1 && SaveFileAs() != 0) return false;
  return true;
}

int loadItem() {
  if (!offerSave()) return kStay;
  int result = LoadFile();
  if (result == 0) {
    resetGridView();
    return showGrid();
  }
  return kBar;
}

int importItem() {
  if (!offerSave()) return kStay;
  if (ImportFile() != 0) return kBar;
  resetGridView();
  return showGrid();
}

int exportItem() {
  ExportFile();
  return kStay;
}

int createItem() {
  if (CreateFile() == 0 && loaded()) {
    resetGridView();
    return showGrid();
  }
  return kBar;
}

int saveItem() {
  SaveFile();
  return kStay;
}

int saveAsItem() {
  if (SaveFileAs() == 0) return showGrid();  // the grid shows the new name
  return kStay;
}

int exitItem() { return kNone; }

int browseData() {
  BrowseData();
  return kBar;
}

int editData() {
  EditData();
  return kBar;
}

int editSpecs() {
  EditSpecs();
  return kBar;
}

// The alpha-numerics manager for the grid's current variable (Alt+Q).
int alphaItem() {
  if (!loaded()) {
    ErrMsg(11);
    return kStay;
  }
  AlphaManager(gridView().currentVariable + 1, true);
  return kStay;
}

int browseSpecs() {
  BrowseSpecs();
  return kBar;
}

int headerItem() {
  auto& dm = DM();
  std::string text = zorfil::padded(dm.file.headerText, zorfil::kHeaderText);
  if (HeaderLineEdit(10, " Header line: ", text, zorfil::kHeaderText) && text != zorfil::padded(dm.file.headerText, zorfil::kHeaderText)) {
    dm.file.headerText = text;
    if (RewriteHeaderText() == 0) MarkChanged();
  }
  return kStay;
}

template <int (*Feature)()>
int printItem() {
  Feature();
  return kStay;
}

// A whole-file feature; the grid shows its result.
template <int (*Feature)()>
int fileFeature() {
  return Feature() ? showGrid() : kStay;
}

int dosItem() {
  CALDOS();
  return kStay;
}

const std::vector<Entry>& entries(int which) {
  static const std::vector<Entry> kMenus[6] = {
      {{"l - Load", loadItem, false},
       {"c - Create", createItem, false},
       {"i - Import", importItem, false},
       {"e - Export", exportItem, true},
       {"s - Save", saveItem, true},
       {"a - save As", saveAsItem, true},
       {"x - eXit", exitItem, false}},
      {{"s - Sort", fileFeature<SortFile>, true},
       {"m - Merge", fileFeature<MergeFiles>, true},
       {"b - suBset", fileFeature<SubsetFile>, true},
       {"v - Verify", fileFeature<VerifyFile>, true},
       {"d - stanDardize", fileFeature<StandardizeItem>, true},
       {"r - Replace MD", fileFeature<ReplaceMdItem>, true},
       {"q - Quick VQL", fileFeature<QuickVql>, true},
       {"g - Global rep.", fileFeature<ChangeRepresentation>, true}},
      {{"d - Data  (F7)", browseData, true}, {"s - Specs (F10)", browseSpecs, true}},
      {{"d - Data", editData, true}, {"s - Specs", editSpecs, true}},
      {{"w - Weight (F2)", weightItem, true},
       {"s - Select (F8)", selectItem, true},
       {"h - Header line", headerItem, true},
       {"d - print Data", printItem<PrintData>, true},
       {"p - Print specs", printItem<PrintSpecs>, true},
       {"c - DOS Command", dosItem, false}},
      {},
  };
  return kMenus[std::clamp(which, 1, 6) - 1];
}

int neighbour(int which, int step) {
  if (step < 0) return which == kFile ? kHelp : which - 1;
  return which == kHelp ? kFile : which + 1;
}

void drawBar(int current) {
  int row = LINEND(1);
  NORMAL();
  CADREB(row - 1, 1, 80, 3, 1);
  for (int i = 0; i < 6; ++i) {
    const auto& item = kBarItems[i];
    int n = static_cast<int>(std::strlen(item.text));
    if (i + 1 == current) {
      REVERS();
      CUPST(row, item.column, n, item.text);
    } else {
      NORMAL();
      CUPST(row, item.column, 1, " ");
      WRIMPS(row, item.column + 1, 1, n - 1, item.text + 1);
    }
  }
  NORMAL();
  HideCursor();
}

void drawPulldown(int which, int highlight) {
  const auto& items = entries(which);
  int height = static_cast<int>(items.size()) + 2;
  int top = LINEND(3) - height + 1;
  int left = kBarItems[which - 1].column;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    HOTITM(top + 1 + i, left + 2, items[static_cast<std::size_t>(i)].text,
           static_cast<int>(std::strlen(items[static_cast<std::size_t>(i)].text)), 1, i == highlight);
  }
  NORMAL();
  HideCursor();
}

// Runs one pull-down; its next pull-down, kBar or kNone.
int runPulldown(int which) {
  if (which == kHelp) return HelpMenu();
  const auto& items = entries(which);
  int n = static_cast<int>(items.size());
  int height = n + 2;
  int width = 4 + static_cast<int>(std::strlen(items[0].text));
  for (const auto& e : items) width = std::max(width, 4 + static_cast<int>(std::strlen(e.text)));
  int top = LINEND(3) - height + 1;
  int left = kBarItems[which - 1].column;
  drawBar(which);
  CADREC(top, left, width, height, 1);
  int highlight = 0;
  for (;;) {
    drawPulldown(which, highlight);
    int key = 0;
    int kind = KEYCLS(key);
    int chosen = -1;
    if (kind == 2) {
      RETRSC();
      return kNone;
    }
    if (kind == 1) {
      int next = MenuKey(key);
      if (key == scan::Left || key == scan::Right) next = neighbour(which, key == scan::Left ? -1 : 1);
      if (next != kNone) {
        RETRSC();
        return next;
      }
      if (key == scan::Up) highlight = (highlight + n - 1) % n;
      if (key == scan::Down) highlight = (highlight + 1) % n;
      if (key == 0x10) alphaItem();  // Alt+Q text values
      if (key == 0x3C || key == 0x42) {  // F2 weight, F8 selection
        if (!loaded()) {
          ErrMsg(11);
        } else {
          RETRSC();
          key == 0x3C ? weightItem() : selectItem();
          drawBar(which);
          CADREC(top, left, width, height, 1);
        }
      }
      if (key == 0x41 || key == scan::F10) {           // F7 data sheet, F10 specifications
        RETRSC();
        if (!loaded()) {
          ErrMsg(11);
        } else if (key == 0x41) {
          BrowseData();
        } else {
          BrowseSpecs();
        }
        return which;
      }
      continue;
    }
    if (key == 13 || key == ' ') {
      chosen = highlight;
    } else {
      for (int i = 0; i < n; ++i)
        if (DNCASE(key) == items[static_cast<std::size_t>(i)].text[0]) chosen = i;
    }
    if (chosen < 0) continue;
    highlight = chosen;
    const Entry& entry = items[static_cast<std::size_t>(chosen)];
    if (entry.needsData && !loaded()) {
      ErrMsg(11);
      continue;
    }
    RETRSC();
    int next = kStay;
    try {
      next = entry.action();
    } catch (const std::bad_alloc&) {  // a copy of a large file that memory cannot hold
      ErrMsg(10);
    }
    if (next == kStay) {
      drawBar(which);
      CADREC(top, left, width, height, 1);
      continue;
    }
    return next;
  }
}
}  // namespace

int RewriteHeaderText() {
  auto& dm = DM();
  std::uint8_t head[26] = {};
  if (ReadBlock(dm.workHandle, head, 0, sizeof head)) return 1;
  int sections = head[20] | head[21] << 8;
  int section0 = head[24] | head[25] << 8;
  std::string text = zorfil::padded(dm.file.headerText, zorfil::kHeaderText);
  return WriteBlock(dm.workHandle, text.data(), 24 + 2 * sections + section0, zorfil::kHeaderText);
}

int MenuKey(int scanCode) {
  switch (scanCode) {
    case 33: return kFile;
    case 25: return kProcess;
    case 48: return kBrowse;
    case 18: return kEdit;
    case 24: return kOther;
    case 35: return kHelp;
    default: return kNone;
  }
}

int FileMenu() { return runPulldown(kFile); }
int ProcessMenu() { return runPulldown(kProcess); }
int BrowseMenu() { return runPulldown(kBrowse); }
int EditMenu() { return runPulldown(kEdit); }
int OtherMenu() { return runPulldown(kOther); }

int HelpMenu() {
  MENUH0();
  return kFile;
}

namespace {
// The hot-key window's data specifications: the loaded file's variable names.
int reviewVariables(int firstRow) {
  const auto& variables = DM().file.variables;
  if (!loaded() || variables.empty()) {
    ErrMsg(11);  // " First load/import/create file."
    return 0;
  }
  std::string names;
  for (const auto& v : variables) names += v.name.substr(0, 8) + std::string(8 - std::min<std::size_t>(v.name.size(), 8), ' ');
  std::int32_t block = 0;
  if (ASGMEM(static_cast<std::int32_t>(names.size()), block) != 0 || block == 0) return 0;
  platform::arena().copyIn(static_cast<Linear>(block), names.data(), static_cast<std::uint32_t>(names.size()));
  int chosen = listVariableNames(firstRow, block, static_cast<int>(variables.size()));
  MEMFRE(1);
  return chosen;
}
}  // namespace

void StartUp() {
  ID_PRG() = 1;              // the data manager's item: its help file is DAT.HLP
  HLPPAG() = kMenuHelpPage;  // the hot-key window's help opens it at the menu's page
  INISWI(0x77F);             // the statistics module's services and the data specifications
  INPRI();
  INIMEM();
  installDataMessages();
  setVariableWindow(reviewVariables);
}

void ReopenDataFile() {
  // The start-up check carries an opened file on as named (2).
  if (ZOR().dataFileState < 2) return;
  std::string name = currentName();
  int handle = -1;
  if (OpenCheck(handle, name, zorfil::Kind::RAWDAT) || ReadHeader(1, handle, name)) {
    std::memset(ZOR().dataFileName, 0, sizeof ZOR().dataFileName);
    ZOR().dataFileState = 1;
  }
}

bool WayOut() {
  if (!offerSave()) return false;
  if (DM().selectionChanged) {
    const int answer = AskSave(3);
    if (answer == -1) return false;
    if (answer == 1) {
      // Saved under the selection file's name; a failure (no usable name) keeps the program.
      std::string name(ZOR().selectionFileName, sizeof ZOR().selectionFileName);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
      if (SaveSelection(name) != 0) return false;
    }
    DM().selectionChanged = false;
  }
  // The data file stays named and open for the next program of the suite.
  std::int16_t state = ZOR().dataFileState;
  CloseWorkFile();
  ZOR().dataFileState = state;
  return true;
}

void MenuBar() {
  int current = kFile;
  int pending = kNone;
  for (;;) {
    drawBar(current);
    if (pending != kNone) {
      int next = runPulldown(pending);
      pending = kNone;
      if (next == kNone) {
        if (WayOut()) return;
      } else if (next != kBar) {
        current = pending = next;
      }
      continue;
    }
    int key = 0;
    int kind = KEYCLS(key);
    if (kind == 2) {
      if (WayOut()) return;
      continue;
    }
    if (kind == 1) {
      if (key == scan::Left || key == scan::Right) current = neighbour(current, key == scan::Left ? -1 : 1);
      if (key == scan::Down) pending = current;
      if (MenuKey(key) != kNone) current = pending = MenuKey(key);
      continue;
    }
    if (key == 13 || key == ' ') pending = current;
    for (int i = 0; i < 6; ++i)
      if (DNCASE(key) == kBarItems[i].hot) current = pending = i + 1;
  }
}

void DataMain() {
  StartUp();
  bool switched = ScreenLines() != 25;
  if (switched) NewScreen();
  NORMAL();
  CLSSUB(1, 1, 80, LINEND(0));
  if (RecoverWorkFile() != 0) ReopenDataFile();
  if (loaded()) PendingSelection();  // the selection file the previous program left in force
  if (loaded()) showGrid();
  MenuBar();
  if (switched) NewScreen();
  SZORX(1);
}

}  // namespace zor::datmgmt
