// The command stream: the settings record taken at program start, and the batch error exit
// that leaves "~zor.scr" and a stream file holding "4".
#include "library/zclstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "library/conf.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "library/scrutil.h"
#include "library/noecho.h"
#include "library/szorx.h"
#include "library/zorblk.h"
#include "platform/dos.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"
#include "tests/support/tempdir.h"

namespace zor {
namespace {

using testing::TempDir;

// Needs s to be no longer than n. The count is unsigned, so a longer s would wrap it to a huge
// number and the string constructor would throw.
std::string padded(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

class ZclTest : public testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    reset();
  }
  // The blocks as a program under a stream has them before its start-up reads the stream.
  void reset() {
    testing::resetScreenState();
    testing::resetKeyReader();
    for (int u = 1; u <= 9; ++u) ENDFIL(u);
    auto& z = ZOR();
    z.zclFlags = 1;
    z.reportStyle = 1;
    z.outputDest = 1;
    z.streamMode = 0;
    // Dashes are a text that no test's record supplies, so a header left alone can be told from
    // one that was overwritten and filled with blanks.
    std::memset(z.jobHeader, '-', sizeof z.jobHeader);
  }
  void TearDown() override {
    for (int u = 1; u <= 9; ++u) ENDFIL(u);
    ScriptedTest::TearDown();
  }
  // The stream as the driver leaves it: the file on unit 9, readable and writable, played.
  void stream(const std::string& bytes, std::int32_t position = 0) {
    TempDir::write("run.zcl", bytes);
    // The name field is filled with blanks and carries no terminating zero. The 7 copied below is
    // the length of "run.zcl" without its zero.
    std::memset(NOECHC().streamName, ' ', sizeof NOECHC().streamName);
    std::memcpy(NOECHC().streamName, "run.zcl", 7);
    ENDFIL(9);
    DISK().setHandle(9, static_cast<std::int16_t>(platform::dos::open("run.zcl", 2, error)));
    // Set after the handle, so that a test can start partway through the stream, as at byte 123 of
    // 500.
    DISK().setPosition(9, position);
    NOECHC().playing = 1;
  }
  // The program's end through SZORX; its exit code.
  int ended(void (*action)()) {
    // The end of the program arrives here as a thrown ProgramExit. An action that simply returns
    // gives -1, so it cannot be mistaken for an exit with 211.
    try {
      action();
    } catch (const platform::ProgramExit& e) {
      return e.code;
    }
    return -1;
  }
  std::string header() const { return std::string(ZOR().jobHeader, 80); }
  int error = 0;
  // As a member it exists before SetUp runs and outlives TearDown, so the units are closed while
  // the directory is still there.
  TempDir dir;
};

TEST_F(ZclTest, NextRecordSetsStyleAndHeader) {
  struct Case {
    const char* what;
    std::string bytes;
    int style;
    std::string header;  // "" for unchanged
    std::int32_t position;
  };
  const std::string dashes(80, '-');
  // A record is FF, a length byte, a style byte, a text-length byte and the text; the length
  // counts what follows it. With FF 07 03 05 HELLO the length is 2 + 5 = 7 and the next key stands
  // at 2 + 7 = 9. When the length exceeds the text, the surplus is skipped: FF 06 00 02 OKxy ends
  // at 8. Without a whole record the position stays 0, so the first byte is still there to be
  // played as a key.
  const Case cases[] = {
      {"an ordinary byte is the first key", "ab", 1, "", 0},
      {"fewer than 2 bytes", "\xFF", 1, "", 0},
      {"style 0 and no text change nothing", std::string("\xFF\x02\x00\x00k", 5), 1, "", 4},
      {"a style and a text of 5", std::string("\xFF\x07\x03\x05HELLOk", 10), 3, padded("HELLO", 80), 9},
      {"the style is signed", std::string("\xFF\x02\xFE\x00", 4), -2, "", 4},
      {"a record longer than its text", std::string("\xFF\x06\x00\x02OKxyk", 9), 1, padded("OK", 80), 8},
      {"the longest record", std::string("\xFF\x28\x00\x26", 4) + std::string(38, 'J'), 1,
       std::string(38, 'J') + std::string(42, ' '), 42},
  };
  for (const auto& c : cases) {
    reset();
    stream(c.bytes);
    ZclNext();
    EXPECT_EQ(ZOR().reportStyle, c.style) << c.what;
    EXPECT_EQ(header(), c.header.empty() ? dashes : c.header) << c.what;
    EXPECT_EQ(DISK().position(9), c.position) << c.what;
    EXPECT_EQ(NOECHC().playing, 1) << c.what;
    EXPECT_EQ(line(1), "") << c.what;
  }
}

TEST_F(ZclTest, ARecordOfAWrongLayoutIsAReadError) {
  // The length must lie between 2 and 40 and is signed, so 29 hex (41) is too long and FD hex is
  // -3. In the fourth record a length of 4 leaves 2 bytes for a text of 3; in the fifth a length
  // of 10 meets only 4 bytes. That fourth literal is split because A to D would otherwise be read
  // as further digits of the escape before them.
  const std::string cases[] = {
      std::string("\xFF\x01\x00", 3),                       // length below 2
      std::string("\xFF\x29\x00\x00", 4) + std::string(39, 'x'),  // length above 40
      std::string("\xFF\xFD\x00\x00", 4),                   // a negative length
      std::string("\xFF\x04\x00\x03" "ABCD", 8),               // the text runs past the record
      std::string("\xFF\x0A\x00\x02OK", 6),                 // the body is cut short
  };
  for (const auto& bytes : cases) {
    reset();
    stream(bytes);
    ZclNext();
    EXPECT_EQ(NOECHC().playing, 0);
    EXPECT_EQ(NOECHC().freshKey, 1);
    EXPECT_EQ(DISK().position(9), 0);
    EXPECT_EQ(header(), std::string(80, '-'));
    EXPECT_EQ(line(1), std::string(kZclErrorText, 79));
    EXPECT_EQ(attrs(1, 1, 1), testing::hex(INVERS(ATTRIB()[3])));
  }
}

TEST_F(ZclTest, NextRecordActsOnlyUnderAPlayedStream) {
  stream(std::string("\xFF\x02\x04\x00", 4));
  // Two conditions are tried one at a time: first the flag is set but nothing plays, then the
  // stream plays with the flag clear. The record is a valid one for style 4, so a style still at 1
  // shows that it was not taken.
  NOECHC().playing = 0;
  ZclNext();
  ZOR().zclFlags = 0;
  NOECHC().playing = 1;
  ZclNext();
  EXPECT_EQ(ZOR().reportStyle, 1);
  EXPECT_EQ(DISK().position(9), 0);
}

TEST_F(ZclTest, StartUpTakesTheRecordAndPlaysTheRest) {
  stream(std::string("\xFF\x06\x02\x04RUN1ab", 10));
  OUT498();
  testing::resetKeyReader();
  // With the units closed and the key reader reset, readConfiguration has to bring the stream back
  // by itself after OUT498.
  for (int u = 1; u <= 9; ++u) ENDFIL(u);
  ASSERT_EQ(readConfiguration(), 0);
  EXPECT_EQ(ZOR().reportStyle, 2);
  EXPECT_EQ(header(), padded("RUN1", 80));
  testing::pushScript(screen, "k");
  // The record ends at byte 8 of 10, which leaves a and b as keys. The third key asked for comes
  // from the keyboard script, once the stream has run out.
  EXPECT_EQ(testing::noechoBytes(screen, "k", 3), (std::vector<int>{'a', 'b', 'k'}));
}

TEST_F(ZclTest, ErrorExitSavesTheScreenAndMarksTheStream) {
  stream(std::string(500, 'x'), 123);
  CUPST(5, 3, 5, "ERROR");
  EXPECT_EQ(ended(ONERR), 211);
  // The 500 bytes are gone although the stream stood at 123, so the file is cut to the single
  // character and not merely overwritten at its start.
  EXPECT_EQ(TempDir::read("run.zcl"), "4");
  std::string saved = TempDir::read("~zor.scr");
  ASSERT_EQ(saved.size(), 4000u);
  // The 4000 bytes are 25 rows of 80 cells, each a character followed by its attribute. Row 5,
  // column 3 counted from 1 is cell 4 * 80 + 2, at twice that offset in bytes.
  EXPECT_EQ(saved.substr((4 * 80 + 2) * 2, 4), "E\x07R\x07");
  std::string conf = TempDir::read("conf_zor");
  // Seven lines of 80 characters and a line end each, so the text of line n starts at (n - 1) *
  // 81.
  ASSERT_EQ(conf.size(), 7u * 81);
  EXPECT_EQ(conf.substr(4 * 81 + 35, 5), "    3");  // the ZCL flags
  EXPECT_EQ(conf.substr(4 * 81 + 60, 5), "    1");  // the exit status
  EXPECT_EQ(conf.substr(6 * 81, 50), padded("run.zcl", 40) + "         0");
}

TEST_F(ZclTest, ABeepUnderAStreamEndsTheProgramAtTheNextKeyRead) {
  // The plus turns each lambda into a plain function pointer. Without it the two would have
  // different types and could not share one list.
  for (auto read : {+[] { int key = 0; NOECHO(key); }, +[] { msgs21(3); }}) {
    reset();
    stream("abc");
    BEEP(1);
    // BEEP itself returns; it is the read after it that ends the program, whether through NOECHO
    // or msgs21.
    EXPECT_EQ(ended(read), 211);
    EXPECT_EQ(TempDir::read("run.zcl"), "4");
  }
}

TEST_F(ZclTest, ErrorExitOnATallScreen) {
  auto backend = std::make_unique<testing::ScriptedConsole>(43, 80, false);
  // The plain pointer is taken before the move, since backend is empty once the console has been
  // handed over.
  screen = backend.get();
  platform::setConsole(std::move(backend));
  ASSERT_EQ(NewScreen(), 43);
  testing::resetScreenState();
  stream("abc");
  EXPECT_EQ(ended(ONERR), 211);
  // 43 rows of 80 cells at 2 bytes each are 6880 bytes, so the saved size follows the real number
  // of rows.
  EXPECT_EQ(TempDir::read("~zor.scr").size(), 6880u);
}

TEST_F(ZclTest, ErrorExitDoesNothingWithoutAStream) {
  stream("abc");
  NOECHC().playing = 0;
  ONERR();
  EXPECT_EQ(ZOR().zclFlags, 1);
  ZOR().zclFlags = 0;
  NOECHC().playing = 1;
  ONERR();
  EXPECT_EQ(ZOR().zclFlags, 0);
  EXPECT_EQ(TempDir::read("run.zcl"), "abc");
  EXPECT_FALSE(std::filesystem::exists("~zor.scr"));
}

TEST_F(ZclTest, ErrorExitThatCannotWriteGoesOnWithTheKeyboard) {
  // A stream opened for reading only (a macro of the user's) is left as it is.
  stream("abc", 2);
  // Closes the writable handle that stream() put on the unit before the read-only one takes its
  // place.
  ENDFIL(9);
  DISK().setHandle(9, static_cast<std::int16_t>(YOPEN("run.zcl")));
  ONERR();
  EXPECT_EQ(TempDir::read("run.zcl"), "abc");
  EXPECT_EQ(NOECHC().playing, 0);
  EXPECT_EQ(ZOR().zclFlags, 3);
  EXPECT_EQ(line(1), std::string(kZclErrorText, 79));

  // The screen cannot be saved.
  reset();
  stream("abc");
  std::filesystem::remove("~zor.scr");
  // A directory under the file's name makes it impossible to create the file. Any file of that
  // name has to be removed first, or the directory could not be made.
  std::filesystem::create_directory("~zor.scr");
  ONERR();
  EXPECT_EQ(TempDir::read("run.zcl"), "abc");
  EXPECT_EQ(NOECHC().playing, 0);
  // The failed save must not leave its error behind for a later check to find.
  EXPECT_EQ(FERROR(), 0);
}

TEST_F(ZclTest, WriteBigWritesInPiecesAndCutsWithZero) {
  TempDir::write("big.bin", std::string(50000, '.'));
  int h = platform::dos::open("big.bin", 2, error);
  // The size is asked for in units of 16 bytes, so 40000 bytes are 2500 units.
  Linear block = MALLOC(40000 / 16);
  // A period of 251 does not divide the usual block sizes, so a piece written from the wrong place
  // shows: 256 bytes further on, the pattern has moved by 5.
  for (Linear i = 0; i < 40000; ++i) platform::arena().setByte(block + i, static_cast<std::uint8_t>(i % 251));
  EXPECT_EQ(WriteBig(h, block, 10, 40000), 0);
  // A length of 0 writes nothing but cuts the file at the position given, here from 50,000 bytes
  // to 40,010.
  EXPECT_EQ(WriteBig(h, block, 40010, 0), 0);
  FCLOSE(h);
  std::string written = TempDir::read("big.bin");
  ASSERT_EQ(written.size(), 40010u);
  EXPECT_EQ(written.substr(0, 10), std::string(10, '.'));
  bool same = true;
  for (std::size_t i = 0; i < 40000; ++i) same = same && static_cast<std::uint8_t>(written[10 + i]) == i % 251;
  EXPECT_TRUE(same);
  EXPECT_EQ(WriteBig(999, block, 0, 5), 1);  // a bad handle
  EXPECT_EQ(FERROR(), 0);
  MFREE(block);

  std::uint8_t buffer[4] = {};
  TempDir::write("few.bin", "xyz");
  int r = YOPEN("few.bin");
  EXPECT_EQ(ZclRead(r, buffer, 1, 2), 0);
  EXPECT_EQ(std::string(buffer, buffer + 2), "yz");
  // Only one byte is left at position 2, and a short read counts as a failure. Reading 0 bytes
  // succeeds even at 9, beyond the end.
  EXPECT_EQ(ZclRead(r, buffer, 2, 2), 1);
  EXPECT_EQ(ZclRead(r, buffer, 9, 0), 0);
  FCLOSE(r);
}

}  // namespace
}  // namespace zor
