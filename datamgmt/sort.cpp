#include "datamgmt/sort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <string_view>

#include "datamgmt/dmfile.h"
#include "datamgmt/lineed.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/dmprint.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/prtlin.h"
#include "library/zorblk.h"
#include "library/editln.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "library/noecho.h"
#include "library/brkcap.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "platform/console.h"
#include "platform/dos.h"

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

// One case's key as a class (the more significant) and an unsigned word whose order is the
// key's, and the case number it belongs to.
struct Item {
  std::uint64_t word;
  std::int32_t at;
  std::uint8_t cls;
};

// Numbers in order by value (-0 as +0), then every other pattern by its bits: class 0 or 1.
Item numberItem(std::uint64_t bits, int width, std::int32_t at, std::uint8_t base) {
  double x;
  if (width == 8) {
    std::memcpy(&x, &bits, 8);
  } else {
    float f;
    const auto u = static_cast<std::uint32_t>(bits);
    std::memcpy(&f, &u, 4);
    x = f;
  }
  if (x != x) return {bits, at, static_cast<std::uint8_t>(base + 1)};
  if (x == 0.0) x = 0.0;
  std::uint64_t u;
  std::memcpy(&u, &x, 8);
  return {u >> 63 ? ~u : u | (std::uint64_t{1} << 63), at, base};
}

// Eight bytes of a text, the first the most significant.
std::uint64_t bigEndian(const char* p, std::size_t n) {
  std::uint64_t w = 0;
  for (std::size_t i = 0; i < 8; ++i) w = w << 8 | (i < n ? static_cast<unsigned char>(p[i]) : 0u);
  return w;
}

// Calls broken() every 64 Ki items; remembers a break.
struct BreakPoll {
  const std::function<bool()>& broken;
  std::size_t count = 0;
  bool stop = false;
  bool operator()() {
    if (!stop && (++count & 0xFFFF) == 0 && broken) stop = broken();
    return stop;
  }
};

// Stable LSD radix sort of the items by word (16-bit digits, skipping the digits they all
// share), then by class; false when broken off.
bool radixSort(std::vector<Item>& v, BreakPoll& poll) {
  std::vector<Item> tmp(v.size());
  std::vector<std::size_t> count(65537);
  for (int shift = 0; shift < 64; shift += 16) {
    std::fill(count.begin(), count.end(), 0);
    for (const Item& it : v) ++count[((it.word >> shift) & 0xFFFF) + 1];
    if (std::any_of(count.begin(), count.end(), [&](std::size_t c) { return c == v.size(); })) continue;
    for (std::size_t d = 1; d < count.size(); ++d) count[d] += count[d - 1];
    for (const Item& it : v) {
      if (poll()) return false;
      tmp[count[(it.word >> shift) & 0xFFFF]++] = it;
    }
    v.swap(tmp);
  }
  std::size_t classes[4] = {};
  for (const Item& it : v) ++classes[it.cls + 1];
  if (classes[1] == v.size() || classes[2] == v.size() || classes[3] == v.size()) return !poll.stop;
  for (int c = 1; c < 4; ++c) classes[c] += classes[c - 1];
  for (const Item& it : v) tmp[classes[it.cls]++] = it;
  v.swap(tmp);
  return !poll.stop;
}

// The items of one key (or of one 8-byte piece of the case names) in the current order.
std::vector<Item> keyItems(const zorfil::DataFile& f, const SortKey& key, int piece,
                           const std::vector<zorfil::TextValue>& table,
                           const std::vector<std::int32_t>& order) {
  std::vector<Item> items(order.size());
  const auto length = static_cast<std::size_t>(f.recordLength());
  const auto names = static_cast<std::size_t>(f.caseNameLength);
  const int width = f.width == 8 ? 8 : 4;
  for (std::size_t p = 0; p < order.size(); ++p) {
    const std::int32_t c = order[p];
    const std::uint8_t* rec = f.records.data() + static_cast<std::size_t>(c - 1) * length;
    Item it;
    if (key.variable == 0) {
      const std::size_t from = static_cast<std::size_t>(piece) * 8;
      it = {bigEndian(reinterpret_cast<const char*>(rec) + from, std::min<std::size_t>(8, names - from)), c, 0};
    } else {
      const std::uint8_t* v = rec + names + static_cast<std::size_t>(key.variable - 1) * width;
      std::uint64_t bits = 0;
      for (int b = width - 1; b >= 0; --b) bits = bits << 8 | v[b];
      const zorfil::TextValue* text =
          key.alpha ? zorfil::findByCode(table, CodeOfCell(zorfil::Value::ofBits(bits, width))) : nullptr;
      if (text)
        it = {bigEndian(text->text.data(), text->text.size()), c, 0};
      else
        it = numberItem(bits, width, c, key.alpha ? 1 : 0);
    }
    if (key.descending) it.word = ~it.word, it.cls = static_cast<std::uint8_t>(2 - it.cls);
    items[p] = it;
  }
  return items;
}

}  // namespace

std::vector<std::int32_t> SortOrder(const zorfil::DataFile& file, const std::vector<SortKey>& keys,
                                    const SortProgress& progress) {
  std::vector<std::int32_t> order(static_cast<std::size_t>(std::max(file.cases, 0)));
  std::iota(order.begin(), order.end(), 1);
  BreakPoll poll{progress.broken};
  // Last key first: each stable pass keeps the order of the keys after it among its ties.
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
    if (progress.key) progress.key(*k);
    std::vector<zorfil::TextValue> table;
    if (k->alpha && k->variable > 0) {
      table = zorfil::sortedTextValues(textTableOf(file, k->variable));
      for (auto& t : table) t.text = zorfil::padded(t.text, zorfil::kTextLength);
    }
    const int pieces = k->variable == 0 ? (file.caseNameLength + 7) / 8 : 1;
    for (int piece = pieces - 1; piece >= 0; --piece) {
      std::vector<Item> items = keyItems(file, *k, piece, table, order);
      if (!radixSort(items, poll)) return {};
      for (std::size_t p = 0; p < items.size(); ++p) order[p] = items[p].at;
    }
    if (progress.broken && progress.broken()) return {};
  }
  return order;
}

void ReorderCases(zorfil::DataFile& file, const std::vector<std::int32_t>& order) {
  // In place, cycle by cycle, so memory holds the records once and one record beside them.
  const auto length = static_cast<std::size_t>(file.recordLength());
  std::vector<bool> placed(order.size(), false);
  std::vector<std::uint8_t> held(length);
  std::uint8_t* records = file.records.data();
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (placed[start]) continue;
    std::memcpy(held.data(), records + start * length, length);
    std::size_t at = start;
    for (;;) {
      placed[at] = true;
      const auto from = static_cast<std::size_t>(order[at] - 1);
      if (from == start) {
        std::memcpy(records + at * length, held.data(), length);
        break;
      }
      std::memcpy(records + at * length, records + from * length, length);
      at = from;
    }
  }
}

void SortCases(zorfil::DataFile& file, const std::vector<SortKey>& keys) {
  ReorderCases(file, SortOrder(file, keys));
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

// The variable number (0 the case names) through the variable picker: false on Esc.
bool pickVariable(int& variable) {
  int number = variable;
  if (VariablePicker(kBoxTop + 1, kBoxLeft + 18, number, kPickerAllowsNone) == 0) return false;
  variable = number;
  return true;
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

// The loaded file with its cases in the order as the scratch file of slot 2, written from the
// records where they lie (a break is looked for before every stretch); it then takes the work
// file's place and the records in memory are put in the same order. A break or a failure
// leaves the work file and the loaded file as they were.
int writeInOrder(const std::vector<std::int32_t>& order) {
  zorfil::DataFile& f = DM().file;
  std::vector<std::uint8_t> head;
  if (auto error = zorfil::writeHead(f, head)) {
    DspTxt(error.text.c_str(), static_cast<int>(error.text.size()), 0);
    return 1;
  }
  std::string scratch;
  WorkFileName(kScratchSlot, scratch);
  int error = 0;
  int handle = platform::dos::createWork(scratch, false, error);
  if (handle < 0) {
    ErrMsg(6);
    return 1;
  }
  constexpr std::size_t kStretch = std::size_t{1} << 20;
  const auto length = static_cast<std::size_t>(f.recordLength());
  const std::size_t perStretch = std::max<std::size_t>(1, kStretch / std::max<std::size_t>(length, 1));
  std::vector<std::uint8_t> stretch;
  stretch.reserve(perStretch * length);
  auto at = static_cast<std::int64_t>(head.size());
  bool failed = WriteBlock(handle, head.data(), 0, head.size()) != 0;
  for (std::size_t i = 0; i < order.size() && !failed; ++i) {
    const std::uint8_t* record = f.records.data() + static_cast<std::size_t>(order[i] - 1) * length;
    stretch.insert(stretch.end(), record, record + length);
    if (stretch.size() >= perStretch * length || i + 1 == order.size()) {
      failed = WriteBlock(handle, stretch.data(), at, stretch.size()) != 0;
      at += static_cast<std::int64_t>(stretch.size());
      stretch.clear();
    }
  }
  if (!failed && platform::dos::flush(handle) != 0) {
    ErrMsg(8);
    failed = true;
  }
  if (failed) {
    FCLOSE(handle);
    FERROR() = 0;
    DeleteFile(scratch);
    return 1;
  }
  if (PlaceWorkFile(handle, scratch)) {
    DeleteFile(scratch);
    return 1;
  }
  ReorderCases(f, order);
  return 0;
}

int runSort(const std::vector<SortKey>& keys) {
  const zorfil::DataFile& work = DM().file;
  SortProgress progress;
  progress.key = [&](const SortKey& k) {
    std::string text = " WAIT: sort by " + keyName(work, k.variable) + " in progress ";
    ShowRevMsg(LINEND(1), 1, text, 0);
    platform::console().present();
  };
  progress.broken = [] { return LOOKBR() != 0; };
  std::vector<std::int32_t> order = SortOrder(work, keys, progress);
  if (order.size() != static_cast<std::size_t>(std::max(work.cases, 0))) return 0;  // broken off
  if (writeInOrder(order)) return 0;
  FeatureReport(SortReport(DM().file, keys));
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
      case 'k': pickVariable(variable); if (!hasTexts(f, variable)) next.alpha = false; break;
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
