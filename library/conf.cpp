// conf_zor, written whole at every program end and read at every start. Each record is
// composed in (or read into) the output line of B1: 79 characters, CR, LF; numbers are
// right-aligned in fixed columns. The file is written beside the old one and renamed over
// it only when every record went, so a failed write keeps the previous program's settings.
#include "library/conf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "library/conv.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/names.h"
#include "library/noecho.h"
#include "library/brkcap.h"
#include "library/msgs.h"
#include "library/newm89.h"
#include "library/windows.h"
#include "library/scrutil.h"
#include "library/szorqj.h"
#include "library/zclstr.h"
#include "library/zorblk.h"
#include "platform/dos.h"

namespace zor {

namespace dos = platform::dos;

namespace {

// A record is 79 text columns plus CR and LF, so unit 8 moves on by 81 bytes a line.
constexpr int kRecord = 81;
constexpr int kKindRaw = -9876;
constexpr int kKindMatrix = -9875;

char* line() { return B1().line; }

void clearLine() { std::memset(line(), ' ', 79); }

// Columns count from 1, as in the file layout, so column 41 is index 40. Text stops at column 79
// whatever n says, which keeps it off the CR LF, and a zero byte goes out as a blank.
void putText(int column, const char* text, int n) {
  for (int i = 0; i < n && column - 1 + i < 79; ++i) line()[column - 1 + i] = text[i] ? text[i] : ' ';
}

// A number that does not fit its width is written as asterisks, so it reads back as none.
void putInt(int column, int width, long value) {
  char buf[24];
  // snprintf returns the length the number needs, even beyond the width: -12345 in 5 columns needs
  // 6, so the field becomes five asterisks and the reader keeps its current value.
  int n = std::snprintf(buf, sizeof buf, "%*ld", width, value);
  if (n > width) std::memset(buf, '*', static_cast<std::size_t>(width));
  putText(column, buf, width);
}

// The integer in `width` columns from `column` of the output line (blanks around it);
// column advances past the field. ok is false when the field holds no number.
long readField(int& column, int width, bool& ok) {
  auto start = static_cast<std::int16_t>(column);
  std::int32_t value = GETIN4(std::string_view(line(), 79), start, static_cast<std::int16_t>(width), &ok);
  column = start;
  return value;
}

// Reads the next field into `target` when it holds a number in the target's range.
template <class T>
bool readInto(int& column, int width, T& target) {
  // The column moves past the field even when the value is refused, so one bad field leaves its
  // target unchanged without shifting the fields after it.
  bool ok = false;
  long v = readField(column, width, ok);
  if (!ok || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
  target = static_cast<T>(v);
  return true;
}

// Opens an existing file on the unit for reading and writing, or for reading only when the
// file allows no more. 0 done.
int reopenUnit(int unit, const std::string& name) {
  ENDFIL(unit);
  FERROR() = 0;
  int error = 0;
  int h = dos::open(name, 2, error);
  if (h < 0 && error == dos::kAccessDenied) h = dos::open(name, 0, error);
  DISK().setPosition(unit, 0);
  if (h < 0) {
    FERROR() = static_cast<std::int16_t>(error);
    DISK().setHandle(unit, -1);
    return 1;
  }
  DISK().setHandle(unit, static_cast<std::int16_t>(h));
  return 0;
}

// Programs for which this is true keep their own data file name in record 2 instead of record 3;
// the writer and the reader both depend on it.
bool largeFileManager() { return std::memcmp(ZOR().upperModuleText + 8, "VQD", 3) == 0; }

bool readsMatrices() {
  const char* word = ZOR().lowerModuleText + 8;
  return std::memcmp(word, "multidim", 8) == 0 || std::memcmp(word, "matrix  ", 8) == 0;
}

void blankDataDirectory() { std::memset(BAKNAM().dataDirectory, ' ', sizeof BAKNAM().dataDirectory); }

}  // namespace

int WRIT81() {
  // The record is built in a copy, so the output line itself stays unchanged. The position
  // advances only after a full write.
  char record[kRecord];
  for (int i = 0; i < 79; ++i) record[i] = line()[i] ? line()[i] : ' ';
  record[79] = '\r';
  record[80] = '\n';
  std::int16_t h = DISK().handle(8);
  if (h == -1) return 1;
  std::uint32_t moved = fwriteHost(h, DISK().position(8), record, kRecord);
  if (moved != kRecord) return 1;
  DISK().setPosition(8, DISK().position(8) + kRecord);
  return 0;
}

int READ81() {
  std::int16_t h = DISK().handle(8);
  if (h == -1) return 1;
  // Reading goes through a local buffer, so a short read leaves the output line and the position
  // as they were. All 81 bytes are then copied, so the output line must have room for the CR LF
  // too.
  char record[kRecord];
  std::uint32_t moved = freadHost(h, DISK().position(8), record, kRecord);
  if (moved != kRecord) return 1;
  std::memcpy(line(), record, kRecord);
  DISK().setPosition(8, DISK().position(8) + kRecord);
  return 0;
}

int PUT_FL(int unit, const char* name) {
  clearLine();
  putText(1, name, 40);
  // Ten columns hold the largest 32-bit position, 2147483647, exactly.
  putInt(41, 10, DISK().position(unit));
  return WRIT81();
}

int GET_FL(int unit) {
  // The result is 1 both when no record could be read and when its file could not be reopened. In
  // the second case unit 8 has already advanced and the output line holds the record, which
  // readConfiguration uses to tell the two apart.
  DISK().setPosition(unit, 0);
  if (READ81()) return 1;
  char field[41];
  std::memcpy(field, line(), 40);
  field[40] = ' ';
  int length = 0, point = 0;
  if (TSTNXX(field, length, point)) return 1;
  if (reopenUnit(unit, fieldName(field))) return 1;
  int column = 41;
  bool ok = false;
  long position = readField(column, 10, ok);
  // Without a usable position the file is closed again, so the unit is not left open at the wrong
  // place. The position is set only after reopenUnit, which resets it to 0.
  if (!ok || position < 0 || position > std::numeric_limits<std::int32_t>::max()) {
    ENDFIL(unit);
    return 1;
  }
  DISK().setPosition(unit, static_cast<std::int32_t>(position));
  return 0;
}

void CHKDFN() {
  auto& z = ZOR();
  if (z.dataFileState != 3) return;
  // State 1 is assumed first, so a failed open, a file under 8 bytes or the wrong kind all end
  // there. Only a matching kind raises it to 2.
  z.dataFileState = 1;
  std::int32_t expected = readsMatrices() ? kKindMatrix : kKindRaw;
  int h = YOPEN(fieldName(z.dataFileName).c_str());
  if (h >= 0) {
    std::uint8_t head[8];
    if (freadHost(h, 0, head, 8) == 8) {
      // The kind is a little-endian 32-bit number in bytes 4 to 7: 6C D9 FF FF gives -9876. The
      // top byte is widened to unsigned before the shift so that it cannot overflow a signed int.
      auto kind = static_cast<std::int32_t>(head[4] | head[5] << 8 | head[6] << 16 |
                                            static_cast<std::uint32_t>(head[7]) << 24);
      if (kind == expected) z.dataFileState = 2;
    }
    FCLOSE(h);
  }
  FERROR() = 0;
}

void CHKNAM(char* name, int length, std::int16_t& state) {
  // A name is kept, with its state, only if it passes all three tests. The name test gets a
  // blank-padded copy of 41 characters, whatever the length of the caller's field.
  if (state > 1 && TrimLen(name, length) > 0) {
    char field[41];
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, name, static_cast<std::size_t>(std::min(length, 41)));
    int len = 0, point = 0;
    if (TSTNXX(field, len, point) == 0) return;
  }
  state = 1;
  std::memset(name, ' ', static_cast<std::size_t>(length));
  std::memcpy(name, BAKNAM().dataDirectory, static_cast<std::size_t>(std::min(length, 31)));
}

void writeConfiguration(const std::string& path, bool installer) {
  auto& z = ZOR();
  auto& b = B();
  auto& stream = NOECHC();
  // Bit 0 means playing and bit 1 recording, as readConfiguration splits them. An active stream
  // replaces the whole value, recording first; with none active only these two bits are cleared,
  // so 7 becomes 4.
  if (stream.recording) z.streamMode = 2;
  else if (stream.playing) z.streamMode = 1;
  else z.streamMode = static_cast<std::int16_t>(z.streamMode & ~3);

  FERROR() = 0;
  ENDFIL(8);
  // A new file that takes the name only when it is complete (at its close).
  int h = YCREAT(path.c_str());
  if (h < 0) {
    FERROR() = 0;
    return;
  }
  DISK().setHandle(8, static_cast<std::int16_t>(h));
  DISK().setPosition(8, 0);

  // Each step composes one record and writes it; the first failure ends the writing.
  auto records = [&]() -> int {
    const bool vqd = largeFileManager();
    clearLine();
    putText(1, z.jobHeader, 79);
    if (WRIT81()) return 1;
    // The two names trade places between records 2 and 3 according to the kind of program. A file
    // opened by one kind therefore reaches the other kind as its previous data file, while
    // programs of the same kind get it back as their own.
    clearLine();
    if (vqd) putText(1, z.dataFileName, 40);
    else putText(1, BAKNAM().previousDataFile, 41);
    if (WRIT81()) return 1;
    clearLine();
    putText(1, vqd ? BAKNAM().previousDataFile : z.dataFileName, 40);
    putText(41, BAKNAM().dataDirectory, 30);
    if (WRIT81()) return 1;
    clearLine();
    putText(1, z.selectionFileName, 40);
    // The count stands in columns 58 and 59 and the items follow two columns each, the third at
    // column 64. A count of 0, as the installer writes, makes the reader leave its menu alone.
    int count = 0, items[kUserMenuMax] = {};
    if (!installer) GETUMN(count, items);
    putInt(58, 2, count);
    for (int i = 0; i < count && i < kUserMenuMax; ++i) putInt(60 + 2 * i, 2, items[i]);
    if (WRIT81()) return 1;
    // This assignment and the two after it change the live blocks as well as the file.
    z.weightVariable = WGHT().on[0] ? WGHT().variable : std::int16_t{0};
    if (b.linesUsed == 4) b.linesUsed = 5;
    if (installer) z.exitStatus = 1;
    clearLine();
    const std::int16_t words[14] = {
        z.workDirMode, z.outputDest, z.dataFileState, z.selectionState, z.weightVariable,
        z.reportStyle, z.keyReaderOption, z.zclFlags, z.headerOptions, z.keepScreen,
        z.tuningDigits, static_cast<std::int16_t>(z.screenLines | z.screenLines2 << 8),
        z.exitStatus, z.streamMode};
    for (int i = 0; i < 14; ++i) putInt(1 + 5 * i, 5, words[i]);
    if (WRIT81()) return 1;
    // The fields adjoin without gaps: directory 1 to 10, attributes 11 to 38, page settings 39 to
    // 68, printer settings 69 to 74. The reader runs one column through them, so a changed width
    // here must change there too.
    clearLine();
    putText(1, z.workDirectory, 10);
    for (int i = 0; i < 7; ++i) putInt(11 + 4 * i, 4, ATTRIB().entry[i]);
    const std::int16_t bw[6] = {b.lineWidth, b.linesUsed, b.pageNumber, b.pageEject, b.charStyle, b.linesPerPage};
    for (int i = 0; i < 6; ++i) putInt(39 + 5 * i, 5, bw[i]);
    const std::int16_t jw[3] = {JULPRN().printer, JULPRN().spawnMode, JULPRN().third};
    for (int i = 0; i < 3; ++i) putInt(69 + 2 * i, 2, jw[i]);
    if (WRIT81()) return 1;
    // The last two records are optional. The reader knows which to expect only from outputDest and
    // streamMode in record 5, so the conditions on both sides must agree.
    if (z.outputDest > 1 && PUT_FL(6, PRNNAM().name)) return 1;
    if (z.streamMode != 0) {
      closeComment();
      ENDFIL(9);
      if (PUT_FL(9, NOECHC().streamName)) return 1;
    }
    return 0;
  };
  // Closing is what gives the new file its name, so a failed one is discarded and its handle set
  // to -1 before ENDFIL runs; the old file then stays in place.
  if (records() != 0) {
    dos::discard(DISK().handle(8));
    DISK().setHandle(8, -1);
  }
  ENDFIL(8);
  FERROR() = 0;
}

void OUT498() { writeConfiguration("conf_zor", false); }

int readConfiguration() {
  auto& z = ZOR();
  FERROR() = 0;
  char name[40];
  std::memset(name, ' ', sizeof name);
  std::memcpy(name, "conf_zor", 8);
  ENDOPN(8, name);
  if (DISK().handle(8) == -1) {
    FERROR() = 0;
    return 1;
  }
  // Lines 1 to 6 are taken only when all six are there.
  char head[6][kRecord];
  // All six records are collected before any block is touched, because each READ81 overwrites the
  // output line. load then puts one back at a time for the field readers, which work only on that
  // line.
  for (auto& record : head) {
    if (READ81()) {
      ENDFIL(8);
      FERROR() = 0;
      return 1;
    }
    std::memcpy(record, line(), kRecord);
  }
  auto load = [&](int k) { std::memcpy(line(), head[k - 1], kRecord); };

  load(1);
  std::memcpy(z.jobHeader, line(), 79);
  load(2);
  std::memcpy(BAKNAM().previousDataFile, line(), 41);

  load(3);
  std::memcpy(z.dataFileName, line(), 40);
  z.dataFileName[40] = ' ';
  {
    char dir[40];
    std::memset(dir, ' ', sizeof dir);
    std::memcpy(dir, line() + 40, 30);
    bool blank = TrimLen(dir, 30) == 0;
    blankDataDirectory();
    // A directory that no longer exists is dropped and the field stays blank.
    if (!blank && ISDIR(dir) == 0) std::memcpy(BAKNAM().dataDirectory, line() + 40, 30);
  }
  // Undoes the exchange made by the writer, after both names are in place.
  if (largeFileManager()) {
    for (int i = 0; i < 40; ++i) std::swap(z.dataFileName[i], BAKNAM().previousDataFile[i]);
  }

  load(4);
  std::memcpy(z.selectionFileName, line(), 40);
  z.selectionFileName[40] = ' ';
  {
    int column = 58;
    bool ok = false;
    long count = readField(column, 2, ok);
    if (ok && count >= 1 && count <= kUserMenuMax) {
      int items[kUserMenuMax] = {};
      for (int i = 0; i < count; ++i) items[i] = static_cast<int>(readField(column, 2, ok));
      setUserMenu(static_cast<int>(count), items);
    }
  }

  load(5);
  {
    int column = 1;
    std::int16_t* words[11] = {&z.workDirMode, &z.outputDest, &z.dataFileState, &z.selectionState,
                               &z.weightVariable, &z.reportStyle, &z.keyReaderOption, &z.zclFlags,
                               &z.headerOptions, &z.keepScreen, &z.tuningDigits};
    // Results are ignored on purpose: an unreadable field leaves the setting the program already
    // had.
    for (auto* w : words) readInto(column, 5, *w);
    std::int16_t lines = static_cast<std::int16_t>(z.screenLines | z.screenLines2 << 8);
    if (readInto(column, 5, lines)) {
      z.screenLines = static_cast<std::uint8_t>(lines & 0xFF);
      z.screenLines2 = static_cast<std::uint8_t>((lines >> 8) & 0xFF);
    }
    readInto(column, 5, z.exitStatus);
    readInto(column, 5, z.streamMode);
  }
  // Checked with the state the file carries, so that a file carried as opened is tested.
  CHKDFN();

  load(6);
  {
    char dir[40];
    std::memset(dir, ' ', sizeof dir);
    std::memcpy(dir, line(), 10);
    if (line()[0] == ' ' || ISDIR(dir) != 0) {
      std::memset(z.workDirectory, ' ', sizeof z.workDirectory);
      z.workDirMode = 1;
    } else {
      std::memcpy(z.workDirectory, line(), 10);
    }
    int column = 11;
    const bool mono = MONOCH() == 3;
    for (int i = 0; i < 7; ++i) {
      std::uint8_t& entry = ATTRIB().entry[i];
      std::int16_t value = 0;
      if (!readInto(column, 4, value)) continue;
      // On a monochrome screen the stored colours are reduced to three attributes: entry 5 is 0x70
      // whatever was stored, and the others become 0x0F above 8 and 0x07 otherwise, so 14 gives
      // 0x0F and 7 gives 0x07.
      if (mono) entry = i == 5 ? 0x70 : value > 8 ? 0x0F : 0x07;
      else entry = static_cast<std::uint8_t>(value);
    }
    auto& b = B();
    for (auto* w : {&b.lineWidth, &b.linesUsed, &b.pageNumber, &b.pageEject, &b.charStyle, &b.linesPerPage})
      readInto(column, 5, *w);
    for (auto* w : {&JULPRN().printer, &JULPRN().spawnMode, &JULPRN().third}) readInto(column, 2, *w);
  }

  // Line 7: the report file (or printer) reopened at its position.
  bool streamLine = true;
  if (z.outputDest > 1) {
    if (z.outputDest > 3) z.outputDest = 3;  // never a unit beyond the printer's
    // Destination 2 uses unit 6 and destination 3 uses unit 7.
    B().outputUnit = static_cast<std::int16_t>(z.outputDest + 4);
    std::int32_t before = DISK().position(8);
    int failed = GET_FL(B().outputUnit);
    if (failed && z.outputDest == 2) {
      z.outputDest = 1;
      streamLine = false;
    } else {
      if (DISK().position(8) != before) {
        std::memset(PRNNAM().name, ' ', sizeof PRNNAM().name);
        std::memcpy(PRNNAM().name, line(), 40);
      }
      PRNDSK();
    }
  }

  // Line 8: the macro or command stream on unit 9.
  auto& stream = NOECHC();
  stream.playing = 0;
  if (streamLine && z.streamMode != 0) {
    if (GET_FL(9)) {
      z.streamMode = static_cast<std::int16_t>(z.streamMode & ~3);
    } else {
      // GET_FL leaves record 8 in the output line, so the name is still there. Name and flags are
      // set before ZclNext is called.
      std::memcpy(NOECHC().streamName, line(), 40);
      NOECHC().streamName[40] = ' ';
      stream.playing = z.streamMode & 1;
      stream.recording = (z.streamMode >> 1) & 1;
      ZclNext();
    }
  }
  ENDFIL(8);
  FERROR() = 0;
  return 0;
}

}  // namespace zor
