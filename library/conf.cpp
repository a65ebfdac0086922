// Writing conf_zor: records of 79 characters and CR LF.
#include "library/conf.h"

#include <cstdio>
#include <cstring>

#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/zorblk.h"

namespace zor {

namespace {

class Record {
 public:
  Record() { std::memset(text_, ' ', sizeof text_); }
  void put(int column, const char* s, int n) {
    for (int i = 0; i < n && column - 1 + i < 79; ++i) text_[column - 1 + i] = s[i] ? s[i] : ' ';
  }
  void putInt(int column, int width, long value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%*ld", width, value);
    put(column, buf, width);
  }
  // Writes the record on unit 8: 79 characters, CR, LF. Returns 1 on failure.
  int write() {
    char rec[81];
    std::memcpy(rec, text_, 79);
    rec[79] = '\r';
    rec[80] = '\n';
    DISK().setCount(81);
    return WRTXXX(8, rec);
  }

 private:
  char text_[79];
};

bool largeFileManager() { return std::memcmp(ZOR().upperModuleText + 8, "VQD", 3) == 0; }

}  // namespace

void OUT498() {
  auto& z = ZOR();
  auto& b = B();
  FERROR() = 0;
  char name[40];
  std::memset(name, ' ', 40);
  std::memcpy(name, "conf_zor", 8);
  CREATF(8, name);
  if (DISK().handle(8) == -1) {
    FERROR() = 0;
    return;
  }
  bool vqd = largeFileManager();
  Record lines[6];
  lines[0].put(1, z.jobHeader, 79);
  lines[1].put(1, vqd ? z.dataFileName : BAKNAM().previousDataFile, vqd ? 40 : 41);
  lines[2].put(1, vqd ? BAKNAM().previousDataFile : z.dataFileName, 40);
  lines[2].put(41, BAKNAM().dataDirectory, 30);
  lines[3].put(1, z.selectionFileName, 40);
  lines[3].putInt(58, 2, 0);
  z.weightVariable = WGHT().on[0] ? WGHT().variable : std::int16_t{0};
  if (b.linesUsed == 4) b.linesUsed = 5;
  const std::int16_t words[14] = {
      z.workDirMode, z.outputDest, z.dataFileState, z.selectionState, z.weightVariable,
      z.reportStyle, z.keyReaderOption, z.zclFlags, z.headerOptions, z.keepScreen,
      z.tuningDigits, static_cast<std::int16_t>(z.screenLines | z.screenLines2 << 8), z.exitStatus, z.streamMode};
  for (int i = 0; i < 14; ++i) lines[4].putInt(1 + 5 * i, 5, words[i]);
  lines[5].put(1, z.workDirectory, 10);
  for (int i = 0; i < 7; ++i) lines[5].putInt(11 + 4 * i, 4, ATTRIB().entry[i]);
  const std::int16_t bw[6] = {b.lineWidth, b.linesUsed, b.pageNumber, b.pageEject, b.charStyle, b.linesPerPage};
  for (int i = 0; i < 6; ++i) lines[5].putInt(39 + 5 * i, 5, bw[i]);
  const std::int16_t jw[3] = {JULPRN().printer, JULPRN().spawnMode, JULPRN().third};
  for (int i = 0; i < 3; ++i) lines[5].putInt(69 + 2 * i, 2, jw[i]);
  bool failed = false;
  for (auto& line : lines) {
    if (line.write()) {
      failed = true;
      break;
    }
  }
  if (!failed && z.outputDest > 1) {
    Record seven;
    seven.put(1, PRNNAM().name, 40);
    seven.putInt(41, 10, DISK().position(6));
    seven.write();
  }
  FERROR() = 0;
  ENDFIL(8);
}

}  // namespace zor
