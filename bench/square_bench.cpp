// Benchmark of the square correlation kernels end to end from a data file.
//
//   square_bench write DIR [cases]   writes DIR/full.zor and DIR/missing.zor: data files of 50
//                                    variables of seeded 8-byte values; the second has 10 % of
//                                    its values replaced by the missing-data code -99
//   square_bench run DIR [cases]     computes the double casewise matrix of full.zor and the
//                                    double pairwise matrix of missing.zor through the module's
//                                    header check, case reader and kernels, timing each from
//                                    opening the file, and prints the seconds and the largest
//                                    relative difference of r from a long-double two-pass
//                                    reference.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "basicstats/casesource.h"
#include "basicstats/engine.h"
#include "basicstats/hdrchk.h"
#include "basicstats/modblk.h"
#include "basicstats/rdcase.h"
#include "basicstats/square.h"
#include "library/zorblk.h"
#include "library/zorfil.h"
#include "platform/console.h"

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

// Names the data file in ZOR and checks it as the module's data file on its unit.
void openDataFile(const std::string& path) {
  auto& z = zor::ZOR();
  if (path.size() > 40) {
    std::fprintf(stderr, "%s: name longer than 40 characters\n", path.c_str());
    std::exit(1);
  }
  std::memset(z.dataFileName, ' ', sizeof z.dataFileName);
  std::memcpy(z.dataFileName, path.data(), path.size());
  z.dataFileState = kDataNamed;
  if (checkDataFile(21) != 0) {
    std::fprintf(stderr, "%s: not a usable data file\n", path.c_str());
    std::exit(1);
  }
}

// The header of a data file of kVars 8-byte variables with the missing-data code -99.
std::vector<std::uint8_t> dataFileHeader(std::int32_t cases) {
  zor::zorfil::DataFile f;
  f.width = 8;
  f.headerText = zor::zorfil::padded("square_bench data", zor::zorfil::kHeaderText);
  for (int v = 0; v < kVars; ++v) {
    zor::zorfil::Variable var;
    char name[16];
    std::snprintf(name, sizeof name, "V%d", v + 1);
    var.name = zor::zorfil::padded(name, zor::zorfil::kNameLength);
    var.missing = zor::zorfil::Value::ofDouble(kMissingCode, 8);
    f.variables.push_back(var);
  }
  std::vector<std::uint8_t> out;
  if (zor::zorfil::write(f, out)) {
    std::fprintf(stderr, "header not written\n");
    std::exit(1);
  }
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(cases) >> (8 * i));
  return out;
}

void writeFiles(const std::string& dir, std::int32_t cases) {
  Rng rng{0x5EED2026u};
  Rng miss{0xAB5E17u};
  std::FILE* full = std::fopen((dir + "/full.zor").c_str(), "wb");
  std::FILE* md = std::fopen((dir + "/missing.zor").c_str(), "wb");
  if (!full || !md) {
    std::perror("write");
    std::exit(1);
  }
  const std::vector<std::uint8_t> head = dataFileHeader(cases);
  std::fwrite(head.data(), 1, head.size(), full);
  std::fwrite(head.data(), 1, head.size(), md);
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
  openDataFile(path);
  DataFileCases src;
  src.DATRWD();
  CaseRecord rec;
  for (std::int32_t c = 0; c < cases; ++c) {
    if (src.RDCASE(c + 1, rec) == 2) {
      std::fprintf(stderr, "%s: case %d not read\n", path.c_str(), c + 1);
      std::exit(1);
    }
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
  openDataFile(path);
  if (BAS().cases != cases) {
    std::fprintf(stderr, "%s: %d cases, not %d\n", path.c_str(), BAS().cases, cases);
    std::exit(1);
  }
  DataFileCases src;
  VarList list;
  for (int v = 0; v < kVars; ++v) {
    list.slot.push_back(v);
    std::array<std::uint8_t, 8> code{};
    std::memcpy(code.data(), DATSEC().missing + 8 * v, 8);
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
  zor::platform::setConsole(std::make_unique<zor::platform::HeadlessConsole>());
  const std::int32_t cases = argc > 3 ? std::atoi(argv[3]) : 1000000;
  if (cmd == "write") {
    writeFiles(dir, cases);
    return 0;
  }
  const Timed cw = runKernel(dir + "/full.zor", cases, false);
  const Timed pw = runKernel(dir + "/missing.zor", cases, true);
  const std::vector<double> full = loadAll(dir + "/full.zor", cases);
  const std::vector<long double> refCw = referenceR(full, cases, true);
  const std::vector<double> md = loadAll(dir + "/missing.zor", cases);
  const std::vector<long double> refPw = referenceR(md, cases, false);
  double abs8, abs4, absPw;
  const double rel8 = maxRelDiff(cw.a, refCw, true, &abs8), rel4 = maxRelDiff(cw.a, refCw, false, &abs4);
  const double relPw = maxRelDiff(pw.a, refPw, false, &absPw);
  std::printf("zor casewise double, full.zor     %8.3f s   max rel diff of r %.2e (abs %.2e); 8-byte accumulators %.2e\n",
              cw.seconds, rel4, abs4, rel8);
  std::printf("zor pairwise double, missing.zor  %8.3f s   max rel diff of r %.2e (abs %.2e)\n", pw.seconds,
              relPw, absPw);
  return 0;
}
