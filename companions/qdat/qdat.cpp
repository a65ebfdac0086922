// The quick data editor. The whole header is checked by the data-file reader before anything
// is shown, so a damaged file is refused before a byte could be written; the records are then
// read one at a time by position, and an edit writes exactly one value's bytes.
#include "companions/qdat/qdat.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "library/conv.h"
#include "library/hdrsrv.h"
#include "library/names.h"
#include "library/scrutil.h"
#include "library/viewsvc.h"
#include "library/zorfil.h"

namespace zor::qdat {

namespace {

constexpr int kNotZor = 6, kNotRaw = 7, kUseDataManager = 5;
constexpr int kEnd = -1;         // key action result: leave the editor
constexpr int kWidestCell = 55;  // a column always fits beside the widest case column

enum Scan : int {
  kUp = 72, kDown = 80, kPgUp = 73, kPgDn = 81, kCtrlPgUp = 132, kCtrlPgDn = 118,
  kLeft = 75, kRight = 77, kHome = 71, kEndKey = 79, kCtrlLeft = 115, kCtrlRight = 116,
  kF1 = 59, kF2 = 60, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68,
  kAltP = 25, kAltE = 18, kAltL = 38, kAltH = 35, kAltI = 23, kAltF = 33, kAltV = 47,
};

enum Flag : int { kCaseNames = 1, kSplit = 2, kFull = 4, kTexts = 16 };

struct Failure {
  int code;
};

std::int32_t le32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
int le16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

int digits(std::int32_t n) {
  int d = 1;
  while (n >= 10) n /= 10, ++d;
  return d;
}

std::string rightAligned(std::string_view text, int width) {
  std::string out(static_cast<std::size_t>(width), ' ');
  std::size_t n = std::min(text.size(), out.size());
  out.replace(out.size() - n, n, text.substr(0, n));
  return out;
}

std::string trimmed(std::string_view text) {
  std::size_t a = text.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(text.substr(a, text.find_last_not_of(' ') - a + 1));
}

void put(int row, int column, std::string_view text, int attr) {
  if (column > 80) return;
  SETATT(attr);
  CUP(row, column);
  ToolWriteCount(text, std::min(static_cast<int>(text.size()), 81 - column));
}

void putChar(int row, int column, int ch, int attr) {
  char c = static_cast<char>(ch);
  put(row, column, std::string_view(&c, 1), attr);
}

class Editor {
 public:
  int run(const std::string& name);

 private:
  // --- loading and the window ---
  void load(const std::string& name);
  void QeLoadTextValues();
  void QeReadPage();
  std::string cellText(const std::uint8_t* value, int variable) const;
  int QeShowTextValues(bool on);
  void formatPage();
  const zorfil::TextValue* QeFindTextValue(int variable, const std::uint8_t* value) const;
  void keepWindow();

  // --- layout ---
  int caseWidth() const;
  int columnWidth(int variable) const;
  int cellWidth(int variable) const;
  int QeFitColumns(int first) const;
  void QeScrollColumns();
  void QePageSize();
  int headerRows() const { return flags_ & kSplit ? 3 : 2; }

  // --- screen ---
  void QeDrawFrame();
  void QeStatusLine();
  void QeDrawNames();
  void QeDrawCells();
  void QeWait();
  void drawAll();
  void lastRow(std::string_view text, int attr);

  // --- keys ---
  int act(int key);
  void moveCase(std::int32_t to);
  int QeEditCell();
  int QeShowLongLabel();
  int QeShowHeader();
  int QeHelp();
  bool QeExitQuestion();
  void QeNumberField(int row, std::string_view text);

  int handle_ = -1;
  std::string display_;
  zorfil::DataFile file_;
  zorfil::SizBlk sizes_;
  std::int64_t dataStart_ = 0;
  std::int32_t n_ = 0;
  int v_ = 0, w_ = 4, sections_ = 5, nameLength_ = 0, recordLength_ = 0;
  std::vector<std::string> names_;                           // blanks for NULs
  std::vector<std::vector<zorfil::TextValue>> textTables_;   // sorted, borrowed tables resolved

  std::int32_t winFirst_ = 1, winLast_ = 0;  // cases held, 1-based
  int varFirst_ = 1, varLast_ = 0;            // variables held, 1-based
  std::vector<std::string> pageNames_;
  std::vector<std::vector<std::uint8_t>> pageValues_;
  std::vector<std::vector<std::string>> pageCells_;

  std::int32_t current_ = 0, top_ = 0;
  int currentVar_ = 0, firstVar_ = 0, shown_ = 1;
  int lines_ = 25, dataRows_ = 20, pageStep_ = 19;
  int flags_ = kTexts;
  int textState_ = 0;
  bool redraw_ = true;
};

// ---------------------------------------------------------------------------------------

void Editor::load(const std::string& name) {
  if (ToolOpenFile(handle_, name) != 0) throw Failure{kToolOpen};
  std::uint8_t head[40] = {};
  if (ToolReadAt(handle_, head, 0, 40) != 0) throw Failure{kToolRead};
  if (std::memcmp(head, "ZOR ", 4) != 0) throw Failure{kNotZor};
  if (le32(head + 4) != static_cast<std::int32_t>(zorfil::Kind::RAWDAT)) throw Failure{kNotRaw};
  sections_ = le32(head + 20);
  if (sections_ < 5 || sections_ > 8) throw Failure{kToolRead};
  std::uint8_t block[20];
  if (ToolReadAt(handle_, block, static_cast<std::uint32_t>(24 + 2 * sections_), 20) != 0) throw Failure{kToolRead};
  sizes_ = zorfil::SizBlk::decode(block);
  NameOfPath(name.c_str(), display_);
  QeWait();
  // Every count, size, offset and the file's length checked before anything is used.
  if (zorfil::readFileHeader(name, file_)) throw Failure{kToolRead};
  n_ = file_.cases;
  v_ = static_cast<int>(file_.variables.size());
  w_ = file_.width;
  nameLength_ = file_.caseNameLength;
  recordLength_ = file_.recordLength();
  std::vector<std::int64_t> sectionSizes;
  for (int i = 0; i < sections_; ++i) sectionSizes.push_back(le16(head + 24 + 2 * i));
  std::int32_t start = static_cast<std::int32_t>(
      zorfil::layoutOf(sectionSizes, sizes_.l0, sizes_.l1, sizes_.l2).end);
  RoundUp512(start);
  dataStart_ = start;
  std::string names;
  for (const auto& variable : file_.variables) names += zorfil::padded(variable.name, 8);
  BlankNames(names.data(), v_);
  for (int j = 0; j < v_; ++j) names_.push_back(names.substr(static_cast<std::size_t>(8 * j), 8));
  QeLoadTextValues();
}

void Editor::QeLoadTextValues() {
  if (sections_ <= 6) return;
  // An area too large for the editor is left to the data manager.
  textState_ = sizes_.l1 > kMaxTextArea ? 1 : 2;
  if (textState_ == 1) return;
  for (const auto& variable : file_.variables) {
    const auto& own = variable.sharedTable > 0
                          ? file_.variables[static_cast<std::size_t>(variable.sharedTable - 1)].textValues
                          : variable.textValues;
    textTables_.push_back(zorfil::sortedTextValues(own));
  }
}

std::string Editor::cellText(const std::uint8_t* value, int variable) const {
  const auto& spec = file_.variables[static_cast<std::size_t>(variable)];
  int width = cellWidth(variable);
  if (zorfil::isMissing(zorfil::Value::ofBytes(value, w_), spec.missing)) return std::string(static_cast<std::size_t>(width), ' ');
  if (flags_ & kTexts && textState_ == 2) {
    if (const auto* entry = QeFindTextValue(variable, value))
      return rightAligned(entry->text.substr(0, static_cast<std::size_t>(zorfil::significantLength(entry->text))), width);
  }
  int decimals = std::min<int>(spec.decimals, width);
  int format = decimals == 0 ? ConvFlag::IntFormat : 0;  // whole numbers without a point
  if (w_ == 4) return formatReal4(real4FromBits(static_cast<std::uint32_t>(le32(value))), width, decimals, format);
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | value[i];
  return formatReal(real8FromBits(bits), width, decimals, format);
}

// The entry whose code equals the value in single precision.
const zorfil::TextValue* Editor::QeFindTextValue(int variable, const std::uint8_t* value) const {
  const auto& table = textTables_[static_cast<std::size_t>(variable)];
  if (table.empty()) return nullptr;
  float single;
  if (w_ == 4) {
    single = real4FromBits(static_cast<std::uint32_t>(le32(value)));
  } else {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | value[i];
    single = narrow(real8FromBits(bits));
  }
  return zorfil::findByCode(table, zorfil::Value::ofFloat(single));
}

void Editor::QeReadPage() {
  ++qeCounters().pageReads;
  std::int32_t count = std::max<std::int32_t>(0, winLast_ - winFirst_ + 1);
  pageNames_.assign(static_cast<std::size_t>(count), {});
  pageValues_.assign(static_cast<std::size_t>(count), {});
  std::vector<std::uint8_t> record(static_cast<std::size_t>(recordLength_));
  for (std::int32_t i = 0; i < count; ++i) {
    std::int64_t at = dataStart_ + static_cast<std::int64_t>(winFirst_ + i - 1) * recordLength_;
    if (ToolReadAt(handle_, record.data(), at, static_cast<std::uint32_t>(recordLength_)) != 0)
      throw Failure{kToolRead};
    ++qeCounters().recordsRead;
    auto& name = pageNames_[static_cast<std::size_t>(i)];
    name.assign(record.begin(), record.begin() + nameLength_);
    std::replace(name.begin(), name.end(), '\0', ' ');
    auto& values = pageValues_[static_cast<std::size_t>(i)];
    values.assign(record.begin() + nameLength_ + (varFirst_ - 1) * w_,
                  record.begin() + nameLength_ + varLast_ * w_);
  }
  formatPage();
  shown_ = QeFitColumns(firstVar_);
}

// Formats the window's cells, with the text-value overlay when `on`; 1 when it cannot be shown.
int Editor::QeShowTextValues(bool on) {
  if (textState_ == 0) return 0;
  if (on && textState_ == 1) {
    flags_ &= ~kTexts;
    formatPage();
    return 1;
  }
  flags_ = on ? flags_ | kTexts : flags_ & ~kTexts;
  formatPage();
  return 0;
}

void Editor::formatPage() {
  pageCells_.assign(pageValues_.size(), {});
  for (std::size_t i = 0; i < pageValues_.size(); ++i)
    for (int j = varFirst_; j <= varLast_; ++j)
      pageCells_[i].push_back(cellText(pageValues_[i].data() + (j - varFirst_) * w_, j - 1));
}

// Reads the window again when the rows or columns to show leave it.
void Editor::keepWindow() {
  shown_ = QeFitColumns(firstVar_);
  bool read = false;
  std::int32_t lastRow = std::min<std::int32_t>(top_ + dataRows_, n_);
  if (n_ > 0 && (top_ + 1 < winFirst_ || lastRow > winLast_)) {
    winFirst_ = QeCentre(top_ + 1, pageStep_ / 2, n_, kWindowCases);
    winLast_ = std::min(n_, winFirst_ + kWindowCases - 1);
    read = true;
  }
  if (firstVar_ + 1 < varFirst_ || firstVar_ + shown_ > varLast_) {
    varFirst_ = QeCentre(firstVar_ + 1, shown_ / 2, v_, kWindowVariables);
    varLast_ = std::min(v_, varFirst_ + kWindowVariables - 1);
    read = true;
  }
  if (read) {
    QeWait();
    QeReadPage();
  }
}

// ---------------------------------------------------------------------------------------

int Editor::caseWidth() const { return flags_ & kCaseNames ? nameLength_ : digits(n_); }

int Editor::cellWidth(int variable) const {
  return std::clamp<int>(file_.variables[static_cast<std::size_t>(variable)].columnWidth, 1, kWidestCell);
}

int Editor::columnWidth(int variable) const {
  int width = cellWidth(variable);
  if (flags_ & kFull) width = std::max(width, flags_ & kSplit ? 4 : 8);
  return width;
}

// Variable columns, each with its blank before it, that fit from `first` (0-based).
int Editor::QeFitColumns(int first) const {
  int room = 76 - caseWidth(), used = 0, count = 0;
  for (int j = first; j < v_; ++j) {
    used += columnWidth(j) + 1;
    if (used > room) break;
    ++count;
  }
  return std::max(count, 1);
}

void Editor::QeScrollColumns() {
  if (currentVar_ < firstVar_) firstVar_ = currentVar_;
  shown_ = QeFitColumns(firstVar_);
  if (currentVar_ >= firstVar_ + shown_) {
    int room = 76 - caseWidth(), used = 0;
    firstVar_ = currentVar_;
    for (int j = currentVar_; j >= 0; --j) {
      used += columnWidth(j) + 1;
      if (used > room) break;
      firstVar_ = j;
    }
    shown_ = QeFitColumns(firstVar_);
  }
}

void Editor::QePageSize() {
  lines_ = ScreenLines();
  dataRows_ = lines_ - 5 - (flags_ & kSplit ? 1 : 0);
  pageStep_ = dataRows_ - 1;
  if (current_ >= top_ + dataRows_) top_ = current_ - dataRows_ + 1;
  if (current_ < top_) top_ = current_;
}

// ---------------------------------------------------------------------------------------

void Editor::QeDrawFrame() {
  int attr = ToolColour(1), line = caseWidth() + 4, separator = headerRows() + 2;
  put(1, 1, std::string(80, static_cast<char>(205)), ToolColour(4));
  putChar(1, 1, 201, ToolColour(4));
  putChar(1, line, 209, ToolColour(4));
  put(1, 32, " ZOR QUICK EDITOR ", ToolColour(4));
  for (int row = 2; row < lines_; ++row) {
    if (row == separator) continue;
    putChar(row, 1, 186, attr);
    ToolFillRows(row, 2, line - 2, 1, attr);
    putChar(row, line, 179, attr);
  }
  put(separator, 1, std::string(80, static_cast<char>(196)), attr);
  putChar(separator, 1, 199, attr);
  putChar(separator, line, 197, attr);
}

void Editor::QeStatusLine() {
  std::string status(80, ' ');
  status.replace(0, 6, " File:");
  std::string tail = "<esc>-exit  F9-Help ";
  status.replace(80 - tail.size(), tail.size(), tail);
  status.replace(7, std::min<std::size_t>(display_.size(), 35), display_, 0, 35);
  std::string counts = std::to_string(v_) + "v * " + std::to_string(n_) + "c /" + (w_ == 8 ? "E" : "N");
  status.replace(42, std::min<std::size_t>(counts.size(), 18), counts, 0, 18);
  lastRow(status, ToolColour(5));
}

void Editor::lastRow(std::string_view text, int attr) {
  std::string row(text.substr(0, std::min<std::size_t>(text.size(), 80)));
  row.resize(80, ' ');
  put(lines_, 1, row, attr);
}

void Editor::QeDrawNames() {
  int x = caseWidth() + 5, rows = headerRows();
  for (int row = 2; row < 2 + rows; ++row) ToolFillRows(row, x, 81 - x, 1, ToolColour(1));
  for (int j = firstVar_; j < firstVar_ + shown_ && j < v_; ++j) {
    int width = columnWidth(j);
    int attr = j == currentVar_ ? ToolColour(6) : ToolColour(1);
    std::string name = trimmed(names_[static_cast<std::size_t>(j)]);
    std::string first = name.substr(0, std::min<std::size_t>(name.size(), static_cast<std::size_t>(width)));
    std::string rest = name.size() > first.size() ? name.substr(first.size()) : "";
    put(2, x + 1, rightAligned(std::to_string(j + 1), width), attr);
    put(3, x + 1, rightAligned(first, width), attr);
    if (rows == 3) put(4, x + 1, rightAligned(rest, width), attr);
    x += width + 1;
  }
}

void Editor::QeDrawCells() {
  int cw = caseWidth(), first = headerRows() + 3, x0 = cw + 5;
  for (int r = 0; r < dataRows_; ++r) {
    int row = first + r;
    std::int32_t c = top_ + r;
    ToolFillRows(row, 3, cw, 1, ToolColour(1));
    ToolFillRows(row, x0, 81 - x0, 1, ToolColour(1));
    if (c >= n_) continue;
    const auto& page = pageCells_[static_cast<std::size_t>(c + 1 - winFirst_)];
    std::string label = flags_ & kCaseNames ? pageNames_[static_cast<std::size_t>(c + 1 - winFirst_)]
                                            : rightAligned(std::to_string(c + 1), cw);
    put(row, 3, label, c == current_ ? ToolColour(6) : ToolColour(1));
    int x = x0;
    for (int j = firstVar_; j < firstVar_ + shown_ && j < v_; ++j) {
      int width = columnWidth(j);
      put(row, x + 1, rightAligned(page[static_cast<std::size_t>(j + 1 - varFirst_)], width),
          c == current_ && j == currentVar_ ? ToolColour(6) : ToolColour(1));
      x += width + 1;
    }
  }
}

void Editor::QeWait() { put(1, 70, " W A I T ", ToolColour(6)); }

void Editor::drawAll() {
  keepWindow();
  QeDrawFrame();
  QeDrawNames();
  QeDrawCells();
  QeStatusLine();
  redraw_ = false;
}

// ---------------------------------------------------------------------------------------

void Editor::moveCase(std::int32_t to) {
  if (n_ == 0) return;
  current_ = std::clamp<std::int32_t>(to, 0, n_ - 1);
  if (current_ < top_) top_ = current_;
  if (current_ >= top_ + dataRows_) top_ = current_ - dataRows_ + 1;
}

void Editor::QeNumberField(int row, std::string_view text) {
  put(row, 30, text, ToolColour(5));
}

int Editor::QeEditCell() {
  if (n_ == 0) return 0;
  std::int64_t at = dataStart_ + static_cast<std::int64_t>(current_) * recordLength_ + nameLength_ +
                    static_cast<std::int64_t>(currentVar_) * w_;
  std::uint8_t bytes[8];
  if (ToolReadAt(handle_, bytes, at, static_cast<std::uint32_t>(w_)) != 0) return kToolRead;
  double x;
  if (w_ == 4) {
    x = dblen(real4FromBits(static_cast<std::uint32_t>(le32(bytes))));
  } else {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[i];
    x = real8FromBits(bits);
  }
  lastRow(" Value of current data cell: ", ToolColour(5));
  std::string field = formatFree(x, 25, w_ == 4 ? 7 : 14);
  field.resize(25, ' ');
  QeNumberField(lines_, field);
  redraw_ = true;
  bool fresh = true;
  for (;;) {
    int key = ToolEditLine(fresh, lines_, 30, 25, field);
    fresh = false;
    if (key == 27) return 0;
    if (key != 13) continue;
    std::optional<double> number = parseReal(field);
    // A number past the 4-byte range would be stored as an invalid datum.
    if (!number || !std::isfinite(*number) || (w_ == 4 && std::fabs(*number) > FLT_MAX)) {
      put(lines_, 56, "WRONG VALUE", ToolColour(5));
      continue;
    }
    zorfil::Value value = zorfil::Value::ofDouble(*number, w_);
    if (ToolWriteAt(handle_, value.bytes(), at, static_cast<std::uint32_t>(w_)) != 0)
      return kToolWrite;
    QeWait();
    QeReadPage();
    return 0;
  }
}

int Editor::QeShowLongLabel() {
  if (sizes_.l0 == 0) return 0;
  const std::string& label = file_.variables[static_cast<std::size_t>(currentVar_)].longLabel;
  lastRow(label.empty() ? std::string(" Variable doesn't have long label.") : " " + label, ToolColour(5));
  int key = ToolGetKey();
  redraw_ = true;
  return key == 27 ? 0 : act(key);
}

int Editor::QeShowHeader() {
  lastRow(zorfil::padded(file_.headerText, zorfil::kHeaderText), ToolColour(5));
  int key = ToolGetKey();
  redraw_ = true;
  return key == 27 ? 0 : act(key);
}

int Editor::QeHelp() {
  ToolFillRows(lines_, 1, 80, 1, ToolColour(1));
  int row = lines_ - 10;
  ToolWindow(row, 41, 40, 10, 2);
  put(row, 58, " HELP ", ToolColour(5));
  const char* help[] = {"alPha-numerics ON/OFF  F1 or <Alt> P", "review value           F2 or <space>",
                        "casE name ON/OFF       F4 or <Alt> E", "43/50 Lines ON/OFF     F5 or <Alt> L",
                        "review file Header     F6 or <Alt> H", "splIt names ON/OFF     F7 or <Alt> I",
                        "Full names ON/OFF      F8 or <Alt> F", "review Variable name  F10 or <Alt> V"};
  for (int i = 0; i < 8; ++i) put(row + 1 + i, 43, help[i], ToolColour(5));
  int key = ToolGetKey();
  ToolFillRows(row, 41, 40, 10, ToolColour(1));
  redraw_ = true;
  return key == 27 ? 0 : act(key);
}

bool Editor::QeExitQuestion() {
  int attr = (ToolColour(3) & 7) << 4;
  lastRow(" Exit QUICK EDITOR (Y/N) ? (<esc>=exit)", attr);
  int key = ToolGetKey();
  if (key == 'y' || key == 'Y' || key == 13 || key == 27) return true;
  QeStatusLine();
  return false;
}

int Editor::act(int key) {
  if (key == 27) return QeExitQuestion() ? kEnd : 0;
  if (key == ' ') return QeEditCell();
  if (key >= 0) return 0;
  redraw_ = true;
  switch (-key) {
    case kUp: moveCase(current_ - 1); break;
    case kDown: moveCase(current_ + 1); break;
    case kPgUp:
      if (n_ == 0) break;
      current_ = std::max(0, current_ - pageStep_);
      top_ = std::max(0, top_ - pageStep_);
      moveCase(current_);
      break;
    case kPgDn:
      if (n_ == 0) break;
      current_ = std::min(n_ - 1, current_ + pageStep_);
      top_ = std::max(0, std::min(top_ + pageStep_, n_ - 1 - pageStep_));
      moveCase(current_);
      break;
    case kCtrlPgUp: top_ = 0; moveCase(0); break;
    case kCtrlPgDn:
      top_ = std::max(0, n_ - 1 - pageStep_);
      moveCase(n_ - 1);
      break;
    case kLeft: currentVar_ = std::max(0, currentVar_ - 1); QeScrollColumns(); break;
    case kRight: currentVar_ = std::min(v_ - 1, currentVar_ + 1); QeScrollColumns(); break;
    case kHome: currentVar_ = 0; QeScrollColumns(); break;
    case kEndKey: currentVar_ = v_ - 1; QeScrollColumns(); break;
    case kCtrlLeft: {
      int step = shown_;
      currentVar_ = std::max(0, currentVar_ - step);
      firstVar_ = std::max(0, firstVar_ - step);
      QeScrollColumns();
      break;
    }
    case kCtrlRight: {
      int step = shown_;
      currentVar_ = std::min(v_ - 1, currentVar_ + step);
      firstVar_ = std::min(currentVar_, firstVar_ + step);
      QeScrollColumns();
      break;
    }
    case kF1: case kAltP:
      if (QeShowTextValues(!(flags_ & kTexts))) ToolErrorLine(kUseDataManager);
      break;
    case kF2: return QeEditCell();
    case kF4: case kAltE:
      if (nameLength_ == 0) break;
      flags_ ^= kCaseNames;
      QeScrollColumns();
      break;
    case kF5: case kAltL:
      NewScreen();
      ToolClearScreen();
      QePageSize();
      break;
    case kF6: case kAltH: return QeShowHeader();
    case kF7: case kAltI:
      flags_ ^= kSplit;
      QePageSize();
      QeScrollColumns();
      break;
    case kF8: case kAltF:
      flags_ ^= kFull;
      QeScrollColumns();
      break;
    case kF9: return QeHelp();
    case kF10: case kAltV: return QeShowLongLabel();
    default: break;  // redrawn all the same: a window or line may have to be put back
  }
  return 0;
}

int Editor::run(const std::string& given) {
  ToolSetMessages(ToolCommonMessages(false));  // the common messages are all it needs
  if (!ToolStart(!given.empty(), " To call ZOR: QUICK EDITOR, enter: ZOR_QDAT filename")) return 0;
  int startLines = ScreenLines();
  int error = 0;
  try {
    std::string name = ToolDefaultExt(given, ".zor");
    QePageSize();
    QeWait();
    load(name);
    winFirst_ = 1;
    winLast_ = std::min(n_, kWindowCases);
    varFirst_ = 1;
    varLast_ = std::min(v_, kWindowVariables);
    QeReadPage();
    if (flags_ & kTexts && QeShowTextValues(true)) ToolErrorLine(kUseDataManager);
    for (;;) {
      if (redraw_) drawAll();
      int result = act(ToolGetKey());
      if (result == kEnd) break;
      if (result != 0) throw Failure{result};
    }
  } catch (const Failure& failure) {
    error = failure.code;
  }
  if (error) ToolErrorLine(error);
  ToolCloseFile(handle_);
  if (ScreenLines() != startLines) NewScreen();
  ToolEnd();
  return 0;
}

}  // namespace

std::int32_t QeCentre(std::int32_t anchor, std::int32_t half, std::int32_t total, std::int32_t span) {
  std::int32_t first = anchor + half - span / 2;
  first = std::min(first, total - span + 1);
  return std::max<std::int32_t>(first, 1);
}

QeCounters& qeCounters() {
  static QeCounters counters;
  return counters;
}

int QeMain(const std::string& name) {
  qeCounters() = {};
  Editor editor;
  return editor.run(name);
}

}  // namespace zor::qdat
