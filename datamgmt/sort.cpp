#include "datamgmt/sort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string_view>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/dmprint.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/prtlin.h"
#include "library/zorblk.h"
#include "library/editln.h"
#include "library/msgs.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/windows.h"

namespace zor::datmgmt {

int CompareNumbers(const zorfil::Value& a, const zorfil::Value& b) {
  double x = a.toDouble(), y = b.toDouble();
  if (x == y || a.bits() == b.bits()) return 0;  // -0 and +0 tie
  return zorfil::codeBefore(a, b) ? -1 : 1;
}

zorfil::Value CodeOfCell(const zorfil::Value& value) {
  if (value.width() == 4) return value;
  double x = value.toDouble();
  if (x != x) return zorfil::Value::ofBits(value.bits() & 0xFFFFFFFFu, 4);
  if (std::fabs(x) >= 3.4028235677973366e38 && !std::isinf(x)) return zorfil::Value::missingResult(4);
  return zorfil::Value::ofDouble(x, 4);
}

namespace {

// A key's comparison, with the sorted text tables loaded once.
struct KeyOrder {
  SortKey key;
  std::vector<zorfil::TextValue> table;

  const zorfil::TextValue* text(const zorfil::Value& v) const { return zorfil::findByCode(table, CodeOfCell(v)); }

  int compare(const zorfil::DataFile& f, std::int32_t a, std::int32_t b) const {
    int r = 0;
    if (key.variable == 0) {
      std::string x = f.caseName(a), y = f.caseName(b);
      r = x < y ? -1 : (y < x ? 1 : 0);
    } else {
      zorfil::Value x = f.value(a, key.variable), y = f.value(b, key.variable);
      const zorfil::TextValue* tx = key.alpha ? text(x) : nullptr;
      const zorfil::TextValue* ty = key.alpha ? text(y) : nullptr;
      if (tx && ty) {
        r = tx->text < ty->text ? -1 : (ty->text < tx->text ? 1 : 0);
      } else if (tx || ty) {
        r = tx ? -1 : 1;  // values with a text before those without
      } else {
        r = CompareNumbers(x, y);
      }
    }
    return key.descending ? -r : r;
  }
};

}  // namespace

void SortCases(zorfil::DataFile& file, const std::vector<SortKey>& keys) {
  std::vector<KeyOrder> orders;
  for (const auto& key : keys) {
    KeyOrder order{key, {}};
    if (key.alpha && key.variable > 0) {
      order.table = zorfil::sortedTextValues(textTableOf(file, key.variable));
      for (auto& t : order.table) t.text = zorfil::padded(t.text, zorfil::kTextLength);
    }
    orders.push_back(std::move(order));
  }
  std::vector<std::int32_t> order(static_cast<std::size_t>(file.cases));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    for (const auto& o : orders)
      if (int r = o.compare(file, a, b)) return r < 0;
    return false;
  });
  auto length = static_cast<std::size_t>(file.recordLength());
  std::vector<std::uint8_t> sorted(file.records.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    std::memcpy(sorted.data() + i * length, file.records.data() + static_cast<std::size_t>(order[i] - 1) * length, length);
  file.records = std::move(sorted);
}

int ReplaceWorkFile(const zorfil::DataFile& file) {
  std::string scratch;
  if (ReserveWorkFile(kScratchSlot, scratch)) return 1;
  if (auto error = zorfil::writeFile(file, scratch)) {
    DeleteFile(scratch);
    if (error.fault == zorfil::Fault::Io) {
      ErrMsg(6);
    } else {
      DspTxt(error.text.c_str(), static_cast<int>(error.text.size()), 0);
    }
    return 1;
  }
  if (AdoptFile(-1, scratch)) {
    DeleteFile(scratch);
    return 1;
  }
  return 0;
}

int CommandKey() {
  HideCursor();
  int key = 0;
  int kind = KEYCLS(key);
  if (kind == 2) return -1;
  if (kind != 0) return 0;
  return DNCASE(key);
}

void ItemLine(int row, int left, int width, const char* text, int valueColumn, const std::string& value) {
  CLEARX(row, left + 1, width - 2);
  WRIMPS(row, left + 2, 1, static_cast<int>(std::strlen(text)), text);
  NORMAL();
  CUPST(row, valueColumn, static_cast<int>(value.size()), value.c_str());
}

void FeatureReport(const std::vector<std::string>& lines) {
  if (ZOR().outputDest == 1) return;
  PRNOPN();
  if (ZOR().outputDest == 1 || ReportHead(DM().file, currentName())) return;
  for (const auto& line : lines) {
    CLRBUF();
    std::memcpy(B1().line, line.data(), std::min(line.size(), sizeof B1().line));
    PRTLIN();
  }
  BLNKLN();
}

namespace {

constexpr int kListTop = 13, kListLeft = 2, kListWidth = 60;
constexpr int kBoxTop = 4, kBoxLeft = 20, kBoxWidth = 42;

std::string keyName(const zorfil::DataFile& f, int variable) {
  if (variable == 0) return "CASENAME";
  return zorfil::padded(f.variables[static_cast<std::size_t>(variable - 1)].name, zorfil::kNameLength);
}

void put(int row, int column, const std::string& text) {
  CUPST(row, column, static_cast<int>(text.size()), text.c_str());
}

void drawKeys(const zorfil::DataFile& f, const std::vector<SortKey>& keys) {
  for (int i = 0; i < kMaxSortKeys; ++i) {
    int row = kListTop + 2 + i;
    CLEARX(row, kListLeft + 1, kListWidth - 2);
    if (i >= static_cast<int>(keys.size())) {
      put(row, kListLeft + 2, "undefined");
      continue;
    }
    const auto& k = keys[static_cast<std::size_t>(i)];
    put(row, kListLeft + 2, std::to_string(k.variable));
    put(row, kListLeft + 12, keyName(f, k.variable));
    put(row, kListLeft + 24, k.descending ? "Descending" : "Ascending");
    put(row, kListLeft + 38, k.alpha ? "alphanumeric" : "numeric");
  }
}

void drawBox(const zorfil::DataFile& f, int variable, const SortKey& key) {
  bool set = variable >= 0;
  CADREB(kBoxTop, kBoxLeft, kBoxWidth, 5, 1);  // filled: the items come after it
  put(kBoxTop, kBoxLeft + 2, " Sort ");
  ItemLine(kBoxTop + 1, kBoxLeft, kBoxWidth, "k - next Key:", kBoxLeft + 18,
           set ? std::to_string(variable) + " " + keyName(f, variable) : "");
  ItemLine(kBoxTop + 2, kBoxLeft, kBoxWidth, "o - Order:", kBoxLeft + 18, !set ? "" : key.descending ? "Descending" : "Ascending");
  ItemLine(kBoxTop + 3, kBoxLeft, kBoxWidth, "m - Mode:", kBoxLeft + 18, !set ? "" : key.alpha ? "alphanumeric" : "numeric");
  const char* hint = variable >= 0 ? " <cr> - add key " : " <cr> - start sort ";
  put(kBoxTop + 4, kBoxLeft + 2, hint);
}

// The variable number (0 the case names): false on Esc.
bool pickVariable(const zorfil::DataFile& f, int& variable) {
  char field[5];
  std::string text = variable >= 0 ? std::to_string(variable) : std::string();
  std::memset(field, ' ', sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), sizeof field));
  for (;;) {
    int mode = -1, key = 0, c = 1, e = sizeof field;
    for (;;) {
      EDITLM(mode, key, kBoxTop + 1, kBoxLeft + 18, field, sizeof field, sizeof field, c, e);
      mode = 0;
      if (key == 13 || key == 27) break;
    }
    if (key == 27) return false;
    auto got = parseInt(std::string(field, sizeof field));
    if (got && *got >= 0 && *got <= static_cast<std::int32_t>(f.variables.size())) {
      variable = static_cast<int>(*got);
      return true;
    }
    ErrMsg(12);
  }
}

bool hasTexts(const zorfil::DataFile& f, int variable) {
  return variable > 0 && !textTableOf(f, variable).empty();
}

}  // namespace

std::vector<std::string> SortReport(const zorfil::DataFile& file, const std::vector<SortKey>& keys) {
  std::vector<std::string> lines = {"File sorted by following keys:"};
  for (const auto& k : keys) {
    std::string line = "           Order:       Mode:          ";
    line.replace(1, 8, keyName(file, k.variable));
    line.replace(18, 4, k.descending ? "Desc" : "Asc ");
    line.replace(30, 7, k.alpha ? "alpha  " : "numeric");
    lines.push_back(line);
  }
  return lines;
}

namespace {

int runSort(const std::vector<SortKey>& keys) {
  zorfil::DataFile sorted = DM().file;
  for (const auto& k : keys) {
    std::string text = " WAIT: sort by " + keyName(sorted, k.variable) + " in progress ";
    ShowRevMsg(LINEND(1), 1, text, 0);
  }
  SortCases(sorted, keys);
  if (ReplaceWorkFile(sorted)) return 0;
  FeatureReport(SortReport(sorted, keys));
  return 1;
}

}  // namespace

int SortFile() {
  const auto& f = DM().file;
  std::vector<SortKey> keys;
  SortKey next;
  int variable = -1;
  CADREC(kListTop, kListLeft, kListWidth, kMaxSortKeys + 3, 1);
  put(kListTop, kListLeft + 2, " Keys hierarchy: ");
  put(kListTop + 1, kListLeft + 2, "Var no:     Name:     Order:        Comp:");
  CADREC(kBoxTop, kBoxLeft, kBoxWidth, 5, 1);
  int result = 0;
  for (;;) {
    drawKeys(f, keys);
    drawBox(f, variable, next);
    int key = CommandKey();
    if (key == -1) {
      if (keys.empty() || ConfirmMsg(16) == 1) break;
      continue;
    }
    if (key == 13) {
      if (variable >= 0) {
        if (static_cast<int>(keys.size()) == kMaxSortKeys) {
          ErrMsg(61);
          continue;
        }
        next.variable = variable;
        keys.push_back(next);
        next = {};
        variable = -1;
      } else if (keys.empty()) {
        ErrMsg(60);
      } else if (ConfirmMsg(4) == 1) {
        RETRSC();
        RETRSC();
        return runSort(keys);
      }
      continue;
    }
    switch (key) {
      case 'k': pickVariable(f, variable); if (!hasTexts(f, variable)) next.alpha = false; break;
      case 'o':
        if (variable < 0) ErrMsg(59); else next.descending = !next.descending;
        break;
      case 'm':
        if (variable < 0) {
          ErrMsg(59);
        } else if (variable > 0 && !hasTexts(f, variable)) {
          ErrMsg(62);
        } else {
          next.alpha = !next.alpha;
        }
        break;
      default: break;
    }
  }
  RETRSC();
  RETRSC();
  return result;
}

}  // namespace zor::datmgmt
