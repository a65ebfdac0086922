// The breakdown's one-way analysis of variance on the NIST StRD one-way ANOVA data sets, read
// as an 8-byte data file: every figure of the statistics lines and of the total line as the
// screen and the printout show them, against the certified F and R-squared and, for the rest,
// against exact arithmetic on the stored values (data/nist_anova/reference.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "basicstats/brkdwn.h"
#include "tests/basicstats/breakdown_job.h"
#include "tests/basicstats/memory_source.h"

namespace zor::basic {
namespace {

using test::MemorySource;

// The data lines after the last "Data:" line of a StRD file: group, response.
std::vector<std::vector<double>> loadStrd(const std::string& name) {
  const auto path = std::filesystem::path(__FILE__).parent_path() / "data" / "nist_anova" / (name + ".dat");
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::size_t start = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("Data:", 0) == 0) start = i + 1;
  std::vector<std::vector<double>> rows;
  for (std::size_t i = start; i < lines.size(); ++i) {
    std::istringstream s(lines[i]);
    double g, y;
    if (s >> g >> y) rows.push_back({g, y});
  }
  return rows;
}

struct StrdCase {
  const char* name;
  int cases;
  std::vector<std::string> lines;  // total line, then the statistics lines
};

// F and Eta2 (R-squared) are the certified values to the digits shown; the mean, the SD (SS/(N-1))
// and the variance tests agree with reference.py on the stored values. SmLs07-09 hold values
// such as 1000000000000.4, which an 8-byte file keeps only to 1.2E-4: there the stored values'
// own group variances differ by 0.1 %, and Fmax and Bartlett's M show it.
const StrdCase kStrd[] = {
    {"SiRstv", 25,
     {"Total: Mean= 196.189156000000; St.Dev.=  .10562962447471; N=         25",
      "Eta\xFD= .191; F(4,20)= 1.180; p= .349",
      "Bartlett M= 1.263; Chi\xFD(4)= 1.148; p= .887",
      "Cochran G(5,5)= .352; n.s.",
      "Hartley Fmax(5,5)= 2.488; n.s."}},
    {"SmLs01", 189,
     {"Total: Mean= 1.40000000000000; St.Dev.=  .13605380662764; N=        189",
      "Eta\xFD= .483; F(8,180)= 21; p= .000",
      "Bartlett M= 0; Chi\xFD(8)= 0; p= 1",
      "Cochran G(9,21)= .111; n.s.",
      "Hartley Fmax(9,21)= 1; n.s."}},
    {"SmLs02", 1809,
     {"Total: Mean= 1.40000000000000; St.Dev.=  .13729369075862; N=       1809",
      "Eta\xFD= .472; F(8,1800)= 201; p= 0",
      "Bartlett M= 0; Chi\xFD(8)= 0; p= 1",
      "Cochran G(9,201)= .111; n.s.",
      "Hartley Fmax(9,201)= 1; n.s."}},
    {"SmLs03", 18009,
     {"Total: Mean= 1.40000000000000; St.Dev.=  .13742248733979; N=      18009",
      "Eta\xFD= .471; F(8,18000)= 2001; p= 0",
      "Bartlett M= .000; Chi\xFD(8)= .000; p= 1",
      "Cochran G(9,2001)= .111; n.s.",
      "Hartley Fmax(9,2001)= 1; n.s."}},
    {"AtmWtAg", 48,
     {"Total: Mean= 107.868145060420; St.Dev.=  .00001734108072; N=         48",
      "Eta\xFD= .257; F(1,46)= 15.95; p= .000",
      "Bartlett M= 1.510; Chi\xFD(1)= 1.478; p= .224",
      "Cochran G(2,24)= .626; n.s.",
      "Hartley Fmax(2,24)= 1.674; n.s."}},
    {"SmLs04", 189,
     {"Total: Mean= 1000000.40000000; St.Dev.=  .13605380663238; N=        189",
      "Eta\xFD= .483; F(8,180)= 21; p= .000",
      "Bartlett M= 0; Chi\xFD(8)= 0; p= 1",
      "Cochran G(9,21)= .111; n.s.",
      "Hartley Fmax(9,21)= 1; n.s."}},
    {"SmLs05", 1809,
     {"Total: Mean= 1000000.40000000; St.Dev.=  .13729369076417; N=       1809",
      "Eta\xFD= .472; F(8,1800)= 201; p= 0",
      "Bartlett M= 0; Chi\xFD(8)= 0; p= 1",
      "Cochran G(9,201)= .111; n.s.",
      "Hartley Fmax(9,201)= 1; n.s."}},
    {"SmLs06", 18009,
     {"Total: Mean= 1000000.40000000; St.Dev.=  .13742248734543; N=      18009",
      "Eta\xFD= .471; F(8,18000)= 2001; p= 0",
      "Bartlett M= .000; Chi\xFD(8)= .000; p= 1",
      "Cochran G(9,2001)= .111; n.s.",
      "Hartley Fmax(9,2001)= 1; n.s."}},
    {"SmLs07", 189,
     {"Total: Mean= 1000000000000.40; St.Dev.=  .13605877380547; N=        189",
      "Eta\xFD= .483; F(8,180)= 21.00; p= .000",
      "Bartlett M= .000; Chi\xFD(8)= .000; p= 1",
      "Cochran G(9,21)= .111; n.s.",
      "Hartley Fmax(9,21)= 1.001; n.s."}},
    {"SmLs08", 1809,
     {"Total: Mean= 1000000000000.40; St.Dev.=  .13729951701679; N=       1809",
      "Eta\xFD= .472; F(8,1800)= 201.0; p= 0",
      "Bartlett M= .000; Chi\xFD(8)= .000; p= 1",
      "Cochran G(9,201)= .111; n.s.",
      "Hartley Fmax(9,201)= 1.001; n.s."}},
    {"SmLs09", 18009,
     {"Total: Mean= 1000000000000.40; St.Dev.=  .13742840241752; N=      18009",
      "Eta\xFD= .471; F(8,18000)= 2001.; p= 0",
      "Bartlett M= .003; Chi\xFD(8)= .003; p= 1",
      "Cochran G(9,2001)= .111; n.s.",
      "Hartley Fmax(9,2001)= 1.001; n.s."}},
};

TEST(AnovaNist, StrdDataSetsShowTheCertifiedFigures) {
  for (const StrdCase& c : kStrd) {
    SCOPED_TRACE(c.name);
    MemorySource src(8, loadStrd(c.name));
    ASSERT_EQ(static_cast<int>(src.rows()), c.cases);
    BdData d = breakdownJob(src, {1}, 2);
    ASSERT_EQ(BDPAS1(src, d), 0);
    BDLABL(d);
    ASSERT_EQ(BDPAS2(src, d), 0);
    const std::string names = "group   y       ";
    const auto out = BDPRNL(1, d, 0, {0}, {1}, names, true, 79);
    std::vector<std::string> got(out.begin() + 2, out.end() - 1);
    std::vector<std::string> want = c.lines;
    want.insert(want.begin() + 1, "Independent variable: var.1-group");
    // Where the certified group variances are all equal, Bartlett's M and chi-square are 0:
    // shown as "0" when the rounding of the cell variances leaves them exactly 0, as ".000"
    // when it leaves a trace; both are the certified figure to the digits shown.
    auto zeroed = [](std::vector<std::string> lines) {
      for (std::string& l : lines)
        for (std::size_t at; (at = l.find("= .000")) != std::string::npos && l.rfind("Bartlett", 0) == 0;)
          l.replace(at, 6, "= 0");
      return lines;
    };
    EXPECT_EQ(zeroed(got), zeroed(want));
  }
}

}  // namespace
}  // namespace zor::basic
