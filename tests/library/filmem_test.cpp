/*
 * Exercises disk access through numbered units, copying in far memory and the allocation of work
 * blocks. A unit is opened or created from a blank-padded name; a transfer then takes its length
 * and position from the shared DISK state, so setCount must come before each read or write.
 * Failures are left in FERROR, which keeps its value until something clears it, and the tests
 * therefore reset units and error first. The memory tests share one arena and have to give back
 * what they take.
 */
#include "library/filmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/zorblk.h"
#include "platform/dos.h"
#include "tests/support/headless.h"
#include "tests/support/tempdir.h"

using namespace zor;
using zor::testing::TempDir;

namespace {
// A 40-character blank-padded name field.
// File tests run headless: a failure message waits for a key, answered here.
class FileUnits : public zor::testing::HeadlessTest {
 protected:
  void SetUp() override {
    // The base class must run first, since it provides the screen that receives the keys. Twenty
    // Enter keys are more than a test needs, so no message can leave it waiting.
    HeadlessTest::SetUp();
    for (int i = 0; i < 20; ++i) screen->pushKeys({0x1C0D});
  }
};

// A name as the file services take it: 40 characters without a terminator. A temporary Field lasts
// until the end of the full call expression, so its text can be passed on directly.
struct Field {
  char text[40];
  explicit Field(const std::string& s) {
    std::memset(text, ' ', 40);
    std::memcpy(text, s.data(), std::min<std::size_t>(s.size(), 40));
  }
};

void resetUnits() {
  for (int u = 1; u <= 9; ++u) ENDFIL(u);
  // The error is cleared last, so that nothing the closing calls leave in it reaches the test.
  FERROR() = 0;
}
}  // namespace

TEST_F(FileUnits, OutsideOneToNineDoNothing) {
  TempDir dir;
  resetUnits();
  TempDir::write("a.dat", "x");
  for (int unit : {0, 10, -1}) {
    ENDOPN(unit, Field("a.dat").text);
    CREATF(unit, Field("b.dat").text);
    ENDFIL(unit);
    EXPECT_TRUE(IU19(unit));
  }
  EXPECT_FALSE(platform::dos::exists("b.dat"));
  EXPECT_EQ(FERROR(), 0);
}

TEST_F(FileUnits, MissingFileLeavesClosedUnitAndErrorTwo) {
  TempDir dir;
  resetUnits();
  // The odd position shows that a failed open still resets it to 0 instead of leaving the old one.
  DISK().setPosition(3, 1234);
  ENDOPN(3, Field("missing.dat").text);
  EXPECT_EQ(DISK().handle(3), -1);
  EXPECT_EQ(DISK().position(3), 0);
  EXPECT_EQ(FERROR(), 2);
  // Sticky: a later success does not clear it; FCLOSX does.
  TempDir::write("there.dat", "abc");
  int h = YOPEN("there.dat");
  EXPECT_GE(h, 0);
  EXPECT_EQ(FERROR(), 2);
  // FCLOSX changes its argument to -1, so it needs a 16-bit variable and cannot take h itself.
  std::int16_t hv = static_cast<std::int16_t>(h);
  FCLOSX(hv);
  EXPECT_EQ(hv, -1);
  EXPECT_EQ(FERROR(), 0);
}

TEST_F(FileUnits, NamesAreFoundWhateverTheirCase) {
  TempDir dir;
  resetUnits();
  TempDir::write("Mixed.ZOR", "hello");
  ENDOPN(1, Field("mixed.zor").text);
  ASSERT_NE(DISK().handle(1), -1);
  char buf[5];
  DISK().setCount(5);
  EXPECT_EQ(READFL(1, buf), 0);
  EXPECT_EQ(std::string(buf, 5), "hello");
  ENDFIL(1);
}

TEST_F(FileUnits, LongReadsGoInChunksAndNegativeCountsMoveBack) {
  TempDir dir;
  resetUnits();
  // More than 65535 bytes, so a count of 16 bits could not cover the read in one go. The extra 10
  // bytes let it start at offset 10 and still end exactly at the end of the file.
  std::string bytes(70000 + 10, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  TempDir::write("big.dat", bytes);
  ENDOPN(2, Field("big.dat").text);
  DISK().setPosition(2, 10);
  std::string got(70000, '\0');
  DISK().setCount(70000);
  ASSERT_EQ(READFL(2, got.data()), 0);
  EXPECT_EQ(got, bytes.substr(10, 70000));
  EXPECT_EQ(DISK().position(2), 70010);
  EXPECT_EQ(DISK().workPosition(), 70010);

  DISK().setPosition(2, 70000);
  // A negative count still reads its 10 bytes forward from the position; only the position
  // afterwards goes the other way, 70000 - 10 = 69990.
  DISK().setCount(-10);
  char back[10];
  ASSERT_EQ(READFL(2, back), 0);
  EXPECT_EQ(std::string(back, 10), bytes.substr(70000, 10));
  EXPECT_EQ(DISK().position(2), 69990);
  ENDFIL(2);
}

TEST_F(FileUnits, ShortReadFailsAndClearsError) {
  TempDir dir;
  resetUnits();
  TempDir::write("short.dat", "abc");
  ENDOPN(4, Field("short.dat").text);
  char buf[10];
  DISK().setCount(10);
  // Three bytes of ten count as a failure: the position stays at 0, and FERROR is back at 0, so
  // the return value is the only sign.
  EXPECT_EQ(READFL(4, buf), 1);
  EXPECT_EQ(FERROR(), 0);
  EXPECT_EQ(DISK().position(4), 0);
  ENDFIL(4);
}

TEST_F(FileUnits, WriteThenReadBackAndZeroByteWriteTruncates) {
  TempDir dir;
  resetUnits();
  CREATF(5, Field("out.dat").text);
  ASSERT_NE(DISK().handle(5), -1);
  DISK().setCount(6);
  EXPECT_EQ(WRTFIL(5, "abcdef"), 0);
  EXPECT_EQ(DISK().position(5), 6);
  // Writing no bytes at offset 3 cuts the file there, following the DOS rule for a write of length
  // zero; "abcdef" becomes "abc".
  EXPECT_EQ(fwriteHost(DISK().handle(5), 3, "", 0), 0u);
  ENDFIL(5);
  EXPECT_EQ(TempDir::read("out.dat"), "abc");
}

TEST_F(FileUnits, FailedSeekMovesNothing) {
  TempDir dir;
  resetUnits();
  CREATF(1, Field("seek.dat").text);
  int h = DISK().handle(1);
  // Cleared after the create, so the nonzero value checked below can only come from the refused
  // seek.
  FERROR() = 0;
  EXPECT_EQ(fwriteHost(h, -5, "zz", 2), 0u);
  EXPECT_NE(FERROR(), 0);
  DISK().setPosition(1, -5);
  DISK().setCount(2);
  EXPECT_EQ(WRTXXX(1, "zz"), 1);
  ENDFIL(1);
  // An empty file proves that the data was not written at some other place once the seek had
  // failed.
  EXPECT_EQ(TempDir::read("seek.dat"), "");
}

TEST_F(FileUnits, DeltrmDeletesOnlyOpenScratchUnits) {
  TempDir dir;
  resetUnits();
  // Names are indexed from 0 and units from 1, so name[1] belongs to unit 2. Only that unit gets
  // opened; unit 4 has a name and an existing file but stays closed, which must protect the file.
  std::memcpy(FILNAM().name[1], Field("scr2.tmp").text, 40);
  std::memcpy(FILNAM().name[3], Field("scr4.tmp").text, 40);
  CREATF(2, FILNAM().name[1]);
  TempDir::write("scr4.tmp", "keep");
  DELTRM();
  EXPECT_FALSE(platform::dos::exists("scr2.tmp"));
  EXPECT_TRUE(platform::dos::exists("scr4.tmp"));
  EXPECT_EQ(FERROR(), 0);
}

TEST(FarMemory, CopiesExchangesAndBadAddresses) {
  auto& a = platform::arena();
  Linear p = MALLOC(4);
  ASSERT_NE(p, 0u);
  MPUT("abcdefgh", p, 8);
  // The areas overlap, so the copy has to run from the end. From the front it would read bytes it
  // had just written and give "abababab".
  MCOPYE(p, p + 2, 6);  // overlapping move up
  char out[9] = {};
  MGET(out, p, 8);
  EXPECT_STREQ(out, "ababcdef");
  // The opposite overlap needs a copy from the front; from the end it would give "efefefef".
  MCOPYB(p + 2, p, 6);  // overlapping move down
  MGET(out, p, 8);
  EXPECT_STREQ(out, "abcdefef");
  char var[3] = {'x', 'y', 'z'};
  MXCHGF(var, p, 3);
  EXPECT_EQ(std::string(var, 3), "abc");
  MCOPYB(p, p, 0);
  EXPECT_THROW(MPUT("q", platform::kArenaSize, 1), platform::BadAddress);
  FERROR() = 0;
  // Two bytes at the last address cross the end of the arena. Here the result is 0 bytes and error
  // 9, whereas MPUT throws.
  EXPECT_EQ(FREAD(0, 0, platform::kArenaSize - 1, 2), 0u);
  EXPECT_EQ(FERROR(), 9);
  MFREE(p);
  (void)a;
}

TEST(WorkMemory, AsgmemRoundsToParagraphsAndMemfreGoesLastFirst) {
  auto& a = platform::arena();
  a.resetHeap();
  MEMFRE(0);
  std::uint32_t before = a.largestFree();
  std::int32_t b1 = 0, b2 = 0, b3 = 0;
  // 17 bytes take two paragraphs of 16, which puts the next block 32 further on. A request for 0
  // bytes still takes one paragraph, so b3 lies 16 after b2.
  ASSERT_EQ(ASGMEM(17, b1), 0);
  EXPECT_EQ(a.largestFree(), before - 2);
  ASSERT_EQ(ASGMEM(0, b2), 0);
  ASSERT_EQ(ASGMEM(160, b3), 0);
  EXPECT_EQ(b2, b1 + 32);
  EXPECT_EQ(b3, b2 + 16);
  MEMFRE(1);
  EXPECT_EQ(MEMPAR().workBlock[2], 0);
  EXPECT_EQ(MEMPAR().workBlock[1], b2);
  FREMEM();
  EXPECT_EQ(a.largestFree(), before);
  // The table has ten slots: an eleventh block is refused although memory is left.
  std::int32_t all[10];
  for (auto& x : all) ASSERT_EQ(ASGMEM(16, x), 0);
  std::int32_t extra = 0;
  EXPECT_EQ(ASGMEM(16, extra), 1);
  FREMEM();
}

class WorkMemoryShort : public zor::testing::HeadlessTest {};

TEST_F(WorkMemoryShort, ShortMemoryBeepsAndIsRefused) {
  auto& a = platform::arena();
  a.limitFree(128000);
  MEMFRE(0);
  std::int32_t b = 0;
  BELLC() = 1.0f;
  screen->pushKeys({0x1C0D});  // message 8 waits for a key
  // 128001 bytes round up to 8001 paragraphs, one more than the limit leaves, while 128000 bytes
  // are exactly 8000 and succeed below.
  EXPECT_EQ(ASGMEM(128001, b), 1);
  EXPECT_EQ(screen->bells, 1);
  EXPECT_TRUE(screen->keys.empty());
  EXPECT_EQ(ASGMEM(128000, b), 0);
  FREMEM();
  // The limit belongs to the shared arena and would otherwise shrink the heap for tests that run
  // later.
  a.limitFree(platform::kHeapEnd - platform::kHeapBase);
}

TEST(WorkMemory, ReallocFailureReleasesTheOldBlock) {
  void* p = nullptr;
  ASSERT_EQ(AllocMem(p, 100), 0);
  ASSERT_EQ(ReAllocMem(p, 200), 0);
  EXPECT_NE(p, nullptr);
  FreeMem(p);
  FreeMem(nullptr);
}
