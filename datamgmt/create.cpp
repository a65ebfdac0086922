#include "datamgmt/create.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/lineed.h"
#include "library/conv.h"
#include "library/editln.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "library/names.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "platform/arena.h"

namespace zor::datmgmt {

namespace {
// A new file is built in memory and then loaded: twice its records must fit the memory there is.
void needRoomFor(std::int64_t records) {
  if (records < 0 || static_cast<std::uint64_t>(records) > platform::hostMemoryAvailable() / 2) throw std::bad_alloc();
}
constexpr int kTop = 4, kLeft = 10, kWidth = 62, kItems = 11;
constexpr int kValueColumn = kLeft + 34, kValueWidth = kWidth - 36;

struct Item {
  char key;
  const char* text;
};
constexpr Item kItemTexts[kItems] = {
    {'n', "n - file Name:"},
    {'v', "v - number of Variables:"},
    {'c', "c - number of Cases:"},
    {'l', "l - case name Length:"},
    {'p', "p - Precision:"},
    {'f', "f - value Format:"},
    {'m', "m - Missing data (MD) code:"},
    {'r', "r - variable name pRefix:"},
    {'s', "s - variable name Start number:"},
    {'h', "h - Header:"},
    {'g', "g - Get specs from:"},
};

std::string trimmedLeft(const std::string& text) {
  std::size_t at = text.find_first_not_of(' ');
  return at == std::string::npos ? std::string() : text.substr(at);
}

std::string valueText(const CreateSettings& s, int item) {
  switch (item) {
    case 0: return s.name;
    case 1: return std::to_string(s.variables);
    case 2: return std::to_string(s.cases);
    case 3: return std::to_string(s.caseNameLength);
    case 4: return s.extended ? "Extended" : "Standard";
    case 5: return FmtSpec(s.formatWidth, s.formatDecimals);
    case 6: return formatFree(s.missing, 20, 14);
    case 7: return trimmedLeft(s.prefix);
    case 8: return std::to_string(s.startNumber);
    case 9: return s.header;
    default: return s.specsFrom.empty() ? "NONE" : s.specsFrom;
  }
}

void drawDialog(const CreateSettings& s) {
  for (int i = 0; i < kItems; ++i) {
    int row = kTop + 1 + i;
    NORMAL();
    CLEARX(row, kLeft + 1, kWidth - 2);
    WRIMPS(row, kLeft + 2, 1, static_cast<int>(std::strlen(kItemTexts[i].text)), kItemTexts[i].text);
    NORMAL();
    std::string value = valueText(s, i).substr(0, kValueWidth);
    CUPST(row, kValueColumn, static_cast<int>(value.size()), value.c_str());
  }
}

// Edits the item's value in place: true when Enter ended the edit.
bool editText(int item, int length, std::string& text) {
  std::vector<char> field(static_cast<std::size_t>(length), ' ');
  std::memcpy(field.data(), text.data(), std::min<std::size_t>(text.size(), field.size()));
  int mode = -1, key = 0, c = 1, e = length;
  int width = std::min(length, kValueWidth);
  for (;;) {
    EDITLM(mode, key, kTop + 1 + item, kValueColumn, field.data(), length, width, c, e);
    mode = 0;
    if (key == 13 || key == 27) break;
  }
  if (key == 27) return false;
  text.assign(field.data(), static_cast<std::size_t>(TrimLen(field.data(), length)));
  return true;
}

// An integer item within its range (message 12 outside it).
void editInteger(int item, std::int32_t& value, std::int32_t lower, std::int32_t upper) {
  std::string text = std::to_string(value);
  while (editText(item, 11, text)) {
    auto got = parseInt(text);
    if (got && *got >= lower && *got <= upper) {
      value = *got;
      return;
    }
    ErrMsg(got ? 12 : 54);
  }
}

void editFormat(CreateSettings& s) {
  std::string text = FmtSpec(s.formatWidth, s.formatDecimals);
  while (editText(5, 5, text)) {
    std::size_t point = text.find('.');
    auto width = parseInt(text.substr(0, point));
    auto decimals = point == std::string::npos ? std::optional<std::int32_t>(0) : parseInt(text.substr(point + 1));
    if (width && decimals && *width >= 1 && *width <= 30 && *decimals >= 0 && *decimals <= *width) {
      s.formatWidth = static_cast<int>(*width);
      s.formatDecimals = static_cast<int>(*decimals);
      return;
    }
    DspTxt(" WRONG FORMAT", 0, 0);
  }
}

void editMissing(CreateSettings& s) {
  std::string text = formatFree(s.missing, 20, 14);
  while (editText(6, 20, text)) {
    auto got = parseReal(text);
    if (got && std::fabs(*got) <= 1e15) {
      s.missing = *got;
      return;
    }
    ErrMsg(got ? 95 : 54);
  }
}

void editPrefix(CreateSettings& s) {
  std::string text = trimmedLeft(s.prefix);
  while (editText(7, 8, text)) {
    std::string name;
    if (NameFromText(text, name) == 0 && name.find('_') == std::string::npos) {
      std::string kept = name.substr(0, static_cast<std::size_t>(TrimLen(name.c_str(), 8)));
      s.prefix = std::string(8 - kept.size(), ' ') + kept;
      return;
    }
    ErrMsg(33);
  }
}

// The writing steps after the dialog; rolls back on failure.
int makeAndLoad(const CreateSettings& s, const zorfil::DataFile* specs) {
  std::string previous = currentName();
  bool hadFile = ZOR().dataFileState == 3;
  auto& dm = DM();
  if (!dm.saved && hadFile) {
    int answer = AskSave(0);
    if (answer == -1 || (answer == 1 && SaveFileAs() != 0)) return 0;
  }
  CloseWorkFile();
  zorfil::DataFile made;
  bool built = true;
  try {
    made = specs ? newFromSpecs(*specs) : newDataFile(s);
  } catch (const std::bad_alloc&) {
    built = false;
  }
  int failed = 0;
  if (!built) {
    ErrMsg(10);
    failed = 1;
  } else if (zorfil::writeFile(made, s.name, BackupName(s.name))) {
    ErrMsg(6);
    failed = 1;
  }
  if (failed) {
    if (hadFile) {  // the previous data file again
      int handle = -1;
      if (OpenCheck(handle, previous, zorfil::Kind::RAWDAT) || ReadHeader(1, handle, previous)) setCurrentName("");
    }
    return 1;
  }
  int handle = -1;
  if (OpenCheck(handle, s.name, zorfil::Kind::RAWDAT) || ReadHeader(1, handle, s.name)) {
    DeleteFile(s.name);
    setCurrentName("");
    ZOR().dataFileState = 1;
    return 1;
  }
  return 0;
}
}  // namespace

CreateSettings& createSettings() {
  static CreateSettings settings;
  return settings;
}

std::string newVariableName(const std::string& prefix, int number) {
  std::string digits = std::to_string(number);
  std::string lead = trimmedLeft(prefix);
  while (!lead.empty() && lead.back() == ' ') lead.pop_back();
  std::size_t room = digits.size() >= 8 ? 0 : 8 - digits.size();
  std::string name = lead.substr(0, room) + digits;
  return zorfil::padded(std::string(8 - std::min<std::size_t>(name.size(), 8), ' ') + name, 8);
}

zorfil::DataFile newDataFile(const CreateSettings& s) {
  zorfil::DataFile f;
  f.kind = zorfil::Kind::RAWDAT;
  f.width = s.extended ? 8 : 4;
  f.caseNameLength = s.caseNameLength;
  f.headerText = zorfil::padded(s.header, zorfil::kHeaderText);
  for (int i = 0; i < s.variables; ++i) {
    zorfil::Variable var;
    var.name = newVariableName(s.prefix, s.startNumber + i);
    var.columnWidth = static_cast<std::uint8_t>(s.formatWidth);
    var.decimals = static_cast<std::uint8_t>(s.formatDecimals);
    var.missing = zorfil::Value::ofDouble(s.missing, f.width);
    f.variables.push_back(var);
  }
  needRoomFor(static_cast<std::int64_t>(s.cases) * f.recordLength());
  f.records.reserve(static_cast<std::size_t>(s.cases) * static_cast<std::size_t>(f.recordLength()));
  for (std::int32_t c = 0; c < s.cases; ++c) f.addCase();
  return f;
}

zorfil::DataFile newFromSpecs(const zorfil::DataFile& source) {
  zorfil::DataFile f = source;
  f.records.clear();
  f.cases = 0;
  needRoomFor(static_cast<std::int64_t>(source.cases) * f.recordLength());
  for (std::int32_t c = 0; c < source.cases; ++c) f.addCase();
  return f;
}

int CreateFile() {
  auto& s = createSettings();
  s.header.clear();
  CADREC(kTop, kLeft, kWidth, kItems + 2, 1);
  static const char kTitle[] = " Create new file: ";
  CUPST(kTop, kLeft + 2, sizeof kTitle - 1, kTitle);
  int result = 0;
  for (;;) {
    drawDialog(s);
    HideCursor();
    int key = 0;
    int kind = KEYCLS(key);
    if (kind == 2) break;
    if (kind != 0) continue;
    key = DNCASE(key);
    if (key == 13) {
      if (ConfirmMsg(4) != 1) continue;
      zorfil::DataFile specs;
      if (!s.specsFrom.empty() && zorfil::readFileHeader(s.specsFrom, specs)) {
        ErrMsg(1);
        s.specsFrom.clear();
        continue;
      }
      if (IsWorkFile(s.name)) {
        ErrMsg(70);
        continue;
      }
      if (FileExists(s.name) && ConfirmMsg(0) != 1) continue;
      RETRSC();
      return makeAndLoad(s, s.specsFrom.empty() ? nullptr : &specs);
    }
    switch (key) {
      case 'n': FileNameBox(s.name, ".ZOR", " Enter name of new file: ", 0); break;
      case 'v': editInteger(1, s.variables, 1, zorfil::kMaxVariables); break;
      case 'c': editInteger(2, s.cases, 1, 2000000000); break;
      case 'l': editInteger(3, s.caseNameLength, 0, zorfil::kMaxCaseName); break;
      case 'p': s.extended = !s.extended; break;
      case 'f': editFormat(s); break;
      case 'm': editMissing(s); break;
      case 'r': editPrefix(s); break;
      case 's': editInteger(8, s.startNumber, 1, 699); break;
      case 'h': {  // in its own box below the dialog: 80 characters do not fit the value column
        std::string text = s.header;
        if (HeaderLineEdit(kTop + kItems + 3, " Header line: ", text, zorfil::kHeaderText))
          s.header = text.substr(0, static_cast<std::size_t>(TrimLen(text.c_str(), zorfil::kHeaderText)));
        break;
      }
      case 'g':
        if (s.specsFrom.empty()) {
          std::string name = "*.ZOR";
          if (FileNameBox(name, ".ZOR", " Enter file name to get specs ", 1) == 0) s.specsFrom = name;
        } else {
          s.specsFrom.clear();
        }
        break;
      default: break;
    }
  }
  RETRSC();
  return result;
}

}  // namespace zor::datmgmt
