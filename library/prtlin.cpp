// Report pages and lines.
#include "library/prtlin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "library/conv.h"
#include "library/coutprn.h"
#include "library/filmem.h"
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

void VARHDR(int count, const std::int16_t* numbers, const char* names, const std::uint8_t* formats,
            const std::uint8_t* codes, int width) {
  if (count <= 0) return;
  constexpr int kEntry = 26;
  const int perRow = std::max(1, std::min(count, (B().lineWidth + 2) / kEntry));
  COLRUL(7, kEntry, perRow);
  for (int first = 0; first < count; first += perRow) {
    if (B().linesUsed + 1 >= B().linesPerPage) {
      COLRUL(8, kEntry, perRow);
      NEWPAG();
      COLRUL(7, kEntry, perRow);
    }
    CLRBUF();
    for (int k = 0; k < perRow; ++k) {
      const int at = 1 + k * kEntry;
      B1().line[at - 1] = static_cast<char>(PRNCHR()[10]);
      if (first + k >= count) continue;
      const int v = numbers[first + k];
      char number[8];
      std::snprintf(number, sizeof number, "%3d", v % 1000);
      place(at + 1, number, 3);
      place(at + 5, names + 8 * (v - 1), 8);
      place(at + 14, "(", 1);
      std::int16_t position = 1;
      WRITF8(codes + (v - 1) * width, 8, static_cast<std::int16_t>(std::min<int>(formats[2 * (v - 1) + 1], 6)), position,
             0, width == 8);
      place(at + 15, convScreenBuffer().data(), 8);
      place(at + 23, ")", 1);
    }
    B1().line[perRow * kEntry] = static_cast<char>(PRNCHR()[10]);
    PAGCHK();
  }
  COLRUL(8, kEntry, perRow);
  SKIPLN(1);
}

}  // namespace zor
