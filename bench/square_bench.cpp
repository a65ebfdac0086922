// Benchmark of the square correlation kernels end to end from a data file.
//
//   square_bench write DIR [cases]   writes DIR/full.bin and DIR/missing.bin: 50 variables of
//                                    seeded 8-byte little-endian values, case by case; the second
//                                    copy has 10 % of its values replaced by the missing code -99
//   square_bench run DIR [cases]     computes the double casewise matrix of full.bin and the
//                                    double pairwise matrix of missing.bin through the file
//                                    reader and the kernels, timing each from opening the file,
//                                    and prints the seconds and the largest relative difference
//                                    of r from a long-double two-pass reference.
//
// The file reader here stands in for the module's case reader until that exists.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "basicstats/casesource.h"
#include "basicstats/engine.h"
#include "basicstats/square.h"

using namespace zor::basic;

namespace {

constexpr int kVars = 50;
constexpr double kMissingCode = -99.0;

// Seeded generator of its own, so the files are the same everywhere.
struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  double uniform() { return (static_cast<double>(next() >> 11) + 0.5) / 9007199254740992.0; }
  double normal() {
    const double u = uniform(), v = uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
  }
};

void putLE(unsigned char* p, double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int b = 0; b < 8; ++b) p[b] = static_cast<unsigned char>(u >> (8 * b));
}

// Streams case records from a file of little-endian 8-byte values, a block of cases at a time.
class BinaryFileCases : public CaseSource {
 public:
  BinaryFileCases(const std::string& path, int nv, std::int32_t cases)
      : f_(std::fopen(path.c_str(), "rb")), nv_(nv), cases_(cases),
        buf_(static_cast<std::size_t>(nv) * 8 * kBlock) {
    if (!f_) {
      std::perror(path.c_str());
      std::exit(1);
    }
  }
  ~BinaryFileCases() override { std::fclose(f_); }
  int width() const override { return 8; }
  std::int32_t caseCount() const override { return cases_; }
  void DATRWD() override {
    std::fseek(f_, 0, SEEK_SET);
    inBuf_ = next_ = 0;
  }
  int RDCASE(std::int32_t, CaseRecord& rec) override {
    if (next_ == inBuf_) {
      const std::size_t rec8 = static_cast<std::size_t>(nv_) * 8;
      inBuf_ = std::fread(buf_.data(), rec8, kBlock, f_);
      next_ = 0;
      if (inBuf_ == 0) return 2;
    }
    rec.values = buf_.data() + next_ * static_cast<std::size_t>(nv_) * 8;
    rec.w4 = 1.0f;
    rec.w8 = 1.0;
    ++next_;
    return 0;
  }

 private:
  static constexpr std::size_t kBlock = 4096;
  std::FILE* f_;
  int nv_;
  std::int32_t cases_;
  std::vector<unsigned char> buf_;
  std::size_t inBuf_ = 0, next_ = 0;
};

void writeFiles(const std::string& dir, std::int32_t cases) {
  Rng rng{0x5EED2026u};
  Rng miss{0xAB5E17u};
  std::FILE* full = std::fopen((dir + "/full.bin").c_str(), "wb");
  std::FILE* md = std::fopen((dir + "/missing.bin").c_str(), "wb");
  if (!full || !md) {
    std::perror("write");
    std::exit(1);
  }
  std::vector<unsigned char> a(kVars * 8), b(kVars * 8);
  for (std::int32_t c = 0; c < cases; ++c) {
    const double f1 = rng.normal(), f2 = rng.normal();
    for (int v = 0; v < kVars; ++v) {
      // Two common factors with loadings that vary by variable, offsets and scales of all sizes.
      const double l1 = 0.3 + 0.6 * ((v * 7) % 10) / 10.0, l2 = ((v * 3) % 5 - 2) * 0.2;
      const double x = (10.0 + v) * (1.0 + 0.1 * v) + (1.0 + v % 4) * (l1 * f1 + l2 * f2 + rng.normal());
      putLE(&a[v * 8], x);
      putLE(&b[v * 8], miss.uniform() < 0.1 ? kMissingCode : x);
    }
    std::fwrite(a.data(), 1, a.size(), full);
    std::fwrite(b.data(), 1, b.size(), md);
  }
  std::fclose(full);
  std::fclose(md);
}

std::vector<double> loadAll(const std::string& path, std::int32_t cases) {
  std::vector<double> x(static_cast<std::size_t>(cases) * kVars);
  BinaryFileCases src(path, kVars, cases);
  src.DATRWD();
  CaseRecord rec;
  for (std::int32_t c = 0; c < cases; ++c) {
    src.RDCASE(c + 1, rec);
    for (int v = 0; v < kVars; ++v) x[static_cast<std::size_t>(c) * kVars + v] = valueAsDouble(rec.values + v * 8, 8);
  }
  return x;
}

// Long-double two-pass r of every pair; casewise over complete cases, else per pair. Rows of
// the triangle are shared out over threads (the reference only; the kernels run alone).
std::vector<long double> referenceR(const std::vector<double>& x, std::int32_t cases, bool casewise) {
  const int np = TRISIZ(kVars);
  std::vector<long double> r(np, 1);
  std::vector<unsigned char> complete(static_cast<std::size_t>(cases));
  for (std::int32_t c = 0; c < cases; ++c) {
    bool all = true;
    for (int v = 0; v < kVars; ++v) all &= x[static_cast<std::size_t>(c) * kVars + v] != kMissingCode;
    complete[c] = all;
  }
  auto rowsOf = [&](int first, int step) {
    for (int i = first; i < kVars; i += step) {
      std::vector<long double> W(i, 0), si(i, 0), sj(i, 0), sxx(i, 0), syy(i, 0), sxy(i, 0);
      for (int pass = 0; pass < 2; ++pass) {
        for (std::int32_t c = 0; c < cases; ++c) {
          if (casewise && !complete[c]) continue;
          const double* row = &x[static_cast<std::size_t>(c) * kVars];
          if (row[i] == kMissingCode) continue;
          for (int j = 0; j < i; ++j) {
            if (row[j] == kMissingCode) continue;
            if (pass == 0) {
              W[j] += 1;
              si[j] += row[i];
              sj[j] += row[j];
            } else {
              const long double dx = row[i] - si[j], dy = row[j] - sj[j];
              sxx[j] += dx * dx;
              syy[j] += dy * dy;
              sxy[j] += dx * dy;
            }
          }
        }
        if (pass == 0)
          for (int j = 0; j < i; ++j) si[j] /= W[j], sj[j] /= W[j];
      }
      for (int j = 0; j < i; ++j) r[packedIndex(i, j)] = sxy[j] / std::sqrt(sxx[j] * syy[j]);
    }
  };
  const int nt = 8;
  std::vector<std::thread> pool;
  for (int t = 0; t < nt; ++t) pool.emplace_back(rowsOf, t, nt);
  for (auto& t : pool) t.join();
  return r;
}

struct Timed {
  double seconds;
  SquareArrays a;
  Engine e;
};

Timed runKernel(const std::string& path, std::int32_t cases, bool pairwise) {
  Timed t;
  const auto start = std::chrono::steady_clock::now();
  BinaryFileCases src(path, kVars, cases);
  VarList list;
  for (int v = 0; v < kVars; ++v) {
    list.slot.push_back(v);
    std::array<std::uint8_t, 8> code{};
    putLE(code.data(), kMissingCode);
    list.mdcode.push_back(code);
  }
  t.e.opt = {true, pairwise, false, false};
  ACCRST(t.e);
  const int rc = MATCMP(t.e, src, list, t.a);
  t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (rc == 1 || rc == 3) std::fprintf(stderr, "MATCMP returned %d\n", rc);
  return t;
}

// Largest relative difference of r from the reference (and the largest absolute one in absMax).
double maxRelDiff(const SquareArrays& a, const std::vector<long double>& ref, bool eightByte,
                  double* absMax = nullptr) {
  long double worst = 0, worstAbs = 0;
  for (int i = 0; i < kVars; ++i)
    for (int j = 0; j < i; ++j) {
      const int k = packedIndex(i, j);
      const long double got = eightByte ? a.coef8[k] : a.coef[k];
      const long double d = std::fabs(got - ref[k]);
      if (d / std::fabs(ref[k]) > worst) worst = d / std::fabs(ref[k]);
      if (d > worstAbs) worstAbs = d;
    }
  if (absMax) *absMax = static_cast<double>(worstAbs);
  return static_cast<double>(worst);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s write|run DIR [cases]\n", argv[0]);
    return 2;
  }
  const std::string cmd = argv[1], dir = argv[2];
  const std::int32_t cases = argc > 3 ? std::atoi(argv[3]) : 1000000;
  if (cmd == "write") {
    writeFiles(dir, cases);
    return 0;
  }
  const Timed cw = runKernel(dir + "/full.bin", cases, false);
  const Timed pw = runKernel(dir + "/missing.bin", cases, true);
  const std::vector<double> full = loadAll(dir + "/full.bin", cases);
  const std::vector<long double> refCw = referenceR(full, cases, true);
  const std::vector<double> md = loadAll(dir + "/missing.bin", cases);
  const std::vector<long double> refPw = referenceR(md, cases, false);
  double abs8, abs4, absPw;
  const double rel8 = maxRelDiff(cw.a, refCw, true, &abs8), rel4 = maxRelDiff(cw.a, refCw, false, &abs4);
  const double relPw = maxRelDiff(pw.a, refPw, false, &absPw);
  std::printf("zor casewise double, full.bin     %8.3f s   max rel diff of r %.2e (abs %.2e); 8-byte accumulators %.2e\n",
              cw.seconds, rel4, abs4, rel8);
  std::printf("zor pairwise double, missing.bin  %8.3f s   max rel diff of r %.2e (abs %.2e)\n", pw.seconds,
              relPw, absPw);
  return 0;
}
