// Graph-data import and export (see zogdat.h).
#include "datamgmt/zogdat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/vqdfil.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "library/zogfil.h"
#include "library/zorfil.h"

namespace zor::datmgmt {
namespace {

constexpr std::int64_t kLargestGraphFile = 64 << 20;
constexpr double kMissingCode = -9999.0;

void put16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void putReal(std::uint8_t* p, float v) {
  const auto u = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}
// A point coordinate that holds no number (unset, a marker, a special code).
bool noNumber(float v) { return !std::isfinite(v) || std::bit_cast<std::uint32_t>(v) == 0xFFFFFFFFu; }

}  // namespace

int ImportZog(int handle, const std::string& target) {
  const std::int64_t length = LenFil8(handle);
  if (length <= 0 || length > kLargestGraphFile) {
    ErrMsg(78);
    return 1;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  if (freadHost(handle, 0, bytes.data(), static_cast<std::uint32_t>(length)) != static_cast<std::uint32_t>(length)) {
    FERROR() = 0;
    ErrMsg(7);
    return 1;
  }
  zogfil::Graph g;
  if (const int fault = zogfil::read(bytes, g)) {
    ErrMsg(fault);
    return 1;
  }
  zorfil::DataFile file;
  file.kind = zorfil::Kind::RAWDAT;
  file.width = 4;
  for (const char* name : {"  PLOT X", "  PLOT Y"}) {
    zorfil::Variable v;
    v.name = name;
    v.columnWidth = 10;
    v.decimals = 4;
    v.missing = zorfil::Value::ofDouble(kMissingCode, 4);
    file.variables.push_back(v);
  }
  std::string title(reinterpret_cast<const char*>(g.text[0].data() + 9), 80);
  title = title.substr(0, title.find('\0'));
  file.headerText = zorfil::padded(title, zorfil::kHeaderText);
  for (const zogfil::Series& s : g.series) {
    for (std::size_t i = 0; i + 1 < s.points.size(); i += 2) {
      file.addCase();
      for (int j = 0; j < 2; ++j) {
        const float v = s.points[i + static_cast<std::size_t>(j)];
        file.setValue(file.cases, j + 1, zorfil::Value::ofDouble(noNumber(v) ? kMissingCode : v, 4));
      }
    }
  }
  std::vector<std::uint8_t> out;
  if (zorfil::write(file, out)) {
    ErrMsg(0);
    return 1;
  }
  return WriteScratchFile(target, out);
}

int ExportZog(const std::string& target) {
  const zorfil::DataFile& f = DM().file;
  const int v = static_cast<int>(f.variables.size());
  if (v == 0 || f.cases == 0) {
    ErrMsg(78);
    return 1;
  }
  zogfil::Graph g;
  const std::string title = zorfil::padded(f.headerText, 79);
  auto& t = g.text[0];
  for (auto& r : g.text) {
    r[6] = 1;
    r[7] = 79;
  }
  std::size_t n = title.find_last_not_of(' ');
  n = n == std::string::npos ? 0 : n + 1;
  std::memcpy(t.data() + 9, title.data(), n);
  t[9 + n] = 0;
  auto valueOf = [&](std::int32_t c, int j, float& out) {
    const auto& var = f.variables[static_cast<std::size_t>(j - 1)];
    const zorfil::Value x = f.value(c, j);
    if (zorfil::isMissing(x, var.missing) || x.specialCode() != 0 || x.isInvalid()) return false;
    out = static_cast<float>(x.toDouble());
    return std::isfinite(out);
  };
  const bool byCase = v == 1;
  const int series = std::min(byCase ? 1 : v - 1, zogfil::kMaxSeries);
  float xMin = 3e38f, xMax = -3e38f, yMin = 3e38f, yMax = -3e38f;
  for (int k = 1; k <= series; ++k) {
    zogfil::Series s;
    const int yVar = byCase ? 1 : k + 1;
    for (std::int32_t c = 1; c <= f.cases; ++c) {
      float x = static_cast<float>(c), y = 0;
      if ((!byCase && !valueOf(c, 1, x)) || !valueOf(c, yVar, y)) continue;
      s.points.push_back(x);
      s.points.push_back(y);
      xMin = std::min(xMin, x);
      xMax = std::max(xMax, x);
      yMin = std::min(yMin, y);
      yMax = std::max(yMax, y);
    }
    const std::string name = zorfil::padded(f.variables[static_cast<std::size_t>(yVar - 1)].name, 8);
    s.record[0] = 0;
    std::memcpy(s.record.data() + 1, name.data(), 8);
    std::memset(s.record.data() + 9, ' ', 2);
    std::memset(s.record.data() + 11, ' ', 11);
    s.record[11] = 0;
    s.record[27] = 0;  // points
    put16(s.record.data() + 28, static_cast<int>(s.points.size() / 2));
    put16(s.record.data() + 30, static_cast<int>(std::max<std::size_t>(s.points.size() / 2, 10)));
    put16(s.record.data() + 32, static_cast<int>(std::max<std::size_t>(s.points.size() / 2, 10)));
    g.series.push_back(std::move(s));
  }
  if (xMin > xMax) xMin = xMax = yMin = yMax = 0;
  g.seriesWord[0] = static_cast<std::uint8_t>(series);
  putReal(g.axis.data() + 62, yMin);
  putReal(g.axis.data() + 66, yMax);
  g.axis[75] = 3;
  putReal(g.axis.data() + 76, xMin);
  putReal(g.axis.data() + 80, xMax);
  return WriteScratchFile(target, zogfil::write(g));
}

}  // namespace zor::datmgmt
