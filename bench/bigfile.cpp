// A data file past 2 GiB for the data manager's large-file run (bench/bigfile.sh).
//
//   bigfile write FILE [cases [variables]]  writes FILE: 8-byte values, 5,500,000 cases of 50
//       variables by default (2.2 GB). V1 is a scrambled key (a permutation of the case
//       numbers, for the sort), V2 the case number, Vj (j > 2) the case number + j / 100.
//   bigfile check FILE                       after a sort by V1 ascending: V1 runs 1, 2, ...
//       and every case's V2 and Vj agree with the case it came from; prints the first and
//       the last case.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/zorfil.h"

namespace {

[[noreturn]] void fail(const std::string& text) {
  std::fprintf(stderr, "bigfile: %s\n", text.c_str());
  std::exit(1);
}

// A permutation of 0..n-1: c -> (a c + b) mod n with a prime to n.
struct Scramble {
  std::uint64_t n, a = 2654435761u, b = 12345;
  explicit Scramble(std::uint64_t cases) : n(cases) {
    while (gcd(a % n, n) != 1) ++a;
  }
  static std::uint64_t gcd(std::uint64_t x, std::uint64_t y) { return y == 0 ? x : gcd(y, x % y); }
  std::uint64_t operator()(std::uint64_t c) const { return (a % n * c + b) % n; }
};

void putDouble(std::uint8_t* at, double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, 8);
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

double getDouble(const std::uint8_t* at) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= std::uint64_t{at[i]} << (8 * i);
  double x;
  std::memcpy(&x, &bits, 8);
  return x;
}

void write(const std::string& path, std::int32_t cases, int vars) {
  zor::zorfil::DataFile f;
  f.width = 8;
  f.headerText = zor::zorfil::padded("bigfile: a data file past 2 GiB", zor::zorfil::kHeaderText);
  for (int v = 1; v <= vars; ++v) {
    zor::zorfil::Variable var;
    var.name = zor::zorfil::padded("V" + std::to_string(v), zor::zorfil::kNameLength);
    var.columnWidth = 12;
    var.missing = zor::zorfil::Value::ofDouble(-9999.0, 8);
    f.variables.push_back(var);
  }
  std::vector<std::uint8_t> head;
  if (zor::zorfil::writeHead(f, head)) fail("header not written");
  for (int i = 0; i < 4; ++i) head[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(cases) >> (8 * i));
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) fail(path + ": " + std::strerror(errno));
  std::fwrite(head.data(), 1, head.size(), out);
  const Scramble key(static_cast<std::uint64_t>(cases));
  const std::size_t length = static_cast<std::size_t>(vars) * 8;
  constexpr std::int32_t kBatch = 4096;
  std::vector<std::uint8_t> batch(length * kBatch);
  for (std::int32_t c0 = 0; c0 < cases; c0 += kBatch) {
    const std::int32_t n = std::min(kBatch, cases - c0);
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t c = c0 + k + 1;
      std::uint8_t* rec = batch.data() + static_cast<std::size_t>(k) * length;
      putDouble(rec, static_cast<double>(key(static_cast<std::uint64_t>(c - 1)) + 1));
      putDouble(rec + 8, c);
      for (int v = 3; v <= vars; ++v) putDouble(rec + 8 * (v - 1), c + v / 100.0);
    }
    if (std::fwrite(batch.data(), 1, length * static_cast<std::size_t>(n), out) != length * static_cast<std::size_t>(n))
      fail(path + ": not written");
  }
  if (std::fclose(out) != 0) fail(path + ": not written");
}

void check(const std::string& path) {
  zor::zorfil::DataFile f;
  if (zor::zorfil::readFile(path, f)) fail(path + ": no data file");
  const std::size_t length = static_cast<std::size_t>(f.recordLength());
  const int vars = static_cast<int>(f.variables.size());
  const Scramble key(static_cast<std::uint64_t>(f.cases));
  for (std::int32_t c = 1; c <= f.cases; ++c) {
    const std::uint8_t* rec = f.records.data() + static_cast<std::size_t>(c - 1) * length;
    const double k = getDouble(rec), from = getDouble(rec + 8);
    if (k != c) fail("case " + std::to_string(c) + ": V1 is " + std::to_string(k));
    if (static_cast<double>(key(static_cast<std::uint64_t>(from) - 1) + 1) != k)
      fail("case " + std::to_string(c) + ": V2 does not belong to its key");
    for (int v = 3; v <= vars; ++v)
      if (getDouble(rec + 8 * (v - 1)) != from + v / 100.0) fail("case " + std::to_string(c) + ": a value moved apart");
  }
  for (std::int32_t c : {1, f.cases}) {
    const std::uint8_t* rec = f.records.data() + static_cast<std::size_t>(c - 1) * length;
    std::printf("case %d: V1 %.0f V2 %.0f V3 %.2f V%d %.2f\n", c, getDouble(rec), getDouble(rec + 8), getDouble(rec + 16),
                vars, getDouble(rec + 8 * (vars - 1)));
  }
  std::printf("%d cases sorted by V1, every record whole\n", f.cases);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "write") {
    write(argv[2], argc > 3 ? std::atoi(argv[3]) : 5500000, argc > 4 ? std::atoi(argv[4]) : 50);
  } else if (argc >= 3 && std::string(argv[1]) == "check") {
    check(argv[2]);
  } else {
    std::fprintf(stderr, "usage: %s write FILE [cases [variables]] | check FILE\n", argv[0]);
    return 2;
  }
  return 0;
}
