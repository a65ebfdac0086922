// Probability functions. Every working value is stored as a 4-byte real after each step (the
// variables below are floats); GAMLN keeps 8 bytes inside. The chi-square tail is the
// regularized upper incomplete gamma, kept in 8 bytes and returned in 4, at any degrees of
// freedom; t and F past 10,000 degrees of freedom go through an 8-byte beta function.
#include "basicstats/core/probdist.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "basicstats/core/marker.h"
#include "basicstats/core/warnonce.h"

namespace zor::basic {
namespace {

// The quantile pair shared by TINV and TINVFN during one search.
struct QuantilePair {
  float q = 0.5f;
  float n = 1.0f;
};
QuantilePair pair;

// A value in a field of `width` characters with `decimals` decimals; stars when it does not fit.
std::string fixedField(float v, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, static_cast<double>(v));
  std::string s(buf);
  if (static_cast<int>(s.size()) > width) s.assign(static_cast<std::size_t>(width), '*');
  return s;
}

// Past 10,000 degrees of freedom the 4-byte beta function loses the tail (x = n/(n + t^2) lies
// within a few 4-byte steps of 1), yet the tails still move visibly with the degrees of freedom:
// there the regularized incomplete beta is evaluated in 8 bytes, with x and its complement y
// formed apart, so that neither is taken as 1 - the other.
constexpr std::int32_t kFourByteDf = 10000;

double betaFraction8(double a, double b, double x) {
  const double tiny = 1e-300;
  const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double c = 1.0, d = 1.0 - qab * x / qap;
  if (std::fabs(d) < tiny) d = tiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= 1000000; ++m) {
    const double em = m, m2 = 2.0 * m;
    double aa = em * (b - em) * x / ((qam + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + em) * (qab + em) * x / ((a + m2) * (qap + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < 1e-15) return h;
  }
  warnOnce(OnceWarning::GammaSeries, " WARNING; beta fraction did not converge");
  return h;
}

// I_x(a, b) with y = 1 - x given.
double betaRegularized8(double a, double b, double x, double y) {
  if (x <= 0.0) return 0.0;
  if (y <= 0.0) return 1.0;
  const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log(y));
  if (x < (a + 1.0) / (a + b + 2.0)) return front * betaFraction8(a, b, x) / a;
  return 1.0 - front * betaFraction8(b, a, y) / b;
}

// P(T >= |t|) with n degrees of freedom in 8 bytes.
float tTail8(float t, double n) {
  const double t2 = static_cast<double>(t) * static_cast<double>(t);
  return static_cast<float>(betaRegularized8(0.5 * n, 0.5, n / (n + t2), t2 / (n + t2)) / 2.0);
}

// P(F >= f) with n1, n2 degrees of freedom in 8 bytes.
float fTail8(float f, double n1, double n2) {
  const double q = n1 * static_cast<double>(f);
  return static_cast<float>(betaRegularized8(0.5 * n2, 0.5 * n1, n2 / (n2 + q), q / (n2 + q)));
}

// Tail of t with n degrees of freedom (already capped), x formed in extended precision.
float tTail(float t, float n) {
  const long double ln = n, lt = t;
  const float x = static_cast<float>(ln / (ln + lt * lt));
  const float half = 0.5f;
  return BETAIN(n * half, half, x) / 2.0f;
}

}  // namespace

std::int16_t DFCLMP(std::int32_t n) { return static_cast<std::int16_t>(n >= 10000 ? 10000 : n); }

double GAMLN8(double x) {
  static const double c[6] = {76.18009173,  -86.50532033,  24.01409822,
                              -1.231739516, 0.120858003e-2, -0.536382e-5};
  double y = x - 1.0;
  double tmp = y + 5.5;
  tmp = (y + 0.5) * std::log(tmp) - tmp;
  double ser = 1.0;
  for (double cj : c) {
    y = y + 1.0;
    ser = ser + cj / y;
  }
  return tmp + std::log(2.50662827465 * ser);
}

float GAMLN(float x) { return static_cast<float>(GAMLN8(x)); }

float BETACF(float a, float b, float x) {
  const float eps = 3.0e-7f;
  float am = 1.0f, bm = 1.0f, az = 1.0f;
  const float qab = a + b, qap = a + 1.0f, qam = a - 1.0f;
  float bz = 1.0f - qab * x / qap;
  for (int m = 1; m <= 1000; ++m) {
    const float em = static_cast<float>(m);
    const float tem = em + em;
    float d = em * (b - em) * x / ((qam + tem) * (a + tem));
    const float ap = az + d * am;
    const float bp = bz + d * bm;
    d = -(a + em) * (qab + em) * x / ((qap + tem) * (a + tem));
    const float app = ap + d * az;
    const float bpp = bp + d * bz;
    const float aold = az;
    am = ap / bpp;
    bm = bp / bpp;
    az = app / bpp;
    bz = 1.0f;
    if (std::fabs(az - aold) < eps * std::fabs(az)) return az;
  }
  std::string line = " WARNING; A or B too big: A=";
  line += fixedField(a, 10, 5);
  line += ", B=";
  line += fixedField(b, 10, 5);
  warnOnce(OnceWarning::ContinuedFraction, line);
  return az;
}

float BETAIN(float a, float b, float x) {
  float bt = 0.0f;
  if (x != 0.0f && x != 1.0f) {
    const float ab = a + b;
    float s = GAMLN(ab) - GAMLN(a);
    s = s - GAMLN(b);
    const float lx = std::log(x);
    s = s + a * lx;
    const float l1x = std::log(1.0f - x);
    s = s + b * l1x;
    bt = std::exp(s);
  }
  if (x < (a + 1.0f) / (a + b + 2.0f)) return bt * BETACF(a, b, x) / a;
  return 1.0f - bt * BETACF(b, a, 1.0f - x) / b;
}

float PROBF(float f, std::int16_t df1, std::int16_t df2) {
  if (df1 > kFourByteDf || df2 > kFourByteDf) return FPROB(f, df1, df2);
  const std::int16_t n1 = df1, n2 = df2;
  if (n1 <= 0 || n2 <= 0 || std::isnan(f)) return MARK4;
  if (f <= 0.0f) return 1.0f;
  const long double l1 = n1, l2 = n2, lf = f;
  const float x = static_cast<float>(l2 / (l2 + l1 * lf));
  return BETAIN(static_cast<float>(n2) * 0.5f, static_cast<float>(n1) * 0.5f, x);
}

float FPROB(float f, std::int32_t df1, std::int32_t df2) {
  if (df1 <= 0 || df2 <= 0 || std::isnan(f)) return MARK4;
  if (df1 <= kFourByteDf && df2 <= kFourByteDf)
    return PROBF(f, static_cast<std::int16_t>(df1), static_cast<std::int16_t>(df2));
  if (f <= 0.0f) return 1.0f;
  return fTail8(f, df1, df2);
}

float CHIPRB(float c, std::int32_t n) {
  if (n <= 0 || std::isnan(c)) return MARK4;
  if (c <= 0.0f) return 1.0f;
  // Q(n/2, c/2) at the real degrees of freedom: a chi-square's location moves with them.
  const double a = 0.5 * n, x = 0.5 * static_cast<double>(c);
  const double front = -x + a * std::log(x) - GAMLN8(a);
  const int limit = 100000;
  if (x < a + 1.0) {
    // Series for the lower part P(a, x); Q = 1 - P.
    double ap = a, term = 1.0 / a, sum = term;
    for (int i = 0; i < limit; ++i) {
      ap += 1.0;
      term *= x / ap;
      sum += term;
      if (std::fabs(term) < std::fabs(sum) * 1e-15) return static_cast<float>(1.0 - sum * std::exp(front));
    }
    warnOnce(OnceWarning::GammaSeries, " WARNING; chi-square series did not converge");
    return static_cast<float>(1.0 - sum * std::exp(front));
  }
  // Continued fraction for Q(a, x) (modified Lentz).
  const double tiny = 1e-300;
  double b = x + 1.0 - a, cc = 1.0 / tiny, d = 1.0 / b, h = d;
  for (int i = 1; i <= limit; ++i) {
    const double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < tiny) d = tiny;
    cc = b + an / cc;
    if (std::fabs(cc) < tiny) cc = tiny;
    d = 1.0 / d;
    const double del = d * cc;
    h *= del;
    if (std::fabs(del - 1.0) < 1e-15) return static_cast<float>(std::exp(front) * h);
  }
  warnOnce(OnceWarning::GammaSeries, " WARNING; chi-square series did not converge");
  return static_cast<float>(std::exp(front) * h);
}

float PROBT(float t, std::int32_t df) {
  if (df <= 0 || std::isnan(t)) return MARK4;
  if (df > kFourByteDf) return tTail8(t, df);
  return tTail(t, static_cast<float>(df));
}

float TINVFN(float t) {
  const long double ln = pair.n, lt = t;
  const float x = static_cast<float>(ln / (ln + lt * lt));
  const float half = 0.5f;
  return std::fabs(BETAIN(pair.n * half, half, x) / 2.0f + pair.q - 1.0f);
}

float TINV(float p, std::int32_t df) {
  if (p == 0.0f) return 0.0f;
  if (p == 1.0f) return 100000.0f;
  if (std::fabs(p - 0.5f) < 0.01f) return 0.0f;
  if (df <= 0 || !(p > 0.0f && p < 1.0f)) return MARK4;
  pair.n = static_cast<float>(DFCLMP(df));
  pair.q = p < 0.5f ? 1.0f - p : p;
  const float q = pair.q;
  float h;
  if (q > 0.59f)
    h = q < 0.8f ? 1.0f : 5.0f;
  else
    h = q > 0.54f ? 0.25f : 0.125f;

  // The golden-section search of the first interval gives a first estimate ...
  float xmin = 0.0f;
  const float f = BRENT(-h, 0.0f, h, TINVFN, 0.005f, xmin);
  float start = std::fabs(f) <= 0.001f && xmin != 0.0f ? std::fabs(xmin) : h;

  // ... and bisection on the signed tail difference, with the bracket widened as far as it
  // takes, finishes it to the precision of the 4-byte tail.
  const float target = 1.0f - q;
  auto g = [&](float t) { return PROBT(t, df) - target; };
  float lo = 0.0f, hi = start;
  float ghi = g(hi);
  for (int i = 0; i < 200 && ghi > 0.0f; ++i) {
    lo = hi;
    hi = hi * 2.0f;
    ghi = g(hi);
  }
  if (!(ghi <= 0.0f) || !std::isfinite(hi)) return MARK4;
  if (lo == 0.0f) {
    // Tighten the lower end towards the estimate before bisecting.
    for (float probe = hi * 0.5f; probe > 0.0f; probe *= 0.5f) {
      const float gp = g(probe);
      if (std::isnan(gp)) return MARK4;
      if (gp > 0.0f) {
        lo = probe;
        break;
      }
      hi = probe;
      ghi = gp;
    }
  }
  float glo = g(lo);
  for (int i = 0; i < 200; ++i) {
    const float mid = lo + (hi - lo) * 0.5f;
    if (mid <= lo || mid >= hi) break;
    const float gm = g(mid);
    if (std::isnan(gm)) return MARK4;
    if (gm > 0.0f) {
      lo = mid;
      glo = gm;
    } else {
      hi = mid;
      ghi = gm;
    }
  }
  const float t = std::fabs(glo) < std::fabs(ghi) ? lo : hi;
  return p >= 0.5f ? t : -t;
}

float BRENT(float ax, float bx, float cx, Objective f, float tol, float& xmin) {
  const float cgold = 0.3819660f, zeps = 1.0e-10f;
  float a = ax < cx ? ax : cx;
  float b = ax > cx ? ax : cx;
  float v = bx, w = bx, x = bx;
  float d = 0.0f, e = 0.0f;
  float fx = f(x);
  float fv = fx, fw = fx;
  for (int iter = 1; iter <= 100; ++iter) {
    const float xm = 0.5f * (a + b);
    const float tol1 = tol * std::fabs(x) + zeps;
    const float tol2 = 2.0f * tol1;
    if (std::fabs(x - xm) <= tol2 - 0.5f * (b - a)) {
      xmin = x;
      return fx;
    }
    bool golden = true;
    if (std::fabs(e) > tol1) {
      float r = (x - w) * (fx - fv);
      float q = (x - v) * (fx - fw);
      float p = (x - v) * q - (x - w) * r;
      q = 2.0f * (q - r);
      if (q > 0.0f) p = -p;
      q = std::fabs(q);
      const float etemp = e;
      e = d;
      if (!(std::fabs(p) >= std::fabs(0.5f * q * etemp) || p <= q * (a - x) || p >= q * (b - x))) {
        d = p / q;
        const float u = x + d;
        if (u - a < tol2 || b - u < tol2) d = std::copysign(tol1, xm - x);
        golden = false;
      }
    }
    if (golden) {
      e = x >= xm ? a - x : b - x;
      d = cgold * e;
    }
    const float u = std::fabs(d) >= tol1 ? x + d : x + std::copysign(tol1, d);
    const float fu = f(u);
    if (fu <= fx) {
      if (u >= x)
        a = x;
      else
        b = x;
      v = w;
      fv = fw;
      w = x;
      fw = fx;
      x = u;
      fx = fu;
    } else {
      if (u < x)
        a = u;
      else
        b = u;
      if (fu <= fw || w == x) {
        v = w;
        fv = fw;
        w = u;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  // No convergence: the best point found, with one warning line a run.
  warnOnce(OnceWarning::MinimumSearch, " WARNING; minimum search did not converge");
  xmin = x;
  return fx;
}

}  // namespace zor::basic
