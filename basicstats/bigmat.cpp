#include "basicstats/bigmat.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "basicstats/rdcase.h"
#include "basicstats/resbrw.h"
#include "basicstats/sigmark.h"
#include "library/brkcap.h"
#include "library/filmem.h"
#include "library/msgs.h"

namespace zor::basic {

namespace {

std::size_t sq(int n) { return static_cast<std::size_t>(n) * static_cast<std::size_t>(n); }

void put16(std::vector<std::uint8_t>& out, int x) {
  out.push_back(static_cast<std::uint8_t>(x));
  out.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(x) >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t u) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
}
std::uint32_t get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
template <class T>
void putAll(std::vector<std::uint8_t>& out, const T* v, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) put32(out, std::bit_cast<std::uint32_t>(v[k]));
}
template <class T>
void getAll(const std::uint8_t* p, T* v, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) v[k] = std::bit_cast<T>(get32(p + 4 * k));
}

// The far block of one full matrix, and the work file's sequential transfers through it.
struct FullMatrix {
  platform::Linear block = 0;
  int n = 0;
  std::uint16_t bytes() const { return static_cast<std::uint16_t>(4 * sq(n)); }
};
FullMatrix& full() {
  static FullMatrix f;
  return f;
}

class WorkFile {
 public:
  explicit WorkFile(int unit) : handle_(DISK().handle(unit)) {}
  bool write(const std::vector<std::uint8_t>& bytes) {
    const auto n = static_cast<std::uint32_t>(bytes.size());
    if (fwriteHost(handle_, pos_, bytes.data(), n) != n || FERROR()) return false;
    pos_ += static_cast<std::int32_t>(n);
    return true;
  }
  // A full matrix through the far block.
  template <class T>
  bool writeFull(const std::vector<T>& m) {
    if (full().block == 0 || m.size() != sq(full().n)) return false;
    std::vector<std::uint8_t> bytes;
    putAll(bytes, m.data(), m.size());
    const FullMatrix& f = full();
    MPUT(bytes.data(), f.block, f.bytes());
    if (FWRITE(handle_, pos_, f.block, f.bytes()) != f.bytes() || FERROR()) return false;
    pos_ += f.bytes();
    return true;
  }
  bool read(std::vector<std::uint8_t>& bytes, std::size_t n) {
    bytes.resize(n);
    const auto count = static_cast<std::uint32_t>(n);
    if (freadHost(handle_, pos_, bytes.data(), count) != count || FERROR()) return false;
    pos_ += static_cast<std::int32_t>(count);
    return true;
  }
  template <class T>
  bool readFull(std::vector<T>& m, int nv) {
    const FullMatrix& f = full();
    if (f.block == 0 || f.n != nv) return false;
    if (FREAD(handle_, pos_, f.block, f.bytes()) != f.bytes() || FERROR()) return false;
    pos_ += f.bytes();
    std::vector<std::uint8_t> bytes(f.bytes());
    MGET(bytes.data(), f.block, f.bytes());
    m.resize(sq(f.n));
    getAll(bytes.data(), m.data(), m.size());
    return true;
  }

 private:
  int handle_;
  std::int32_t pos_ = 0;
};

// VECCAT: the row variables' entries followed by the column variables'.
template <class T>
std::vector<T> VECCAT(const std::vector<T>& v, const LargeBlock& b) {
  std::vector<T> out;
  out.insert(out.end(), v.begin() + b.r0, v.begin() + b.r0 + b.nr);
  out.insert(out.end(), v.begin() + b.c0, v.begin() + b.c0 + b.nc);
  return out;
}

// The first row or column (0-based) and the extent of a block's range.
void blockRanges(LargeBlock& b) {
  const bool lowRows = b.number <= 2, lowColumns = b.number == 1 || b.number == 3;
  b.r0 = lowRows ? 0 : kBlockSize;
  b.c0 = lowColumns ? 0 : kBlockSize;
  b.nr = lowRows ? std::min(kBlockSize, b.nv) : b.nv - kBlockSize;
  b.nc = lowColumns ? std::min(kBlockSize, b.nv) : b.nv - kBlockSize;
}

// Header and vectors of every variable.
bool readHead(WorkFile& w, LargeBlock& b) {
  std::vector<std::uint8_t> bytes;
  if (!w.read(bytes, 4)) return false;
  b.pairwise = bytes[0] == 1;
  const int nv = bytes[2] | bytes[3] << 8;
  if (nv < 1 || nv > 2 * kBlockSize) return false;
  b.nv = nv;
  const auto n = static_cast<std::size_t>(nv);
  if (!w.read(bytes, 2 * n)) return false;
  b.numbers.resize(n);
  for (std::size_t k = 0; k < n; ++k)
    b.numbers[k] = static_cast<std::int16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
  if (!w.read(bytes, 8 * n)) return false;
  b.names.assign(bytes.begin(), bytes.end());
  b.mean.resize(n);
  b.sd.resize(n);
  if (!w.read(bytes, 4 * n)) return false;
  getAll(bytes.data(), b.mean.data(), n);
  if (!w.read(bytes, 4 * n)) return false;
  getAll(bytes.data(), b.sd.data(), n);
  if (!b.pairwise) b.vcount.assign(n, b.validCases);
  return true;
}

}  // namespace

int LRGALC(int nv) {
  FullMatrix& f = full();
  LRGFRE();
  f.block = MALLOC(static_cast<std::int32_t>((sq(nv) * 4 + 15) / 16));
  if (f.block == 0) {
    TESMEM(8);
    FERROR() = 0;
    return 1;
  }
  f.n = nv;
  return 0;
}

void LRGFRE() {
  FullMatrix& f = full();
  if (f.block != 0) MFREE(f.block);
  f = FullMatrix{};
}

int LRGWRT(const Engine& e, const SquareArrays& a, const std::int16_t* numbers, const char* names) {
  const int nv = a.nv;
  const auto n = static_cast<std::size_t>(nv);
  WorkFile w(kWorkUnit);
  std::vector<std::uint8_t> head;
  head.push_back(e.opt.pairwise ? 1 : 0);
  head.push_back(0);
  put16(head, nv);
  for (int k = 0; k < nv; ++k) put16(head, numbers[k]);
  head.insert(head.end(), names, names + 8 * nv);
  putAll(head, a.mean.data(), n);
  putAll(head, a.sd.data(), n);
  if (!w.write(head)) return 1;
  if (e.opt.pairwise) {
    std::vector<std::int32_t> count(sq(nv));
    TRIFUL(a.count.data(), count.data(), nv);
    MIRLOW(count.data(), nv);
    if (LOOKBR() || !w.writeFull(count)) return 1;
    // Cell (a, b): the row variable's statistic within the pair, below the diagonal from the row
    // arrays, above it from the column arrays.
    for (const auto& [row, column] : {std::pair{&a.rowSD, &a.colSD}, std::pair{&a.rowMean, &a.colMean}}) {
      std::vector<float> m(sq(nv)), other(sq(nv));
      TRIFUL(row->data(), m.data(), nv);
      TRIFUL(column->data(), other.data(), nv);
      MIRFRM(m.data(), other.data(), nv);
      if (LOOKBR() || !w.writeFull(m)) return 1;
    }
  }
  std::vector<float> coef(sq(nv));
  TRIFUL(a.coef.data(), coef.data(), nv);
  MIRLOW(coef.data(), nv);
  if (LOOKBR() || !w.writeFull(coef)) return 1;
  return 0;
}

int LRGBLK(LargeBlock& b, int what, int c, int r) {
  WorkFile w(kWorkUnit);
  if (!readHead(w, b)) return 1;
  if (what == 1) return 0;
  b.r0 = r - 1;
  b.c0 = c - 1;
  if (b.r0 < 0 || b.c0 < 0 || b.r0 >= b.nv || b.c0 >= b.nv) return 1;
  b.nr = std::min(kBlockSize, b.nv - b.r0);
  b.nc = std::min(kBlockSize, b.nv - b.c0);
  b.number = 1 + (b.c0 > 0 ? 1 : 0) + (b.r0 > 0 ? 2 : 0);
  b.blockNames.clear();
  for (int i = 0; i < b.nr; ++i) b.blockNames.append(b.names, static_cast<std::size_t>(8 * (b.r0 + i)), 8);
  for (int i = 0; i < b.nc; ++i) b.blockNames.append(b.names, static_cast<std::size_t>(8 * (b.c0 + i)), 8);
  b.blockMean = VECCAT(b.mean, b);
  b.blockSD = VECCAT(b.sd, b);
  const std::size_t cells = static_cast<std::size_t>(b.nr) * static_cast<std::size_t>(b.nc);
  if (b.pairwise) {
    std::vector<std::int32_t> count;
    if (!w.readFull(count, b.nv)) return 1;
    b.vcount.resize(static_cast<std::size_t>(b.nv));
    for (int i = 0; i < b.nv; ++i) b.vcount[static_cast<std::size_t>(i)] = count[static_cast<std::size_t>(i * b.nv + i)];
    b.blockCount = VECCAT(b.vcount, b);
    if (what == 2) return 0;
    b.count.resize(cells);
    WINCPY(count.data(), b.nv, b, b.count.data());
    for (auto [row, column] : {std::pair{&b.rowSD, &b.colSD}, std::pair{&b.rowMean, &b.colMean}}) {
      std::vector<float> m;
      if (!w.readFull(m, b.nv)) return 1;
      row->resize(cells);
      column->resize(cells);
      WINCPY(m.data(), b.nv, b, row->data());
      WINTRN(m.data(), b.nv, b, column->data());
    }
  } else {
    b.blockCount.assign(static_cast<std::size_t>(b.nr + b.nc), b.validCases);
    if (what == 2) return 0;
    b.count.assign(cells, b.validCases);
    for (auto* v : {&b.rowSD, &b.colSD, &b.rowMean, &b.colMean}) v->assign(cells, 0.0f);
  }
  std::vector<float> coef;
  if (!w.readFull(coef, b.nv)) return 1;
  b.coef.resize(cells);
  WINCPY(coef.data(), b.nv, b, b.coef.data());
  return 0;
}

void BLKSDO(const Engine& e, LargeBlock& b, float alpha) {
  const bool ssN1 = e.opt.ssN1;
  if (ssN1) {
    if (b.pairwise) {
      for (std::size_t k = 0; k < b.count.size(); ++k) {
        b.rowSD[k] = SDN1F4(b.rowSD[k], b.count[k], true);
        b.colSD[k] = SDN1F4(b.colSD[k], b.count[k], true);
      }
    } else {
      b.count.assign(b.count.size(), b.validCases);
    }
  }
  // The vector as the square matrix shows it: each variable's own count.
  SDFMT4(b.nr + b.nc, b.blockSD.data(), nullptr, b.blockCount.data(), b.validCases, b.pairwise, false, ssN1);
  SigSource& s = SIGSRC();
  s.rows = static_cast<std::int16_t>(b.nr);
  s.columns = static_cast<std::int16_t>(b.nc);
  s.validCases = b.validCases;
  s.tTest = false;
  s.square = b.number == 1 || b.number == 4;
  s.pairwise = b.pairwise;
  s.coefficients = b.coef.data();
  s.counts = b.count.data();
  s.p = nullptr;
  SIGBLK().alpha = alpha;
  SIGSQR();
}

int EDGDIR(int key, const BlockCursor& cur, int nr, int nc) {
  const int scan = (key & 0xFF) == 0 || (key & 0xFF) == 0xE0 ? key >> 8 : 0;
  const int row = cur.row, column = std::abs(cur.column);
  constexpr int kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kCtrlLeft = 0x73, kDown = 0x50, kPgDn = 0x51,
                kRight = 0x4D, kCtrlRight = 0x74, kHome = 0x47, kEnd = 0x4F;
  int dir = 0;
  if (row == 1 && (scan == kUp || scan == kPgUp)) dir = 1;
  if (column == 1 && (scan == kLeft || scan == kCtrlLeft)) dir = 2;
  if (row == nr && (scan == kDown || scan == kPgDn)) dir = 3;
  if (column == nc && (scan == kRight || scan == kCtrlRight)) dir = 4;
  if (row == 1 && column == 1 && scan == kHome) dir = 5;
  if (row == nr && column == nc && scan == kEnd) dir = 6;
  return dir;
}

int blockMove(int from, int direction) {
  static constexpr int moves[4][6] = {{0, 0, 3, 2, 0, 4}, {0, 1, 4, 0, 1, 4}, {1, 0, 0, 4, 1, 4}, {2, 3, 0, 0, 1, 0}};
  if (from < 1 || from > 4 || direction < 1 || direction > 6) return 0;
  return moves[from - 1][direction - 1];
}

int BLKSWP(const Engine& e, LargeBlock& b, BlockCursor& cur, int direction, float alpha) {
  const int to = blockMove(b.number, direction);
  if (to == 0) return 1;
  const int from = b.number;
  b.number = to;
  blockRanges(b);
  if (direction == 5) cur = {1, 1};
  if (direction == 6) cur = {b.nr, b.nc};
  if (direction <= 4) {
    if (to == 1) (from == 2 ? cur.column : cur.row) = from == 2 ? b.nc : b.nr;
    if (to == 2) (from == 1 ? cur.column : cur.row) = from == 1 ? 1 : b.nr;
    if (to == 3) (from == 1 ? cur.row : cur.column) = from == 1 ? 1 : b.nc;
    if (to == 4) (from == 2 ? cur.row : cur.column) = 1;
  }
  cur.row = std::clamp(cur.row, 1, b.nr);
  cur.column = std::clamp(std::abs(cur.column), 1, b.nc);
  if (LRGBLK(b, 3, b.c0 + 1, b.r0 + 1) != 0) return 2;
  BLKSDO(e, b, alpha);
  return 0;
}

int LRGSHW(ResPanel& panel, LargeBlock& b, const LargeScreens& screens) {
  Engine& e = *panel.engine;
  static const char title[] = "Large Correlation Matrix";
  panel.tTests = false;
  panel.layout = ResLayout::Square;
  panel.maySave = false;
  b.validCases = e.jobopt.validCases;
  for (;;) {
    if (LRGBLK(b, 3, 1, 1) != 0) return 1;
    BlockCursor cur;
    const int action = RESMNU(panel, title, static_cast<int>(sizeof title - 1));
    if (action == 1) {
      if (LRGBLK(b, 1, 1, 1) != 0) return 1;
      std::vector<float> sd = b.sd;
      SDFMT4(b.nv, sd.data(), nullptr, b.vcount.data(), b.validCases, b.pairwise, false, e.opt.ssN1);
      MSDTAB(panel, false, b.nv, b.mean.data(), sd.data(), b.vcount.data(), b.names.data(), 8);
      continue;
    }
    if (action != 2 && action != 3) return 1;
    auto* screen = action == 2 ? screens.matrix : screens.extended;
    if (!screen) continue;
    BLKSDO(e, b, *panel.alpha);
    TableBackdrop backdrop;  // the panel, under every block shown
    for (;;) {
      backdrop.beforeTable();
      const int key = screen(b, cur);
      if (key == 27 || b.nv <= kBlockSize) break;
      const int dir = EDGDIR(key, cur, b.nr, b.nc);
      if (dir == 0) break;
      const int rc = BLKSWP(e, b, cur, dir, *panel.alpha);
      if (rc == 1) break;
      if (rc == 2) return 1;
    }
  }
}

int LRGMAT(ResPanel& panel, CaseSource& src, const VarList& list, const std::int16_t* numbers,
           const char* names, SquareArrays& a, const LargeScreens& screens) {
  Engine& e = *panel.engine;
  const int nv = list.size();
  if (LRGALC(nv) != 0) return 1;
  struct Release {
    ~Release() {
      if (DISK().handle(kWorkUnit) != -1) {
        ENDFIL(kWorkUnit);
        YDELET(fieldName(FILNAM().name[kWorkUnit - 1]).c_str());
        FERROR() = 0;
      }
      LRGFRE();
    }
  } release;
  if (MATRUN(e, src, list, a) != 0) {
    if (e.jobopt.status == 4) e.warningCode = 3;
    return 1;
  }
  const std::int32_t size = static_cast<std::int32_t>(4 + 18 * static_cast<std::size_t>(nv) +
                                                      4 * sq(nv) * (e.opt.pairwise ? 4 : 1));
  if (screens.computing) screens.computing();
  if (NEWWRK(kWorkUnit, size) != 0) return 1;
  if (LRGWRT(e, a, numbers, names) != 0) return 1;
  LargeBlock b;
  LRGSHW(panel, b, screens);
  return 1;
}

}  // namespace zor::basic
