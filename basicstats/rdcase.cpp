// The case reader. Records are taken from a read-ahead buffer filled at the data unit's
// position, so that a pass costs one read for many cases; the break poll and the progress
// display run at most every 50 ms (and on the first and last case), the clock read once every
// 256 cases.
#include "basicstats/rdcase.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "basicstats/modblk.h"
#include "library/selrec.h"
#include "library/brkcap.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/expcmp.h"
#include "library/filmem.h"
#include "library/hdrsrv.h"
#include "library/msgs.h"
#include "library/prtlin.h"
#include "library/scrutil.h"
#include "library/zorblk.h"
#include "platform/dos.h"

namespace zor::basic {

namespace {

int width() { return ZOR88().width == 8 ? 8 : 4; }

int caseNameLength() {
  return ZOR88().caseNames ? std::clamp<int>(ZOR88().caseNameLength, 0, zorfil::kMaxCaseName) : 0;
}

// The read-ahead buffer: bytes of the data unit's file from `start`.
struct ReadAhead {
  static constexpr std::uint32_t kSize = 1 << 20;
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kSize);
  int handle = -1;
  std::int64_t start = 0;
  std::uint32_t length = 0;

  void reset() { handle = -1, length = 0; }
  // The n bytes at pos, or nullptr on a short read or a DOS error.
  const std::uint8_t* at(int h, std::int64_t pos, std::uint32_t n) {
    if (h != handle || pos < start || pos + static_cast<std::int64_t>(n) > start + static_cast<std::int64_t>(length)) {
      FERROR() = 0;
      handle = h;
      start = pos;
      length = freadHost(h, pos, bytes.data(), std::max(n, kSize));
      if (FERROR()) length = 0;
      if (length < n) {
        reset();
        return nullptr;
      }
    }
    return bytes.data() + (pos - start);
  }
};

ReadAhead& readAhead() {
  static ReadAhead r;
  return r;
}

bool workFile[10] = {};

// The case reader's position in 64 bits: the unit's 32-bit position in DISK holds its low half.
// A position set through DISK alone (its low half no longer matches) is taken from there.
struct WidePosition {
  int unit = 0;
  std::int64_t at = 0;
};
WidePosition widePosition;

std::int64_t casePosition(int unit) {
  const auto low = static_cast<std::uint32_t>(DISK().position(unit));
  if (widePosition.unit == unit && static_cast<std::uint32_t>(widePosition.at) == low) return widePosition.at;
  return low;
}

void put64(std::uint8_t* p, std::uint64_t u, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

}  // namespace

void setCasePosition(int unit, std::int64_t at) {
  widePosition = {unit, at};
  DISK().setPosition(unit, static_cast<std::int32_t>(static_cast<std::uint32_t>(at)));
}

int RDCASE(std::int32_t caseno, std::uint8_t* casbuf) {
  const int w = width();
  const int unit = BAS().dataUnit;
  auto stopOnReadError = [&] {
    if (unit == kDataUnit) ZOR().dataFileState = kNoDataFile;
    return 2;
  };
  const bool last = CCSTAR().total > 0 && caseno >= CCSTAR().total;
  if (caseno <= 1 || last || ((caseno & 255) == 0 && pollDue())) {
    if (LOOKBR()) return 2;
    TERMOM(caseno);
  }
  const int nameLength = caseNameLength();
  const int v = std::clamp<int>(BAS().variables, 0, kMaxVars);
  const auto record = static_cast<std::uint32_t>(nameLength + v * w);
  const std::int64_t pos = casePosition(unit);
  const std::uint8_t* bytes = readAhead().at(DISK().handle(unit), pos, record);
  if (!bytes) {
    BEEP(1);
    msgs21(5);
    return stopOnReadError();
  }
  if (nameLength > 0) {
    const int at = std::clamp<int>(FREAL().position, 1, 127);
    std::memcpy(B1().line + at - 1, bytes, static_cast<std::size_t>(std::min(nameLength, 128 - at)));
  }
  std::memcpy(casbuf + 8, bytes + nameLength, record - static_cast<std::uint32_t>(nameLength));
  setCasePosition(unit, pos + record);

  if (BAS().selectionSwitch) {
    std::uint64_t bits;
    if (w == 8) {
      const double x = caseno;
      std::memcpy(&bits, &x, 8);
    } else {
      const float x = static_cast<float>(caseno);
      std::uint32_t u;
      std::memcpy(&u, &x, 4);
      bits = u;
    }
    put64(casbuf + 8 - w, bits, w);
    if (SELEVL(includ().rec, w, std::span<const std::uint8_t>(casbuf + 8 - w, static_cast<std::size_t>(w) * (v + 1)))) {
      FERROR() = 0;
      return 1;
    }
  }
  auto& g = WGHT();
  if (g.on[0] && g.variable >= 1 && g.variable <= v) {
    const std::uint8_t* value = casbuf + 8 + (g.variable - 1) * w;
    const double x = valueAsDouble(value, w);
    g.weight = x;
    g.weight4 = static_cast<float>(x);
    // Not above 0 (special codes are no numbers) or the variable's missing-data code.
    if (!(x > 0.0) || ISMISS(value, DATSEC().missing + (g.variable - 1) * w)) {
      FERROR() = 0;
      return 1;
    }
  } else {
    g.weight = 1.0;
    g.weight4 = 1.0f;
  }
  return 0;
}

void DATRWD() {
  const int unit = BAS().dataUnit;
  readAhead().reset();
  if (unit >= 1 && unit <= 4) setCasePosition(unit, BAS().savedStart[unit - 1]);
}

void GETVAL(std::uint8_t* dest, const std::uint8_t* buffer, int n) {
  const int w = width();
  std::memcpy(dest, buffer + (n - 1) * w, static_cast<std::size_t>(w));
}

bool ISMISS(const std::uint8_t* value, const std::uint8_t* code) { return ISMISS(value, code, width()); }

bool MISVAL(const std::uint8_t* codes, int k, const std::uint8_t* values, int j) {
  const int w = width();
  return ISMISS(values + (j - 1) * w, codes + (k - 1) * w, w);
}

void CPYVAL(const std::uint8_t* src, int j, std::uint8_t* dst, int k) {
  const int w = width();
  std::memcpy(dst + (k - 1) * w, src + (j - 1) * w, static_cast<std::size_t>(w));
}

std::int32_t RNDINT(float x) { return static_cast<std::int32_t>(std::lround(x)); }

void REGLIN(double& b, double& a, double sxx, double f1, double mx, double my, double f2, bool standard) {
  b = sxx > 0.0 ? f2 * f1 / sxx : 0.0;
  a = standard ? my - b * mx : 0.0;
}

void BEGPRG() { PROGRS(BAS().cases); }

bool pollDue() {
  using clock = std::chrono::steady_clock;
  static clock::time_point last{};
  const auto now = clock::now();
  if (now - last < std::chrono::milliseconds(50)) return false;
  last = now;
  return true;
}

int readTextValues(int var, std::vector<TxtEntry>& entries, std::int32_t& labels) {
  entries.clear();
  labels = -1;
  const auto& h = headerLayout();
  const int v = BAS().variables;
  const int handle = DISK().handle(BAS().dataUnit);
  if (!h.textValues || var < 1 || var > v || handle == -1) return 1;
  auto read16 = [&](std::int64_t at, std::int16_t& out) {
    std::uint8_t b[2];
    if (freadHost(handle, at, b, 2) != 2) return false;
    out = static_cast<std::int16_t>(b[0] | b[1] << 8);
    return true;
  };
  auto read32 = [&](std::int64_t at, std::int32_t& out) {
    std::uint8_t b[4];
    if (freadHost(handle, at, b, 4) != 4) return false;
    out = static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24);
    return true;
  };
  FERROR() = 0;
  std::int16_t count = 0;
  if (!read16(h.section5At + 2 * (var - 1), count)) return 2;
  int own = var;
  if (count < 0) {
    own = -count;  // a borrowed table: another variable's own
    if (own > v || own == var || !read16(h.section5At + 2 * (own - 1), count) || count < 0) return 2;
  }
  if (count == 0) return 1;
  std::int32_t offset = 0;
  if (!read32(h.section5At + 2 * v + 4 * (own - 1), offset)) return 2;
  const std::int64_t bytes = std::int64_t{count} * zorfil::kTxtentSize;
  if (offset < 0 || offset + bytes > h.l1) return 2;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
  if (freadHost(handle, h.l1At + offset, raw.data(), static_cast<std::uint32_t>(bytes)) != bytes)
    return 2;
  if (h.valueLabels && !read32(h.section5At + 6 * v + 4 * (own - 1), labels)) return 2;
  entries.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::uint8_t* e = raw.data() + i * zorfil::kTxtentSize;
    std::memcpy(entries[i].code, e, 4);
    std::memcpy(entries[i].text, e + 4, 8);
    entries[i].labelOffset = static_cast<std::uint16_t>(e[12] | e[13] << 8);
  }
  return 0;
}

int LDTXTV(int var, int& count, platform::Linear& table) {
  count = 0;
  table = 0;
  std::vector<TxtEntry> entries;
  std::int32_t labels = 0;
  if (readTextValues(var, entries, labels)) return 0;
  const auto bytes = static_cast<std::int32_t>(entries.size()) * zorfil::kTxtentSize;
  table = MALLOC((bytes + 15) / 16);
  if (table == 0) return 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::uint8_t e[zorfil::kTxtentSize];
    std::memcpy(e, entries[i].code, 4);
    std::memcpy(e + 4, entries[i].text, 8);
    e[12] = static_cast<std::uint8_t>(entries[i].labelOffset);
    e[13] = static_cast<std::uint8_t>(entries[i].labelOffset >> 8);
    MPUT(e, table + static_cast<platform::Linear>(i * zorfil::kTxtentSize), zorfil::kTxtentSize);
  }
  count = static_cast<int>(entries.size());
  return 1;
}

int DIRLEN(const char* name40) {
  int n = LastChar(name40, 40);
  int stop = 0;
  for (int i = n; i >= 1; --i) {
    const char c = name40[i - 1];
    if (c == '\\' || c == '/' || c == ':' || (c == '.' && i < n && name40[i] == '.')) {
      stop = i;
      break;
    }
  }
  if (stop > 0 && stop < n && name40[stop] == '.') ++stop;
  return stop + 1;
}

int NEWWRK(int unit, std::int32_t size) {
  if (unit < 1 || unit > 5) return 1;
  char* slot = FILNAM().name[unit - 1];
  if (DISK().handle(unit) != -1 || workFile[unit]) {  // this unit's earlier work file goes
    ENDFIL(unit);
    YDELET(fieldName(slot).c_str());
    FERROR() = 0;
    workFile[unit] = false;
  }
  // WRKNAM: the data directory, the work directory or the current one, then "~zor.<unit>".
  std::string name;
  const auto& z = ZOR();
  if (z.workDirMode == 1)
    name.assign(z.dataFileName, static_cast<std::size_t>(DIRLEN(z.dataFileName) - 1));
  else if (z.workDirMode == 2)
    name.assign(z.workDirectory, static_cast<std::size_t>(LastChar(z.workDirectory, 10)));
  name += "~zor.";
  name += static_cast<char>('0' + unit);
  // Created exclusively: a file that already has the name gets another work-file name.
  ENDFIL(unit);
  FERROR() = 0;
  int error = 0;
  int handle = platform::dos::createWork(name, false, error);
  if (name.size() > 40) error = platform::dos::kPathNotFound;
  if (error && handle >= 0) {
    platform::dos::close(handle, error);
    platform::dos::remove(name);
    handle = -1;
  }
  std::memset(slot, ' ', 40);
  std::memcpy(slot, name.data(), std::min<std::size_t>(name.size(), 40));
  DISK().setHandle(unit, static_cast<std::int16_t>(handle));
  DISK().setPosition(unit, 0);
  if (handle < 0) {
    BEEP(1);
    msgs21(13);
    FERROR() = -1;
    return 1;
  }
  workFile[unit] = true;
  // WRKRES: real space for the bytes the caller will write, so a full disk shows here.
  if (platform::dos::reserve(DISK().handle(unit), std::int64_t{size} + 1) != 0) {
    ENDFIL(unit);
    YDELET(name.c_str());
    workFile[unit] = false;
    BEEP(1);
    msgs21(23);
    FERROR() = 0;
    return 1;
  }
  DISK().setPosition(unit, 0);
  return FERROR() ? 1 : 0;
}

void WRKEND() {
  for (int unit = 1; unit <= 5; ++unit) {
    if (!workFile[unit]) continue;
    ENDFIL(unit);
    YDELET(fieldName(FILNAM().name[unit - 1]).c_str());
    workFile[unit] = false;
  }
  FERROR() = 0;
}

int DataFileCases::width() const { return basic::width(); }
std::int32_t DataFileCases::caseCount() const { return BAS().cases; }
void DataFileCases::DATRWD() { basic::DATRWD(); }
void DataFileCases::BEGPRG() { basic::BEGPRG(); }
std::size_t DataFileCases::recordBytes() const {
  return static_cast<std::size_t>(std::clamp<int>(BAS().variables, 0, kMaxVars) * basic::width());
}

bool DataFileCases::readsInBulk() const {
  const int unit = BAS().dataUnit;
  return !BAS().selectionSwitch && unit >= 1 && unit <= 4 && DISK().handle(unit) >= 0;
}

int DataFileCases::readRun(CaseRun& run) {
  const int w = basic::width();
  const int unit = BAS().dataUnit;
  const int v = std::clamp<int>(BAS().variables, 0, kMaxVars);
  const int nameLength = caseNameLength();
  const auto record = static_cast<std::size_t>(nameLength + v * w);
  const auto n = static_cast<std::size_t>(std::max(run.n, 0));
  run.bytes.resize(std::max<std::size_t>(record * n, 1));
  const std::int64_t at = std::int64_t{BAS().savedStart[unit - 1]} + std::int64_t{run.first - 1} * static_cast<std::int64_t>(record);
  int error = 0;
  if (platform::dos::readAt(DISK().handle(unit), at, run.bytes.data(), record * n, error) != record * n) return 2;
  run.values = run.bytes.data() + nameLength;
  run.stride = record;
  run.w8.resize(n);
  run.w4.resize(n);
  run.use.resize(n);
  const auto& g = WGHT();
  const bool weighted = g.on[0] && g.variable >= 1 && g.variable <= v;
  const std::uint8_t* code = DATSEC().missing + (g.variable - 1) * w;
  for (std::size_t r = 0; r < n; ++r) {
    if (!weighted) {
      run.w8[r] = 1.0, run.w4[r] = 1.0f, run.use[r] = 1;
      continue;
    }
    // The weight as RDCASE takes it: not above 0 or missing skips the case.
    const std::uint8_t* value = run.values + r * record + static_cast<std::size_t>(g.variable - 1) * static_cast<std::size_t>(w);
    const double x = valueAsDouble(value, w);
    run.w8[r] = x;
    run.w4[r] = static_cast<float>(x);
    run.use[r] = x > 0.0 && !ISMISS(value, code, w);
  }
  return 0;
}

bool DataFileCases::poll(std::int32_t caseno) {
  if (LOOKBR()) return false;
  TERMOM(caseno);
  return true;
}

void DataFileCases::runFailed() {
  BEEP(1);
  msgs21(5);
  if (BAS().dataUnit == kDataUnit) ZOR().dataFileState = kNoDataFile;
}

int DataFileCases::RDCASE(std::int32_t caseno, CaseRecord& rec) {
  const int r = basic::RDCASE(caseno, CASBUF().bytes);
  rec.values = CASBUF().bytes + 8;
  rec.w4 = WGHT().weight4;
  rec.w8 = WGHT().weight;
  return r;
}

}  // namespace zor::basic
