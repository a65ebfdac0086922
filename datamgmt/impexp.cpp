#include "datamgmt/impexp.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "datamgmt/asctxt.h"
#include "datamgmt/dbfile.h"
#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/fldcnv.h"
#include "datamgmt/sheethelp.h"
#include "datamgmt/sort.h"
#include "datamgmt/porfile.h"
#include "datamgmt/sheet.h"
#include "datamgmt/vqdfil.h"
#include "datamgmt/wksfile.h"
#include "datamgmt/xlsfile.h"
#include "datamgmt/zogdat.h"
#include "library/editln.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "library/names.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "platform/dos.h"

namespace zor::datmgmt {

namespace {

constexpr int kImportScratch = 12, kImportResult = 21;
constexpr int kExportVqd = 11, kExportResult = 12;
constexpr int kMenuTop = 6, kMenuLeft = 20;
constexpr int kOptTop = 8, kOptLeft = 16, kOptWidth = 50, kOptValue = kOptLeft + 31;
constexpr int kMostSeparators = 20;

const char* const kItems[] = {"c - ZOG", "m - VQD", "e - Excel", "l - Lotus", "b - dBase", "s - SPSS", "a - Ascii fix", "f - ascii Free"};
const char* const kExtensions[] = {".ZOG", ".VQD", ".XLS", ".WK1", ".DBF", ".POR", ".FIX", ".FRE"};
const char* const kLotusVariants[] = {"/1", "/2", "/Symf", "/3"};
const char* const kLotusExtensions[] = {".WKS", ".WK1", ".WKR", ".WK3"};
const char* const kDbaseVariants[] = {"/III+", "/IV"};

bool isSheet(int format) { return format == kExcel || format == kLotus; }

const char* yesNo(bool on) { return on ? "YES" : "NO "; }

std::string upper(std::string text) {
  for (char& ch : text) ch = static_cast<char>(UPCASE(static_cast<unsigned char>(ch)));
  return text;
}

std::string extensionOf(const std::string& name) {
  std::size_t cut = name.find_last_of("/\\:");
  std::size_t point = name.rfind('.');
  if (point == std::string::npos || (cut != std::string::npos && point < cut)) return {};
  return upper(name.substr(point));
}

// The settings the user chose, kept from one import or export to the next.
struct ImportSettings {
  bool caseNames = false, specificRange = false, alphaMatch = true, textColumns = true;
  int naming = kNamesFromSheet;
  ImportRanges ranges;
  std::string rangeCases = "ALL", rangeVars = "ALL", rangeSheets = "A";
  std::int32_t firstSheet = 1, lastSheet = 1;
  std::string fixStatement, freeStatement;
  FileSize size;
  Separators separators;
};
ImportSettings& importSettings() {
  static ImportSettings s;
  return s;
}
struct ExportSettings {
  bool caseNames = false, numerical = true, alpha = false, labels = false, names = true;
  int lotus = 1, dbase = 0;
  Separators separators;
};
ExportSettings& exportSettings() {
  static ExportSettings s;
  return s;
}

// The item each format menu has highlighted.
int& menuHighlight(bool exporting) {
  static int highlight[2] = {1, 1};
  return highlight[exporting ? 1 : 0];
}

// A letter menu of the foreign formats: the item's number, 0 for Esc.
int formatMenu(const char* title, bool exporting) {
  int& highlight = menuHighlight(exporting);
  constexpr int n = 8;
  auto itemText = [&](int i) {
    std::string t = kItems[i];
    if (exporting && i + 1 == kLotus) t += kLotusVariants[exportSettings().lotus];
    if (exporting && i + 1 == kDbase) t += kDbaseVariants[exportSettings().dbase];
    return t;
  };
  const int width = 24;
  CADREC(kMenuTop, kMenuLeft, width, n + 2, 1);
  CUPST(kMenuTop, kMenuLeft + 2, static_cast<int>(std::strlen(title)), title);
  for (;;) {
    for (int i = 0; i < n; ++i) {
      std::string t = itemText(i);
      CLEARX(kMenuTop + 1 + i, kMenuLeft + 1, width - 2);
      HOTITM(kMenuTop + 1 + i, kMenuLeft + 2, t.c_str(), static_cast<int>(t.size()), 1, i + 1 == highlight);
    }
    NORMAL();
    HideCursor();
    int key = 0;
    int kind = KEYCLS(key);
    if (kind == 2) break;
    if (kind == 1) {
      if (key == 0x48) highlight = highlight == 1 ? n : highlight - 1;
      if (key == 0x50) highlight = highlight == n ? 1 : highlight + 1;
      continue;
    }
    if (key == ' ' && exporting && (highlight == kLotus || highlight == kDbase)) {
      auto& s = exportSettings();
      if (highlight == kLotus) s.lotus = (s.lotus + 1) % 4;
      if (highlight == kDbase) s.dbase = (s.dbase + 1) % 2;
      continue;
    }
    int chosen = key == 13 ? highlight : 0;
    for (int i = 0; i < n; ++i)
      if (DNCASE(key) == kItems[i][0]) chosen = i + 1;
    if (chosen == 0) continue;
    highlight = chosen;
    RETRSC();
    return chosen;
  }
  RETRSC();
  return 0;
}

// An options window: `items(i)` gives item i's text and value, `act(letter)` acts on a key;
// true on Enter, false on Esc.
std::string noList() { return {}; }

// Extended keys reach `act` as kExtended + their scan code.
constexpr int kExtended = 0x100, kF1 = kExtended + 0x3B;

template <typename Items, typename Act, typename List = std::string (*)()>
bool optionsWindow(const char* title, int count, Items items, Act act, int top = kOptTop, List list = noList,
                   const char* footer = nullptr) {
  CADREC(top, kOptLeft, kOptWidth, count + 2, 1);
  CUPST(top, kOptLeft + 2, static_cast<int>(std::strlen(title)), title);
  if (footer) CUPST(top + count + 1, kOptLeft + 2, static_cast<int>(std::strlen(footer)), footer);
  for (;;) {
    for (int i = 0; i < count; ++i) {
      auto [text, value] = items(i);
      if (*text) {
        ItemLine(top + 1 + i, kOptLeft, kOptWidth, text, kOptValue, value.substr(0, kOptWidth - 33));
      } else {
        CLEARX(top + 1 + i, kOptLeft + 1, kOptWidth - 2);
      }
    }
    if (std::string shown = list(); !shown.empty())  // a last line that lists, not an item
      CUPST(top + count, kOptLeft + 2, static_cast<int>(std::min<std::size_t>(shown.size(), kOptWidth - 4)), shown.c_str());
    HideCursor();
    int key = 0;
    const int kind = KEYCLS(key);
    const int k = kind == 2 ? -1 : kind == 1 ? kExtended + key : DNCASE(key);
    if (k == -1) {
      RETRSC();
      return false;
    }
    if (k == 13) {
      RETRSC();
      return true;
    }
    act(k);
  }
}

// One line of text edited in place at row, column; false on Esc.
bool editText(int row, int column, int length, int visible, std::string& text) {
  std::vector<char> field(static_cast<std::size_t>(length) + 1, ' ');
  std::memcpy(field.data(), text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(length)));
  int mode = -1, key = 0, c = 1, e = length;
  for (;;) {
    EDITLM(mode, key, row, column, field.data(), length, visible, c, e);
    mode = 0;
    if (key == 27) return false;
    if (key == 13) break;
  }
  text.assign(field.data(), static_cast<std::size_t>(TrimLen(field.data(), length)));
  return true;
}

// A column's or sheet's letters ("A" 1, "AA" 27) or digits as a number from 1; false for
// anything else.
bool rangeNumber(std::string u, bool letters, std::int32_t& out) {
  u.erase(0, u.find_first_not_of(' '));
  while (!u.empty() && u.back() == ' ') u.pop_back();
  if (u.empty() || u.size() > 9) return false;
  if (std::all_of(u.begin(), u.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    out = std::stoi(u);
    return out >= 1;
  }
  if (!letters || u.size() > 4 || !std::all_of(u.begin(), u.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; })) return false;
  out = 0;
  for (char ch : u) out = out * 26 + (ch - 'A' + 1);
  return true;
}

// "ALL" or "a-b" (or one number; with `letters` also column letters): false for anything else.
bool parseRange(const std::string& text, std::int32_t& first, std::int32_t& last, bool letters = false) {
  std::string t = upper(text);
  t.erase(0, t.find_first_not_of(' '));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t == "ALL" || t.empty()) {
    first = 1;
    last = 0x7FFFFFFF;
    return true;
  }
  std::size_t dash = t.find('-');
  if (dash == std::string::npos) return rangeNumber(t, letters, first) && ((last = first), true);
  return rangeNumber(t.substr(0, dash), letters, first) && rangeNumber(t.substr(dash + 1), letters, last) && first <= last;
}

// A range as the ranges window shows it, from 0: rows in numbers, columns and sheets in letters.
std::string rangeText(std::int32_t first, std::int32_t last, bool letters) {
  auto one = [&](std::int32_t n) { return letters ? ColumnLetters(n) : std::to_string(std::int64_t{n} + 1); };
  return first == last ? one(first) : one(first) + "-" + one(last);
}

// A named range as the list shows it: "A1..C10", with the sheet's letter in front ("B:A1")
// in a workbook of several sheets.
std::string namedRangeText(const NamedRange& r, bool sheets) {
  auto cell = [&](std::int32_t sheet, std::int32_t row, std::int32_t column) {
    return (sheets ? ColumnLetters(sheet) + ":" : std::string()) + ColumnLetters(column) + std::to_string(std::int64_t{row} + 1);
  };
  return cell(r.firstSheet, r.firstRow, r.firstColumn) + ".." + cell(r.lastSheet, r.lastRow, r.lastColumn);
}

// " N A M E D  R A N G E S ": the workbook's named ranges, one picked with Enter; -1 for Esc.
int namedRangesWindow(const Workbook& book) {
  constexpr int top = 2, left = 22, width = 40, shown = 12;
  const auto count = static_cast<int>(book.names.size());
  const int rows = std::min(count, shown);
  const bool sheets = book.sheets.size() > 1;
  static const char kTitle[] = " N A M E D  R A N G E S ";
  CADREC(top, left, width, rows + 2, 1);
  CUPST(top, left + (width - static_cast<int>(sizeof kTitle - 1)) / 2, sizeof kTitle - 1, kTitle);
  int at = 0, first = 0;
  for (;;) {
    first = std::clamp(first, std::max(0, at - rows + 1), at);
    for (int i = 0; i < rows; ++i) {
      const NamedRange& r = book.names[static_cast<std::size_t>(first + i)];
      std::string line = " " + r.name.substr(0, 16);
      line.resize(19, ' ');
      line += namedRangeText(r, sheets);
      line.resize(width - 2, ' ');
      if (first + i == at) REVERS();
      CUPST(top + 1 + i, left + 1, width - 2, line.c_str());
      NORMAL();
    }
    HideCursor();
    int key = 0;
    int kind = KEYCLS(key);
    if (kind == 2) break;
    if (kind == 0 && key == 13) {
      RETRSC();
      return at;
    }
    if (kind != 1) continue;
    if (key == 0x48) at = std::max(at - 1, 0);
    if (key == 0x50) at = std::min(at + 1, count - 1);
    if (key == 0x49) at = std::max(at - rows, 0);
    if (key == 0x51) at = std::min(at + rows, count - 1);
    if (key == 0x47) at = 0;
    if (key == 0x4F) at = count - 1;
  }
  RETRSC();
  return -1;
}

// " Define ranges ": cases and variables, each "ALL" or a range; for a worksheet the columns
// also in letters, the sheets of a workbook of several, and its named ranges on F1.
void rangesWindow(const Workbook* book = nullptr) {
  auto& s = importSettings();
  const bool sheets = book && book->sheets.size() > 1;
  constexpr int top = kOptTop + 7;
  auto pick = [&] {
    if (book->names.empty()) {
      ErrMsg(90);
      return;
    }
    int n = namedRangesWindow(*book);
    if (n < 0) return;
    const NamedRange& r = book->names[static_cast<std::size_t>(n)];
    s.rangeCases = rangeText(r.firstRow, r.lastRow, false);
    s.rangeVars = rangeText(r.firstColumn, r.lastColumn, true);
    s.ranges = {r.firstColumn + 1, r.lastColumn + 1, r.firstRow + 1, r.lastRow + 1};
    if (sheets) {
      s.rangeSheets = rangeText(r.firstSheet, r.lastSheet, true);
      s.firstSheet = r.firstSheet + 1;
      s.lastSheet = r.lastSheet + 1;
    }
  };
  optionsWindow(
      " Define ranges ", sheets ? 3 : 2,
      [&](int i) {
        if (i == 0) return std::pair<const char*, std::string>("c - Cases:", s.rangeCases);
        if (i == 1) return std::pair<const char*, std::string>("v - Vars:", s.rangeVars);
        return std::pair<const char*, std::string>("s - Sheets:", s.rangeSheets);
      },
      [&](int k) {
        if (k == kF1 && book) pick();
        if (k != 'c' && k != 'v' && !(k == 's' && sheets)) return;
        const int line = k == 'c' ? 1 : k == 'v' ? 2 : 3;
        std::string& text = k == 'c' ? s.rangeCases : k == 'v' ? s.rangeVars : s.rangeSheets;
        std::string edited = text;
        std::int32_t a = 0, b = 0;
        if (!editText(top + line, kOptValue, 16, 16, edited)) return;
        if (!parseRange(edited, a, b, k != 'c')) {
          ErrMsg(12);
          return;
        }
        text = edited;
        (k == 'c' ? s.ranges.firstCase : k == 'v' ? s.ranges.firstField : s.firstSheet) = a;
        (k == 'c' ? s.ranges.lastCase : k == 'v' ? s.ranges.lastField : s.lastSheet) = b;
      },
      top, noList, book ? " F1:review ranges " : nullptr);
}

// " Lotus Release 3 ": the sheet of a three-dimensional file to take, by its letter or number
// (from 0 in `sheet`); false on Esc.
bool askSheet(const Workbook& book, std::int32_t& sheet) {
  constexpr int top = kOptTop + 2, left = 28, width = 24;
  static const char kTitle[] = " Lotus Release 3 ";
  CADREC(top, left, width, 3, 1);
  CUPST(top, left + 2, sizeof kTitle - 1, kTitle);
  CUPST(top + 1, left + 2, 7, "Sheet :");
  const std::string sheets = "(A-" + ColumnLetters(static_cast<std::int32_t>(book.sheets.size()) - 1) + ")";
  CUPST(top + 1, left + 15, static_cast<int>(sheets.size()), sheets.c_str());
  std::string text = ColumnLetters(sheet);
  bool chosen = false;
  for (;;) {
    if (!editText(top + 1, left + 10, 4, 4, text)) break;
    std::int32_t n = 0;
    if (rangeNumber(upper(text), true, n) && n <= static_cast<std::int32_t>(book.sheets.size())) {
      sheet = n - 1;
      chosen = true;
      break;
    }
    ErrMsg(12);
  }
  RETRSC();
  return chosen;
}

// The name of a separator character in the list.
std::string separatorName(char ch) {
  if (ch == ' ') return " <space>";
  if (ch == '\t') return " <tab>";
  return std::string(" ") + ch;
}

// How the additional separators show in the list.
std::string separatorList(const std::string& work) {
  std::string shown;
  bool letters = std::count_if(work.begin(), work.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; }) == 26;
  if (letters) shown += " <letters>";
  for (char ch : work)
    if (!(letters && ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')))) shown += separatorName(ch);
  return shown;
}

constexpr int kSeparatorTop = kOptTop + 5;

// The additional separators, entered key by key; false when abandoned.
bool enterSeparators(std::string& list) {
  std::string work = list;
  int row = LINEND(2);
  static const char kKeys[] = "<Ctrl><cr>-finish    <esc>-abandon    <Del>-Delete last    <Ctrl>A-all letters";
  PUSHSL(row, 1, 80);
  for (;;) {
    CLEARX(row, 1, 80);
    CUPST(row, 2, sizeof kKeys - 1, kKeys);
    std::string shown = separatorList(work);
    CLEARX(kSeparatorTop + 4, kOptLeft + 1, kOptWidth - 2);
    CUPST(kSeparatorTop + 4, kOptLeft + 2, static_cast<int>(std::min<std::size_t>(shown.size(), kOptWidth - 4)), shown.c_str());
    HideCursor();
    int key = 0;
    int kind = KEYCLS(key);
    if (kind == 2) {
      RETRSC();
      return false;
    }
    if (kind == 1) {
      if (key == 0x53 && !work.empty()) work.pop_back();  // Del
      continue;
    }
    // Ctrl+Enter finishes; a terminal sends it as Enter, and a line end is always a separator.
    if (key == 10 || key == 13) break;
    std::string adds;
    if (key == 1) {
      for (char ch = 'A'; ch <= 'Z'; ++ch) adds += ch;
      for (char ch = 'a'; ch <= 'z'; ++ch) adds += ch;
    } else if (key == 9 || (key >= ' ' && key < 256)) {
      adds = std::string(1, static_cast<char>(key));
    }
    std::string fresh;
    for (char ch : adds)
      if (work.find(ch) == std::string::npos) fresh += ch;
    if (fresh.empty()) continue;
    if (static_cast<int>(work.size() + fresh.size()) > kMostSeparators + (key == 1 ? 52 : 0)) {
      ErrMsg(83);
      continue;
    }
    work += fresh;
  }
  RETRSC();
  list = work;
  return true;
}

// " Enter list of field separators: ".
void separatorsWindow(Separators& sep) {
  static const char* const kBasic[] = {"undefined", "blank characters", "standard set", "non-numeric"};
  optionsWindow(
      " Enter list of field separators: ", 4,
      [&](int i) {
        if (i == 0) return std::pair<const char*, std::string>("b - Basic separators:", kBasic[sep.basic]);
        if (i == 1) return std::pair<const char*, std::string>("a - Additional separators:", sep.additional.empty() ? "undefined" : "defined");
        if (i == 2) return std::pair<const char*, std::string>("q - Quotation marks:", sep.quotes ? "use   " : "ignore");
        return std::pair<const char*, std::string>("", "");
      },
      [&](int k) {
        if (k == 'b') sep.basic = (sep.basic + 1) % 4;
        if (k == 'q') sep.quotes = !sep.quotes;
        if (k == 'a') {
          std::string list = sep.additional;
          if (enterSeparators(list)) sep.additional = list;
        }
      },
      kSeparatorTop, [&] { return separatorList(sep.additional); });
}

// The help lines of the format statement.
void statementHelp() {
  static const char* const kLines[] = {
      " a - text      d - double     f - float ",
      " LI - long integer   i - integer         ",
      " s - short integer   l - logical         ",
      " 3d12 : three fields     2(a8,f5) : group",
      " / : next line of the case               ",
      " Tx : to column x (fixed fields)         ",
  };
  constexpr int top = 4, left = 18, width = 44;
  CADREC(top, left, width, 8, 1);
  for (int i = 0; i < 6; ++i) CUPST(top + 1 + i, left + 1, static_cast<int>(std::strlen(kLines[i])), kLines[i]);
}

// The statement box; false on Esc, items filled from an accepted statement.
bool statementBox(std::string& statement, bool fixed, std::vector<FormatItem>& items) {
  static const char kTitle[] = " Enter statement defining your ASCII file format               F9 - Help ON/OFF ";
  // The field wraps over its lines of kWidth (the editor's window); the box holds them all.
  constexpr int kLength = 240, kWidth = 76, kLines = (kLength + kWidth - 1) / kWidth;
  int row = LINEND(5 + kLines);
  CADREC(row - 1, 1, 80, kLines + 2, 1);
  CUPST(row - 1, 1, sizeof kTitle - 1, kTitle);  // the title is the whole top line
  std::vector<char> field(kLength + 1, ' ');
  std::memcpy(field.data(), statement.data(), std::min<std::size_t>(statement.size(), kLength));
  int mode = -1, key = 0, c = 1, e = kLength;
  SheetKeys ownF9(-1);  // F9 reaches the box, not the hot-key window
  bool help = false;
  bool accepted = false;
  for (;;) {
    EDITLM(mode, key, row, 3, field.data(), kLength, kWidth, c, e);
    mode = 0;
    if (key == 27) break;
    if (key == 0x4300) {  // F9
      if (help) {
        RETRSC();
      } else {
        statementHelp();
      }
      help = !help;
      continue;
    }
    if (key != 13) continue;
    std::string text(field.data(), static_cast<std::size_t>(TrimLen(field.data(), kLength)));
    FormatError error = ParseFormat(text, fixed, items);
    if (error.text.empty()) {
      statement = text;
      accepted = true;
      break;
    }
    BEEP(1);
    DspTxt(error.text.c_str(), 0, 0);
    c = std::clamp(error.position + 1, 1, kLength);
  }
  if (help) RETRSC();
  RETRSC();
  return accepted;
}

// " Define file size ".
bool fileSizeWindow(FileSize& size) {
  std::string vars = size.vars ? std::to_string(size.vars) : "ALL";
  std::string cases = size.cases ? std::to_string(size.cases) : "ALL";
  return optionsWindow(
      " Define file size ", 2,
      [&](int i) { return std::pair<const char*, std::string>(i == 0 ? "v - Vars:" : "c - Cases:", i == 0 ? vars : cases); },
      [&](int k) {
        if (k != 'v' && k != 'c') return;
        std::string& text = k == 'v' ? vars : cases;
        std::string edited = text;
        if (!editText(kOptTop + 5 + (k == 'v' ? 1 : 2), kOptValue, 9, 9, edited)) return;
        std::int32_t a = 0, b = 0;
        if (!parseRange(edited, a, b) || a != b) {
          if (upper(edited).find("ALL") == std::string::npos) {
            ErrMsg(12);
            return;
          }
          a = 0;
        }
        text = a ? std::to_string(a) : "ALL";
        if (k == 'v') size.vars = a;
        if (k == 'c') size.cases = a;
      },
      kOptTop + 5);
}

const char* const kNamings[] = {"from spreadsheet", "from 1st row    ", "prefix+no       "};

// The import options of a format (of a worksheet: with its workbook read); false on Esc.
bool importOptions(int format, std::vector<FormatItem>& items, const Workbook* book = nullptr) {
  auto& s = importSettings();
  struct Item {
    char letter;
    const char* text;
  };
  std::vector<Item> list;
  if (format == kAsciiFix || format == kAsciiFree) list.push_back({'f', "f - define Field list"});
  list.push_back({'c', "c - Case name:"});
  const bool ranged = format == kVqd || isSheet(format);
  if (ranged) list.push_back({'r', "r - Range:"});
  if (isSheet(format)) list.push_back({'n', "n - var. Names:"});
  if (ranged) list.push_back({'a', "a - Alpha auto match:"});
  list.push_back({'t', "t - Text columns:"});
  if (format == kAsciiFree) list.push_back({'m', "m - mult. separators as MD:"});
  if (format == kAsciiFree) list.push_back({'s', "s - Separators"});
  const bool fixed = format == kAsciiFix;
  std::string& statement = fixed ? s.fixStatement : s.freeStatement;
  items.clear();
  if (!statement.empty()) ParseFormat(statement, fixed, items);
  for (;;) {
    bool go = optionsWindow(
        " Import options ", static_cast<int>(list.size()),
        [&](int i) {
          const Item& it = list[static_cast<std::size_t>(i)];
          std::string value;
          switch (it.letter) {
            case 'f': value = statement.empty() ? "" : statement.substr(0, 14); break;
            case 'c': value = yesNo(s.caseNames); break;
            case 'r': value = s.specificRange ? "specific" : "all     "; break;
            case 'a': value = yesNo(s.alphaMatch); break;
            case 'n': value = kNamings[s.naming]; break;
            case 't': value = s.textColumns ? "use   " : "ignore"; break;
            case 'm': value = yesNo(s.separators.multipleAsMissing); break;
            default: break;
          }
          return std::pair<const char*, std::string>(it.text, value);
        },
        [&](int k) {
          switch (k) {
            case 'f': statementBox(statement, fixed, items); break;
            case 'c': s.caseNames = !s.caseNames; break;
            case 'r': {
              s.specificRange = !s.specificRange;
              if (!s.specificRange) break;
              auto at = std::find_if(list.begin(), list.end(), [](const Item& it) { return it.letter == 'r'; });
              ItemLine(kOptTop + 1 + static_cast<int>(at - list.begin()), kOptLeft, kOptWidth, at->text, kOptValue, "specific");
              rangesWindow(book);
              break;
            }
            case 'n': if (isSheet(format)) s.naming = (s.naming + 1) % 3; break;
            case 'a': if (ranged) s.alphaMatch = !s.alphaMatch; break;
            case 't': s.textColumns = !s.textColumns; break;
            case 'm': if (format == kAsciiFree) s.separators.multipleAsMissing = !s.separators.multipleAsMissing; break;
            case 's': if (format == kAsciiFree) separatorsWindow(s.separators); break;
            default: break;
          }
        });
    if (!go) return false;
    if (fixed && items.empty()) {
      ErrMsg(85);  // fixed fields cannot be found without their widths
      continue;
    }
    if (fixed && !fileSizeWindow(s.size)) continue;
    return true;
  }
}

// The export options; false on Esc.
bool exportOptions(int format) {
  auto& s = exportSettings();
  const auto& f = DM().file;
  bool anyTexts = false, anyLabels = false;
  for (int j = 1; j <= static_cast<int>(f.variables.size()); ++j) {
    const auto& t = textTableOf(f, j);
    anyTexts = anyTexts || !t.empty();
    anyLabels = anyLabels || std::any_of(t.begin(), t.end(), [](const zorfil::TextValue& v) { return v.label.has_value(); });
  }
  if (f.caseNameLength == 0) s.caseNames = false;
  if (!anyTexts) s.alpha = false;
  if (!anyLabels) s.labels = false;
  const std::string letters = format == kAsciiFree ? "ctms" : isSheet(format) ? "cnt" : "ct";
  return optionsWindow(
      " Export options ", static_cast<int>(letters.size()),
      [&](int i) {
        switch (letters[static_cast<std::size_t>(i)]) {
          case 'c': return std::pair<const char*, std::string>("c - Case names:", yesNo(s.caseNames));
          case 'n': return std::pair<const char*, std::string>("n - variable Names:", yesNo(s.names));
          case 't': return std::pair<const char*, std::string>("t - Text variables", "");
          case 'm': return std::pair<const char*, std::string>("m - mult. separators as MD:", yesNo(s.separators.multipleAsMissing));
          default: return std::pair<const char*, std::string>("s - Separators", "");
        }
      },
      [&](int k) {
        if (k == 'c') {
          if (!s.caseNames && f.caseNameLength == 0) {
            ErrMsg(40);
          } else {
            s.caseNames = !s.caseNames;
          }
        }
        if (k == 'n' && isSheet(format)) s.names = !s.names;
        if (k == 'm' && format == kAsciiFree) s.separators.multipleAsMissing = !s.separators.multipleAsMissing;
        if (k == 's' && format == kAsciiFree) separatorsWindow(s.separators);
        if (k != 't') return;
        optionsWindow(
            " Text variables ", 3,
            [&](int i) {
              if (i == 0) return std::pair<const char*, std::string>("a - Alpha:", yesNo(s.alpha));
              if (i == 1) return std::pair<const char*, std::string>("n - Numerical:", yesNo(s.numerical));
              return std::pair<const char*, std::string>("l - Labels:", yesNo(s.labels));
            },
            [&](int key) {
              if (key == 'a') {
                if (!s.alpha && !anyTexts) {
                  ErrMsg(41);
                } else {
                  s.alpha = !s.alpha;
                }
              }
              if (key == 'n') s.numerical = !s.numerical;
              if (key == 'l') {
                if (!s.labels && !anyLabels) {
                  ErrMsg(69);
                } else {
                  s.labels = !s.labels;
                }
              }
            },
            kOptTop + 5);
      });
}

std::string withExtension(const std::string& name, const std::string& extension) {
  std::string result;
  SetExtension(name, extension, result, 1);
  return result;
}

// Moves the finished scratch file to its name after the name box; 0 kept, 1 given up.
int keepResult(const std::string& scratch, std::string& name, const char* extension, const char* title, int deleteQuestion,
               bool refuseDataFile) {
  for (;;) {
    if (FileNameBox(name, extension, title, 0)) {
      if (ConfirmMsg(deleteQuestion) == 1) {
        DeleteFile(scratch);
        return 1;
      }
      continue;
    }
    if (IsWorkFile(name) || SameFile(name, scratch) || (refuseDataFile && SameFile(name, currentName()))) {
      ErrMsg(70);
      continue;
    }
    std::string backup;
    if (FileExists(name)) {
      if (ConfirmMsg(0) == 0) continue;
      backup = BackupName(name);
    }
    if (RenameOrCopy(scratch, name, backup)) continue;
    return 0;
  }
}

// The file kept under `name` becomes the loaded data file.
int loadImported(const std::string& name) {
  int handle = -1;
  if (OpenCheck(handle, name, zorfil::Kind::RAWDAT)) return 1;
  CloseWorkFile();
  return ReadHeader(1, handle, name);
}

// The imported data file `result` saved under a name the user gives and loaded; deleted when
// the import failed.
int keepImported(const std::string& source, const std::string& result, int failed) {
  if (failed) {
    DeleteFile(result);
    return 1;
  }
  std::string kept = withExtension(source, ".ZOR");
  if (keepResult(result, kept, ".ZOR", " Save imported file as: ", 18, false)) return 1;
  return loadImported(kept);
}

// A worksheet import: the file read first, so that its sheets and named ranges are known to
// the options; then the chosen area through the interchange file.
int importSheet(int format, const std::string& source) {
  std::string name = source;
  const char* extension = kExtensions[format - 1];
  if (name.empty()) {
    name = format == kLotus ? "*.WK?" : "*.XLS";
    if (FileNameBox(name, extension, " Enter imported file name: ", 1)) return 1;
  }
  if (!FileExists(name)) {
    ErrMsg(1);
    return 1;
  }
  Workbook book;
  // The readers take the file's own name, whatever the case of the name typed.
  int read = (format == kExcel ? sheetIo().readXls : sheetIo().readWks)(platform::dos::hostPath(name), book);
  FERROR() = 0;
  if (read == 0 && book.sheets.empty()) read = 78;
  if (read) {
    ErrMsg(read);
    return 1;
  }
  auto& s = importSettings();
  std::int32_t sheet = 0;
  if (format == kLotus && book.sheets.size() > 1 && !askSheet(book, sheet)) return 1;
  s.rangeSheets = ColumnLetters(sheet);
  s.firstSheet = s.lastSheet = sheet + 1;
  std::vector<FormatItem> unused;
  if (!importOptions(format, unused, &book)) return 1;
  SheetArea area;
  area.firstSheet = area.lastSheet = sheet;
  if (s.specificRange) {
    auto fromOne = [](std::int32_t n) { return n == 0x7FFFFFFF ? SheetArea::kAll : n - 1; };
    area = {s.firstSheet - 1, fromOne(s.lastSheet), s.ranges.firstCase - 1, fromOne(s.ranges.lastCase),
            s.ranges.firstField - 1, fromOne(s.ranges.lastField)};
  }
  std::string scratch, result;
  WorkFileName(kImportScratch, scratch);
  WorkFileName(kImportResult, result);
  int vqd = -1;
  int failed = SheetToVqd(book, area, s.naming, s.caseNames, s.textColumns, scratch, vqd);
  book = {};  // the cells are in the interchange file now
  const int options = (s.caseNames ? kImpCaseNames : 0) | (s.alphaMatch ? kImpAlphaMatch : 0) |
                      (s.textColumns ? kImpTextColumns : 0);
  if (!failed) failed = ImportConvert(options, ImportRanges{}, vqd, result);
  if (vqd >= 0) DropScratch(vqd, scratch);
  return keepImported(name, result, failed);
}

// The interchange file open on `vqd` as a worksheet file `name` of the format.
int exportSheet(int format, int vqd, const std::string& name) {
  const auto& s = exportSettings();
  Worksheet sheet;
  std::string stem = withExtension(currentName(), "");
  std::size_t cut = stem.find_last_of("/\\:");
  sheet.name = upper(cut == std::string::npos ? stem : stem.substr(cut + 1));
  if (!sheet.name.empty() && sheet.name.back() == '.') sheet.name.pop_back();
  if (VqdToSheet(vqd, s.names, format == kExcel ? kXlsLimits : WksLimits(s.lotus), sheet)) return 1;
  return format == kExcel ? sheetIo().writeXls(sheet, name) : sheetIo().writeWks(sheet, s.lotus, name);
}

}  // namespace

void ResetImportExportSettings() {
  importSettings() = {};
  exportSettings() = {};
  menuHighlight(false) = menuHighlight(true) = 1;
}

SheetIo& sheetIo() {
  static SheetIo io{ReadXls, ReadWks, WriteXls, WriteWks};
  return io;
}

int FormatOfExtension(const std::string& name) {
  std::string ext = extensionOf(name);
  if (ext == ".ZOG") return kZog;
  if (ext == ".VQD") return kVqd;
  if (ext == ".XLS") return kExcel;
  if (ext == ".WKS" || ext == ".WK1" || ext == ".WKR" || ext == ".WK3") return kLotus;
  if (ext == ".DBF") return kDbase;
  if (ext == ".POR") return kSpss;
  return 0;
}

int ImportFile(int format, const std::string& source) {
  if (format == 0) format = formatMenu(" Import from: ", false);
  if (format == 0) return 1;
  if (isSheet(format)) return importSheet(format, source);
  std::vector<FormatItem> items;
  if (format != kZog && format != kSpss && !importOptions(format, items)) return 1;
  const auto& s = importSettings();
  std::string name = source;
  const char* extension = kExtensions[format - 1];
  if (name.empty()) {
    name = std::string("*") + extension;
    if (FileNameBox(name, extension, " Enter imported file name: ", 1)) return 1;
  }
  int handle = YOPEN(name.c_str());
  FERROR() = 0;
  if (handle < 0) {
    ErrMsg(1);
    return 1;
  }
  std::string scratch, result;
  WorkFileName(kImportScratch, scratch);
  WorkFileName(kImportResult, result);
  int vqd = -1;
  int failed = 0;
  switch (format) {
    case kZog: failed = ImportZog(handle, result); break;
    case kSpss: failed = ImportPor(name, result); break;
    case kVqd: vqd = handle; break;
    case kDbase: failed = ImportDbf(handle, scratch, vqd); break;
    case kAsciiFix: failed = ImportFixed(handle, items, s.size, scratch, vqd); break;
    default: failed = ImportFree(handle, items, s.separators, scratch, vqd); break;
  }
  int options = (s.caseNames ? kImpCaseNames : 0) | (s.specificRange && format == kVqd ? kImpRanges : 0) |
                (s.alphaMatch && format == kVqd ? kImpAlphaMatch : 0) | (s.textColumns ? kImpTextColumns : 0);
  const bool direct = format == kZog || format == kSpss;  // read into the data file itself
  if (!failed && !direct) failed = ImportConvert(options, s.ranges, vqd, result);
  if (vqd != handle && !direct) DropScratch(vqd, scratch);
  FCLOSE(handle);
  FERROR() = 0;
  return keepImported(name, result, failed);
}

int ExportFile() {
  int format = formatMenu(" Export to: ", true);
  if (format == 0 || (format != kZog && format != kSpss && !exportOptions(format))) return 1;
  const auto& s = exportSettings();
  if (format == kDbase) {
    int names = CheckAllNames(1);
    if (names == 2) return 1;
    if (names == 1) {
      ErrMsg(74);
      return 1;
    }
  }
  std::string vqdName, resultName;
  WorkFileName(kExportVqd, vqdName);
  WorkFileName(kExportResult, resultName);
  if (format == kZog || format == kSpss) {
    // Graph data and portable files are written from the data file itself.
    if (format == kSpss) {
      const int names = CheckAllNames(2);
      if (names != 0) {
        if (names == 1) ErrMsg(74);
        return 1;
      }
    }
    if (format == kZog ? ExportZog(resultName) : ExportPor(resultName)) return 1;
    const char* extension = format == kZog ? ".ZOG" : ".POR";
    std::string kept = withExtension(currentName(), extension);
    return keepResult(resultName, kept, extension, " Save exported file as: ", 17, true);
  }
  int options = (s.caseNames ? kExpCaseNames : 0) | (s.numerical ? kExpNumerical : 0) | (s.alpha ? kExpAlpha : 0) |
                (s.labels ? kExpLabels : 0);
  if (ExportConvert(options, vqdName)) return 1;
  std::string scratch = vqdName;
  if (format != kVqd) {
    int vqd = YOPEN(vqdName.c_str());
    FERROR() = 0;
    int failed = vqd < 0;
    if (!failed && format == kDbase) failed = ExportDbf(vqd, resultName);
    if (!failed && format == kAsciiFix) failed = ExportFixed(vqd, resultName);
    if (!failed && format == kAsciiFree) failed = ExportFree(vqd, s.separators, resultName);
    if (!failed && isSheet(format)) failed = exportSheet(format, vqd, resultName);
    DropScratch(vqd, vqdName);
    DeleteFile(vqdName);
    if (failed) return 1;
    scratch = resultName;
  }
  const std::string extension = format == kLotus ? kLotusExtensions[s.lotus] : kExtensions[format - 1];
  std::string kept = withExtension(currentName(), extension);
  return keepResult(scratch, kept, extension.c_str(), " Save exported file as: ", 17, true);
}

int LoadByExt(const std::string& name) {
  int format = FormatOfExtension(name);
  if (format == 0 || !FileExists(name)) return -1;
  return ImportFile(format, name);
}

}  // namespace zor::datmgmt
