// Screen primitives over the arena's video buffer. The write position is a byte offset into
// the video buffer; every cell write is clipped to the largest page (50 x 80 cells), so a
// position off the screen never writes outside the video buffer.
#include "library/scrutil.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "library/child.h"
#include "library/filmem.h"
#include "library/noecho.h"
#include "library/zorblk.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace zor {

namespace {
constexpr int kColumns = 80;
constexpr long kPageBytes = 50L * kColumns * 2;

long writePosition = 0;
std::uint8_t currentAttribute = 0x07;
int cursorRow = 1, cursorColumn = 1;   // hardware cursor
int cursorStart = 6, cursorEnd = 7;
int breakChecking = 0;
int childReturnCode = 0;
int pendingScan = -1;                  // NOEHOW: scan code of an extended key still to give
ToneHook toneHook;

long offsetOf(int row, int column) { return (static_cast<long>(row - 1) * kColumns + column - 1) * 2; }

std::uint8_t* cellAt(long offset) {
  if (offset < 0 || offset + 2 > kPageBytes) return nullptr;
  return platform::arena().at(platform::console().videoBase + static_cast<Linear>(offset), 2);
}

void putCell(long offset, int ch, int attr) {
  if (auto* c = cellAt(offset)) {
    c[0] = static_cast<std::uint8_t>(ch);
    c[1] = static_cast<std::uint8_t>(attr);
  }
}

void putChar(long offset, int ch) {
  if (auto* c = cellAt(offset)) c[0] = static_cast<std::uint8_t>(ch);
}

void fill(long offset, int n, int ch, int attr) {
  for (int i = 0; i < n; ++i) putCell(offset + 2L * i, ch, attr);
}

void copyCells(long from, long to, int n) {
  for (int i = 0; i < n; ++i) {
    auto* s = cellAt(from + 2L * i);
    auto* d = cellAt(to + 2L * i);
    if (s && d) { d[0] = s[0]; d[1] = s[1]; }
  }
}

int screenLines() {
  int lines = ZOR().screenLines;
  return lines ? lines : platform::console().screenRows;
}

std::uint8_t normalAttribute() { return ATTRIB()[1]; }

void scrollScreenUp() {
  int last = screenLines();
  for (int r = 1; r < last; ++r) copyCells(offsetOf(r + 1, 1), offsetOf(r, 1), kColumns);
  fill(offsetOf(last, 1), kColumns, ' ', 0x07);
}
}  // namespace

int MONOCH() { return platform::console().videoBase == platform::kMonoVideo ? 3 : 2; }

// --- position and writing ------------------------------------------------------------------

void CUP(int row, int column) { writePosition = offsetOf(row, column); }
void GOTOXY(int column, int row) { CUP(row, column); }

void GETXY(int& column, int& row) {
  long cell = writePosition / 2;
  row = static_cast<int>(cell / kColumns) + 1;
  column = static_cast<int>(cell % kColumns) + 1;
}

void SETATT(int attr) { currentAttribute = static_cast<std::uint8_t>(attr); }
int IGETAT() { return currentAttribute; }
void XNORMA() { SETATT(0x07); }
void XREVER() { SETATT(0x70); }

void WRITCH(int ch) {
  putCell(writePosition, ch, currentAttribute);
  writePosition += 2;
}

void WRITST(int n, const char* text) {
  for (int i = 0; i < n; ++i) WRITCH(static_cast<unsigned char>(text[i]));
}

void VID1CH(int n, int ch) {
  for (int i = 0; i < n; ++i) putChar(writePosition + 2L * i, ch);
}

void VIA1CH(int n, int ch, int attr) { fill(writePosition, n, ch, attr); }

void CUPCH(int row, int column, int ch) {
  CUP(row, column);
  WRITCH(ch);
}

void CUPST(int row, int column, int n, const char* text) {
  CUP(row, column);
  WRITST(n, text);
}

void CLEARX(int row, int column, int n) {
  CUP(row, column);
  VIA1CH(n, ' ', normalAttribute());
}

void CLSSUB(int row, int column, int width, int height) {
  for (int r = 0; r < height; ++r) CLEARX(row + r, column, width);
}

void CLSATT(int row, int column, int width, int height, int attr) {
  for (int r = 0; r < height; ++r) fill(offsetOf(row + r, column), width, ' ', attr);
}

void EL(int n) {
  fill(writePosition, n * kColumns, ' ', normalAttribute());
  NORMAL();
}

void CUPEL(int row, int n) {
  CUP(row, 1);
  EL(n);
}

void CUPELL(int row) { CUPEL(row, LINEND(0) - row + 1); }

int LINEND(int k) { return screenLines() - k; }

void SCRLUP(int column, int row, int width, int height) {
  for (int r = row; r < row + height - 1; ++r) copyCells(offsetOf(r + 1, column), offsetOf(r, column), width);
  CUP(row + height - 1, column);
  VIA1CH(width, ' ', currentAttribute);
}

void SCRLDW(int column, int row, int width, int height) {
  for (int r = row + height - 1; r > row; --r) copyCells(offsetOf(r - 1, column), offsetOf(r, column), width);
  CUP(row, column);
  VIA1CH(width, ' ', currentAttribute);
}

void XWDPUS(Linear linear, int column, int row, int width, int height) {
  auto& a = platform::arena();
  for (int r = 0; r < height; ++r) {
    long line = offsetOf(row + r, column);
    for (int c = 0; c < width; ++c) {
      Linear to = linear + static_cast<Linear>((r * width + c) * 2);
      auto* cell = cellAt(line + 2L * c);
      a.setByte(to, cell ? cell[0] : ' ');
      a.setByte(to + 1, cell ? cell[1] : 0x07);
    }
    fill(line, width, ' ', currentAttribute);
  }
  CUP(row, column);
}

ScreenCopy::ScreenCopy() : lines_(screenLines()) {
  cells_.reserve(static_cast<std::size_t>(lines_) * kColumns * 2);
  for (long at = 0; at < static_cast<long>(lines_) * kColumns * 2; at += 2) {
    const std::uint8_t* cell = cellAt(at);
    cells_.push_back(cell ? cell[0] : ' ');
    cells_.push_back(cell ? cell[1] : 0x07);
  }
}

void ScreenCopy::restore() const {
  for (long at = 0; at < static_cast<long>(screenLines()) * kColumns * 2; at += 2) {
    const auto k = static_cast<std::size_t>(at);
    if (k + 1 < cells_.size())
      putCell(at, cells_[k], cells_[k + 1]);
    else
      putCell(at, ' ', 0x07);
  }
}

void XWDPOP(Linear linear, int column, int row, int width, int height) {
  auto& a = platform::arena();
  for (int r = 0; r < height; ++r) {
    long line = offsetOf(row + r, column);
    for (int c = 0; c < width; ++c) {
      Linear from = linear + static_cast<Linear>((r * width + c) * 2);
      putCell(line + 2L * c, a.byte(from), a.byte(from + 1));
    }
  }
}

// --- attribute selectors -------------------------------------------------------------------

void NORMAL() { SETATT(ATTRIB()[1]); }
void SETTT2() { SETATT(ATTRIB()[2]); }
void SETTT3() { SETATT(ATTRIB()[3]); }
void SETTF1() { SETATT(ATTRIB()[4]); }
void SETTF2() { SETATT(ATTRIB()[5]); }
void REVERS() { SETATT(ATTRIB()[6]); }
void SETIN3() { SETATT(INVERS(ATTRIB()[3])); }
void SETIN2() { SETATT(INVERS(ATTRIB()[5])); }

int INVERS(int attr) { return ((attr & 0x0F) << 4 | (attr & 0xF0) >> 4) & 0x7F; }

// --- cursor --------------------------------------------------------------------------------

void SETCUR(int start, int end) {
  cursorStart = start;
  cursorEnd = end;
  platform::console().cursorShape(start, end);
}

void GETCUR(int& row, int& column, int& start, int& end) {
  row = cursorRow;
  column = cursorColumn;
  start = cursorStart;
  end = cursorEnd;
}

void JUMPXY(int column, int row) {
  cursorRow = row;
  cursorColumn = column;
  platform::console().moveCursor(row - 1, column - 1);
}

void XXXCUR(int kind) {
  // Scan lines by kind (normal, block) and adapter class (mono, colour long, colour 25).
  static const int shapes[2][3][2] = {{{12, 13}, {4, 4}, {6, 7}}, {{9, 13}, {1, 5}, {3, 7}}};
  int adapter = MONOCH() == 3 ? 0 : (screenLines() > 25 ? 1 : 2);
  const int* s = shapes[kind == 2 ? 1 : 0][adapter];
  SETCUR(s[0], s[1]);
}

void NORCUR() { XXXCUR(1); }
void LARCUR() { XXXCUR(2); }
void SSSCUR(int flag) { flag ? NORCUR() : LARCUR(); }

// --- screen lines --------------------------------------------------------------------------

int ISEGA() {
  auto& con = platform::console();
  if (con.monochrome() || con.terminalRows() < 43) return 0;
  return con.screenRows - 1;
}

int ScreenLines() {
  int last = ISEGA();
  return last ? last + 1 : 25;
}

int MAXSCR() { return ISEGA() > 0 ? 43 : 25; }

int NewScreen() {
  auto& con = platform::console();
  if (ISEGA() == 0) return 25;
  int before = con.screenRows;
  int after = before == 25 ? (con.terminalRows() >= 50 ? 50 : 43) : 25;
  con.screenRows = after;
  // A mode set blanks the screen; the long font leaves the old rows and shows fresh ones.
  long from = after == 25 ? 0 : offsetOf(before + 1, 1);
  fill(from, static_cast<int>((kPageBytes - from) / 2), ' ', 0x07);
  return after;
}

void SETEGA(Linear) {}  // the terminal has its own font

void SETSCR(int flag) {
  int rows = platform::console().screenRows;
  if ((rows == 25 && flag != 0) || (rows > 25 && flag == 0)) {
    int lines = NewScreen();
    ZOR().screenLines = static_cast<std::uint8_t>(lines);
    ZOR().screenLines2 = static_cast<std::uint8_t>(lines);
    JUMPXY(1, lines + 1);
  }
}

// --- keys ----------------------------------------------------------------------------------

std::uint16_t I16A0() {
  auto& con = platform::console();
  con.present();
  return con.waitKey();
}

int I16A1() { return platform::console().peekKey(); }
int I16A2() { return platform::console().shiftState(); }

int HESCXX(int& key) {
  std::uint16_t word = I16A0();
  int ch = word & 0xFF;
  if (ch == 27) {
    key = 27;
    return 2;
  }
  if (ch == 0) {
    key = word >> 8;
    return 1;
  }
  key = ch;
  return 0;
}

void NOEHOW(int& ch) {
  if (pendingScan >= 0) {
    ch = pendingScan;
    pendingScan = -1;
    return;
  }
  std::uint16_t word = I16A0();
  ch = word & 0xFF;
  if (ch == 0) pendingScan = word >> 8;
}

// DOS character output: a teletype at the hardware cursor.
void OUTCHV(int ch) {
  int last = screenLines();
  switch (ch & 0xFF) {
    case 7: platform::console().bell(); return;
    case 8: if (cursorColumn > 1) --cursorColumn; break;
    case 13: cursorColumn = 1; break;
    case 10: ++cursorRow; break;
    default:
      putChar(offsetOf(cursorRow, cursorColumn), ch);
      if (++cursorColumn > kColumns) {
        cursorColumn = 1;
        ++cursorRow;
      }
  }
  if (cursorRow > last) {
    scrollScreenUp();
    cursorRow = last;
  }
  JUMPXY(cursorColumn, cursorRow);
}

void OUTCH(const int& ch) { OUTCHV(ch); }

// --- sound and time ------------------------------------------------------------------------

void TONE53(int divisor, int length) {
  if (toneHook) toneHook(divisor, length);
}

ToneHook setToneHook(ToneHook hook) {
  std::swap(toneHook, hook);
  return hook;
}

void BELL() {
  static const int divisors[5] = {1720, 880, 440, 220, 1720};
  constexpr float kBaseLength = 32760.0f;
  float strength = BELLC();
  if (strength <= 0.0f) return;
  platform::console().bell();
  for (int divisor : divisors)
    TONE53(divisor, 2 * static_cast<int>(std::min(32760.0f, kBaseLength * strength)));
}

void BEEP(int n) {
  BATCH_() = 1;
  for (int i = 0; i < n; ++i) BELL();
}

void XDELAY() {
  for (volatile long i = 0; i < 10L * 65536;) {
    i = i + 1;
  }
}

float TIME(float divisor) {
  platform::ClockReading r;
  do {
    r = platform::readClock();
  } while (r.hour == 23 && r.minute == 59 && r.second >= 57);
  return static_cast<float>(r.hour * 3600 + r.minute * 60 + r.second) + static_cast<float>(r.hundredths) / divisor;
}

float TCLICK(float divisor) {
  float start = TIME(divisor);
  XDELAY();
  float taken = TIME(divisor) - start;
  // A delay shorter than one tick of the clock counts as one tick.
  taken = std::max(taken, 1.0f / divisor);
  return std::max(1.0f, 2.45f / taken);
}

// --- DOS and bits --------------------------------------------------------------------------

void SETBRK(int flag) { breakChecking = flag ? 1 : 0; }
int ISTBRK() { return breakChecking; }

void GETDAT(int& year, int& month, int& day, int& weekday) {
  auto r = platform::readClock();
  year = r.year;
  month = r.month;
  day = r.day;
  weekday = r.weekday;
}

void GETTIM(int& hour, int& minute, int& second, int& hundredths) {
  auto r = platform::readClock();
  hour = r.hour;
  minute = r.minute;
  second = r.second;
  hundredths = r.hundredths;
}

void GETDFS(int drive, int& freeClusters, int& totalClusters, int& bytesPerSector, int& sectorsPerCluster) {
  int error = 0;
  std::string root = drive == 0 ? "." : platform::dos::hostPath(std::string(1, static_cast<char>('A' + drive - 1)) + ":", &error);
  std::error_code ec;
  auto space = std::filesystem::space(root.empty() ? "." : root, ec);
  if (error || ec || drive < 0 || drive > 26) {
    sectorsPerCluster = 0xFFFF;  // no such drive
    freeClusters = totalClusters = bytesPerSector = 0;
    return;
  }
  // Clusters are counted in 16 bits: the cluster grows until the disk fits.
  bytesPerSector = 512;
  std::uint64_t perCluster = 512;
  while (space.capacity / perCluster > 0xFFFF && perCluster < 512ull * 32768) perCluster *= 2;
  sectorsPerCluster = static_cast<int>(perCluster / 512);
  totalClusters = static_cast<int>(std::min<std::uint64_t>(space.capacity / perCluster, 0xFFFF));
  freeClusters = static_cast<int>(std::min<std::uint64_t>(space.available / perCluster, 0xFFFF));
}

int WAITIS() { return childReturnCode; }
void setChildReturnCode(int code) { childReturnCode = code; }

int ICOMM(const char* tail) {
  std::string_view command = tail;
  if (command.size() >= 2 && command[0] == '/' && (command[1] == 'c' || command[1] == 'C')) command.remove_prefix(2);
  while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
  std::uint8_t record[4 + 79] = {};
  std::size_t n = std::min<std::size_t>(command.size(), 79);
  record[0] = static_cast<std::uint8_t>(n + 4);
  std::copy_n(command.begin(), n, record + 4);
  int end = RunDosCmd(record);
  if (end == kChildNotStarted) return 2;  // the command processor was not found
  childReturnCode = end;
  return 0;
}

void BITSET(std::uint8_t& byte, int k) { byte = static_cast<std::uint8_t>(byte | 1 << k); }
void BITCLR(std::uint8_t& byte, int k) { byte = static_cast<std::uint8_t>(byte & ~(1 << k)); }
int INTBIT(std::uint8_t byte, int k) { return byte >> k & 1; }

// --- callable wrappers ---------------------------------------------------------------------

void LargeCursor() { LARCUR(); }
void NormCursor() { NORCUR(); }
void ccup(int row, int column) { CUP(row, column); }

void ccupst(int row, int column, std::string_view text) {
  CUP(row, column);
  cwritst(text);
}

void ccupch(int row, int column, int ch) { CUPCH(row, column, ch); }

void ccupst1(int row, int column, int n, std::string_view text) {
  CUP(row, column);
  cwritst1(text, n);
}

void cvid1ch(int n, int ch) { VID1CH(n, ch); }
void cvia1ch(int n, int ch, int attr) { VIA1CH(n, ch, attr); }
void cclsatt(int row, int column, int width, int height, int attr) { CLSATT(row, column, width, height, attr); }
void cclearx(int row, int column, int n) { CLEARX(row, column, n); }
int clinend(int k) { return LINEND(k); }
void cjumpxy(int row, int column) { JUMPXY(column, row); }
void cwritch(int ch) { WRITCH(ch); }
void cwritst(std::string_view text) { cwritst1(text, static_cast<int>(text.size())); }

void cwritst1(std::string_view text, int n) {
  n = std::min(n, static_cast<int>(text.size()));
  if (n <= 0) {
    WRITCH(' ');
    return;
  }
  WRITST(n, text.data());
}

void cscrldw(int column, int row, int width, int height) { SCRLDW(column, row, width, height); }
void cscrlup(int column, int row, int width, int height) { SCRLUP(column, row, width, height); }
void csetatt(int attr) { SETATT(attr); }

void CloseFile(int handle) {
  if (handle >= 3) FCLOSE(handle);
  FERROR() = 0;
}

int LastChar(const char* text, int n) {
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return n;
}

}  // namespace zor
