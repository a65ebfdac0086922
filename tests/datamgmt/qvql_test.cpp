// Quick VQL and formulas: the compiler's messages, the language's values against R, missing
// data, the run over cases (DELETE, JUMP, STOP, ABORT, MEMORY), math errors under both
// options, recodes and the random functions by their distributions.
#include "datamgmt/qvql.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/datamgmt/dmsort_support.h"

namespace zor::testing {
namespace {

namespace q = datmgmt::qvql;
constexpr double kMd = -9999.0;

// Variables X, Y, Z, R and a case per row; missing as kMd.
ZorFixture table(std::vector<std::vector<double>> rows, int width = 8) {
  ZorFixture f;
  f.width = width;
  f.vars = {{.name = "X"}, {.name = "Y"}, {.name = "Z"}, {.name = "R"}};
  for (auto& r : rows) {
    std::vector<FixValue> values(r.begin(), r.end());
    values.resize(4, kMd);
    f.cases.push_back({"", values});
  }
  return f;
}

struct RunResult {
  int compileError = 0;
  q::Outcome outcome;
  zorfil::DataFile file;
};

RunResult run(const std::string& text, ZorFixture fixture, q::Options options = {}) {
  RunResult r;
  r.file = modelOf(fixture);
  q::Program p;
  if (options.seed == 0) options.seed = 12345;
  r.compileError = q::Compile(text, r.file, p).code;
  if (r.compileError == 0) r.outcome = q::Execute(p, r.file, options);
  return r;
}

// v4 (R) after the program on one case of x = 0.7, y = -2.5, z = 3.
double value(const std::string& expression, std::vector<double> row = {0.7, -2.5, 3}) {
  RunResult r = run("R := " + expression, table({row}));
  EXPECT_EQ(r.compileError, 0) << expression;
  EXPECT_EQ(r.outcome.error, 0) << expression;
  return r.file.value(1, 4).toDouble();
}

TEST(QvqlLanguage, FunctionsAndOperatorsAgreeWithR) {
  // x <- 0.7; y <- -2.5; z <- 3; sprintf("%.17g", c(abs(y), asin(x), ...)) in R 4.
  struct Case {
    const char* expression;
    double expected;
  };
  const Case cases[] = {
      {"Abs(y)", 2.5}, {"ArcSin(x)", 0.77539749661075297}, {"ArcCos(x)", 0.79539883018414359},
      {"Cos(z)", -0.98999249660044542}, {"CosH(z)", 10.067661995777765}, {"Exp(x)", 2.0137527074704766},
      {"Log(z)", 1.0986122886681098}, {"Log10(z)", 0.47712125471966244}, {"Log2(z)", 1.5849625007211561},
      {"Sign(y)", -1}, {"Sin(z)", 0.14112000805986721}, {"SinH(z)", 10.017874927409903},
      {"Sqrt(z)", 1.7320508075688772}, {"Tan(z)", -0.1425465430742778}, {"TanH(x)", 0.60436777711716361},
      {"Trunc(y)", -2}, {"Pi", 3.1415926535897931}, {"Euler", 2.7182818284590451},
      {"x + y * z", -6.7999999999999998}, {"(x + y) * z", -5.4000000000000004}, {"2^3^2", 512},
      {"y / z", -0.83333333333333337}, {"z ** x", 2.1576692799745931},
      // By hand: Round halves away from zero, div and mod truncate, negation binds tightest.
      {"Round(2.5)", 3}, {"Round(-2.5)", -3}, {"z div 2", 1}, {"-7 div 2", -3}, {"7 mod 3", 1},
      {"-7 mod 3", -1}, {"-2^2", 4}, {"not 0", 1}, {"not 5", 0}, {"(1 < 2) and (3 > 4)", 0},
      {"(1 < 2) or (3 > 4)", 1}, {"(1 <> 2) + (1 <= 1) + (2 >= 3) + (2 = 2)", 3}, {"v0", 1}, {"CASENO", 1},
      {"V(1+2)", 3}, {"v(v(3)-1)", -2.5}, {"ValCount(v1, v3)", 3}, {"ValSum(x, z)", 1.2},
      {"Valid(x)", 1}, {"Value(y)", -2.5}, {"{ a comment } 1 + 1", 2}, {"1.5E2 + 2d-1", 150.2},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(value(c.expression), c.expected) << c.expression;
}

TEST(QvqlLanguage, MissingOperandsGiveMissing) {
  const std::vector<double> row = {kMd, 2, kMd};
  for (const char* e : {"x + 1", "1 - x", "2 * x", "x / 0", "x div 2", "x mod 2", "-x", "x ** 2", "2 ^ x", "x < 1",
                        "x = x", "x <> 1", "x <= 1", "x >= 1", "x > 1", "x and 1", "0 or x", "not x", "Abs(x)",
                        "ArcSin(x)", "ArcCos(x)", "Cos(x)", "CosH(x)", "Exp(x)", "Log(x)", "Log10(x)", "Log2(x)",
                        "Round(x)", "Sign(x)", "Sin(x)", "SinH(x)", "Sqrt(x)", "Tan(x)", "TanH(x)", "Trunc(x)",
                        "Rnd(x)", "Uniform(x)", "Normal(x)", "Poisson(x)", "Missing", "Missing + 1", "V(1)"})
    EXPECT_EQ(value(e, row), kMd) << e;
  EXPECT_EQ(value("Valid(x)", row), 0);
  EXPECT_EQ(value("Value(x) + 5", row), 5);
  EXPECT_EQ(value("ValCount(v1, v3)", row), 1);
  EXPECT_EQ(value("ValSum(v3, v1)", row), 2);
  EXPECT_EQ(value("ValSum(v1, v1)", row), 0);
}

TEST(QvqlLanguage, StatementsOverCases) {
  // IF with UNDEFINED, FOR in both directions, locals cleared per case, MEMORY kept.
  RunResult r = run(
      "IF x > 0 THEN y := 1 ELSE y := 2 UNDEFINED y := 3;"
      "s := 0; FOR i := 1 TO 4 DO s := s + i; FOR k := 3 DOWNTO 1 DO s := s * k; z := s;"
      "Mem(1) := Mem(1) + 1; R := MEMORY(1) + Valid(t); t := 1",
      table({{5}, {-5}, {kMd}}));
  ASSERT_EQ(r.compileError, 0);
  ASSERT_EQ(r.outcome.error, 0);
  EXPECT_EQ(column(r.file, 2), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(column(r.file, 3), (std::vector<double>{60, 60, 60}));
  EXPECT_EQ(column(r.file, 4), (std::vector<double>{1, 2, 3}));
  // BEGIN blocks, EXIT and the empty statement.
  r = run("BEGIN ; IF x = 2 THEN EXIT; y := x * 10 END;", table({{1}, {2}, {3}}));
  EXPECT_EQ(column(r.file, 2), (std::vector<double>{10, kMd, 30}));
}

TEST(QvqlRun, DeleteJumpStopAndAbort) {
  RunResult r = run("IF x = 2 THEN DELETE; y := v0", table({{1}, {2}, {3}, {4}}));
  EXPECT_EQ(r.file.cases, 3);
  EXPECT_EQ(column(r.file, 1), (std::vector<double>{1, 3, 4}));
  EXPECT_EQ(column(r.file, 2), (std::vector<double>{1, 3, 4}));

  // JUMP skips cases; a second visit sees the values written by the first.
  r = run("y := y + 1; IF v0 = 1 THEN JUMP(3); IF (v0 = 4) and (y < 2) THEN JUMP(2)", table({{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(r.outcome.error, 0);
  EXPECT_EQ(column(r.file, 2), (std::vector<double>{1, 1, 2, 2}));

  r = run("y := 7; IF x = 2 THEN STOP", table({{1}, {2}, {3}}));
  EXPECT_EQ(column(r.file, 2), (std::vector<double>{7, 7, kMd}));  // cases after STOP kept as they were
  EXPECT_EQ(r.file.cases, 3);

  auto fixture = table({{1}, {2}, {3}});
  RunResult aborted = run("y := 9; IF x = 3 THEN ABORT", fixture);
  EXPECT_TRUE(aborted.outcome.aborted);
  EXPECT_EQ(aborted.file.records, modelOf(fixture).records);  // every change undone
}

TEST(QvqlRun, RunTimeErrorsLeaveTheFileAndNameTheCase) {
  struct Case {
    const char* program;
    int error;
    std::int32_t at;
  };
  const Case cases[] = {
      {"IF v0 = 2 THEN y := V(x)", 12, 2},     {"y := V(0.5)", 12, 1},
      {"Mem(x) := 1", 13, 2},                  {"y := Mem(0)", 13, 1},
      {"IF v0 = 3 THEN JUMP(7)", 14, 3},       {"IF v0 = 1 THEN DELETE ELSE JUMP(1)", 14, 2},
      {"FOR i := 1 TO 101 DO V(i mod 4 + 1) := Missing", 11, 1},
  };
  for (const auto& c : cases) {
    auto fixture = table({{1}, {9}, {3}});
    RunResult r = run(c.program, fixture, {.memorySize = 5});
    ASSERT_EQ(r.compileError, 0) << c.program;
    EXPECT_EQ(r.outcome.error, c.error) << c.program;
    EXPECT_EQ(r.outcome.caseNumber, c.at) << c.program;
    EXPECT_EQ(r.file.records, modelOf(fixture).records) << c.program;
    EXPECT_EQ(r.file.cases, 3);
  }
  EXPECT_EQ(run("FOR i := 1 TO 100 DO V(i mod 4 + 1) := Missing", table({{1}})).outcome.error, 0);
}

TEST(QvqlRun, MathErrorsStopOrSetMissing) {
  struct Case {
    const char* expression;
    int error;
  };
  const Case cases[] = {
      {"x / 0", 8},        {"0 / 0", 7},           {"x div 0", 8},        {"x mod 0", 8},
      {"1E300 * 1E300", 5}, {"1E-300 * 1E-300", 9}, {"1E-300 / 1E300", 9}, {"1E308 + 1E308", 5},
      {"Sqrt(-1)", 3},     {"Log(0)", 4},          {"Log10(-1)", 3},      {"ArcSin(2)", 3},
      {"ArcCos(-1.5)", 3}, {"Exp(1000)", 5},       {"Exp(-1000)", 6},     {"CosH(1000)", 5},
      {"SinH(-1000)", 5},  {"(-8) ** 0.5", 3},     {"0 ^ -1", 4},         {"10 ** 400", 5},
      {"Poisson(-1)", 3},  {"Normal(-1)", 3},
  };
  for (const auto& c : cases) {
    auto fixture = table({{2}, {3}});
    RunResult stop = run(std::string("y := 1; R := ") + c.expression, fixture);
    EXPECT_EQ(stop.outcome.error, c.error) << c.expression;
    EXPECT_EQ(stop.outcome.caseNumber, 1) << c.expression;
    EXPECT_EQ(stop.file.records, modelOf(fixture).records) << c.expression;
    RunResult md = run(std::string("y := 1; R := ") + c.expression, fixture, {.stopOnMathError = false});
    EXPECT_EQ(md.outcome.error, 0) << c.expression;
    EXPECT_EQ(column(md.file, 4), (std::vector<double>{kMd, kMd})) << c.expression;
    EXPECT_EQ(column(md.file, 2), (std::vector<double>{1, 1})) << c.expression;
  }
}

TEST(QvqlRun, WritesAssignedValuesInTheFilesWidth) {
  auto fixture = table({{1.1, 5, 6}}, 4);
  fixture.vars[2].missing = -1.0;
  fixture.cases[0].values[3] = FixValue::Special(3);
  RunResult r = run("x := x * 3; y := 1E300; z := Missing", fixture);
  ASSERT_EQ(r.outcome.error, 0);
  zorfil::DataFile file = r.file;
  EXPECT_EQ(file.value(1, 1).toDouble(), static_cast<double>(static_cast<float>(static_cast<double>(1.1f) * 3)));
  EXPECT_EQ(file.value(1, 2).toDouble(), kMd);  // too large for 4 bytes
  EXPECT_EQ(file.value(1, 3).toDouble(), -1.0);  // missing: the variable's own code
  EXPECT_EQ(file.value(1, 4).specialCode(), 3);  // not assigned: kept byte for byte
  auto eight = table({{1.1}}, 8);
  r = run("x := x * 3", eight);
  EXPECT_EQ(r.file.value(1, 1).toDouble(), 1.1 * 3);
}

TEST(QvqlRecode, RulesValuesIntervalsAndElse) {
  const char* decl =
      "RECODE band; BEGIN LO .. 0 = 0; 1, 2 = 12; 3 TO 5 = OLD; 10..HI = 99; MISSING = -1 END;"
      "RECODE keep; BEGIN 1 = 100; ELSE OLD END;"
      "RECODE other; BEGIN 1 = 100; ELSE 7 END;";
  struct Case {
    double x, band, keep, other;
  };
  const Case cases[] = {{-3, 0, -3, 7},   {0, 0, 0, 7},      {1, 12, 100, 100}, {2.5, kMd, 2.5, 7},
                        {4, 4, 4, 7},     {7, kMd, 7, 7},    {10, 99, 10, 7},   {1e30, 99, 1e30, 7},
                        {kMd, -1, kMd, kMd}};
  for (const auto& c : cases) {
    RunResult r = run(std::string(decl) + "y := band(x); z := keep(x); R := other(x)", table({{c.x}}));
    ASSERT_EQ(r.compileError, 0);
    EXPECT_EQ(r.file.value(1, 2).toDouble(), c.band) << c.x;
    EXPECT_EQ(r.file.value(1, 3).toDouble(), c.keep) << c.x;
    EXPECT_EQ(r.file.value(1, 4).toDouble(), c.other) << c.x;
  }
}

TEST(QvqlCompiler, FirstErrorByNumberAndPlace) {
  struct Case {
    const char* program;
    int code;
  };
  const Case cases[] = {
      {"x := (1 + 2", 3},                 {"x := 1.5e", 4},                {"x := 12abc", 4},
      {"averyveryverylonglocalnamethatgoesonandon := 1", 5}, {"FOR 3 := 1 TO 2 DO x := 1", 6},
      {"x := (1 + 2 ; y := 1", 7},        {"FOR x := 1 TO 2 DO y := 1", 8}, {"FOR v2 := 1 TO 2 DO y := 1", 8},
      {"y := q", 10},                     {"y := v99", 10},                {"JUMP 3", 11},
      {"FOR i := 1 UPTO 3 DO x := i", 12}, {"FOR i := 1 TO 3 x := i", 13},  {"FOR i := 1 TO 3 DO i := 2", 14},
      {"RECODE 5", 15},                   {"BEGIN x := 1 y := 2 END", 16}, {"IF x > 1 y := 2", 18},
      {"RECODE a; BEGIN 1 = 2 END; RECODE a; BEGIN 1 = 2 END; x := 1", 20}, {"x = 1", 21},
      {"x := ValCount(v1 v2)", 22},        {"RECODE a; BEGIN 1 = 2 3 = 4 END; x := 1", 23}, {"x := ", 3},
      {"x := * 2", 24},                   {"RECODE a; BEGIN ELSE foo END; x := 1", 25},
      {"RECODE a; BEGIN LO..1 = 1; LO..2 = 2 END; x := 1", 26}, {"IF x > 1 THEN y := 1; ELSE y := 2", 27},
      {"x := 1 ? 2", 28},                 {"Sqrt := 2", 29},               {"RECODE a; BEGIN LO = 1 END; x := 1", 30},
      {"RECODE a; BEGIN MISSING = 1; MISSING = 2 END; x := 1", 31}, {"RECODE a; BEGIN MISSING 1 END; x := 1", 32},
      {"RECODE a; BEGIN LO..HI = 1 END; x := 1", 33}, {"RECODE a; BEGIN 1 2 END; x := 1", 34},
      {"RECODE a; BEGIN 1 = foo END; x := 1", 35},   {"RECODE a; BEGIN 5..1 = 1 END; x := 1", 36},
      {"RECODE a; 1 = 2 END; x := 1", 37},          {"x := 1 y := 2", 38},          {"RECODE a; BEGIN foo = 1 END", 39},
      {"RECODE a; BEGIN 1..5 = 1; 5..9 = 2 END; x := 1", 41}, {"x := ValSum(1, 2)", 42},
      {"x := 1; RECODE a; BEGIN 1 = 2 END", 43},     {"RECODE x; BEGIN 1 = 2 END; y := 1", 44},
      {"x := 1 { never closed", 3},       {"3 := 1", 42},                  {"CASENO := 1", 42},
      {"x := 1;;; y := x;", 0},           {"I$COME := 1; #N := I$COME; @A := #N + 1", 0},           {"begin IF X>0 then y:=1 else y:=2 end", 0},
  };
  auto fixture = table({{1}});
  auto file = modelOf(fixture);
  for (const auto& c : cases) {
    q::Program p;
    EXPECT_EQ(q::Compile(c.program, file, p).code, c.code) << c.program;
  }
  q::Program p;
  auto error = q::Compile("x := 1;\ny := q + 1", file, p);
  EXPECT_EQ(error.position, 13u);  // the unknown name
  std::string many;
  for (int i = 0; i < 120; ++i) many += "RECODE r" + std::to_string(i) + "; BEGIN 1 = 2 END;";
  EXPECT_EQ(q::Compile(many + "x := 1", file, p).code, 17);
  std::string items = "RECODE a; BEGIN ";
  for (int i = 0; i < 101; ++i) items += std::to_string(i) + " = 1;";
  EXPECT_EQ(q::Compile(items + " END; x := 1", file, p).code, 40);
  std::string loops;
  for (int i = 0; i < 11; ++i) loops += "FOR i" + std::to_string(i) + " := 1 TO 2 DO ";
  EXPECT_EQ(q::Compile(loops + "x := 1", file, p).code, 9);
  // Nesting past the limit is a memory overflow, never a crash.
  EXPECT_EQ(q::Compile("x := " + std::string(5000, '(') + "1" + std::string(5000, ')'), file, p).code, 2);
  EXPECT_EQ(q::Compile(std::string(5000, ' ') + [] { std::string s; for (int i = 0; i < 3000; ++i) s += "BEGIN "; return s; }(), file, p).code, 2);
  for (int n = 0; n < q::kCompilerMessages; ++n) EXPECT_NE(std::string(q::compilerText(n)), "") << n;
  EXPECT_STREQ(q::compilerText(24), " Illegal expression (may be empty).");
  EXPECT_STREQ(q::formulaText(16), " Error in expresion (empty?).");
  EXPECT_STREQ(q::runText(11), "Limit of MD assignments exceeded.     ");
}

TEST(Formula, MessagesAndValues) {
  auto fixture = table({{0, 5, 6}, {2, 5, 6}, {kMd, 5, 6}});
  auto file = modelOf(fixture);
  struct Case {
    const char* formula;
    int code;
  };
  const Case cases[] = {
      {"=(v1+v2)/4", 0}, {"= (v1=0)*v2 + (v1<>0)*v3 ; pick one", 0}, {"=v1+", 1}, {"=99999999999", 2},
      {"=v1 ? 2", 3},    {"=averylongname", 4},  {"=v2x", 7},        {"=v9", 8},        {"=1E", 10},
      {"=1E+", 11},      {"=1E999", 12},         {"=sqrt v1", 13},   {"=sqrt(v1", 14},  {"=(v1+v2", 15},
      {"=", 16},         {"=v4*2", 18},          {"=R+1", 18},       {"=pi(2)", 19},    {"=foo", 20},
      {"=v1 div 2", 16}, {"=Normal(1)", 20},
  };
  for (const auto& c : cases) {
    q::Program p;
    EXPECT_EQ(q::CompileFormula(c.formula, file, 4, p).code, c.code) << c.formula;
  }
  q::Program p;
  ASSERT_EQ(q::CompileFormula("= (x=0)*v2 + (v1<>0)*Z ; pick", file, 4, p).code, 0);
  ASSERT_EQ(q::Execute(p, file, {.stopOnMathError = false}).error, 0);
  EXPECT_EQ(column(file, 4), (std::vector<double>{5, 6, kMd}));
  ASSERT_EQ(q::CompileFormula("=v2/v1 + v0", file, 4, p).code, 0);
  q::Execute(p, file, {.stopOnMathError = false});
  EXPECT_EQ(column(file, 4), (std::vector<double>{kMd, 4.5, kMd}));
}

// Random functions by their distributions over many draws with a fixed seed.
TEST(QvqlRandom, MomentsAndGoodnessOfFit) {
  constexpr int kDraws = 20000;
  std::vector<std::vector<double>> rows(kDraws, std::vector<double>{0});
  RunResult r = run("x := Uniform(2); y := Normal(3); z := Poisson(4); R := Rnd(1)", table(rows), {.seed = 99});
  ASSERT_EQ(r.outcome.error, 0);
  auto moments = [&](int j, double& mean, double& variance) {
    mean = variance = 0;
    for (double x : column(r.file, j)) mean += x;
    mean /= kDraws;
    for (double x : column(r.file, j)) variance += (x - mean) * (x - mean);
    variance /= kDraws - 1;
  };
  double m, s2;
  moments(1, m, s2);  // uniform(0, 2): mean 1, variance 1/3
  EXPECT_NEAR(m, 1, 4 * std::sqrt(1.0 / 3 / kDraws));
  EXPECT_NEAR(s2, 1.0 / 3, 0.02);
  moments(2, m, s2);  // normal sd 3
  EXPECT_NEAR(m, 0, 4 * 3 / std::sqrt(kDraws));
  EXPECT_NEAR(s2, 9, 0.4);
  moments(3, m, s2);  // Poisson mean 4
  EXPECT_NEAR(m, 4, 4 * 2 / std::sqrt(kDraws));
  EXPECT_NEAR(s2, 4, 0.25);
  // Chi-square over ten equal bins of Rnd(1): 9 degrees of freedom, 0.999 quantile 27.88.
  std::vector<int> bins(10, 0);
  for (double x : column(r.file, 4)) {
    ASSERT_GE(x, 0);
    ASSERT_LT(x, 1);
    ++bins[static_cast<std::size_t>(x * 10)];
  }
  double chi = 0;
  for (int b : bins) chi += (b - kDraws / 10.0) * (b - kDraws / 10.0) / (kDraws / 10.0);
  EXPECT_LT(chi, 27.88);
  // Poisson frequencies against the distribution for 0..9 and the tail (R: dpois(0:9, 4)).
  const double p[] = {0.018315638888734179, 0.073262555554936742, 0.14652511110987346, 0.19536681481316462,
                      0.19536681481316459,  0.15629345185053167,  0.10419563456702112, 0.059540362609726352,
                      0.02977018130486318,  0.013231191691050304};
  std::vector<int> counts(11, 0);
  for (double x : column(r.file, 3)) ++counts[static_cast<std::size_t>(std::min(x, 10.0))];
  double tail = 1, poissonChi = 0;
  for (int k = 0; k < 10; ++k) {
    tail -= p[k];
    poissonChi += std::pow(counts[static_cast<std::size_t>(k)] - kDraws * p[k], 2) / (kDraws * p[k]);
  }
  poissonChi += std::pow(counts[10] - kDraws * tail, 2) / (kDraws * tail);
  EXPECT_LT(poissonChi, 29.59);  // 10 degrees of freedom, 0.999 quantile
  // INIALL starts the generators again: the same draws in every case.
  r = run("INIALL; x := Rnd(1)", table({{0}, {0}}), {.seed = 5});
  EXPECT_EQ(r.file.value(1, 1), r.file.value(2, 1));
}

}  // namespace
}  // namespace zor::testing
