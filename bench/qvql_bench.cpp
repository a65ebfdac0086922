// Benchmark of a Quick VQL run: ten statements with a recode over 1,000,000 cases of 20
// variables of 8 bytes, 5 % of them missing.
//
//   qvql_bench write DIR [cases]   writes DIR/qvql.zor (seeded values, missing-data code -99;
//                                  v20 holds whole numbers 0..99 for the recode)
//   qvql_bench run DIR             reads it, compiles the program and runs it over the cases
//                                  in memory; prints the seconds of the run and a checksum of
//                                  the results (the sum of every valid value of v1 and v11-v19)
//                                  that bench/r_qvql.R prints for the same transformation.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "datamgmt/qvql.h"
#include "library/zorfil.h"

namespace {

constexpr int kVars = 20;
constexpr double kMissingCode = -99.0;

const char* const kProgram =
    "RECODE band; BEGIN LO..17 = 1; 18..39 = 2; 40..64 = 3; 65..HI = 4; MISSING = 9 END;\n"
    "v11 := v1 + v2 * 2;\n"
    "v12 := band(v20);\n"
    "v13 := Sqrt(Abs(v3)) - Log(1 + Abs(v4));\n"
    "IF v5 > 0 THEN v14 := v5 ELSE v14 := -v5;\n"
    "v15 := ValSum(v1, v5);\n"
    "v16 := (v6 + v7 + v8) / 3;\n"
    "v17 := Exp(v9 / 10);\n"
    "v18 := Round(v10 * 100) / 100;\n"
    "v19 := Value(v1) + Valid(v2);\n"
    "v1 := v1 * 1.5\n";

struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  double uniform() { return (static_cast<double>(next() >> 11) + 0.5) / 9007199254740992.0; }
};

std::string name(const std::string& dir) { return dir + "/qvql.zor"; }

void write(const std::string& dir, std::int32_t cases) {
  zor::zorfil::DataFile f;
  f.width = 8;
  for (int v = 0; v < kVars; ++v) {
    zor::zorfil::Variable var;
    var.name = zor::zorfil::padded("V" + std::to_string(v + 1), zor::zorfil::kNameLength);
    var.missing = zor::zorfil::Value::ofDouble(kMissingCode, 8);
    f.variables.push_back(var);
  }
  Rng rng{0x5EED2027u};
  f.records.reserve(static_cast<std::size_t>(cases) * kVars * 8);
  for (std::int32_t c = 0; c < cases; ++c) {
    for (int v = 0; v < kVars; ++v) {
      double x = v == kVars - 1 ? std::floor(rng.uniform() * 100) : (rng.uniform() - 0.5) * 40;
      if (rng.uniform() < 0.05) x = kMissingCode;
      auto bytes = zor::zorfil::Value::ofDouble(x, 8);
      f.records.insert(f.records.end(), bytes.bytes(), bytes.bytes() + 8);
    }
  }
  f.cases = cases;
  if (auto e = zor::zorfil::writeFile(f, name(dir))) {
    std::fprintf(stderr, "%s\n", e.text.c_str());
    std::exit(1);
  }
}

void run(const std::string& dir) {
  zor::zorfil::DataFile f;
  if (auto e = zor::zorfil::readFile(name(dir), f)) {
    std::fprintf(stderr, "%s\n", e.text.c_str());
    std::exit(1);
  }
  namespace q = zor::datmgmt::qvql;
  auto start = std::chrono::steady_clock::now();
  q::Program p;
  if (auto e = q::Compile(kProgram, f, p)) {
    std::fprintf(stderr, "compile error %d\n", e.code);
    std::exit(1);
  }
  q::Outcome out = q::Execute(p, f, {.seed = 1});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (out.error) {
    std::fprintf(stderr, "run-time error %d at case %d\n", out.error, out.caseNumber);
    std::exit(1);
  }
  long double sum = 0;
  for (std::int32_t c = 1; c <= f.cases; ++c)
    for (int j : {1, 11, 12, 13, 14, 15, 16, 17, 18, 19}) {
      double x = f.value(c, j).toDouble();
      if (x != kMissingCode) sum += x;
    }
  std::printf("zor qvql %d cases: %.3f s, checksum %.6Lf\n", f.cases, seconds, sum);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qvql_bench write|run DIR [cases]\n");
    return 2;
  }
  std::string what = argv[1], dir = argv[2];
  if (what == "write") write(dir, argc > 3 ? std::atoi(argv[3]) : 1000000);
  else run(dir);
  return 0;
}
