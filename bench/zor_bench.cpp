// Benchmark jobs of the suite, end to end from data files.
//
//   zor_bench write DIR [cases [code]]  writes into DIR (made when missing):
//       full.zor     50 variables x cases of seeded 8-byte values
//       missing.zor  the same with 10 % of the values replaced by the missing-data code
//                    (default -99)
//       groups.zor   2 grouping variables (codes 1-5 and 1-4) and 8 dependents x cases
//       sort.zor     20 variables x 1.6 cases
//   zor_bench time DIR JOB [runs]       the median seconds of runs (default 5) of one job:
//       casewise  double casewise square matrix of full.zor (header check, reader, kernels)
//       pairwise  double pairwise square matrix of missing.zor
//       descr     descriptive statistics of full.zor
//       brkdwn    breakdown of groups.zor by both factors (both passes) with the analysis of
//                 variance of every dependent
//       ttest     t-test of groups.zor's 8 dependents between codes 1 and 2 of variable 1
//       sort      the data manager's sort of sort.zor by variable 1, in memory
//       read:NAME one read of DIR/NAME from the page cache
//   zor_bench check DIR [cases]         the largest relative difference of r from a
//                                        long-double two-pass reference, both matrices; the
//                                        missing-data codes are read from the files
//   zor_bench mdcode FILE               the missing-data code of variable 1 of a data file
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "basicstats/core/anova.h"
#include "basicstats/brkdwn.h"
#include "basicstats/core/casesource.h"
#include "basicstats/descr.h"
#include "basicstats/core/engine.h"
#include "basicstats/hdrchk.h"
#include "basicstats/modblk.h"
#include "basicstats/rdcase.h"
#include "basicstats/core/square.h"
#include "basicstats/core/ttest.h"
#include "datamgmt/sort.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "library/zorfil.h"
#include "platform/console.h"

using namespace zor::basic;

namespace {

constexpr int kVars = 50;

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

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "zor_bench: %s\n", what.c_str());
  std::exit(1);
}

void putLE(unsigned char* p, double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int b = 0; b < 8; ++b) p[b] = static_cast<unsigned char>(u >> (8 * b));
}

// Names the data file in ZOR and checks it as the module's data file on its unit.
void openDataFile(const std::string& path) {
  auto& z = zor::ZOR();
  if (path.size() > 40) fail(path + ": name longer than 40 characters (use a shorter DIR)");
  std::memset(z.dataFileName, ' ', sizeof z.dataFileName);
  std::memcpy(z.dataFileName, path.data(), path.size());
  z.dataFileState = kDataNamed;
  if (checkDataFile(21) != 0) fail(path + ": not a usable data file");
}

// The header of a data file of 8-byte variables with one missing-data code.
std::vector<std::uint8_t> dataFileHeader(int vars, std::int32_t cases, double code) {
  zor::zorfil::DataFile f;
  f.width = 8;
  f.headerText = zor::zorfil::padded("zor_bench data", zor::zorfil::kHeaderText);
  for (int v = 0; v < vars; ++v) {
    zor::zorfil::Variable var;
    char name[16];
    std::snprintf(name, sizeof name, "V%d", v + 1);
    var.name = zor::zorfil::padded(name, zor::zorfil::kNameLength);
    var.missing = zor::zorfil::Value::ofDouble(code, 8);
    f.variables.push_back(var);
  }
  std::vector<std::uint8_t> out;
  if (zor::zorfil::write(f, out)) fail("header not written");
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(cases) >> (8 * i));
  return out;
}

// Writes a data file whose case c gets its values from row(c, values).
void writeData(const std::string& path, int vars, std::int32_t cases, double code,
               const std::function<void(std::int32_t, double*)>& row) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail(path + ": " + std::strerror(errno));
  const std::vector<std::uint8_t> head = dataFileHeader(vars, cases, code);
  std::fwrite(head.data(), 1, head.size(), f);
  std::vector<double> x(static_cast<std::size_t>(vars));
  std::vector<unsigned char> bytes(x.size() * 8);
  for (std::int32_t c = 0; c < cases; ++c) {
    row(c, x.data());
    for (int v = 0; v < vars; ++v) putLE(&bytes[static_cast<std::size_t>(v) * 8], x[static_cast<std::size_t>(v)]);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
  }
  if (std::fclose(f) != 0) fail(path + ": not written");
}

void writeFiles(const std::string& dir, std::int32_t cases, double code) {
  std::filesystem::create_directories(dir);
  // Two common factors with loadings that vary by variable, offsets and scales of all sizes.
  auto correlated = [](Rng& rng, double* x) {
    const double f1 = rng.normal(), f2 = rng.normal();
    for (int v = 0; v < kVars; ++v) {
      const double l1 = 0.3 + 0.6 * ((v * 7) % 10) / 10.0, l2 = ((v * 3) % 5 - 2) * 0.2;
      x[v] = (10.0 + v) * (1.0 + 0.1 * v) + (1.0 + v % 4) * (l1 * f1 + l2 * f2 + rng.normal());
    }
  };
  Rng a{0x5EED2026u};
  writeData(dir + "/full.zor", kVars, cases, code, [&](std::int32_t, double* x) { correlated(a, x); });
  Rng b{0x5EED2026u}, miss{0xAB5E17u};
  writeData(dir + "/missing.zor", kVars, cases, code, [&](std::int32_t, double* x) {
    correlated(b, x);
    for (int v = 0; v < kVars; ++v)
      if (miss.uniform() < 0.1) x[v] = code;
  });
  Rng g{0x6A0C5u};
  writeData(dir + "/groups.zor", 10, cases, code, [&](std::int32_t, double* x) {
    x[0] = 1 + static_cast<double>(g.next() % 5);
    x[1] = 1 + static_cast<double>(g.next() % 4);
    for (int v = 2; v < 10; ++v) x[v] = 50.0 + 3.0 * x[0] - 2.0 * x[1] + 10.0 * g.normal();
  });
  Rng s{0x50F7u};
  writeData(dir + "/sort.zor", 20, static_cast<std::int32_t>(cases * 1.6), code,
            [&](std::int32_t, double* x) {
              for (int v = 0; v < 20; ++v) x[v] = std::floor(s.uniform() * 1.0e6);
            });
}

// Every variable of the module's data file as a list, with the file's missing-data codes.
VarList wholeList() {
  VarList list;
  for (int v = 0; v < BAS().variables; ++v) {
    list.slot.push_back(v);
    std::array<std::uint8_t, 8> code{};
    std::memcpy(code.data(), DATSEC().missing + 8 * v, 8);
    list.mdcode.push_back(code);
  }
  return list;
}

double seconds(const std::function<void()>& job) {
  const auto start = std::chrono::steady_clock::now();
  job();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One double-precision square matrix of a file, from opening it.
void squareJob(const std::string& path, bool pairwise, SquareArrays& a) {
  openDataFile(path);
  DataFileCases src;
  Engine e;
  e.opt = {true, pairwise, false, false};
  ACCRST(e);
  const int rc = MATCMP(e, src, wholeList(), a);
  if (rc == 1 || rc == 3) fail("MATCMP returned " + std::to_string(rc));
}

void descrJob(const std::string& path, DescTable& t) {
  openDataFile(path);
  DataFileCases src;
  Engine e;
  if (DESCMP(e, src, wholeList(), DescOptions{}, t) != 0) fail("DESCMP stopped");
}

void breakdownJob(const std::string& path) {
  openDataFile(path);
  DataFileCases src;
  const VarList all = wholeList();
  BdData d;
  for (int i = 0; i < 2; ++i) {
    d.indep.slot.push_back(all.slot[static_cast<std::size_t>(i)]);
    d.indep.mdcode.push_back(all.mdcode[static_cast<std::size_t>(i)]);
    d.indepNumbers.push_back(static_cast<std::int16_t>(i + 1));
  }
  for (int i = 2; i < all.size(); ++i) {
    d.dep.slot.push_back(all.slot[static_cast<std::size_t>(i)]);
    d.dep.mdcode.push_back(all.mdcode[static_cast<std::size_t>(i)]);
    d.depNumbers.push_back(static_cast<std::int16_t>(i + 1));
  }
  if (BDPAS1(src, d) != 0) fail("BDPAS1 stopped");
  if (BDPAS2(src, d) != 0) fail("BDPAS2 stopped");
  const std::int16_t chosen[2] = {0, 1};
  for (int j = 0; j < d.dep.size(); ++j) {
    const auto off = static_cast<std::size_t>(j) * static_cast<std::size_t>(d.cells);
    const AnovaResult r = BDANOR(2, chosen, 2, d.ncodes.data(), d.W.data() + off, d.M.data() + off,
                                 d.V.data() + off);
    if (r.k == 0) fail("no groups");
  }
}

void ttestJob(const std::string& path) {
  openDataFile(path);
  DataFileCases src;
  const VarList all = wholeList();
  TtindSplit split{all.slot[0], all.mdcode[0], 1.0f, 2.0f};
  VarList deps;
  for (int i = 2; i < all.size(); ++i) {
    deps.slot.push_back(all.slot[static_cast<std::size_t>(i)]);
    deps.mdcode.push_back(all.mdcode[static_cast<std::size_t>(i)]);
  }
  Engine e;
  e.opt.pairwise = true;
  ACCRST(e);
  TtindTable t;
  TtindWeights w;
  if (!TTPASS(e, src, split, deps, t, w)) fail("TTPASS stopped");
  for (int j = 1; j <= t.nv; ++j) {
    std::int32_t n1 = 0, n2 = 0;
    TTCNTS(n1, n2, w.W[static_cast<std::size_t>(2 * j - 2)], w.W[static_cast<std::size_t>(2 * j - 1)]);
    TTROW(e, t, j, w.W[static_cast<std::size_t>(2 * j - 2)], w.W[static_cast<std::size_t>(2 * j - 1)], n1, n2);
  }
}

void readJob(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) fail(path + ": " + std::strerror(errno));
  std::vector<char> buf(std::size_t{1} << 20);
  while (::read(fd, buf.data(), buf.size()) > 0) {
  }
  ::close(fd);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

double timeJob(const std::string& dir, const std::string& job, int runs) {
  std::vector<double> times;
  if (job == "sort") {
    zor::zorfil::DataFile f;
    if (zor::zorfil::readFile(dir + "/sort.zor", f)) fail("sort.zor not read");
    for (int r = 0; r < runs; ++r) {
      zor::zorfil::DataFile copy = f;
      times.push_back(seconds([&] { zor::datmgmt::SortCases(copy, {zor::datmgmt::SortKey{1, false, false}}); }));
    }
    return median(times);
  }
  for (int r = 0; r < runs; ++r) {
    SquareArrays a;
    if (job == "casewise")
      times.push_back(seconds([&] { squareJob(dir + "/full.zor", false, a); }));
    else if (job == "pairwise")
      times.push_back(seconds([&] { squareJob(dir + "/missing.zor", true, a); }));
    else if (job == "descr")
      times.push_back(seconds([&] {
        DescTable t;
        descrJob(dir + "/full.zor", t);
      }));
    else if (job == "brkdwn")
      times.push_back(seconds([&] { breakdownJob(dir + "/groups.zor"); }));
    else if (job == "ttest")
      times.push_back(seconds([&] { ttestJob(dir + "/groups.zor"); }));
    else if (job.rfind("read:", 0) == 0)
      times.push_back(seconds([&] { readJob(dir + "/" + job.substr(5)); }));
    else
      fail("no job " + job);
  }
  return median(times);
}

// The values of every case of the module's data file, and its missing-data codes.
std::vector<double> loadAll(const std::string& path, std::vector<double>& codes) {
  openDataFile(path);
  const std::int32_t cases = BAS().cases;
  const int nv = BAS().variables;
  codes.resize(static_cast<std::size_t>(nv));
  for (int v = 0; v < nv; ++v) codes[static_cast<std::size_t>(v)] = valueAsDouble(DATSEC().missing + 8 * v, 8);
  std::vector<double> x(static_cast<std::size_t>(cases) * nv);
  DataFileCases src;
  src.DATRWD();
  CaseRecord rec;
  for (std::int32_t c = 0; c < cases; ++c) {
    if (src.RDCASE(c + 1, rec) == 2) fail(path + ": case " + std::to_string(c + 1) + " not read");
    for (int v = 0; v < nv; ++v)
      x[static_cast<std::size_t>(c) * nv + v] = valueAsDouble(rec.values + v * 8, 8);
  }
  return x;
}

// Long-double two-pass r of every pair; casewise over complete cases, else per pair. Rows of
// the triangle are shared out over threads.
std::vector<long double> referenceR(const std::vector<double>& x, const std::vector<double>& codes,
                                    bool casewise) {
  const int nv = static_cast<int>(codes.size());
  const std::size_t cases = x.size() / codes.size();
  auto missing = [&](std::size_t c, int v) { return x[c * nv + v] == codes[static_cast<std::size_t>(v)]; };
  std::vector<long double> r(static_cast<std::size_t>(TRISIZ(nv)), 1);
  std::vector<unsigned char> complete(cases);
  for (std::size_t c = 0; c < cases; ++c) {
    bool all = true;
    for (int v = 0; v < nv; ++v) all = all && !missing(c, v);
    complete[c] = all;
  }
  auto rowsOf = [&](int first, int step) {
    for (int i = first; i < nv; i += step) {
      std::vector<long double> W(i, 0), si(i, 0), sj(i, 0), sxx(i, 0), syy(i, 0), sxy(i, 0);
      for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t c = 0; c < cases; ++c) {
          if ((casewise && !complete[c]) || missing(c, i)) continue;
          const double* row = &x[c * nv];
          for (int j = 0; j < i; ++j) {
            if (missing(c, j)) continue;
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
  const int nt = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (int t = 0; t < nt; ++t) pool.emplace_back(rowsOf, t, nt);
  for (auto& t : pool) t.join();
  return r;
}

// Largest relative difference of r from the reference (and the largest absolute one).
double maxRelDiff(int nv, const SquareArrays& a, const std::vector<long double>& ref, bool eightByte,
                  double& absMax) {
  long double worst = 0, worstAbs = 0;
  for (int i = 0; i < nv; ++i)
    for (int j = 0; j < i; ++j) {
      const int k = packedIndex(i, j);
      const long double got = eightByte ? a.coef8[k] : a.coef[k];
      const long double d = std::fabs(got - ref[k]);
      worst = std::max(worst, d / std::fabs(ref[k]));
      worstAbs = std::max(worstAbs, d);
    }
  absMax = static_cast<double>(worstAbs);
  return static_cast<double>(worst);
}

void check(const std::string& dir) {
  SquareArrays cw, pw;
  squareJob(dir + "/full.zor", false, cw);
  squareJob(dir + "/missing.zor", true, pw);
  std::vector<double> codes;
  const std::vector<double> full = loadAll(dir + "/full.zor", codes);
  const std::vector<long double> refCw = referenceR(full, codes, true);
  const std::vector<double> md = loadAll(dir + "/missing.zor", codes);
  const std::vector<long double> refPw = referenceR(md, codes, false);
  const int nv = static_cast<int>(codes.size());
  double abs8, abs4, absPw;
  const double rel8 = maxRelDiff(nv, cw, refCw, true, abs8), rel4 = maxRelDiff(nv, cw, refCw, false, abs4);
  const double relPw = maxRelDiff(nv, pw, refPw, false, absPw);
  std::printf("casewise: max rel diff of r %.2e (abs %.2e) stored 4-byte; %.2e in the 8-byte accumulators\n",
              rel4, abs4, rel8);
  std::printf("pairwise: max rel diff of r %.2e (abs %.2e) stored 4-byte\n", relPw, absPw);
  // Descriptives of the file with missing values: means and SS/N deviations against a
  // long-double two-pass reference over each variable's valid values.
  DescTable t;
  descrJob(dir + "/missing.zor", t);
  double relMean = 0, relSd = 0;
  const std::size_t cases = md.size() / codes.size();
  for (int v = 0; v < nv; ++v) {
    long double W = 0, s = 0, ss = 0;
    for (int pass = 0; pass < 2; ++pass)
      for (std::size_t c = 0; c < cases; ++c) {
        const double x = md[c * static_cast<std::size_t>(nv) + static_cast<std::size_t>(v)];
        if (x == codes[static_cast<std::size_t>(v)]) continue;
        if (pass == 0) W += 1, s += x;
        else ss += (x - s / W) * (x - s / W);
      }
    const long double mean = s / W, sd = std::sqrt(ss / W);
    relMean = std::max(relMean, static_cast<double>(std::fabs(t.at(v + 1, kDescMean) - mean) / std::fabs(mean)));
    relSd = std::max(relSd, static_cast<double>(std::fabs(t.at(v + 1, kDescSD) - sd) / sd));
  }
  std::printf("descriptives: max rel diff of the mean %.2e, of the SD %.2e (8-byte)\n", relMean, relSd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s write|time|check|mdcode ...\n", argv[0]);
    return 2;
  }
  const std::string cmd = argv[1], dir = argv[2];
  zor::platform::setConsole(std::make_unique<zor::platform::HeadlessConsole>());
  zor::INIMEM();  // the save area of the progress windows
  if (cmd == "write") {
    writeFiles(dir, argc > 3 ? std::atoi(argv[3]) : 1000000, argc > 4 ? std::atof(argv[4]) : -99.0);
  } else if (cmd == "time" && argc > 3) {
    std::printf("%.4f\n", timeJob(dir, argv[3], argc > 4 ? std::max(1, std::atoi(argv[4])) : 5));
  } else if (cmd == "check") {
    check(dir);
  } else if (cmd == "mdcode") {
    zor::zorfil::DataFile f;
    if (zor::zorfil::readFileHeader(dir, f) || f.variables.empty()) fail(dir + ": no data file");
    std::printf("%.17g\n", f.variables[0].missing.toDouble());
  } else {
    std::fprintf(stderr, "usage: %s write|time|check|mdcode ...\n", argv[0]);
    return 2;
  }
  return 0;
}
