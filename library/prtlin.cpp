// Report pages and lines.
#include "library/prtlin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "library/conv.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/hdrsrv.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/zorblk.h"

namespace zor {

namespace {
const char kPlainAscii[] =
    "CueaaaaceeeiiiAAEaAooouuuOUCLYPfaiounNao?--24!<>OOO|++++++|+++++++++-++++++++-+++++++++++++"
    "OOOOOabGpSsmgPPOdiPEO=+><II/=...Rn2o ";
static_assert(sizeof(kPlainAscii) == 129);

char ejectText[2] = {'\r', '\n'};

// Sends n characters of `text`; 1 when the output failed.
int send(const char* text, int n) {
  DISK().setCount(n);
  return OUTPRN(text);
}

// Puts `n` characters of `text` into the report line at 1-based `position`.
void place(int position, const char* text, int n) {
  for (int i = 0; i < n && position - 1 + i < 127; ++i) B1().line[position - 1 + i] = text[i];
}

bool outputOff() { return ZOR().outputDest < 2; }
}  // namespace

std::uint8_t XLTCHR(std::uint8_t ch) {
  return ch < 0x80 ? ch : static_cast<std::uint8_t>(kPlainAscii[ch - 0x80]);
}

void resetEject() {
  ejectText[0] = '\r';
  ejectText[1] = '\n';
}

void CLRBUF() {
  std::memset(B1().line, ' ', sizeof B1().line);
  std::memset(B1().header, ' ', sizeof B1().header);
}

void BLNKLN() {
  if (outputOff()) return;
  send("\r\n", 2);
}

void SKIPLN(int n) {
  auto& b = B();
  b.linesUsed = static_cast<std::int16_t>(b.linesUsed + n);
  if (b.linesUsed < b.linesPerPage) {
    for (int i = 0; i < n; ++i) BLNKLN();
  } else {
    NEWPAG();
  }
}

void PRTLIN() {
  if (outputOff() || NOCHXX().outputSuppress) return;
  int width = B().lineWidth;
  if (width > 127) width = 127;
  char* line = B1().line;
  int n = width;
  while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\0')) --n;
  if (n == 0) n = width;
  for (int i = 0; i < n; ++i) {
    if (line[i] == '\0') line[i] = ' ';
    if (B().charStyle == 1) line[i] = static_cast<char>(XLTCHR(static_cast<std::uint8_t>(line[i])));
  }
  if (send(line, n)) return;
  SKIPLN(1);
  CLRBUF();
}

void PAGCHK() {
  PRTLIN();
  if (B().linesUsed > B().linesPerPage) NEWPAG();
}

void RULELN(int n) {
  CLRBUF();
  for (int i = 0; i < n && i < 127; ++i) B1().line[i] = static_cast<char>(PRNCHR()[11]);
}

void HDRRUL(int kind) {
  RULELN(79);
  B1().line[0] = static_cast<char>(PRNCHR()[kind == 1 ? 1 : 3]);
  B1().line[78] = static_cast<char>(PRNCHR()[kind == 1 ? 4 : 6]);
  PAGCHK();
}

void COLRUL(int separator, int w, int n) {
  int length = n * w + 1;
  RULELN(length);
  bool top = separator == 7;
  for (int k = 1; k < n; ++k) B1().line[k * w] = static_cast<char>(PRNCHR()[separator]);
  B1().line[0] = static_cast<char>(PRNCHR()[top ? 1 : 3]);
  B1().line[length - 1] = static_cast<char>(PRNCHR()[top ? 4 : 6]);
  PAGCHK();
}

void TITLLN() {
  int width = B().lineWidth;
  int start = (ZOR().headerOptions & 4) ? (width - 79) / 2 + 1 : 1;
  place(start, ZOR().jobHeader, 79);
}

void DATTIM(char date[8], char time[8]) {
  int year, month, day, weekday, hour, minute, second, hundredths;
  GETDAT(year, month, day, weekday);
  GETTIM(hour, minute, second, hundredths);
  char buf[16];
  std::memset(date, ' ', 8);
  std::memset(time, ' ', 8);
  if (!(ZOR().headerOptions & 1)) {
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", month % 100, day % 100, year % 100);
    std::memcpy(date, buf, 8);
  }
  if (!(ZOR().headerOptions & 2)) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour % 100, minute % 100, second % 100);
    std::memcpy(time, buf, 8);
  }
}

void NEWPAG() {
  auto& b = B();
  auto& z = ZOR();
  if (b.linesUsed == 4 || outputOff()) return;
  if (b.pageNumber > 1 || z.reportStyle == 1) {
    ejectText[0] = static_cast<char>(b.pageEject & 0xFF);
    ejectText[1] = static_cast<char>(b.pageEject >> 8);
  }
  if (send(ejectText, 2)) return;
  ejectText[0] = static_cast<char>(b.pageEject & 0xFF);
  ejectText[1] = static_cast<char>(b.pageEject >> 8);
  BLNKLN();
  CLRBUF();
  int width = b.lineWidth;
  if (z.reportStyle >= 2) {
    int titleLength = z.programTitleLength;
    if (titleLength < 0) titleLength = 0;
    if (titleLength > 50) titleLength = 50;
    place(1, z.programTitle, titleLength);
    char date[8], time[8];
    DATTIM(date, time);
    place(50, date, 8);
    place(60, time, 8);
    place(width - 7, "PAGE", 4);
    char page[8];
    std::snprintf(page, sizeof page, "%3d", b.pageNumber % 1000);
    place(width - 2, page, 3);
    if (send(B1().line, width)) return;
    BLNKLN();
    CLRBUF();
    TITLLN();
    if (send(B1().line, width)) return;
    BLNKLN();
    CLRBUF();
  } else {
    BLNKLN();
    BLNKLN();
  }
  BLNKLN();
  b.pageNumber = static_cast<std::int16_t>(b.pageNumber % 999 + 1);
  b.linesUsed = 4;
}

// --- the variable list at the head of a report --------------------------------------------

namespace {
constexpr int kName = 8, kMissing = 9, kCompactEntry = 26;

char rule(int k) { return static_cast<char>(PRNCHR()[k]); }
const char* nameOf(const char* names, int variable) { return names + (variable - 1) * kName; }
const char* missingOf(const char* missing, int variable) { return missing + (variable - 1) * kMissing; }

// True when the next line would be the page's last: the box is closed on this page and
// opened again on the next.
bool pageFull(int lines) { return B().linesUsed + lines >= B().linesPerPage; }

void compactList(int count, const std::int16_t* numbers, const char* names, const char* missing) {
  int perRow = std::min(count, (B().lineWidth + 2) / kCompactEntry);
  if (perRow < 1) perRow = 1;
  int rows = (count - 1) / perRow + 1;
  COLRUL(7, kCompactEntry, perRow);
  for (int r = 0; r < rows; ++r) {
    if (pageFull(1)) {
      COLRUL(8, kCompactEntry, perRow);
      NEWPAG();
      COLRUL(7, kCompactEntry, perRow);
    }
    CLRBUF();
    char bar = rule(10);
    int filled = std::min(perRow, count - r * perRow);  // the last row's empty entries stay blank
    for (int j = 0; j < filled; ++j) {
      int v = numbers[r * perRow + j];
      int at = j * kCompactEntry + 1;
      place(at, &bar, 1);
      char number[8];
      std::snprintf(number, sizeof number, "%3d", v % 1000);
      place(at + 1, number, 3);
      place(at + 5, nameOf(names, v), kName);
      place(at + 14, "(", 1);
      place(at + 15, missingOf(missing, v) + 1, kMissing - 1);
      place(at + 23, ")", 1);
    }
    place(filled * kCompactEntry + 1, &bar, 1);
    PAGCHK();
  }
  COLRUL(8, kCompactEntry, perRow);
}

// One boxed variable line: bar, "var." and the number, name, long label, "MD:" and the
// missing-data code, bar at 79.
void variableLine(int v, const char* names, const char* missing) {
  CLRBUF();
  char bar = rule(10);
  place(1, &bar, 1);
  char number[16];
  std::snprintf(number, sizeof number, "var.%-3d", v % 1000);
  place(3, number, 7);
  place(11, nameOf(names, v), kName);
  int length = 0;
  char label[40];
  FNDLAB(headerLayout().handle, v, length, label);
  place(21, label, 40);
  place(65, "MD:", 3);
  place(68, missingOf(missing, v), kMissing);
  place(79, &bar, 1);
  PAGCHK();
}

void reopenBox() {
  HDRRUL(2);
  NEWPAG();
  HDRRUL(1);
}

// Far tables of the open file's text values, freed at the end of the list.
class TextTables {
 public:
  bool load() {
    const auto& h = headerLayout();
    int v = h.variables;
    if (!h.textValues || v < 1) return true;
    std::int32_t at = 0;
    if (ASGMEM(6 * v + kBlock, at) != 0 || at == 0) return false;
    owned_ = true;
    counts_ = static_cast<Linear>(at);
    offsets_ = counts_ + static_cast<Linear>(2 * v);
    block_ = offsets_ + static_cast<Linear>(4 * v);
    loaded_ = RDVHDR(h.handle, v, counts_, offsets_, block_, kBlock) == 0;
    return loaded_;
  }
  ~TextTables() {
    if (owned_) MEMFRE(1);
  }
  // Number of text values of a variable (0 when none), the entries located for GETTXV.
  int locate(int variable, std::int32_t& labelBase) {
    if (!loaded_) return 0;
    Linear entries = 0;
    int owner = variable;
    if (FNDTXV(owner, counts_, offsets_, entries) != 0) return 0;
    labelBase = valueLabelBase(owner);
    return textValueBlock().count;
  }

 private:
  // Offset of a variable's block in the long-value-label area (the vlofs table).
  static std::int32_t valueLabelBase(int variable) {
    const auto& h = headerLayout();
    if (!h.valueLabels) return 0;
    std::uint8_t bytes[4] = {};
    std::int32_t position = h.section5At + 6 * h.variables + 4 * (variable - 1);
    if ((freadHost(h.handle, position, bytes, 4) & 0xFFFF) != 4) return 0;
    return static_cast<std::int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                     static_cast<std::uint32_t>(bytes[3]) << 24);
  }
  static constexpr std::int32_t kBlock = 16000;
  bool owned_ = false, loaded_ = false;
  Linear counts_ = 0, offsets_ = 0, block_ = 0;
};
}  // namespace

int VARDSC(int count, const std::int16_t* numbers, const char* names, const char* missing) {
  TextTables tables;
  if (!tables.load()) return 1;
  HDRRUL(1);
  for (int i = 0; i < count; ++i) {
    int v = numbers[i];
    std::int32_t labelBase = 0;
    int values = tables.locate(v, labelBase);
    if (B().linesUsed + values + 4 > B().linesPerPage) reopenBox();
    variableLine(v, names, missing);
    for (int j = 1; j <= values; ++j) {
      std::uint8_t code[4];
      char text[8];
      int textLength = 0;
      std::uint16_t labelOffset = 0xFFFF;
      if (GETTXV(j, code, text, textLength, labelOffset) != 0) break;
      float value = 0;
      std::uint32_t bits = static_cast<std::uint32_t>(code[0] | code[1] << 8 | code[2] << 16) |
                           static_cast<std::uint32_t>(code[3]) << 24;
      std::memcpy(&value, &bits, 4);
      CLRBUF();
      char bar = rule(10);
      place(1, &bar, 1);
      std::string shown = formatReal4(value, 10, 2);
      place(17, shown.data(), static_cast<int>(shown.size()));
      place(29, text, 8);
      int labelLength = 0;
      char label[40];
      RDLTXV(headerLayout().handle, labelBase, labelOffset, labelLength, label);
      place(38, label, 40);
      place(79, &bar, 1);
      PAGCHK();
    }
  }
  HDRRUL(2);
  return 0;
}

int VARHDR(int count, const std::int16_t* numbers, const char* names, const char* missing, VarFlags flags) {
  if (count < 1 || ZOR().outputDest < 2) return 0;
  int style = ZOR().reportStyle;
  bool any = flags.longLabels || flags.textValues || flags.missingCodes;
  int result = 0;
  if (style <= 2 || !any) {
    compactList(count, numbers, names, missing);
  } else if (style == 3 || !(flags.longLabels || flags.textValues)) {
    TextTables tables;
    if (!tables.load()) return 0;  // memory short: no list
    HDRRUL(1);
    for (int i = 0; i < count; ++i) {
      if (pageFull(1)) reopenBox();
      variableLine(numbers[i], names, missing);
    }
    HDRRUL(2);
  } else {
    result = VARDSC(count, numbers, names, missing);
  }
  SKIPLN(1);
  return result;
}

}  // namespace zor
