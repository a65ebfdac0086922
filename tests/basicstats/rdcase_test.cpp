// The case reader over 4- and 8-byte fixture files: weights, the case number of the selection,
// case names, read errors and break; the kernels fed from a file; the work files.
#include "basicstats/rdcase.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <bit>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "basicstats/modblk.h"
#include "basicstats/core/describe.h"
#include "basicstats/core/square.h"
#include "library/conv.h"
#include "library/coutprn.h"
#include "library/expcmp.h"
#include "library/zorblk.h"
#include "tests/basicstats/datafile_support.h"
#include "tests/basicstats/memory_source.h"

namespace zor::basic::test {
namespace {

class RdcaseTest : public DataFileTest, public ::testing::WithParamInterface<int> {
 protected:
  int w() const { return GetParam(); }
  ZorFixture weighted(std::vector<FixValue> weights) {
    ZorFixture f;
    f.width = w();
    f.vars = {FixVar{.name = "X"}, FixVar{.name = "WT", .missing = 99.0}};
    double x = 1;
    for (const auto& wt : weights) f.cases.push_back(FixCase{.values = {x++, wt}});
    return f;
  }
  std::vector<int> readAll() {
    std::vector<int> r;
    DATRWD();
    for (std::int32_t c = 1; c <= BAS().cases; ++c) r.push_back(RDCASE(c, CASBUF().bytes));
    return r;
  }
};

TEST_P(RdcaseTest, WeightsThatSkipTheCase) {
  ZorFixture f = weighted({2.0, 0.0, -3.0, FixValue::Special(1), FixValue::Special(3), 0.000001, 99.0});
  ASSERT_EQ(open(f), 0);
  WGHT().on[0] = WGHT().on[1] = 1;
  WGHT().variable = 2;
  DATRWD();
  const std::vector<int> expected = {0, 1, 1, 1, 1, 0, 1};
  for (std::int32_t c = 1; c <= 7; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(RDCASE(c, CASBUF().bytes), expected[static_cast<std::size_t>(c - 1)]);
    EXPECT_EQ(valueAsDouble(CASBUF().bytes + 8, w()), static_cast<double>(c));  // values as stored
    if (c == 1) {
      EXPECT_EQ(WGHT().weight, 2.0);
    }
    if (c == 6) {
      EXPECT_FLOAT_EQ(WGHT().weight4, 0.000001f);
      EXPECT_GT(WGHT().weight, 0.0);
    }
  }
  // Without weighting every case counts once.
  WGHT().on[0] = WGHT().on[1] = 0;
  EXPECT_EQ(readAll(), std::vector<int>(7, 0));
  EXPECT_EQ(WGHT().weight, 1.0);
}

TEST_P(RdcaseTest, CaseNumberInTheLeadSlotForTheSelection) {
  ZorFixture f = weighted({1, 1, 1, 1});
  ASSERT_EQ(open(f), 0);
  auto compiled = compileCondition("V0>2", 2, w(), nullptr);
  ASSERT_EQ(compiled.error, kExprOk);
  storeCompiled(compiled, w(), includ().rec);
  includ().rec.include = 1;
  BAS().selectionSwitch = 1;
  DATRWD();
  EXPECT_EQ(RDCASE(1, CASBUF().bytes), 1);
  EXPECT_EQ(RDCASE(2, CASBUF().bytes), 1);
  EXPECT_EQ(RDCASE(3, CASBUF().bytes), 0);
  EXPECT_EQ(valueAsDouble(CASBUF().bytes + 8 - w(), w()), 3.0);
  includ().rec.include = 0;
  EXPECT_EQ(RDCASE(4, CASBUF().bytes), 1);
  BAS().selectionSwitch = 0;
}

TEST_P(RdcaseTest, CaseNamesGoToTheReportLine) {
  ZorFixture f;
  f.width = w();
  f.caseNameLength = 6;
  f.vars = {FixVar{.name = "X"}};
  f.cases = {FixCase{"ann", {1.0}}, FixCase{"bob", {2.0}}};
  ASSERT_EQ(open(f), 0);
  FREAL().position = 3;
  DATRWD();
  ASSERT_EQ(RDCASE(1, CASBUF().bytes), 0);
  ASSERT_EQ(RDCASE(2, CASBUF().bytes), 0);
  EXPECT_EQ(std::string(B1().line + 2, 6), "bob   ");
  EXPECT_EQ(valueAsDouble(CASBUF().bytes + 8, w()), 2.0);
  FREAL().position = 1;
}

TEST_P(RdcaseTest, ReadErrorDropsTheDataFile) {
  ZorFixture f = weighted({1, 1, 1});
  ASSERT_EQ(open(f), 0);
  std::filesystem::resize_file("f.zor", f.offsetOf("data") + static_cast<std::size_t>(2 * 2 * w()) + 1);
  screen->pushKeys({0x1C0D});  // message 5
  EXPECT_EQ(readAll(), (std::vector<int>{0, 0, 2}));
  EXPECT_EQ(ZOR().dataFileState, kNoDataFile);
  EXPECT_TRUE(screen->keys.empty());
}

TEST_P(RdcaseTest, ConfirmedBreakStops) {
  ZorFixture f = weighted({1, 1});
  ASSERT_EQ(open(f), 0);
  DATRWD();
  screen->pushKeys({0x0000, 0x1579});  // Ctrl-Break, y
  console->typedAhead = 1;
  EXPECT_EQ(RDCASE(1, CASBUF().bytes), 2);
}

// The square kernels read the same numbers from the file as from memory.
TEST_P(RdcaseTest, KernelsRunFromTheFile) {
  const std::vector<std::vector<double>> rows = {{1, 2, 3}, {2, 1, 5}, {4, 4, 4}, {3, 7, 1}, {5, 5, 9}};
  ZorFixture f;
  f.width = w();
  f.vars = {FixVar{.name = "A"}, FixVar{.name = "B"}, FixVar{.name = "C"}};
  for (const auto& r : rows) f.cases.push_back(FixCase{.values = {r[0], r[1], r[2]}});
  ASSERT_EQ(open(f), 0);
  MemorySource memory(w(), rows);
  DataFileCases file;
  Engine e1, e2;
  e1.opt.doublePrecision = e2.opt.doublePrecision = w() == 8;
  SquareArrays a1, a2;
  SquareLayers l1, l2;
  const VarList list = memory.allVariables();
  ASSERT_EQ(SQRCMP(e1, SquareKind::Correlations, memory, list, a1, l1), 0);
  ASSERT_EQ(SQRCMP(e2, SquareKind::Correlations, file, list, a2, l2), 0);
  EXPECT_EQ(l1.coef, l2.coef);
  EXPECT_EQ(e2.jobopt.casesRead, 5);
}

// A run read at once holds what the case reader gives case by case: the values past the case
// name, the weight, and which cases are skipped; under a selection condition runs are not read
// in bulk (the condition is evaluated on one thread).
TEST_P(RdcaseTest, RunsHoldWhatTheCaseReaderGives) {
  ZorFixture f;
  f.width = w();
  f.caseNameLength = 5;
  f.vars = {FixVar{.name = "X"}, FixVar{.name = "WT", .missing = 99.0}};
  const std::vector<FixValue> weights = {2.0, 0.0, -3.0, FixValue::Special(1), 99.0, 0.5, 1.0};
  for (std::size_t c = 0; c < weights.size(); ++c)
    f.cases.push_back(FixCase{"c" + std::to_string(c), {static_cast<double>(c) + 0.25, weights[c]}});
  ASSERT_EQ(open(f), 0);
  WGHT().on[0] = WGHT().on[1] = 1;
  WGHT().variable = 2;
  DataFileCases file;
  ASSERT_TRUE(file.readsInBulk());
  ASSERT_EQ(file.recordBytes(), static_cast<std::size_t>(2 * w()));
  CaseRun run;
  run.first = 2;
  run.n = 6;
  ASSERT_EQ(file.readRun(run), 0);
  DATRWD();
  ASSERT_EQ(RDCASE(1, CASBUF().bytes), 0);
  for (int r = 0; r < run.n; ++r) {
    SCOPED_TRACE(r);
    const int rc = RDCASE(run.first + r, CASBUF().bytes);
    EXPECT_EQ(run.use[static_cast<std::size_t>(r)], rc == 0);
    EXPECT_EQ(std::memcmp(run.record(r), CASBUF().bytes + 8, file.recordBytes()), 0);
    if (rc != 0) continue;
    EXPECT_EQ(run.w8[static_cast<std::size_t>(r)], WGHT().weight);
    EXPECT_EQ(run.w4[static_cast<std::size_t>(r)], WGHT().weight4);
  }
  BAS().selectionSwitch = 1;
  EXPECT_FALSE(file.readsInBulk());
  BAS().selectionSwitch = 0;
}

// A pass whose workers read the file stops on a read error (message 5, the data file dropped)
// and on a confirmed break.
TEST_P(RdcaseTest, BulkPassStopsOnAReadErrorOrABreak) {
  ZorFixture f = weighted({1, 1, 1, 1});
  ASSERT_EQ(open(f), 0);
  DataFileCases file;
  Engine e;
  DescTable t;
  const VarList list = MemorySource(w(), {{0.0, 0.0}}).allVariables();
  screen->pushKeys({0x0000, 0x1579});  // Ctrl-Break, y
  console->typedAhead = 1;
  EXPECT_FALSE(DESPAS(e, file, list, DescOptions{}, t));
  EXPECT_TRUE(screen->keys.empty());
  EXPECT_TRUE(DESPAS(e, file, list, DescOptions{}, t));
  EXPECT_EQ(t.at(1, kDescN), 4.0);
  std::filesystem::resize_file("f.zor", f.offsetOf("data") + static_cast<std::size_t>(2 * 2 * w()) + 1);
  screen->pushKeys({0x1C0D});  // message 5
  EXPECT_FALSE(DESPAS(e, file, list, DescOptions{}, t));
  EXPECT_EQ(ZOR().dataFileState, kNoDataFile);
  EXPECT_TRUE(screen->keys.empty());
}

INSTANTIATE_TEST_SUITE_P(Widths, RdcaseTest, ::testing::Values(4, 8));

// The double-precision pairwise matrix reads the data twice; its second pass starts the progress
// display again before it goes back to the first case.
TEST(Rdcase, SecondPassOfThePairwiseMatrixShowsItsProgress) {
  struct Recording : MemorySource {
    using MemorySource::MemorySource;
    std::string events;
    void DATRWD() override {
      MemorySource::DATRWD();
      events += 'r';
    }
    void BEGPRG() override { events += 'p'; }
  } src(8, {{1, 2}, {2, 1}, {4, 4}, {3, 7}});
  Engine e;
  e.opt.doublePrecision = true;
  e.opt.pairwise = true;
  SquareArrays a;
  SquareLayers l;
  ASSERT_EQ(SQRCMP(e, SquareKind::Correlations, src, src.allVariables(), a, l), 0);
  EXPECT_EQ(src.events, "rprr");  // pass 1, then the progress, then pass 2 (which rewinds again)
}

// A file the format holds past 2 GiB (50 variables of 8 bytes, 5.4 million cases, sparse on
// disk): the header check takes it and the reader finds the last case at its 64-bit offset.
TEST_F(DataFileTest, FilePastTwoGigabytesIsRead) {
  ZorFixture f;
  f.width = 8;
  for (int v = 1; v <= 50; ++v) f.vars.push_back(FixVar{.name = "V" + std::to_string(v)});
  std::vector<FixValue> first;
  for (int v = 1; v <= 50; ++v) first.push_back(static_cast<double>(v));
  f.cases = {FixCase{.values = first}};
  std::string head = f.build();
  const std::size_t dataStart = f.offsetOf("data");
  constexpr std::int32_t kCases = 5400000;
  constexpr std::int64_t kRecord = 50 * 8;
  const std::size_t at = f.offsetOf("cases");
  for (int b = 0; b < 4; ++b) head[at + static_cast<std::size_t>(b)] = static_cast<char>(kCases >> (8 * b));
  TempDir::write("big.zor", head);
  const std::int64_t last = static_cast<std::int64_t>(dataStart) + (kCases - 1) * kRecord;
  ASSERT_GT(last, std::int64_t{1} << 31);
  {
    std::string record;
    for (int v = 1; v <= 50; ++v) {
      const double x = 1000.0 + v;
      std::uint64_t u;
      std::memcpy(&u, &x, 8);
      for (int b = 0; b < 8; ++b) record += static_cast<char>(u >> (8 * b));
    }
    std::FILE* out = std::fopen("big.zor", "r+b");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(fseeko(out, static_cast<off_t>(last), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(record.data(), 1, record.size(), out), record.size());
    std::fclose(out);
  }
  setField(ZOR().dataFileName, "big.zor");
  ZOR().dataFileState = kDataNamed;
  ASSERT_EQ(checkDataFile(21), 0) << row(21);
  EXPECT_EQ(BAS().cases, kCases);
  DATRWD();
  ASSERT_EQ(RDCASE(1, CASBUF().bytes), 0);
  EXPECT_EQ(valueAsDouble(CASBUF().bytes + 8 + 49 * 8, 8), 50.0);
  setCasePosition(BAS().dataUnit, last);
  ASSERT_EQ(RDCASE(kCases, CASBUF().bytes), 0);
  EXPECT_EQ(valueAsDouble(CASBUF().bytes + 8, 8), 1001.0);
  EXPECT_EQ(valueAsDouble(CASBUF().bytes + 8 + 49 * 8, 8), 1050.0);
  // Past the last case the file ends: a read error, not a wrapped position.
  screen->pushKeys({0x1C0D});  // message 5
  EXPECT_EQ(RDCASE(kCases + 1, CASBUF().bytes), 2);
  EXPECT_TRUE(screen->keys.empty());
}

TEST(Rdcase, SmallHelpers) {
  EXPECT_EQ(RNDINT(2.5f), 3);
  EXPECT_EQ(RNDINT(-2.5f), -3);
  EXPECT_EQ(RNDINT(2.4f), 2);
  struct Dir {
    const char* name;
    int len;
  };
  for (const Dir& d : {Dir{"C:\\DATA\\FILE.ZOR", 9}, Dir{"..FILE", 3}, Dir{"FILE", 1}, Dir{"data/sub/f.zor", 10},
                       Dir{"A:F.ZOR", 3}}) {
    char field[40];
    setField(field, d.name, 40);
    EXPECT_EQ(DIRLEN(field), d.len) << d.name;
  }
  double b = 0, a = 0;
  REGLIN(b, a, 4.0, 2.0, 1.0, 3.0, 4.0, true);
  EXPECT_EQ(b, 2.0);
  EXPECT_EQ(a, 1.0);
  REGLIN(b, a, 0.0, 2.0, 1.0, 3.0, 4.0, false);
  EXPECT_EQ(b, 0.0);
  EXPECT_EQ(a, 0.0);
}

class WorkFileTest : public DataFileTest {};

TEST_F(WorkFileTest, TextValueTablesWithABorrowedOne) {
  ZorFixture f = zor::testing::sampleSurvey(8);
  ASSERT_EQ(open(f), 0);
  int count = 0;
  platform::Linear table = 0;
  ASSERT_EQ(LDTXTV(3, count, table), 1);  // variable 3 uses variable 2's table
  ASSERT_EQ(count, 3);
  char text[8];
  MGET(text, table + 14 + 4, 8);
  EXPECT_EQ(std::string(text, 8), "MALE    ");
  MFREE(table);
  EXPECT_EQ(LDTXTV(1, count, table), 0);  // none of its own
  EXPECT_EQ(count, 0);
  // A borrowed table that is not another variable's own is a damaged file.
  std::string b = f.build();
  f.corrupt(b, "count[3]", -3);
  TempDir::write("f.zor", b);
  ZOR().dataFileState = kDataNamed;
  ASSERT_EQ(checkDataFile(21), 0);
  std::vector<TxtEntry> entries;
  std::int32_t labels = 0;
  EXPECT_EQ(readTextValues(3, entries, labels), 2);
}

TEST_F(WorkFileTest, FullDiskGivesMessage23) {
  ZOR().workDirMode = 3;
  // A file-size limit stands in for a full disk.
  struct rlimit keep {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &keep), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = keep;
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  console->pushKeys({0x1C0D});
  const int r = NEWWRK(2, 8 << 20);
  ::setrlimit(RLIMIT_FSIZE, &keep);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(r, 1);
  ASSERT_FALSE(console->shots.empty());
  EXPECT_EQ(console->shots.back().row(25).substr(0, 40), " Insufficient disk space for next file. ");
  EXPECT_FALSE(std::filesystem::exists("~zor.2"));
  EXPECT_EQ(DISK().handle(2), -1);
}

TEST_F(WorkFileTest, ReservedBesideAUsersFileAndDeletedAtTheEnd) {
  std::filesystem::create_directory("data");
  setField(ZOR().dataFileName, "data/f.zor");
  ZOR().workDirMode = 1;
  // A file of the user's that carries the work-file name is never touched.
  TempDir::write("data/~zor.2", "old contents");
  std::filesystem::create_symlink("elsewhere", "data/~zor1.2");
  ASSERT_EQ(NEWWRK(2, 200000), 0);
  EXPECT_EQ(DISK().position(2), 0);
  EXPECT_EQ(fieldName(FILNAM().name[1]), "data/~zor2.2");
  struct stat st {};
  ASSERT_EQ(::stat("data/~zor2.2", &st), 0);
  EXPECT_GE(st.st_size, 200000);
  EXPECT_GE(static_cast<long long>(st.st_blocks) * 512, 200000);  // real space, not a sparse file
  EXPECT_EQ(TempDir::read("data/~zor2.2").substr(0, 3), std::string(3, '\0'));
  EXPECT_FALSE(std::filesystem::exists("data/elsewhere"));

  // Again on the same unit: the open file is deleted and made anew.
  ASSERT_EQ(NEWWRK(2, 10), 0);
  ZOR().workDirMode = 3;
  ASSERT_EQ(NEWWRK(4, 10), 0);
  EXPECT_TRUE(std::filesystem::exists("~zor.4"));
  ENDFIL(4);  // a closed work file is deleted too
  WRKEND();
  EXPECT_FALSE(std::filesystem::exists("data/~zor2.2"));
  EXPECT_EQ(TempDir::read("data/~zor.2"), "old contents");
  EXPECT_FALSE(std::filesystem::exists("~zor.4"));
  EXPECT_EQ(DISK().handle(2), -1);
}

}  // namespace
}  // namespace zor::basic::test
