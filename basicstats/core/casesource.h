// The case source the computing kernels read: one case record at a time, its values exactly as
// stored (4 or 8 little-endian bytes each) and the case's weight. The module's case reader is one
// such source; tests use sources in memory.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zor::basic {

struct CaseRecord {
  const std::uint8_t* values = nullptr;  // slot k (0-based) at values + k * width
  float w4 = 1.0f;                       // the case weight in both widths (1 without weighting)
  double w8 = 1.0;
};

// A run of consecutive case records: row r is case first + r, its values at record(r) (as a
// CaseRecord's), its weight in both widths, and use[r] as RDCASE tells: 1 use it, 0 skip it.
struct CaseRun {
  std::int32_t first = 1;
  int n = 0;
  const std::uint8_t* values = nullptr;
  std::size_t stride = 0;
  std::vector<std::uint8_t> bytes;  // storage the reader may put the records in
  std::vector<double> w8;
  std::vector<float> w4;
  std::vector<unsigned char> use;
  const std::uint8_t* record(int r) const { return values + static_cast<std::size_t>(r) * stride; }
};

class CaseSource {
 public:
  virtual ~CaseSource() = default;
  virtual int width() const = 0;                  // bytes per value: 4 or 8
  virtual std::int32_t caseCount() const = 0;     // case records in the file
  virtual void DATRWD() = 0;                      // back to the first case record
  virtual void BEGPRG() {}                        // starts the progress display for a new pass
  // Reads case caseno (1-based): 0 use it, 1 skip it (selection, weight not above 0), 2 stop.
  virtual int RDCASE(std::int32_t caseno, CaseRecord& rec) = 0;
  // Bytes of a record's values that the kernels may read from CaseRecord::values.
  virtual std::size_t recordBytes() const = 0;

  // Runs read at once, for the parallel passes: when readsInBulk(), readRun may be called from
  // several threads at the same time for distinct runs (run.first and run.n set), filling the
  // rest of the run exactly as RDCASE would decide each case; 0 done, 2 read error. The calling
  // thread then polls(caseno) now and then (false: the user broke off) and, after a read
  // error, calls runFailed() once to report it.
  virtual bool readsInBulk() const { return false; }
  virtual int readRun(CaseRun&) { return 2; }
  virtual bool poll(std::int32_t) { return true; }
  virtual void runFailed() {}
};

// The variables of a list: their slots in the record and their missing-data codes.
struct VarList {
  std::vector<int> slot;
  std::vector<std::array<std::uint8_t, 8>> mdcode;
  int size() const { return static_cast<int>(slot.size()); }
};

inline std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
inline std::uint64_t le64(const std::uint8_t* p) {
  return std::uint64_t{le32(p)} | std::uint64_t{le32(p + 4)} << 32;
}

// A value equals its missing-data code byte for byte: the first 4 bytes, and for width 8 all 8.
inline bool ISMISS(const std::uint8_t* value, const std::uint8_t* code, int width) {
  return width == 8 ? le64(value) == le64(code) : le32(value) == le32(code);
}

// A value of the record widened (4-byte) or kept (8-byte) as an 8-byte real.
inline double valueAsDouble(const std::uint8_t* p, int width) {
  if (width == 8) {
    const std::uint64_t u = le64(p);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
  }
  const std::uint32_t u = le32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// A value narrowed (8-byte) or kept (4-byte) as a 4-byte real.
inline float valueAsFloat(const std::uint8_t* p, int width) {
  return static_cast<float>(valueAsDouble(p, width));
}

// Rewinds the source and hands every case to be used to use(rec), with the engine's case
// weights set from it first; false when the source stopped (a read error or a break).
template <class Eng, class Use>
bool forEachCase(Eng& e, CaseSource& src, Use&& use) {
  CaseRecord rec;
  src.DATRWD();
  for (std::int32_t caseno = 1; caseno <= src.caseCount(); ++caseno) {
    const int rc = src.RDCASE(caseno, rec);
    if (rc == 2) return false;
    if (rc == 1) continue;
    e.wght.w4 = rec.w4;
    e.wght.w8 = rec.w8;
    use(static_cast<const CaseRecord&>(rec));
  }
  return true;
}

}  // namespace zor::basic
