#include "basicstats/core/anova.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string_view>

#include "basicstats/core/engine.h"
#include "basicstats/core/marker.h"
#include "basicstats/core/probdist.h"
#include "library/conv.h"

namespace zor::basic {
namespace {

// The published upper percentage points; rows beyond the first are the distributions' own
// points to the published digits (Cochran from the F quantile, Hartley by integration).
// Cochran's C, 1 % then 5 %: 13 rows of degrees of freedom by 18 group counts.
const float kCochran1[13 * 18] = {
  0.9950f, 0.9423f, 0.8643f, 0.7885f, 0.7218f, 0.6644f, 0.6152f, 0.5727f, 0.5358f, 0.4751f, 0.4069f, 0.3297f, 0.2871f, 0.2412f, 0.1916f, 0.1371f, 0.0759f, 0.0000f,
  0.9794f, 0.8831f, 0.7814f, 0.6957f, 0.6258f, 0.5685f, 0.5210f, 0.4810f, 0.4469f, 0.3919f, 0.3318f, 0.2654f, 0.2295f, 0.1914f, 0.1507f, 0.1068f, 0.0583f, 0.0000f,
  0.9586f, 0.8335f, 0.7212f, 0.6329f, 0.5635f, 0.5080f, 0.4627f, 0.4251f, 0.3934f, 0.3428f, 0.2882f, 0.2288f, 0.1970f, 0.1635f, 0.1281f, 0.0902f, 0.0489f, 0.0000f,
  0.9373f, 0.7933f, 0.6761f, 0.5875f, 0.5195f, 0.4659f, 0.4227f, 0.3870f, 0.3572f, 0.3099f, 0.2593f, 0.2048f, 0.1758f, 0.1455f, 0.1135f, 0.0796f, 0.0429f, 0.0000f,
  0.9172f, 0.7606f, 0.6410f, 0.5531f, 0.4866f, 0.4347f, 0.3932f, 0.3592f, 0.3308f, 0.2861f, 0.2386f, 0.1877f, 0.1608f, 0.1327f, 0.1033f, 0.0722f, 0.0387f, 0.0000f,
  0.8988f, 0.7335f, 0.6129f, 0.5259f, 0.4609f, 0.4105f, 0.3705f, 0.3378f, 0.3106f, 0.2680f, 0.2228f, 0.1748f, 0.1495f, 0.1231f, 0.0956f, 0.0667f, 0.0356f, 0.0000f,
  0.8823f, 0.7107f, 0.5897f, 0.5038f, 0.4401f, 0.3911f, 0.3523f, 0.3207f, 0.2945f, 0.2536f, 0.2104f, 0.1646f, 0.1406f, 0.1156f, 0.0897f, 0.0624f, 0.0332f, 0.0000f,
  0.8674f, 0.6912f, 0.5702f, 0.4853f, 0.4229f, 0.3751f, 0.3373f, 0.3067f, 0.2814f, 0.2419f, 0.2003f, 0.1564f, 0.1334f, 0.1096f, 0.0848f, 0.0589f, 0.0313f, 0.0000f,
  0.8539f, 0.6743f, 0.5536f, 0.4697f, 0.4084f, 0.3617f, 0.3248f, 0.2950f, 0.2704f, 0.2321f, 0.1919f, 0.1496f, 0.1275f, 0.1046f, 0.0809f, 0.0561f, 0.0297f, 0.0000f,
  0.7949f, 0.6058f, 0.4882f, 0.4094f, 0.3529f, 0.3105f, 0.2774f, 0.2509f, 0.2292f, 0.1956f, 0.1608f, 0.1244f, 0.1056f, 0.0863f, 0.0664f, 0.0457f, 0.0240f, 0.0000f,
  0.7064f, 0.5152f, 0.4056f, 0.3349f, 0.2856f, 0.2492f, 0.2213f, 0.1990f, 0.1810f, 0.1533f, 0.1250f, 0.0958f, 0.0809f, 0.0657f, 0.0502f, 0.0342f, 0.0177f, 0.0000f,
  0.6063f, 0.4230f, 0.3252f, 0.2644f, 0.2230f, 0.1929f, 0.1701f, 0.1521f, 0.1376f, 0.1157f, 0.0935f, 0.0709f, 0.0595f, 0.0480f, 0.0364f, 0.0245f, 0.0125f, 0.0000f,
  0.5000f, 0.3333f, 0.2500f, 0.2000f, 0.1667f, 0.1429f, 0.1250f, 0.1111f, 0.1000f, 0.0833f, 0.0667f, 0.0500f, 0.0417f, 0.0333f, 0.0250f, 0.0167f, 0.0083f, 0.0000f,
};
const float kCochran5[13 * 18] = {
  0.9750f, 0.8709f, 0.7679f, 0.6838f, 0.6161f, 0.5612f, 0.5157f, 0.4775f, 0.4450f, 0.3924f, 0.3346f, 0.2705f, 0.2354f, 0.1979f, 0.1575f, 0.1132f, 0.0633f, 0.0000f,
  0.9392f, 0.7977f, 0.6839f, 0.5981f, 0.5321f, 0.4800f, 0.4377f, 0.4027f, 0.3733f, 0.3264f, 0.2758f, 0.2205f, 0.1908f, 0.1593f, 0.1258f, 0.0895f, 0.0494f, 0.0000f,
  0.9057f, 0.7457f, 0.6287f, 0.5440f, 0.4803f, 0.4307f, 0.3910f, 0.3584f, 0.3311f, 0.2880f, 0.2419f, 0.1921f, 0.1656f, 0.1377f, 0.1082f, 0.0765f, 0.0419f, 0.0000f,
  0.8772f, 0.7070f, 0.5894f, 0.5063f, 0.4447f, 0.3972f, 0.3594f, 0.3285f, 0.3028f, 0.2624f, 0.2195f, 0.1735f, 0.1491f, 0.1236f, 0.0968f, 0.0682f, 0.0371f, 0.0000f,
  0.8534f, 0.6770f, 0.5598f, 0.4783f, 0.4184f, 0.3726f, 0.3362f, 0.3067f, 0.2823f, 0.2440f, 0.2034f, 0.1602f, 0.1374f, 0.1137f, 0.0887f, 0.0623f, 0.0337f, 0.0000f,
  0.8332f, 0.6531f, 0.5365f, 0.4564f, 0.3980f, 0.3536f, 0.3185f, 0.2901f, 0.2666f, 0.2299f, 0.1912f, 0.1502f, 0.1286f, 0.1061f, 0.0827f, 0.0579f, 0.0312f, 0.0000f,
  0.8159f, 0.6333f, 0.5175f, 0.4387f, 0.3817f, 0.3384f, 0.3043f, 0.2768f, 0.2541f, 0.2187f, 0.1815f, 0.1422f, 0.1216f, 0.1003f, 0.0779f, 0.0544f, 0.0292f, 0.0000f,
  0.8010f, 0.6167f, 0.5018f, 0.4241f, 0.3682f, 0.3259f, 0.2927f, 0.2659f, 0.2439f, 0.2096f, 0.1737f, 0.1358f, 0.1160f, 0.0955f, 0.0741f, 0.0517f, 0.0277f, 0.0000f,
  0.7880f, 0.6025f, 0.4884f, 0.4118f, 0.3568f, 0.3154f, 0.2829f, 0.2568f, 0.2353f, 0.2020f, 0.1671f, 0.1305f, 0.1113f, 0.0915f, 0.0709f, 0.0494f, 0.0264f, 0.0000f,
  0.7341f, 0.5466f, 0.4365f, 0.3645f, 0.3136f, 0.2756f, 0.2461f, 0.2226f, 0.2033f, 0.1735f, 0.1427f, 0.1106f, 0.0940f, 0.0769f, 0.0593f, 0.0410f, 0.0217f, 0.0000f,
  0.6601f, 0.4748f, 0.3719f, 0.3065f, 0.2612f, 0.2278f, 0.2022f, 0.1819f, 0.1654f, 0.1402f, 0.1144f, 0.0878f, 0.0742f, 0.0603f, 0.0461f, 0.0316f, 0.0164f, 0.0000f,
  0.5813f, 0.4031f, 0.3093f, 0.2513f, 0.2119f, 0.1833f, 0.1616f, 0.1446f, 0.1308f, 0.1100f, 0.0889f, 0.0675f, 0.0567f, 0.0458f, 0.0347f, 0.0235f, 0.0120f, 0.0000f,
  0.5000f, 0.3333f, 0.2500f, 0.2000f, 0.1667f, 0.1429f, 0.1250f, 0.1111f, 0.1000f, 0.0833f, 0.0667f, 0.0500f, 0.0417f, 0.0333f, 0.0250f, 0.0167f, 0.0083f, 0.0000f,
};
// Hartley's Fmax, 5 % then 1 %: 15 rows of degrees of freedom by 11 group counts.
const float kHartley5[15 * 11] = {
  39.0f, 87.5f, 142.0f, 202.0f, 266.0f, 333.0f, 403.0f, 475.0f, 550.0f, 626.0f, 704.0f,
  15.4f, 27.8f, 39.5f, 50.9f, 62.0f, 72.8f, 83.5f, 93.9f, 104.0f, 114.0f, 124.0f,
  9.6f, 15.5f, 20.6f, 25.2f, 29.5f, 33.6f, 37.5f, 41.2f, 44.8f, 48.3f, 51.6f,
  7.15f, 10.80f, 13.70f, 16.30f, 18.70f, 20.90f, 22.90f, 24.80f, 26.60f, 28.40f, 30.00f,
  5.82f, 8.36f, 10.40f, 12.10f, 13.60f, 15.00f, 16.30f, 17.50f, 18.60f, 19.70f, 20.70f,
  4.99f, 6.94f, 8.44f, 9.70f, 10.80f, 11.80f, 12.70f, 13.50f, 14.30f, 15.00f, 15.70f,
  4.43f, 6.00f, 7.19f, 8.17f, 9.02f, 9.77f, 10.50f, 11.10f, 11.70f, 12.20f, 12.70f,
  4.03f, 5.34f, 6.31f, 7.11f, 7.79f, 8.40f, 8.94f, 9.44f, 9.90f, 10.30f, 10.70f,
  3.72f, 4.85f, 5.67f, 6.34f, 6.91f, 7.41f, 7.86f, 8.27f, 8.64f, 8.99f, 9.32f,
  3.28f, 4.16f, 4.79f, 5.30f, 5.72f, 6.09f, 6.42f, 6.72f, 6.99f, 7.24f, 7.48f,
  2.86f, 3.53f, 4.00f, 4.37f, 4.67f, 4.94f, 5.17f, 5.38f, 5.57f, 5.75f, 5.91f,
  2.46f, 2.95f, 3.28f, 3.53f, 3.74f, 3.92f, 4.08f, 4.22f, 4.35f, 4.46f, 4.57f,
  2.07f, 2.40f, 2.61f, 2.77f, 2.90f, 3.01f, 3.11f, 3.19f, 3.27f, 3.34f, 3.40f,
  1.67f, 1.84f, 1.96f, 2.04f, 2.11f, 2.16f, 2.21f, 2.25f, 2.29f, 2.32f, 2.35f,
  1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
};
const float kHartley1[15 * 11] = {
  199.0f, 448.0f, 729.0f, 1036.0f, 1362.0f, 1705.0f, 2063.0f, 2432.0f, 2813.0f, 3204.0f, 3605.0f,
  47.5f, 84.6f, 120.0f, 154.0f, 187.0f, 219.0f, 251.0f, 282.0f, 313.0f, 343.0f, 373.0f,
  23.2f, 36.7f, 48.4f, 59.1f, 69.0f, 78.3f, 87.2f, 95.7f, 104.0f, 112.0f, 119.0f,
  14.9f, 22.1f, 27.9f, 33.0f, 37.6f, 41.9f, 45.8f, 49.5f, 53.1f, 56.4f, 59.6f,
  11.1f, 15.6f, 19.2f, 22.2f, 24.9f, 27.3f, 29.6f, 31.7f, 33.6f, 35.5f, 37.2f,
  8.89f, 12.10f, 14.50f, 16.60f, 18.40f, 20.00f, 21.50f, 22.80f, 24.10f, 25.30f, 26.40f,
  7.50f, 9.94f, 11.80f, 13.30f, 14.60f, 15.70f, 16.80f, 17.70f, 18.60f, 19.50f, 20.20f,
  6.54f, 8.49f, 9.93f, 11.10f, 12.10f, 13.00f, 13.80f, 14.50f, 15.20f, 15.80f, 16.40f,
  5.85f, 7.46f, 8.64f, 9.59f, 10.40f, 11.10f, 11.70f, 12.30f, 12.80f, 13.30f, 13.80f,
  4.91f, 6.10f, 6.95f, 7.63f, 8.20f, 8.69f, 9.13f, 9.53f, 9.89f, 10.20f, 10.50f,
  4.07f, 4.93f, 5.52f, 5.99f, 6.37f, 6.71f, 7.00f, 7.27f, 7.51f, 7.73f, 7.93f,
  3.32f, 3.90f, 4.29f, 4.60f, 4.85f, 5.06f, 5.25f, 5.42f, 5.57f, 5.70f, 5.83f,
  2.63f, 2.99f, 3.23f, 3.41f, 3.56f, 3.68f, 3.79f, 3.88f, 3.97f, 4.04f, 4.12f,
  1.96f, 2.15f, 2.26f, 2.35f, 2.42f, 2.47f, 2.52f, 2.57f, 2.61f, 2.64f, 2.67f,
  1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
};
const float kCochranCols[18] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 20, 24, 30, 40, 60, 120, 256};
const float kCochranRows[13] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 36, 144, 256};
const float kHartleyCols[11] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const float kHartleyRows[15] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 20, 30, 60, 120};

const CritTable kCochran{18, 13, kCochranCols, kCochranRows, true, true, kCochran1, kCochran5};
const CritTable kHartley{11, 15, kHartleyCols, kHartleyRows, false, true, kHartley1, kHartley5};

bool isNumber(float x) { return !isMark4(x); }
double wide(float x) { return isMark4(x) ? MARK8 : static_cast<double>(x); }

// Position along one axis: the last finite header <= key (-1 when every header is above it)
// and the fraction toward the next header; toward an infinite one the fraction runs in 1/key.
struct AxisStep {
  int at = -1;
  float t = 0.0f;
  bool last = true;  // no next header to interpolate toward
};

AxisStep axisStep(float key, const float* head, int n, bool infinite) {
  AxisStep s;
  const int finite = infinite ? n - 1 : n;
  for (int i = finite - 1; i >= 0; --i)
    if (key >= head[i]) {
      s.at = i;
      break;
    }
  if (s.at < 0) return s;
  if (s.at + 1 < finite) {
    s.last = false;
    s.t = (key - head[s.at]) / (head[s.at + 1] - head[s.at]);
  } else if (infinite) {
    s.last = false;
    s.t = 1.0f - head[s.at] / key;
  }
  return s;
}

// The number at pos of the line: width 5, at most 3 decimals, whole numbers without a point.
void number(char* line, int& pos, double x, bool left = true) {
  if (pos >= kStatLineLength) return;
  const int flags = ConvFlag::IntFormat | (left ? ConvFlag::LeftJust : 0);
  std::span<char> rest(line + pos, static_cast<std::size_t>(kStatLineLength - pos));
  pos += FmtReal(x, flags, 5, 3, rest, 14);
}

void text(char* line, int& pos, std::string_view s) {
  for (char c : s)
    if (pos < kStatLineLength) line[pos++] = c;
}

// A table test's line: its name, "(k,n)= ", the statistic and its level.
void tableLine(char* l, std::string_view name, int k, std::int32_t n, float stat, float p) {
  int pos = 0;
  text(l, pos, name);
  number(l, pos, k);
  text(l, pos, ",");
  number(l, pos, n);
  text(l, pos, ")= ");
  number(l, pos, wide(stat));
  if (isNumber(stat)) BDPLIN(p, l, pos);
}

}  // namespace

StatLines::StatLines() { std::memset(line, ' ', sizeof line); }

const CritTable& cochranTable() { return kCochran; }
const CritTable& hartleyTable() { return kHartley; }

float CRITLK(float statistic, int k, int key, const CritTable& t) {
  const AxisStep c = axisStep(static_cast<float>(k), t.headCol, t.ncol, t.colInfinite);
  const AxisStep r = axisStep(static_cast<float>(key), t.headRow, t.nrow, t.rowInfinite);
  // Below the first header (one group, or groups of two cases) there is no table.
  if (c.at < 0 || r.at < 0) return MARK4;
  const float* levels[2] = {t.first, t.second};
  const float reported[2] = {0.01f, 0.05f};
  for (int l = 0; l < 2; ++l) {
    const float* cell = levels[l];
    auto along = [&](int row) {
      float v = cell[row * t.ncol + c.at];
      if (!c.last) v = v + c.t * (cell[row * t.ncol + c.at + 1] - v);
      return v;
    };
    float v = along(r.at);
    if (!r.last) v = v + r.t * (along(r.at + 1) - v);
    if (statistic > v) return reported[l];
  }
  return MARK4;
}

void BDPLIN(float p, char* line, int& pos) {
  if (isNumber(p)) {
    text(line, pos, "; p= ");
    number(line, pos, p);
  } else {
    text(line, pos, "; n.s.");
  }
}

AnovaResult ANOVGR(std::int32_t N, double VT, const std::vector<AnovaGroup>& groups) {
  AnovaResult r;
  r.N = N;
  double dfW = 0.0, S1 = 0.0, SSW = 0.0, SV = 0.0, ST = 0.0, SL = 0.0;
  double largest = 0.0, smallest = 3.0e35;
  bool zeroSpread = false;  // a group of two or more cases without spread
  std::int32_t lastSize = 0;
  for (const AnovaGroup& g : groups) {
    if (g.n <= 0) continue;
    if (r.k > 0 && g.n != lastSize) r.equalSizes = false;
    lastSize = g.n;
    if (g.n <= 3) r.fourOrMore = false;
    const double t = static_cast<double>(g.n - 1);
    dfW = dfW + t;
    if (t > 0.0) S1 = S1 + 1.0 / t;
    const double n = static_cast<double>(g.n);
    SSW = SSW + n * g.v;
    const double s2 = t > 0.0 ? g.v * n / t : g.v;
    SV = SV + s2;
    largest = std::max(largest, s2);
    smallest = std::min(smallest, s2);
    ST = ST + t * s2;
    if (s2 > 0.0)
      SL = SL + t * std::log(s2);
    else if (t > 0.0)
      zeroSpread = true;
    ++r.k;
  }
  const int k = r.k;
  r.n = std::min<std::int32_t>(lastSize, 32000);
  double eta2 = 0.0;
  if (N > 0 && VT > 0.0) eta2 = (VT - SSW / static_cast<double>(N)) / VT;
  r.eta2 = static_cast<float>(eta2);
  r.F = r.pF = MARK4;
  if (eta2 > 0.0 && eta2 < 1.0 && k > 1 && N > k) {
    const double fN = static_cast<double>(N);
    const double between = fN * eta2 * VT / static_cast<double>(k - 1);
    const double within = fN * (1.0 - eta2) * VT / static_cast<double>(N - k);
    r.F = static_cast<float>(between / within);
    r.pF = PROBF(r.F, static_cast<std::int16_t>(k - 1), static_cast<std::int16_t>(std::min(1000, N - k)));
  }
  // Bartlett's statistic is infinite when a group has no spread: no value then.
  r.M = r.X = r.pX = MARK4;
  double M = 0.0;
  if (ST > 0.0 && dfW > 0.0 && !zeroSpread) {
    // M compares the weighted arithmetic and geometric means of the variances and is never
    // below 0; a negative value is rounding, as with equal variances.
    M = std::max(0.0, dfW * std::log(ST / dfW) - SL);
    r.M = static_cast<float>(M);
  }
  if (isNumber(r.M) && k > 1) {
    const double B = 1.0 + (S1 - 1.0 / dfW) / (3.0 * static_cast<double>(k - 1));
    const double X = M / B;
    r.X = static_cast<float>(X);
    if (X < 0.0) r.M = MARK4;
  }
  if (isNumber(r.M) && r.fourOrMore && k > 1)
    r.pX = isNumber(r.X) ? CHIPRB(std::max(r.X, 0.0f), k - 1) : 1.0f;
  r.C = r.pC = r.Fmax = r.pH = MARK4;
  if (r.equalSizes && SV > 0.0) {
    r.C = static_cast<float>(largest / SV);
    r.pC = CRITLK(r.C, k, r.n - 1, kCochran);
  }
  if (r.equalSizes && smallest > 0.0 && k > 0) {
    r.Fmax = static_cast<float>(largest / smallest);
    r.pH = CRITLK(r.Fmax, k, r.n - 1, kHartley);
  }
  return r;
}

AnovaResult ANOVGR(const std::vector<AnovaGroup>& groups) {
  // The groups as the cells of one factor, pooled as the breakdown pools its cells.
  std::vector<double> n, m, v;
  for (const AnovaGroup& g : groups) {
    n.push_back(static_cast<double>(g.n));
    m.push_back(g.mean);
    v.push_back(g.v);
  }
  const std::int16_t size[1] = {static_cast<std::int16_t>(groups.size())}, held[1] = {0};
  CaseWeight w;
  std::int32_t N = 0;
  double mean = 0.0, VT = 0.0;
  if (!groups.empty()) CELPOL(N, mean, VT, n.data(), m.data(), v.data(), 1, size, held, w);
  return ANOVGR(N, VT, groups);
}

void ANOLIN(const AnovaResult& r, StatLines& out) {
  out = StatLines();
  const int k = r.k;
  char* l = out.line[0];
  int pos = 0;
  text(l, pos, "Eta\xFD=");
  number(l, pos, r.eta2, false);
  if (k > 1) {
    text(l, pos, "; F(");
    number(l, pos, k - 1);
    text(l, pos, ",");
    number(l, pos, r.N - k);
    text(l, pos, ")= ");
    number(l, pos, wide(r.F));
    if (isNumber(r.F)) {
      text(l, pos, "; p= ");
      number(l, pos, wide(r.pF));
    }
  } else {
    text(l, pos, "; groups too small");
  }
  l = out.line[1];
  pos = 0;
  text(l, pos, "Bartlett M= ");
  number(l, pos, wide(r.M));
  if (isNumber(r.M)) {
    text(l, pos, "; Chi\xFD(");
    number(l, pos, k - 1);
    text(l, pos, ")= ");
    number(l, pos, wide(r.X));
    if (r.fourOrMore && k > 1) {
      text(l, pos, "; p= ");
      number(l, pos, wide(r.pX));
    } else {
      text(l, pos, "; Ni<4");
    }
  }
  out.count = 2;
  if (!r.equalSizes) return;
  out.count = 4;
  tableLine(out.line[2], "Cochran G(", k, r.n, r.C, r.pC);
  tableLine(out.line[3], "Hartley Fmax(", k, r.n, r.Fmax, r.pH);
}

AnovaResult BDANOR(int nc, const std::int16_t* chosen, int nf, const std::int16_t* sizes,
                   const double* counts, const double* means, const double* vars) {
  CaseWeight g;
  std::vector<std::int16_t> held(static_cast<std::size_t>(nf), 0);
  std::int32_t N;
  double mean, VT;
  CELPOL(N, mean, VT, counts, means, vars, nf, sizes, held.data(), g);
  std::vector<AnovaGroup> groups;
  std::vector<std::int16_t> index(static_cast<std::size_t>(nc), 1);
  int position = 0;
  do {
    std::fill(held.begin(), held.end(), std::int16_t{0});
    for (int i = 0; i < nc; ++i) held[static_cast<std::size_t>(chosen[i])] = index[static_cast<std::size_t>(i)];
    AnovaGroup a;
    CELPOL(a.n, a.mean, a.v, counts, means, vars, nf, sizes, held.data(), g);
    groups.push_back(a);
  } while (nc > 0 && CELNX2(nc, index.data(), chosen, sizes, position) != 0);
  return ANOVGR(N, VT, groups);
}

void BDANOV(int nc, const std::int16_t* chosen, int nf, const std::int16_t* sizes,
            const double* counts, const double* means, const double* vars, StatLines& out) {
  ANOLIN(BDANOR(nc, chosen, nf, sizes, counts, means, vars), out);
}

}  // namespace zor::basic
