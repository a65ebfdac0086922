// Open-and-check and creation of container files for the statistics module.
#include "basicstats/hdrchk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "basicstats/modblk.h"
#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/hdrsrv.h"
#include "library/msgs.h"
#include "library/noecho.h"
#include "library/prtlin.h"
#include "library/scrutil.h"
#include "library/zorblk.h"
#include "library/zorfil.h"

namespace zor::basic {

namespace {

// Opens, checks and creates the module's container files and keeps the state of the current data
// file. A container starts with a signature and five 32-bit fields, followed by a table of 16-bit
// section sizes, the sections and then the data. HDRCHK checks these in that order, fills the
// caller's buffers and leaves the unit open at the data; FILCRT writes the same layout, with
// SECTAB and DATSTR giving the sizes and the data start. checkDataFile runs HDRCHK for the data
// file and publishes the result in the shared blocks, and dropDataFile takes it back.
std::int32_t le32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                   std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}
// Writes the low byte first whatever the host's order, the counterpart of le32.
void put32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

struct KindName {
  int kind;
  const char* name;
};
constexpr KindName kKindNames[] = {
    {kKindRaw, "RAW data"}, {kKindMatrix, "M A T R I X "}, {kKindSelect, "SELECT cond."}, {kKindTrans, "TRANS/RECOD."}};

// Null for a kind not in the table; HDRCHK uses that to tell a file of another known kind from one
// that is not standard.
const char* kindName(int kind) {
  for (const auto& k : kKindNames)
    if (k.kind == kind) return k.name;
  return nullptr;
}

void writeAt(int row, int col, const std::string& text) {
  CUPST(row, col, static_cast<int>(text.size()), text.c_str());
}

enum class Refusal { NotFound, WrongKind, NotStandard, TooMany };

// The reason line under "File <name>", a beep; the unit is closed by the caller.
void reasonLine(int row, int col, const char* name41, int namelen, Refusal why, int expected, int found,
                int nvars) {
  CLEARX(row, 1, 80);
  writeAt(row, col, "File ");
  REVERS();
  // At least one character is shown, so a blank name still appears as a reversed cell.
  CUPST(row, col + 5, std::max(namelen, 1), name41);
  NORMAL();
  std::string text;
  switch (why) {
    case Refusal::NotFound:
      text = "was not found on specified disk.";
      break;
    case Refusal::TooMany: {
      char n[16];
      std::snprintf(n, sizeof n, "%7d", nvars);
      text = std::string("has too many variables - ") + n;
      break;
    }
    // Serves both remaining reasons: the found kind is named only for WrongKind, where HDRCHK has
    // made sure it has a name.
    default: {
      text = "is not a ";
      if (const char* e = kindName(expected)) text += e;
      text += " file; ";
      const char* f = why == Refusal::WrongKind ? kindName(found) : nullptr;
      text += f ? std::string("it is a   ") + f : std::string("it is not a standard ZOR");
      text += "  file.";
    }
  }
  CLEARX(row + 1, 1, 80);
  writeAt(row + 1, col, text);
  BEEP(1);
}

// The failure end: unit closed, a key awaited, the message rows cleared.
int failed(int unit, int row) {
  ENDFIL(unit);
  // Clears the flag that the failed step or the closing may have left, so the next file operation
  // does not take it for its own.
  FERROR() = 0;
  // On the lowest rows the prompt moves to the last line at column 67.
  if (row <= 23)
    PRS251();
  else
    PRSANY(LINEND(0), 67);
  CLEARX(row, 1, 80);
  return 2;
}

// Reads n bytes at pos of the unit: 0 read, 1 short (the file is too short), 2 a DOS error.
int readAt(int unit, std::int32_t pos, void* to, std::uint32_t n) {
  // The flag must be cleared before reading, or an older error would be reported as one of this
  // read.
  FERROR() = 0;
  const std::uint32_t got = freadHost(DISK().handle(unit), pos, to, n);
  if (FERROR()) return 2;
  return got == n ? 0 : 1;
}

}  // namespace

int HDRCHK(bool hdronly, int row, int col, int unit, int kind, std::int32_t& cases, std::int16_t& nvars,
           const char* name41, int& namelen, int& nsect, std::int16_t (&secsizes)[kMaxSections],
           const Sections& sections) {
  // The length without trailing blanks, at most 40; the name is then padded with blanks to the
  // 40-character field that ENDOPN is given.
  namelen = std::min(LastChar(name41, 41), 40);
  char field[40];
  std::memset(field, ' ', sizeof field);
  std::memcpy(field, name41, static_cast<std::size_t>(namelen));
  // Each refusal shows its reason, closes the unit, waits for a key and returns 2.
  auto refuse = [&](Refusal why, int found = 0, int n = 0) {
    reasonLine(row, col, name41, namelen, why, kind, found, n);
    return failed(unit, row);
  };

  ENDOPN(unit, field);
  if (FERROR() || DISK().handle(unit) == -1) {
    ENDFIL(unit);
    FERROR() = 0;
    return refuse(Refusal::NotFound);
  }
  std::uint8_t head[24];
  if (int r = readAt(unit, 0, head, 24)) {
    // A DOS error has its own message through ERRORR, while a file that is merely too short counts
    // as not standard.
    if (r == 2) {
      ERRORR();
      return failed(unit, row);
    }
    return refuse(Refusal::NotStandard);
  }
  if (std::memcmp(head, "ZOR ", 4) != 0) return refuse(Refusal::NotStandard);
  const std::int32_t fileKind = le32(head + 4);
  if (fileKind != kind) return refuse(kindName(fileKind) ? Refusal::WrongKind : Refusal::NotStandard, fileKind);
  const std::int32_t fileCases = le32(head + 8), fileVars = le32(head + 12);
  const std::int32_t widthField = le32(head + 16), count = le32(head + 20);
  if (fileCases < 0 || fileVars < 0) return refuse(Refusal::NotStandard);
  // Tested before nvars is narrowed to 16 bits. cases and nvars are set before the later checks,
  // so after a refusal the caller must not rely on them.
  if (fileVars > zorfil::kMaxVariables) return refuse(Refusal::TooMany, 0, fileVars);
  cases = fileCases;
  nvars = static_cast<std::int16_t>(fileVars);
  if (count < 1 || count > kMaxSections) return refuse(Refusal::NotStandard);
  if (widthField != 0 && widthField != 1 && widthField != 4 && widthField != 8)
    return refuse(Refusal::NotStandard);

  std::uint8_t table[2 * kMaxSections];
  if (int r = readAt(unit, 24, table, static_cast<std::uint32_t>(2 * count))) {
    if (r == 2) {
      ERRORR();
      return failed(unit, row);
    }
    return refuse(Refusal::NotStandard);
  }
  std::int16_t sizes[kMaxSections] = {};
  for (int s = 0; s < count; ++s) sizes[s] = static_cast<std::int16_t>(table[2 * s] | table[2 * s + 1] << 8);
  // On entry nsect is the number of sections wanted, 0 meaning all of them; after a full check it
  // holds the number in the file.
  if (nsect == 0) nsect = count;
  // A header-only check reads at most the first two sections.
  const int toRead = hdronly ? std::min(2, count) : std::min(nsect, count);
  // Every section must fit the caller's buffer before any is read.
  for (int s = 0; s < toRead; ++s) {
    if (sizes[s] <= 0) continue;
    if (static_cast<std::size_t>(sizes[s]) > sections.sec[s].size()) return refuse(Refusal::NotStandard);
    // The first section must be exactly 20 bytes, because it is copied whole into sizblk and
    // decoded there.
    if (s == 0 && sizes[0] != 20) return refuse(Refusal::NotStandard);
  }
  std::int32_t pos = 24 + 2 * count;
  std::uint8_t sizblk[20] = {};
  // Sections beyond toRead are not read, but their sizes still move pos. A size of 0 or less takes
  // no room in the file, as in DATSTR.
  for (int s = 0; s < count; ++s) {
    if (sizes[s] <= 0) continue;
    if (s < toRead) {
      if (int r = readAt(unit, pos, sections.sec[s].data(), static_cast<std::uint32_t>(sizes[s]))) {
        if (r == 2) {
          ERRORR();
          return failed(unit, row);
        }
        return refuse(Refusal::NotStandard);
      }
      if (s == 0) std::memcpy(sizblk, sections.sec[0].data(), 20);
    }
    pos += sizes[s];
  }
  std::copy(sizes, sizes + kMaxSections, secsizes);

  const int modeWord = sizblk[18] | sizblk[19] << 8;
  // Without variables a file is always empty. Without cases it is accepted only as a matrix or
  // when the word at bytes 18 and 19 is 3 or more.
  const bool empty = !((cases > 0 || kind == kKindMatrix || modeWord >= 3) && nvars > 0);
  if (empty) {
    DspTxt(" Empty file ", 0, 0);
    ENDFIL(unit);
    BEEP(1);
    return failed(unit, row);
  }
  // Width fields 0, 1 and 4 all give 4-byte values; only 8 gives 8-byte ones.
  const int width = std::max(4, static_cast<int>(widthField));
  auto& z88 = ZOR88();
  z88.width = static_cast<std::int16_t>(width);
  z88.eightByte = width == 8;
  // A header-only check ends here with the unit open, but with nsect unchanged and no data
  // position set.
  if (hdronly) return 0;

  nsect = count;
  std::int32_t dataStart = 0;
  // Only units 1 to 4 have an entry in savedStart, which is indexed by unit - 1; other files get
  // their data start from DATSTR.
  if (kind == kKindRaw && unit >= 1 && unit <= 4) {
    const std::int32_t nameLength = le32(sizblk + 12);
    if (nameLength < 0 || nameLength > zorfil::kMaxCaseName) return refuse(Refusal::NotStandard);
    if (zorfil::rawSectionCount(le32(sizblk + 4), le32(sizblk + 8)) != count) return refuse(Refusal::NotStandard);
    headerLayout().width = static_cast<std::int16_t>(width);
    SETHDL(std::span<const std::uint8_t, 20>(sizblk, 20), nvars);
    dataStart = headerLayout().dataStart;
    if (dataStart <= 0) return refuse(Refusal::NotStandard);
    // Worked out in 64 bits: 1,000,000 cases of 300 variables at 8 bytes are 2,400,000,000 bytes,
    // more than 32 signed bits hold. The file must be long enough for every record the header
    // promises.
    const std::int64_t records = static_cast<std::int64_t>(cases) * (nameLength + std::int64_t{nvars} * width);
    const std::int64_t length = LenFil8(DISK().handle(unit));
    if (length < 0 || dataStart + records > length) return refuse(Refusal::NotStandard);
    z88.caseNames = nameLength > 0;
    z88.caseNameLength = static_cast<std::int16_t>(nameLength);
    BAS().savedStart[unit - 1] = dataStart;
  } else {
    dataStart = DATSTR(sizes, count);
  }
  // Leaves the unit at the first data record, so the caller can read on without seeking.
  DISK().setPosition(unit, dataStart);
  return 0;
}

// nsect goes both ways: for a raw file it selects eight, seven or five sections and returns that
// number. Ten variables of width 4 with nsect 0 give 20, 80, 80, 20, 40. An unknown kind changes
// nothing.
void SECTAB(int kind, int nvars, int width, int& nsect, std::int16_t (&secsizes)[kMaxSections]) {
  const auto v = static_cast<std::int16_t>(nvars);
  auto set = [&](std::initializer_list<int> sizes) {
    int s = 0;
    for (int size : sizes) secsizes[s++] = static_cast<std::int16_t>(size);
    nsect = s;
  };
  switch (kind) {
    case kKindRaw:
      if (nsect >= 8)
        set({20, 80, 8 * v, 2 * v, width * v, 2 * v, 4 * v, 4 * v + 4});
      else if (nsect >= 7)
        set({20, 80, 8 * v, 2 * v, width * v, 2 * v, 4 * v});
      else
        set({20, 80, 8 * v, 2 * v, width * v});
      break;
    case kKindMatrix:
      set({20, 80, 8 * v, 2 * v, 2 * v, width * v});
      break;
    case kKindSelect:
      set({20, 80});
      break;
    default:
      break;
  }
}

void EMPSEC(int n, std::uint8_t* formats, std::uint8_t* sizblk) {
  std::memset(sizblk, 0, 20);
  // Each variable's format is a pair of bytes, set to 6 and 3 for all n, so formats needs 2n
  // bytes.
  for (int i = 0; i < n; ++i) {
    formats[2 * i] = 6;
    formats[2 * i + 1] = 3;
  }
}

std::int32_t DATSTR(const std::int16_t* secsizes, int nsect) {
  // The fixed 24 bytes and the size table come first. Five sections of 20, 80, 80, 20 and 40 bytes
  // give 24 + 10 + 240 = 274, which then goes to roundUp512.
  std::int64_t sum = 24 + 2 * nsect;
  for (int s = 0; s < nsect; ++s) sum += std::max<std::int16_t>(secsizes[s], 0);
  return static_cast<std::int32_t>(zorfil::roundUp512(sum));
}

int FILCRT(int unit, int kind, std::int32_t cases, std::int16_t nvars, const char* name40, const char* title,
           int titlelen, int width, int& nsect, std::int16_t (&secsizes)[kMaxSections],
           const Sections& sections, std::int16_t& status) {
  if (nsect == 0) SECTAB(kind, nvars, width, nsect, secsizes);
  // A raw file's SIZBLK takes the sizes of the layout state.
  if (kind == kKindRaw && sections.sec[0].size() >= 20)
    GETHDL(std::span<std::uint8_t, 20>(sections.sec[0].data(), 20), nvars);
  const std::string name = fieldName(name40);
  // Status 999 on entry skips the test for an existing file. Otherwise such a file ends the call
  // with status 1 and is left as it is, so the caller can decide and call again with 999.
  if (status != 999) {
    FERROR() = 0;
    const int h = YOPEN(name.c_str());
    const bool exists = FERROR() == 0 && h >= 0;
    if (exists) FCLOSE(h);
    // A failed trial opening is the normal case for a new name, so its error must not reach the
    // test after CREATF.
    FERROR() = 0;
    if (exists) {
      status = 1;
      return 1;
    }
  }
  // Every failure from the creation on ends here: the unit is closed and status 3 sets it apart
  // from status 1 for an existing file.
  auto writeError = [&] {
    status = 3;
    ENDFIL(unit);
    BEEP(1);
    msgs21(6);
    return 1;
  };
  CREATF(unit, name40);
  if (FERROR() || DISK().handle(unit) == -1) return writeError();
  std::uint8_t head[24 + 2 * kMaxSections];
  std::memcpy(head, "ZOR ", 4);
  put32(head + 4, kind);
  put32(head + 8, cases);
  put32(head + 12, nvars);
  put32(head + 16, width);
  put32(head + 20, nsect);
  for (int s = 0; s < nsect; ++s) {
    head[24 + 2 * s] = static_cast<std::uint8_t>(secsizes[s]);
    head[25 + 2 * s] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(secsizes[s]) >> 8);
  }
  const int h = DISK().handle(unit);
  std::int32_t pos = 24 + 2 * nsect;
  if (fwriteHost(h, 0, head, static_cast<std::uint32_t>(pos)) != static_cast<std::uint32_t>(pos) || FERROR())
    return writeError();
  for (int s = 0; s < nsect; ++s) {
    if (secsizes[s] <= 0) continue;
    const auto n = static_cast<std::uint32_t>(secsizes[s]);
    // The buffer size is tested first, so a section declared longer than its buffer counts as a
    // write error and is not read past its end.
    if (sections.sec[s].size() < n || fwriteHost(h, pos, sections.sec[s].data(), n) != n || FERROR())
      return writeError();
    pos += secsizes[s];
  }
  std::int32_t dataStart = DATSTR(secsizes, nsect);
  // Sets up the same layout state as HDRCHK does for these units, so records written next start
  // where a later check looks for them.
  if (kind == kKindRaw && unit >= 1 && unit <= 4 && !sections.sec[0].empty()) {
    headerLayout().width = static_cast<std::int16_t>(width);
    SETHDL(std::span<const std::uint8_t, 20>(sections.sec[0].data(), 20), nvars);
    dataStart = headerLayout().dataStart;
    BAS().savedStart[unit - 1] = dataStart;
  }
  DISK().setPosition(unit, dataStart);
  status = 0;
  const auto dest = ZOR().outputDest;
  const int outUnit = dest == kOutDisk ? 6 : 7;
  // The note on the saved file is printed only with a title, a destination from kOutDisk up and an
  // open output unit.
  if (titlelen > 0 && dest >= kOutDisk && DISK().handle(outUnit) != -1) {
    CLRBUF();
    std::memcpy(B1().line, title, static_cast<std::size_t>(std::min(titlelen, 40)));
    std::memcpy(B1().line + titlelen, " saved in: ", 11);
    std::memcpy(B1().line + titlelen + 11, name40, 40);
    PRTLIN();
    if (sections.sec[1].size() >= 79) std::memcpy(B1().line, sections.sec[1].data(), 79);
    PRTLIN();
    PRTLIN();
  }
  return 0;
}

int SELPEK() {
  auto& z = ZOR();
  if (z.dataFileState == kNoDataFile) return 1;
  if (z.dataFileState == kDataChecked) return 0;  // open on its unit: its width is known
  ENDOPN(kDataUnit, z.dataFileName);
  std::uint8_t head[20];
  // Twenty bytes are enough, since the width field takes bytes 16 to 19. A failed opening, a short
  // file and a read error all end as 1, and the unit is closed in each case.
  const int r = DISK().handle(kDataUnit) == -1 || FERROR() ? 1 : readAt(kDataUnit, 0, head, 20);
  ENDFIL(kDataUnit);
  FERROR() = 0;
  if (r) return 1;
  const std::int32_t w = le32(head + 16);
  ZOR88().width = static_cast<std::int16_t>(w == 8 ? 8 : 4);
  ZOR88().eightByte = w == 8;
  return 0;
}

void HDRBOX(int row, const char* label, const char* name40, const char* text79) {
  CLEARX(row, 2, 79);
  char lead[26];
  // The format pads or cuts the label to eight characters, so the lead has 10 + 8 + 7 = 25
  // characters and the name can always start at column 27.
  std::snprintf(lead, sizeof lead, "header of %-8.8s file: ", label);
  CUPST(row, 2, 25, lead);
  SETTT2();
  CUPST(row, 27, 40, name40);
  NORMAL();
  CUPST(row + 1, 1, 79, text79);
}

void KEYHNT(int row, bool inside) {
  REVERS();
  CUPST(row, 50, 30, inside ? " PgUp; F9-help/options; <esc> " : " PgDn; F9-help/options; <esc> ");
  NORMAL();
}

void dropDataFile() {
  ENDFIL(kDataUnit);
  ZOR().dataFileState = kNoDataFile;
  // The weight refers to a variable by its number in this file, so it cannot outlast the file.
  WGHT().on[0] = WGHT().on[1] = 0;
  FNOECH().namesAddress = 0;
  FNOECH().services[9] = 0;
}

int checkDataFile(int row) {
  auto& z = ZOR();
  auto& d = DATSEC();
  auto& b = BAS();
  // Set before the check, so that a refused file leaves no data file on record.
  z.dataFileState = kNoDataFile;
  Sections s;
  s.sec[0] = d.sizblk;
  s.sec[1] = std::span(reinterpret_cast<std::uint8_t*>(d.header), sizeof d.header);
  s.sec[2] = std::span(reinterpret_cast<std::uint8_t*>(d.names), sizeof d.names);
  s.sec[3] = d.formats;
  s.sec[4] = d.missing;
  std::int16_t sizes[kMaxSections];
  // Asks for the first five sections, one for each buffer below; further sections in the file are
  // stepped over.
  int nsect = 5, namelen = 0;
  std::int32_t cases = 0;
  std::int16_t nvars = 0;
  b.dataUnit = kDataUnit;
  if (HDRCHK(false, row, 2, kDataUnit, kKindRaw, cases, nvars, z.dataFileName, namelen, nsect, sizes, s)) return 2;
  b.cases = cases;
  b.variables = nvars;
  b.nameLength = static_cast<std::int16_t>(namelen);
  z.dataFileState = kDataChecked;
  std::memcpy(z.defaultJobHeader, d.header, sizeof z.defaultJobHeader);
  auto& w = WGHT();
  // The weight survives a change of file only if its number exists in the new one; the name is
  // then fetched again, as the number may now belong to another variable.
  if (w.on[0] && (w.variable < 1 || w.variable > nvars)) w.on[0] = w.on[1] = 0;
  if (w.on[0]) std::memcpy(w.name, d.names + 8 * (w.variable - 1), 8);
  // Only raises a lower state; a selection state at or above kSelOff is kept.
  if (z.selectionState < kSelOff) z.selectionState = kSelOff;
  // The names and the service are published only after a successful check; dropDataFile sets both
  // back to 0.
  FNOECH().namesAddress = static_cast<std::int32_t>(linearOf(d.names));
  FNOECH().services[9] = kServiceOn;
  return 0;
}

}  // namespace zor::basic
