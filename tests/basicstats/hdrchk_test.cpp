// The header check against fixture files, one fault a case, with the reason line shown; the
// writer of new files and the data start.
#include "basicstats/hdrchk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "basicstats/modblk.h"
#include "library/filmem.h"
#include "tests/basicstats/datafile_support.h"

namespace zor::basic::test {
namespace {

ZorFixture raw(int nvars, int width = 4, int cases = 2) {
  ZorFixture f;
  f.width = width;
  f.header = "survey header";
  for (int i = 0; i < nvars; ++i) f.vars.push_back(FixVar{.name = "V" + std::to_string(i + 1)});
  for (int c = 0; c < cases; ++c) f.cases.push_back(FixCase{.values = {1.0 + c}});
  return f;
}

struct Case {
  const char* what;
  std::function<void(ZorFixture&)> make;
  std::function<void(ZorFixture&, std::string&)> damage;
  int kind = kKindRaw;
  int result;
  const char* reason;  // the line under "File <name>" (empty: none)
  int width = 4;
};

class HdrchkTest : public DataFileTest {
 protected:
  // Runs HDRCHK on the bytes as "f.zor", reason lines at row 21.
  int check(const std::string& b, int kind, int nsect = 5) {
    TempDir::write("f.zor", b);
    char name[41];
    setField(name, "f.zor");
    Sections s;
    for (int i = 0; i < kMaxSections; ++i) s.sec[i] = buffers[i];
    std::int16_t sizes[kMaxSections];
    int namelen = 0;
    screen->pushKeys({0x1C0D, 0x1C0D});  // the waits of a refusal
    return HDRCHK(false, 21, 2, kDataUnit, kind, cases, nvars, name, namelen, nsect, sizes, s);
  }
  std::vector<std::uint8_t> buffers[kMaxSections] = {
      std::vector<std::uint8_t>(20), std::vector<std::uint8_t>(80), std::vector<std::uint8_t>(2400),
      std::vector<std::uint8_t>(600), std::vector<std::uint8_t>(2400), std::vector<std::uint8_t>(2400), {}, {}, {}};
  std::int32_t cases = 0;
  std::int16_t nvars = 0;
};

TEST_F(HdrchkTest, FixtureTable) {
  const std::string notRaw = "is not a RAW data file; it is not a standard ZOR  file.";
  const std::vector<Case> table = {
      {"300 variables", [](ZorFixture& f) { f = raw(300); }, nullptr, kKindRaw, 0, ""},
      {"301 variables", [](ZorFixture& f) { f = raw(300); }, [](ZorFixture& f, std::string& b) { f.corrupt(b, "variables", 301); },
       kKindRaw, 2, "has too many variables -     301"},
      {"matrix file", [](ZorFixture& f) { f = raw(2); }, [](ZorFixture& f, std::string& b) { f.corrupt(b, "kind", -9875); },
       kKindRaw, 2, "is not a RAW data file; it is a   M A T R I X   file."},
      {"bad magic", [](ZorFixture& f) { f = raw(2); }, [](ZorFixture&, std::string& b) { b[3] = 'X'; }, kKindRaw, 2,
       notRaw.c_str()},
      {"no cases", [](ZorFixture& f) { f = raw(2, 4, 0); }, nullptr, kKindRaw, 2, ""},
      {"no cases, mode word 3", [](ZorFixture& f) { f = raw(2, 4, 0); f.reserved = 3 << 16; }, nullptr, kKindRaw, 0, ""},
      {"width 0", [](ZorFixture& f) { f = raw(2); }, [](ZorFixture& f, std::string& b) { f.corrupt(b, "width", 0); },
       kKindRaw, 0, "", 4},
      {"width 1", [](ZorFixture& f) { f = raw(2); }, [](ZorFixture& f, std::string& b) { f.corrupt(b, "width", 1); },
       kKindRaw, 0, "", 4},
      {"width 8", [](ZorFixture& f) { f = raw(2, 8); }, nullptr, kKindRaw, 0, "", 8},
      {"width 6", [](ZorFixture& f) { f = raw(2); }, [](ZorFixture& f, std::string& b) { f.corrupt(b, "width", 6); },
       kKindRaw, 2, notRaw.c_str()},
      {"names larger than the buffer", [](ZorFixture& f) { f = raw(2); },
       [](ZorFixture& f, std::string& b) { f.corrupt(b, "secsiz[2]", 30000); }, kKindRaw, 2, notRaw.c_str()},
      {"case names of 21", [](ZorFixture& f) { f = raw(2); }, [](ZorFixture& f, std::string& b) { f.corrupt(b, "namelen", 21); },
       kKindRaw, 2, notRaw.c_str()},
      {"ten sections", [](ZorFixture& f) { f = raw(2); }, [](ZorFixture& f, std::string& b) { f.corrupt(b, "sections", 10); },
       kKindRaw, 2, notRaw.c_str()},
      {"records cut short", [](ZorFixture& f) { f = raw(2); }, [](ZorFixture&, std::string& b) { b.resize(b.size() - 1); },
       kKindRaw, 2, notRaw.c_str()},
      {"header cut short", [](ZorFixture& f) { f = raw(2); }, [](ZorFixture&, std::string& b) { b.resize(20); },
       kKindRaw, 2, notRaw.c_str()},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.what);
    ZorFixture f;
    c.make(f);
    std::string b = f.build();
    if (c.damage) c.damage(f, b);
    screen->keys.clear();
    EXPECT_EQ(check(b, c.kind), c.result);
    if (*c.reason) {
      EXPECT_EQ(row(21), "");
      EXPECT_EQ(row(22), std::string(" ") + c.reason);
    }
    if (c.result == 0) {
      EXPECT_EQ(ZOR88().width, c.width);
      EXPECT_EQ(DISK().position(kDataUnit), static_cast<std::int32_t>(f.offsetOf("data")));
      EXPECT_NE(DISK().handle(kDataUnit), -1);
    } else {
      EXPECT_EQ(DISK().handle(kDataUnit), -1);
    }
    ENDFIL(kDataUnit);
  }
}

TEST_F(HdrchkTest, EmptyFileShowsTheBoxAndMatrixFilesNeedNoCases) {
  ZorFixture f = raw(2, 4, 0);
  EXPECT_EQ(check(f.build(), kKindRaw), 2);
  EXPECT_TRUE(screen->keys.empty());  // one key for the box, one for the refusal

  ZorFixture m;
  m.kind = kKindMatrix;
  m.vars = {FixVar{.name = "A"}, FixVar{.name = "B"}};
  m.matrix = {1.0, 0.5, 1.0};
  m.caseCount = 0;
  EXPECT_EQ(check(m.build(), kKindMatrix, 0), 0);
  EXPECT_EQ(DISK().position(kDataUnit), static_cast<std::int32_t>(m.offsetOf("data")));
}

TEST_F(HdrchkTest, MissingFileIsNamed) {
  char name[41];
  setField(name, "none.zor");
  Sections s;
  std::int16_t sizes[kMaxSections];
  int namelen = 0, nsect = 5;
  screen->pushKeys({0x1C0D});
  EXPECT_EQ(HDRCHK(false, 21, 2, kDataUnit, kKindRaw, cases, nvars, name, namelen, nsect, sizes, s), 2);
  EXPECT_EQ(row(22), " was not found on specified disk.");
  EXPECT_EQ(namelen, 8);
}

TEST_F(HdrchkTest, DataFileCheckFillsTheModuleState) {
  ZorFixture f = raw(3, 8, 4);
  f.caseNameLength = 6;
  f.vars[1].missing = 99.0;
  WGHT().on[0] = WGHT().on[1] = 1;
  WGHT().variable = 2;
  ASSERT_EQ(open(f), 0);
  EXPECT_EQ(ZOR().dataFileState, kDataChecked);
  EXPECT_EQ(BAS().cases, 4);
  EXPECT_EQ(BAS().variables, 3);
  EXPECT_EQ(BAS().savedStart[kDataUnit - 1], static_cast<std::int32_t>(f.offsetOf("data")));
  EXPECT_EQ(ZOR88().caseNameLength, 6);
  EXPECT_EQ(std::string(WGHT().name, 8), "V2      ");
  EXPECT_EQ(std::string(ZOR().defaultJobHeader, 13), "survey header");

  // A weight variable beyond the new file's variables is switched off.
  WGHT().variable = 4;
  ZOR().dataFileState = kDataNamed;
  ASSERT_EQ(checkDataFile(21), 0);
  EXPECT_EQ(WGHT().on[0], 0);
}

TEST(Datstr, RoundsUpToBlocks) {
  const std::int16_t sel[] = {20, 80};
  EXPECT_EQ(DATSTR(sel, 2), 512);
  const std::int16_t exact[] = {20, 80, 382};  // 24 + 6 + 482 = 512
  EXPECT_EQ(DATSTR(exact, 3), 512);
  const std::int16_t over[] = {20, 80, 383};
  EXPECT_EQ(DATSTR(over, 3), 1024);
}

TEST_F(HdrchkTest, FilcrtWritesWhatHdrchkReads) {
  std::uint8_t sizblk[20], formats[6];
  EMPSEC(3, formats, sizblk);
  char header[80];
  setField(header, "matrix header", 80);
  char names[24];
  setField(names, "A       B       C", 24);
  std::uint8_t sources[6] = {1, 0, 2, 0, 3, 0}, means[12] = {};
  Sections s;
  s.sec[0] = sizblk;
  s.sec[1] = std::span(reinterpret_cast<std::uint8_t*>(header), 80);
  s.sec[2] = std::span(reinterpret_cast<std::uint8_t*>(names), 24);
  s.sec[3] = formats;
  s.sec[4] = sources;
  s.sec[5] = means;
  std::int16_t sizes[kMaxSections] = {};
  int nsect = 0;
  std::int16_t status = 0;
  char name[40];
  setField(name, "m.zor", 40);
  ASSERT_EQ(FILCRT(1, kKindMatrix, 10, 3, name, "", 0, 4, nsect, sizes, s, status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(nsect, 6);
  EXPECT_EQ(DISK().position(1), 512);
  ENDFIL(1);
  // Not replaced unless told to.
  EXPECT_EQ(FILCRT(1, kKindMatrix, 10, 3, name, "", 0, 4, nsect, sizes, s, status), 1);
  EXPECT_EQ(status, 1);

  const std::string b = TempDir::read("m.zor");
  ASSERT_GE(b.size(), 24u);
  EXPECT_EQ(b.substr(0, 4), "ZOR ");
  EXPECT_EQ(b.substr(24 + 12 + 20, 13), "matrix header");
}

}  // namespace
}  // namespace zor::basic::test
