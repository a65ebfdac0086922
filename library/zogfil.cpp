// Graph-data files (see zogfil.h).
#include "library/zogfil.h"

#include <bit>
#include <cstring>

namespace zor::zogfil {
namespace {

constexpr std::uint8_t kSignature[4] = {0x05, 0x04, 0x03, 0x06};

int pointCount(const Series& s) { return s.record[28] | s.record[29] << 8; }

struct Reader {
  const std::vector<std::uint8_t>& bytes;
  std::size_t at = 0;
  bool failed = false;
  const std::uint8_t* take(std::size_t n) {
    if (failed || n > bytes.size() - at) {
      failed = true;
      return nullptr;
    }
    const std::uint8_t* p = bytes.data() + at;
    at += n;
    return p;
  }
  template <std::size_t N>
  void into(std::array<std::uint8_t, N>& a) {
    if (const std::uint8_t* p = take(N)) std::memcpy(a.data(), p, N);
  }
  std::uint8_t byte() {
    const std::uint8_t* p = take(1);
    return p ? *p : 0;
  }
  float real() {
    const std::uint8_t* p = take(4);
    if (!p) return 0.0f;
    return std::bit_cast<float>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                std::uint32_t{p[3]} << 24);
  }
};

void putReal(std::vector<std::uint8_t>& out, float v) {
  const auto u = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> write(const Graph& g) {
  std::vector<std::uint8_t> out(kSignature, kSignature + 4);
  auto add = [&](const auto& a) { out.insert(out.end(), a.begin(), a.end()); };
  out.push_back(g.kind);
  add(g.head);
  for (const auto& t : g.text) add(t);
  add(g.option);
  add(g.seriesWord);
  out.push_back(g.byte129);
  add(g.word130);
  out.push_back(g.byte134);
  out.push_back(g.byte135);
  out.push_back(g.byte156);
  out.push_back(static_cast<std::uint8_t>(g.records20.size()));
  out.push_back(static_cast<std::uint8_t>(g.records20.size() >> 8));
  for (const auto& r : g.records20) add(r);
  add(g.axis);
  for (const auto& a : g.axisGroups) add(a);
  for (const Series& s : g.series) {
    add(s.record);
    const auto n = static_cast<std::size_t>(pointCount(s));
    for (std::size_t i = 0; i < 2 * n; ++i) putReal(out, i < s.points.size() ? s.points[i] : 0.0f);
    out.insert(out.end(), {'0', '0', '0'});  // no optional records, no second point list
    out.push_back(s.record[60]);
    if (s.record[60]) out.insert(out.end(), 4, 0);
    out.push_back(s.record[61]);
    if (s.record[61]) out.insert(out.end(), static_cast<std::size_t>(s.record[61]) + 1, 0);
  }
  out.push_back('0');
  return out;
}

int read(const std::vector<std::uint8_t>& bytes, Graph& g) {
  g = Graph{};
  Reader r{bytes};
  const std::uint8_t* sig = r.take(4);
  if (!sig || std::memcmp(sig, kSignature, 4) != 0) return 78;
  g.kind = r.byte();
  if (r.failed) return 78;
  if (g.kind == kGraph3D) return 96;
  if (g.kind == kGraphMatrix || g.kind == kGraphIcon) return 97;
  if (g.kind != kGraph2D) return 78;
  r.into(g.head);
  for (auto& t : g.text) r.into(t);
  r.into(g.option);
  r.into(g.seriesWord);
  g.byte129 = r.byte();
  r.into(g.word130);
  g.byte134 = r.byte();
  g.byte135 = r.byte();
  g.byte156 = r.byte();
  const std::uint8_t lo = r.byte(), hi = r.byte();
  const int records20 = lo | hi << 8;
  for (int i = 0; i < records20 && !r.failed; ++i) {
    std::array<std::uint8_t, 20> rec{};
    r.into(rec);
    g.records20.push_back(rec);
  }
  r.into(g.axis);
  for (auto& a : g.axisGroups) r.into(a);
  const int count = g.seriesWord[0];
  if (r.failed || count > kMaxSeries) return 78;
  for (int k = 0; k < count; ++k) {
    Series s;
    r.into(s.record);
    const int n = pointCount(s);
    if (r.failed || static_cast<std::size_t>(n) * 8 > bytes.size() - r.at) return 78;
    s.points.reserve(2 * static_cast<std::size_t>(n));
    for (int i = 0; i < 2 * n; ++i) s.points.push_back(r.real());
    for (int optional = 0; optional < 2; ++optional)
      if (r.byte() == '1') r.take(kOptionalBytes);
    if (r.byte() == '1') r.take(8 * static_cast<std::size_t>(n));
    if (r.byte() != 0) r.take(4);
    if (const std::uint8_t extra = r.byte()) r.take(static_cast<std::size_t>(extra) + 1);
    if (r.failed) return 78;
    g.series.push_back(std::move(s));
  }
  if (r.byte() != '0' || r.failed) return 78;
  return 0;
}

}  // namespace zor::zogfil
