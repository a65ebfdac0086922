// The quick data editor on the headless screen: the screens seen at each key wait, the file's
// bytes after an edit compared with the original, errors at the start, the window moves.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "companions/qdat/qdat.h"
#include "library/zorblk.h"
#include "platform/console.h"
#include "tests/support/tempdir.h"
#include "tests/support/zorfil_fixture.h"

namespace {

using zor::testing::FixValue;
using zor::testing::TempDir;
using zor::testing::ZorFixture;

constexpr std::uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kSpace = 0x3920, kUp = 0x4800, kDown = 0x5000,
                        kLeft = 0x4B00, kRight = 0x4D00, kPgDn = 0x5100, kPgUp = 0x4900, kCtrlPgDn = 0x7600,
                        kCtrlPgUp = 0x8400, kHome = 0x4700, kEnd = 0x4F00, kCtrlRight = 0x7400, kCtrlLeft = 0x7300,
                        kF1 = 0x3B00, kF2 = 0x3C00, kF4 = 0x3E00, kF5 = 0x3F00, kF6 = 0x4000, kF7 = 0x4100,
                        kF8 = 0x4200, kF9 = 0x4300, kF10 = 0x4400, kAltV = 0x2F00, kBack = 0x0E08;

class Shots : public zor::platform::HeadlessConsole {
 public:
  explicit Shots(int rows) : HeadlessConsole(rows) {}
  std::uint16_t waitKey() override {
    shots.push_back(text());
    attrs.push_back({});
    for (int r = 1; r <= 50; ++r) attrs.back().push_back(r <= terminalRows() ? attributes(r) : "");
    return HeadlessConsole::waitKey();
  }
  std::vector<std::string> shots;
  std::vector<std::vector<std::string>> attrs;
};

std::string row(const std::string& shot, int n) {
  std::istringstream in(shot);
  std::string line;
  for (int i = 0; i < n; ++i) std::getline(in, line);
  return line;
}

// Columns a to a + n - 1 (1-based) of a row given as UTF-8.
std::string cols(const std::string& line, int a, int n) {
  std::string out;
  int column = 0;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t len = 1;
    auto c = static_cast<unsigned char>(line[i]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    ++column;
    if (column >= a && column < a + n) out += line.substr(i, len);
    i += len;
  }
  return out;
}

class QuickEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<Shots>(rows());
    screen = backend.get();
    previous_ = zor::platform::setConsole(std::move(backend));
    zor::ZOR().screenLines = 0;
  }
  void TearDown() override { zor::platform::setConsole(std::move(previous_)); }
  virtual int rows() const { return 25; }

  // Edits `bytes` with the keys (Esc Esc appended); the screens seen before each key.
  std::vector<std::string> run(const std::string& bytes, std::vector<std::uint16_t> keys, bool quit = true) {
    TempDir::write(name, bytes);
    for (auto k : keys) screen->keys.push_back(k);
    if (quit) screen->pushKeys({kEsc, kEsc});
    EXPECT_EQ(zor::qdat::QeMain(name), 0);
    EXPECT_TRUE(screen->keys.empty());
    return screen->shots;
  }
  std::vector<std::uint16_t> typed(const std::string& text) {
    std::vector<std::uint16_t> out;
    zor::platform::HeadlessConsole probe;
    probe.typeText(text);
    out.assign(probe.keys.begin(), probe.keys.end());
    return out;
  }

  TempDir dir;
  std::string name = "my data;$1.zor";  // kept as given: blanks, ";" and "$"
  Shots* screen = nullptr;

 private:
  std::unique_ptr<zor::platform::Console> previous_;
};

// Ten cases of three variables, width 8 and 2 decimals; value (c, j) = 10 c + j.
ZorFixture small(int width, int cases = 10, int vars = 3) {
  ZorFixture f;
  f.width = width;
  f.header = "Small test file";
  for (int j = 1; j <= vars; ++j) f.vars.push_back({.name = "V" + std::to_string(j)});
  for (int c = 1; c <= cases; ++c) {
    zor::testing::FixCase k;
    for (int j = 1; j <= vars; ++j) k.values.push_back(10.0 * c + j);
    f.cases.push_back(k);
  }
  return f;
}

std::vector<std::uint16_t> operator+(std::vector<std::uint16_t> a, const std::vector<std::uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(QuickEditor, GridNamesTextValuesAndStatusLine) {
  for (int width : {4, 8}) {
    SCOPED_TRACE(width);
    screen->shots.clear();
    auto f = zor::testing::sampleSurvey(width);
    auto shots = run(f.build(), {});
    const std::string& s = shots[0];
    EXPECT_EQ(row(s, 1), "╔═══╤══════════════════════════ ZOR QUICK EDITOR ═══════════════════════════════");
    EXPECT_EQ(row(s, 2), "║   │   1      2      3        4");
    EXPECT_EQ(row(s, 3), "║   │ AGE    SEX SEXFAT     MEAN");
    EXPECT_EQ(row(s, 4), "╟───┼" + [] { std::string r; for (int i = 0; i < 75; ++i) r += "─"; return r; }());
    // The missing codes (-9999 and 0) show blank; SEXFAT borrows the text values of SEX.
    EXPECT_EQ(row(s, 5), "║ 1 │  31 FEMALE   MALE   16.500");
    EXPECT_EQ(row(s, 6), "║ 2 │       MALE           --");
    EXPECT_EQ(row(s, 7), "║ 3 │     UNKNOW FEMALE");
    EXPECT_EQ(row(s, 25), std::string(" File: my data;$1.zor                     4v * 3c /") + (width == 8 ? "E" : "N") +
                              "        <esc>-exit  F9-Help");
    EXPECT_EQ(row(shots[1], 25), " Exit QUICK EDITOR (Y/N) ? (<esc>=exit)");
    // The current case's number and the current cell in entry 6 (07h), the rest in entry 1.
    EXPECT_EQ(screen->attrs[0][4].substr(2 * 2, 2), "07");
    EXPECT_EQ(screen->attrs[0][4].substr(2 * 6, 6), "070707");
    EXPECT_EQ(screen->attrs[0][4].substr(2 * 10, 2), "70");
  }
}

TEST_F(QuickEditor, TextValuesSwitchOffAndOn) {
  auto f = zor::testing::sampleSurvey(4);
  auto shots = run(f.build(), {kF1, kF1});
  EXPECT_EQ(row(shots[1], 5), "║ 1 │  31      2      1   16.500");
  EXPECT_EQ(row(shots[2], 5), row(shots[0], 5));
  // Five sections: no text values; F1 changes nothing and shows nothing.
  screen->shots.clear();
  auto plain = small(4);
  shots = run(plain.build(), {kF1});
  EXPECT_EQ(shots[1], shots[0]);
}

TEST_F(QuickEditor, CaseNamesOnlyWhenTheFileHasThem) {
  auto shots = run(zor::testing::sampleSurvey(4).build(), {kF4, kF4});
  EXPECT_EQ(cols(row(shots[1], 1), 1, 10), "╔════════╤");
  EXPECT_EQ(row(shots[1], 5), "║ ann    │  31 FEMALE   MALE   16.500");
  EXPECT_EQ(row(shots[1], 7), "║        │     UNKNOW FEMALE");
  EXPECT_EQ(shots[2], shots[0]);
  screen->shots.clear();
  shots = run(small(4).build(), {kF4});
  EXPECT_EQ(shots[1], shots[0]);
}

// The bytes of an edited file: only the w bytes of the value at data start + c R + n + j w.
TEST_F(QuickEditor, AnEditWritesExactlyOneValueInPlace) {
  struct Case {
    int width;
    std::vector<std::uint16_t> moves;
    int c, j;
  } cases[] = {
      {4, {}, 0, 0},
      {4, {kDown, kDown, kRight, kRight}, 2, 2},
      {8, {kCtrlPgDn, kRight}, 2, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.width);
    screen->shots.clear();
    auto f = zor::testing::sampleSurvey(k.width);
    std::string before = f.build();
    auto shots = run(before, k.moves + std::vector<std::uint16_t>{kF2} + typed("-42.5") + std::vector<std::uint16_t>{kEnter});
    std::string after = TempDir::read(name);
    std::size_t at = f.offsetOf("data") + static_cast<std::size_t>(k.c) * (6 + 4 * static_cast<std::size_t>(k.width)) + 6 +
                     static_cast<std::size_t>(k.j * k.width);
    ZorFixture one;
    one.width = k.width;
    one.vars = {{.name = "X"}};
    one.cases = {{"", {-42.5}}};
    std::string value = one.build().substr(one.offsetOf("data"), static_cast<std::size_t>(k.width));
    std::string expected = before;
    expected.replace(at, static_cast<std::size_t>(k.width), value);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(zor::qdat::qeCounters().pageReads, 2);  // the window read again
  }
}

TEST_F(QuickEditor, ValueFieldShowsTheStoredNumberAndRefusesWhatIsNoNumber) {
  auto f = zor::testing::sampleSurvey(4);
  std::string before = f.build();
  // Case 3's AGE holds the missing code -9999: the field shows its number.
  auto shots = run(before, std::vector<std::uint16_t>{kDown, kDown, kSpace} + typed("abc") +
                               std::vector<std::uint16_t>{kEnter, kBack, kBack, kBack} + typed("1e300") +
                               std::vector<std::uint16_t>{kEnter, kEsc});
  EXPECT_EQ(row(shots[3], 25).substr(0, 35), " Value of current data cell: -9999 ");
  EXPECT_EQ(cols(row(shots[7], 25), 56, 11), "WRONG VALUE");
  EXPECT_EQ(row(shots[7], 25).substr(29, 3), "abc");
  EXPECT_EQ(cols(row(shots[16], 25), 56, 11), "WRONG VALUE");
  EXPECT_EQ(cols(row(shots[16], 25), 30, 5), "1e300");  // past the 4-byte range
  EXPECT_EQ(TempDir::read(name), before);
}

TEST_F(QuickEditor, StartErrorsShowTheirMessageAndWriteNothing) {
  auto raw = small(4);
  std::string good = raw.build();
  std::string notZor = good;
  notZor.replace(0, 4, "ZOX ");
  std::string selection = good;
  raw.corrupt(selection, "kind", -9874);
  std::string sections = good;
  raw.corrupt(sections, "sections", 6);
  std::string width = good;
  raw.corrupt(width, "width", 5);
  std::string shortRecords = good.substr(0, good.size() - 1);
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {notZor, " This is not a ZOR data file. (press any key)"},
      {selection, " This is not a ZOR/3 data file. (press any key)"},
      {sections, " Cannot read from file - probably is corrupted. (press any key)"},
      {width, " Cannot read from file - probably is corrupted. (press any key)"},
      {shortRecords, " Cannot read from file - probably is corrupted. (press any key)"},
      {"ZOR", " Cannot read from file - probably is corrupted. (press any key)"},
  };
  for (const auto& c : cases) {
    screen->shots.clear();
    auto shots = run(c.bytes, {' '}, false);
    ASSERT_EQ(shots.size(), 1u) << c.message;
    EXPECT_EQ(row(shots[0], 25), c.message);
    EXPECT_EQ(TempDir::read(name), c.bytes);
    EXPECT_EQ(screen->text(1, 1), "\n");  // the screen is blank at the end
  }
  // The default extension: "data" opens data.zor; a missing file cannot be opened.
  TempDir::write("data.zor", good);
  screen->shots.clear();
  screen->pushKeys({kEsc, kEsc});
  zor::qdat::QeMain("data");
  EXPECT_NE(row(screen->shots.at(0), 25).find("File: data.zor"), std::string::npos);
  screen->shots.clear();
  screen->pushKeys({' '});
  zor::qdat::QeMain("missing.dat");
  EXPECT_EQ(row(screen->shots.at(0), 25), " Cannot open file. (press any key)");
}

TEST_F(QuickEditor, MovesInsideTheWindowNeverReadAgain) {
  auto shots = run(small(4).build(), {kDown, kCtrlPgDn, kPgUp, kEnd, kHome, kUp, kCtrlPgUp, kRight, kLeft});
  EXPECT_EQ(zor::qdat::qeCounters().pageReads, 1);
  EXPECT_EQ(zor::qdat::qeCounters().recordsRead, 10);
  EXPECT_EQ(row(shots[2], 14), "║ 10 │   101.00   102.00   103.00");
  EXPECT_EQ(screen->attrs[2][13].substr(2 * 2, 4), "0707");
}

TEST_F(QuickEditor, TheWindowFollowsTheCursorThroughAThousandCases) {
  auto f = small(4, 1000, 60);
  for (auto& v : f.vars) v.columnWidth = 6, v.decimals = 0;
  auto shots = run(f.build(), {kCtrlPgDn, kCtrlPgUp, kPgDn, kPgDn, kEnd, kHome});
  // Ctrl+PgDn: top case 1000 - 19, cases 981.. read from 941 on (centred, at most n - 79).
  EXPECT_EQ(cols(row(shots[1], 5), 1, 15), "║  981 │   9811");
  EXPECT_EQ(cols(row(shots[1], 24), 1, 15), "║ 1000 │  10001");
  EXPECT_EQ(cols(row(shots[3], 5), 1, 15), "║   20 │    201");  // page steps of 19
  EXPECT_EQ(cols(row(shots[4], 5), 1, 15), "║   39 │    391");
  // End: the last variable shown at the right; Home back to the first.
  EXPECT_NE(row(shots[5], 2).find("60"), std::string::npos);
  EXPECT_NE(row(shots[5], 3).find("V60"), std::string::npos);
  EXPECT_EQ(row(shots[6], 3).substr(0, 18), row(shots[0], 3).substr(0, 18));
  EXPECT_EQ(zor::qdat::qeCounters().pageReads, 5);  // start, case 1000, case 1, V60, V1
  EXPECT_EQ(zor::qdat::qeCounters().recordsRead, 5 * 80);
}

// A file whose last records lie past 4 GiB, sparse: the header of a one-case file with the
// case count raised, the length set, and only the last value written.
TEST_F(QuickEditor, RecordsPastFourGiBAreReadAndWrittenInPlace) {
  ZorFixture f = small(8, 1, 1);
  const std::string one = f.build();
  const std::int64_t start = static_cast<std::int64_t>(f.offsetOf("data"));
  const std::int64_t length = static_cast<std::int64_t>(one.size()) - start;  // one record
  const std::uint32_t cases = 600000000;                                      // 4.8 GB of records
  const std::int64_t last = start + (cases - std::int64_t{1}) * length;
  auto doubleBytes = [](double v) {
    std::string b(8, '\0');
    std::uint64_t u = 0;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) b[static_cast<std::size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return b;
  };
  std::string head = one.substr(0, static_cast<std::size_t>(start));
  for (int i = 0; i < 4; ++i) head[static_cast<std::size_t>(8 + i)] = static_cast<char>((cases >> (8 * i)) & 0xFF);
  {
    std::ofstream out(name, std::ios::binary);
    out << head;
  }
  std::filesystem::resize_file(name, static_cast<std::uintmax_t>(start + cases * length));
  {
    std::fstream out(name, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(last);
    out << doubleBytes(123.5);
  }
  for (auto k : std::vector<std::uint16_t>{kCtrlPgDn, kF2} + typed("-42.5") + std::vector<std::uint16_t>{kEnter, kEsc, kEsc})
    screen->keys.push_back(k);
  EXPECT_EQ(zor::qdat::QeMain(name), 0);
  ASSERT_GE(screen->shots.size(), 2u);
  const std::string bottom = row(screen->shots[1], 24);
  EXPECT_NE(bottom.find("600000000"), std::string::npos) << bottom;
  EXPECT_NE(bottom.find("123.50"), std::string::npos) << bottom;
  std::ifstream in(name, std::ios::binary);
  in.seekg(last);
  std::string back(8, '\0');
  in.read(back.data(), 8);
  EXPECT_EQ(back, doubleBytes(-42.5));
  in.close();
  std::filesystem::remove(name);
}

TEST(QuickEditorWindow, CentringKeepsTheWindowInsideTheFile) {
  struct Case {
    std::int32_t anchor, half, total, span, first;
  } cases[] = {
      {1, 9, 1000, 80, 1},      {500, 9, 1000, 80, 469}, {982, 9, 1000, 80, 921},
      {1, 9, 50, 80, 1},        {30, 10, 60, 50, 11},    {5, 10, 60, 50, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zor::qdat::QeCentre(c.anchor, c.half, c.total, c.span), c.first) << c.anchor;
}

TEST_F(QuickEditor, HeaderLongLabelAndHelpOnTheLastRows) {
  auto f = zor::testing::sampleSurvey(4);
  auto shots = run(f.build(), {kF6, kF10, kRight, kAltV, kEsc, kF9, kDown, kF6, kF9, 0x2C00});
  EXPECT_EQ(row(shots[1], 25), "Survey 1991");
  EXPECT_EQ(row(shots[2], 25), " Age in years");
  EXPECT_EQ(row(shots[4], 25), " Variable doesn't have long label.");
  EXPECT_EQ(row(shots[5], 25).substr(0, 20), " File: my data;$1.zo");
  EXPECT_EQ(cols(row(shots[6], 15), 41, 40), "╔════════════════ HELP ════════════════╗");
  EXPECT_EQ(cols(row(shots[6], 16), 41, 40), "║ alPha-numerics ON/OFF  F1 or <Alt> P ║");
  EXPECT_EQ(cols(row(shots[6], 23), 41, 40), "║ review Variable name  F10 or <Alt> V ║");
  EXPECT_EQ(row(shots[6], 25), "");
  // The key that closes help is taken as a command: Down moved to case 2.
  EXPECT_EQ(screen->attrs[7][5].substr(2 * 2, 2), "07");
  // A key without a command after the header or help puts the screen back.
  EXPECT_EQ(shots[10], shots[7]);
}

TEST_F(QuickEditor, SplitAndFullNames) {
  ZorFixture f;
  f.vars = {{.name = "LONGNAME", .columnWidth = 3, .decimals = 0}, {.name = "  B", .columnWidth = 3, .decimals = 0}};
  f.cases = {{"", {1.0, 2.0}}};
  auto shots = run(f.build(), {kF7, kF8, kF7});
  EXPECT_EQ(row(shots[0], 3), "║   │ LON   B");
  EXPECT_EQ(row(shots[1], 3), "║   │ LON   B");
  EXPECT_EQ(row(shots[1], 4), "║   │ GNA");
  EXPECT_EQ(row(shots[1], 6), "║ 1 │   1   2");
  EXPECT_EQ(row(shots[2], 3), "║   │ LONG    B");  // full and split: at least 4 wide
  EXPECT_EQ(row(shots[2], 4), "║   │ NAME");
  EXPECT_EQ(row(shots[3], 3), "║   │ LONGNAME        B");
  EXPECT_EQ(row(shots[3], 5), "║ 1 │        1        2");
}

class QuickEditorFiftyLines : public QuickEditor {
  int rows() const override { return 50; }
};

TEST_F(QuickEditorFiftyLines, F5SwitchesTo50LinesAndBack) {
  auto shots = run(small(4, 60).build(), {kCtrlPgDn, kF5, kF5});
  EXPECT_NE(row(shots[1], 25).find("3v * 60c /N"), std::string::npos);
  EXPECT_NE(row(shots[2], 50).find("3v * 60c /N"), std::string::npos);
  EXPECT_EQ(cols(row(shots[2], 24), 1, 15), "║ 60 │   601.00");  // still on the screen
  EXPECT_NE(row(shots[3], 25).find("3v * 60c /N"), std::string::npos);
  EXPECT_EQ(cols(row(shots[3], 24), 1, 15), "║ 60 │   601.00");
}

}  // namespace

namespace {

TEST_F(QuickEditor, TextValueAreaAbove64000BytesIsLeftToTheDataManager) {
  ZorFixture f;
  for (int j = 0; j < 3; ++j) {
    f.vars.push_back({.name = "T" + std::to_string(j)});
    for (int i = 0; i < 1600; ++i) f.vars.back().texts.push_back({static_cast<double>(i), "t" + std::to_string(i)});
  }
  f.cases = {{"", {1.0, 2.0, 3.0}}};
  auto shots = run(f.build(), {' ', kF1, ' '});
  const char* message = " Use ZOR: DATA MANAGMENT to review text values in this file. (press any key)";
  EXPECT_EQ(row(shots[0], 25), message);
  EXPECT_EQ(cols(row(shots[1], 5), 1, 14), "║ 1 │     1.00");  // numbers shown
  EXPECT_EQ(row(shots[2], 25), message);
}

TEST_F(QuickEditor, NoCasesOddWidthsAndNoLongLabels) {
  ZorFixture f;
  f.vars = {{.name = "NARROW", .columnWidth = 0, .decimals = 0}, {.name = "WIDE", .columnWidth = 200, .decimals = 2}};
  auto shots = run(f.build(), {kF2, kDown, kPgDn, kCtrlPgDn, kF10, kRight, kCtrlRight});
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(shots[i], shots[0]) << i;  // nothing to edit or move to
  EXPECT_EQ(row(shots[0], 5), "║   │");
  EXPECT_NE(row(shots[0], 25).find("2v * 0c /N"), std::string::npos);
  EXPECT_NE(row(shots[6], 3).find("WIDE"), std::string::npos);  // the wide column is cut to fit
  EXPECT_EQ(zor::qdat::qeCounters().recordsRead, 0);
}

TEST_F(QuickEditor, CtrlRightAndCtrlLeftMoveByTheShownColumns) {
  auto f = small(4, 5, 30);
  auto shots = run(f.build(), {kCtrlRight, kCtrlRight, kCtrlLeft});
  // Eight columns of 9 fit beside a case column of 1: Ctrl+Right goes from V1 to V9.
  EXPECT_EQ(cols(row(shots[0], 3), 1, 14), "║   │       V1");
  EXPECT_EQ(cols(row(shots[1], 3), 1, 14), "║   │       V9");
  EXPECT_EQ(cols(row(shots[2], 3), 1, 14), "║   │      V17");
  EXPECT_EQ(shots[3], shots[1]);
}

}  // namespace
