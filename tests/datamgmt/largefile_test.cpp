// Data files past 2 and 4 GiB: block transfers, range copies and moves at 64-bit positions on
// sparse files (a few bytes written far out, nothing in between), a load that computes the
// records' size in 64 bits and refuses what memory cannot hold, the interchange file's
// 32-bit limits, the sort's break while it writes, and the jump to a case.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <numeric>
#include <string>
#include <vector>

#include "datamgmt/grid.h"
#include "datamgmt/sort.h"
#include "datamgmt/vqdfil.h"
#include "library/filmem.h"
#include "library/zorfil.h"
#include "platform/dos.h"
#include "tests/datamgmt/dm_support.h"
#include "tests/datamgmt/dmsort_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::testing {
namespace {

using namespace zor::datmgmt;

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

// A sparse file of the length with the bytes at the places given, written by the test itself.
void sparseFile(const std::string& name, std::int64_t length,
                const std::vector<std::pair<std::int64_t, std::string>>& pieces) {
  int fd = ::open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, length), 0);
  for (const auto& [at, bytes] : pieces)
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

std::string bytesAt(const std::string& name, std::int64_t at, std::size_t n) {
  std::string out(n, '\0');
  int fd = ::open(name.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::pread(fd, out.data(), n, at), static_cast<ssize_t>(n));
  ::close(fd);
  return out;
}

std::string pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) % 251);
  return s;
}

class LargeFiles : public DataManagerTest {};

TEST_F(LargeFiles, BlocksRangesAndMovesPastFourGiB) {
  const std::int64_t far = 4 * kGiB + 12345;  // a 32-bit position would wrap to 12345
  const std::string a = pattern(70000, 1);     // more than two pieces of 32,766 bytes
  sparseFile("sparse", 5 * kGiB, {{far, a}});
  int error = 0;
  int h = platform::dos::open("sparse", 2, error);
  ASSERT_GE(h, 0);
  std::string back(a.size(), '\0');
  ASSERT_EQ(ReadBlock(h, back.data(), far, back.size()), 0);
  EXPECT_EQ(back, a);
  const std::string b = pattern(40000, 2);
  ASSERT_EQ(WriteBlock(h, b.data(), far + 200000, b.size()), 0);
  // A copy to another place far out, and an overlapping move there in both directions.
  ASSERT_EQ(CopyRange(h, far, 70000, h, 4 * kGiB + 600000), 0);
  ASSERT_EQ(MoveRange(h, 4 * kGiB + 600000, 4 * kGiB + 600100, 70000), 0);
  ASSERT_EQ(MoveRange(h, far + 200000, far + 199000, 40000), 0);
  FCLOSE(h);
  FERROR() = 0;
  EXPECT_EQ(bytesAt("sparse", far + 199000, b.size()), b);
  EXPECT_EQ(bytesAt("sparse", 4 * kGiB + 600100, a.size()), a);
  EXPECT_EQ(bytesAt("sparse", 12345, 16), std::string(16, '\0'));  // nothing landed below 4 GiB
  EXPECT_FALSE(shown(" Internal read error."));
}

// The fixture's header of a file of 50 8-byte variables claiming `cases` cases, with the
// last record written at its place in a sparse file; `shortBy` bytes cut off its end.
std::int64_t bigDataFile(const std::string& name, std::int32_t cases, std::int64_t shortBy = 0) {
  ZorFixture f;
  f.width = 8;
  for (int j = 1; j <= 50; ++j) f.vars.push_back({.name = "V" + std::to_string(j)});
  std::string head = f.build();
  const auto dataStart = static_cast<std::int64_t>(f.offsetOf("data"));
  head.resize(static_cast<std::size_t>(dataStart));
  for (int i = 0; i < 4; ++i) head[8 + static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint32_t>(cases) >> (8 * i));
  const std::int64_t end = dataStart + std::int64_t{cases} * 400;
  sparseFile(name, end - shortBy, {{0, head}, {end - shortBy - 400, pattern(400 - static_cast<std::size_t>(shortBy), 3)}});
  return end;
}

TEST_F(LargeFiles, ALoadSizesTheRecordsInSixtyFourBits) {
  TempDir::write("small.zor", sampleSurvey(8).build());
  ASSERT_TRUE(load("small.zor"));
  // 10,737,419 cases of 400 bytes: 4 GiB + 304 bytes of records, which 32 bits would take
  // for 304 bytes.
  bigDataFile("big.zor", 10737419);
  ScopedEnv memory("ZOR_HOST_MEMORY", std::to_string(64 << 20));
  type(" ");
  EXPECT_FALSE(load("big.zor"));
  EXPECT_TRUE(shown(" Memory allocation problem."));
  // One byte short of its records: a damaged file, whatever memory there is.
  bigDataFile("short.zor", 10737419, 1);
  console->shots.clear();
  type(" ");
  EXPECT_FALSE(load("short.zor"));
  EXPECT_TRUE(shown(" This is not a ZOR data file."));
  EXPECT_EQ(currentName(), "small.zor");  // the loaded file stays
  EXPECT_EQ(DM().file.cases, 3);
}

// A terminal that counts the screens drawn with the progress bar on them.
struct BarWatcher : ScriptedConsole {
  void present() override {
    if (text().find("Processing the data ...") != std::string::npos) ++barsShown;
  }
  int barsShown = 0;
};

TEST_F(LargeFiles, ALongLoadAndSaveShowTheProgressBarAndTakeItAway) {
  bigDataFile("big.zor", 170000);  // 68 MB of records, sparse but for the last one
  auto terminal = std::make_unique<BarWatcher>();
  BarWatcher* user = terminal.get();
  user->typeText(" ");  // " O.K. File saved."
  auto previous = platform::setConsole(std::move(terminal));
  const bool loaded = load("big.zor");
  const int whileLoading = user->barsShown;
  const int saved = loaded ? SaveFile() : 1;
  const int whileSaving = user->barsShown - whileLoading;
  const bool barLeft = user->text().find("Processing the data") != std::string::npos;
  platform::setConsole(std::move(previous));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(saved, 0);
  EXPECT_GT(whileLoading, 0);
  EXPECT_GT(whileSaving, 0);
  EXPECT_FALSE(barLeft);
  EXPECT_EQ(DM().file.records.size(), std::size_t{170000} * 400);
  EXPECT_EQ(std::string(DM().file.records.end() - 400, DM().file.records.end()), pattern(400, 3));
  EXPECT_EQ(bytesAt("big.zor", 1536 + std::int64_t{169999} * 400, 400), pattern(400, 3));
}

TEST_F(LargeFiles, AnEditSheetWithoutRoomForItsUndoCopyDoesNotOpen) {
  TempDir::write("s.zor", sampleSurvey(8).build());
  ASSERT_TRUE(load("s.zor"));
  ScopedEnv memory("ZOR_HOST_MEMORY", "10");  // less than the records
  type(" ");
  EXPECT_EQ(EditData(), 1);
  EXPECT_TRUE(shown(" Memory allocation problem."));
  EXPECT_EQ(DM().file.cases, 3);
}

TEST_F(LargeFiles, ABreakDuringALoadKeepsTheLoadedFile) {
  TempDir::write("small.zor", sampleSurvey(8).build());
  ASSERT_TRUE(load("small.zor"));
  const std::string work = DM().workName;
  bigDataFile("big.zor", 170000);
  keys({0x0000});  // Ctrl-Break waiting
  console->typedAhead = 1;
  type("y");       // " Interrupt reading/writing?"
  EXPECT_FALSE(load("big.zor"));
  EXPECT_TRUE(shown(" Interrupt reading/writing?"));
  EXPECT_FALSE(shown(" Internal read error."));
  EXPECT_EQ(currentName(), "small.zor");
  EXPECT_EQ(DM().file.cases, 3);
  EXPECT_EQ(DM().workName, work);
  EXPECT_TRUE(platform::dos::exists(work));
}

TEST(LargeFileHeaders, TheHeaderOfAFilePastFourGiBIsReadWithoutItsRecords) {
  TempDir dir;
  const std::int64_t end = bigDataFile("big.zor", 10737419);
  zorfil::DataFile f;
  ASSERT_FALSE(zorfil::readFileHeader("big.zor", f));
  EXPECT_EQ(f.cases, 10737419);
  EXPECT_EQ(zorfil::recordBytes(f, end, 1536), 4 * kGiB + 304);
  EXPECT_TRUE(f.records.empty());
  bigDataFile("short.zor", 10737419, 1);
  EXPECT_EQ(zorfil::readFileHeader("short.zor", f).fault, zorfil::Fault::Damaged);
}

TEST(LargeFileHeaders, TheHeadIsTheFileWithoutItsRecords) {
  ZorFixture fixture = sampleSurvey(8);
  zorfil::DataFile f = modelOf(fixture);
  std::vector<std::uint8_t> whole, head;
  ASSERT_FALSE(zorfil::write(f, whole));
  ASSERT_FALSE(zorfil::writeHead(f, head));
  ASSERT_EQ(head.size() + f.records.size(), whole.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), whole.begin()));
  zorfil::DataFile back;
  std::int64_t dataStart = 0;
  ASSERT_FALSE(zorfil::readHeader(whole, static_cast<std::int64_t>(whole.size()), back, &dataStart));
  EXPECT_EQ(dataStart, static_cast<std::int64_t>(head.size()));
  EXPECT_EQ(zorfil::headLength(whole, static_cast<std::int64_t>(whole.size())) <= dataStart, true);
}

TEST(LargeFileHeaders, TheInterchangeFileHoldsRecordsEndingBelowFourGiB) {
  struct Case {
    std::int64_t fields, recordLength, cases;
    bool holds;
  };
  // The records end at 2100 + 16 fields + the missing record + L x cases.
  const Case cases[] = {
      {50, 400, 5500000, true},                        // 2.2 GB: past 2 GiB, read unsigned
      {50, 400, (0xFFFFFFFFLL - 3300) / 400, true},   // the last case that fits
      {50, 400, (0xFFFFFFFFLL - 3300) / 400 + 1, false},
      {1, 1, std::int64_t{INT32_MAX} + 1, false},      // more cases than the count holds
      {0, 0, 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VqdHolds(c.fields, c.recordLength, c.cases), c.holds) << c.fields << " " << c.recordLength << " " << c.cases;
}

// A terminal on which the user breaks off twice while the sort's box shows: no to the
// sort's own question, yes to " Interrupt reading/writing?" while the sorted copy is
// written. Break keys are always typed ahead.
struct BreakWhileWriting : ScriptedConsole {
  int peekKey() override {
    return !keys.empty() && keys.front() == 0 ? HeadlessConsole::peekKey() : ScriptedConsole::peekKey();
  }
  void present() override {
    if (armed && text().find(" WAIT: sort by ") != std::string::npos) {
      armed = false;
      pushKeys({0x0000});
      typeText("n");
      pushKeys({0x0000});
      typeText("y");
    }
  }
  bool armed = true;
};

TEST_F(LargeFiles, ABreakWhileTheSortedCopyIsWrittenLeavesEverythingAsItWas) {
  ZorFixture fixture = sampleSurvey(8);
  TempDir::write("s.zor", fixture.build());
  ASSERT_TRUE(load("s.zor"));
  const std::string before = TempDir::read(DM().workName);
  const std::vector<std::uint8_t> records = DM().file.records;
  auto terminal = std::make_unique<BreakWhileWriting>();
  BreakWhileWriting* user = terminal.get();
  user->typeText("k1\ro\r\ry");  // variable 1 descending, start, O.K.?
  auto previous = platform::setConsole(std::move(terminal));
  const int replaced = SortFile();
  const bool keysLeft = !user->keys.empty();
  bool asked = false;
  for (const auto& shot : user->shots) asked = asked || shot.text.find(" Interrupt reading/writing?") != std::string::npos;
  platform::setConsole(std::move(previous));
  EXPECT_EQ(replaced, 0);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(keysLeft);
  EXPECT_EQ(TempDir::read(DM().workName), before);
  EXPECT_EQ(DM().file.records, records);
  std::string scratch;
  WorkFileName(kScratchSlot, scratch);
  EXPECT_FALSE(platform::dos::exists(scratch));
}

TEST_F(LargeFiles, ASortedFileAgreesInMemoryAndOnDisk) {
  ZorFixture fixture = sampleSurvey(8);
  TempDir::write("s.zor", fixture.build());
  ASSERT_TRUE(load("s.zor"));
  type("k1\ro\r\ry");  // variable 1 descending, start, O.K.?
  ASSERT_EQ(SortFile(), 1);
  const std::string work = TempDir::read(DM().workName);
  zorfil::DataFile onDisk;
  ASSERT_FALSE(zorfil::read(std::span(reinterpret_cast<const std::uint8_t*>(work.data()), work.size()), onDisk));
  EXPECT_EQ(onDisk.records, DM().file.records);
  // Descending: the special code (not a number) before 31 and -9999.
  EXPECT_EQ(DM().file.caseName(1), "bob   ");
  EXPECT_EQ(column(DM().file, 1)[1], 31.0);
}

TEST_F(LargeFiles, JumpToACaseByNumberOrName) {
  TempDir::write("s.zor", sampleSurvey(8).build());
  ASSERT_TRUE(load("s.zor"));
  constexpr std::uint16_t kAltJ = 0x2400, kF1 = 0x3B00;
  keys({kAltJ});
  type("3\r");
  keys({kAltJ});
  type("4\r ");  // no such case: message 12, a key
  keys({kEsc, kAltJ, kF1});
  type("bob\r");
  keys({kEsc});
  EXPECT_EQ(BrowseData(), 0);
  EXPECT_TRUE(shown("Jump to case:"));
  EXPECT_TRUE(shown(" Number out of range."));
  EXPECT_EQ(gridView().currentCase, 1);
}

}  // namespace
}  // namespace zor::testing
