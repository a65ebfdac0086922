/*
 * Checks program start and end on a headless screen, with files going to a temporary directory.
 * INPRI fills the shared blocks with defaults when there is no conf_zor; SZORX writes that file
 * from them and leaves by throwing ProgramExit. The tests set fields such as keepScreen between
 * the two calls, since SZORX acts on what it finds there.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/szorx.h"
#include "library/zorblk.h"
#include "platform/dos.h"
#include "tests/support/headless.h"
#include "tests/support/tempdir.h"

using namespace zor;

namespace {
class Startup : public zor::testing::HeadlessTest {
 protected:
  zor::testing::TempDir dir;
};
class StartupMono : public Startup {
  bool mono() const override { return true; }
};
}  // namespace

TEST_F(Startup, DefaultsWithoutConfZor) {
  std::memset(BAKNAM().dataDirectory, ' ', 31);
  EXPECT_EQ(INPRI(), 1);
  auto& z = ZOR();
  EXPECT_EQ(std::memcmp(ATTRIB().entry, kColourAttributes, 8), 0);
  EXPECT_EQ(SAVEC().cursorShape[0], 1);
  EXPECT_EQ(SAVEC().cursorShape[1], 7);
  EXPECT_EQ(z.screenLines, 25);
  EXPECT_EQ(z.outputDest, 1);
  EXPECT_EQ(z.tuningDigits, 555);
  EXPECT_FLOAT_EQ(BELLC(), 1.0f);
  EXPECT_EQ(MOUSE().doubleClickWait, 5000);
  EXPECT_EQ(B().linesPerPage, 60);
  EXPECT_EQ(B().pageEject, 0x0C0D);
  EXPECT_EQ(std::string(z.dataFileName, 40), std::string(40, ' '));
  EXPECT_EQ(std::memcmp(z.selectionFileName, z.dataFileName, 41), 0);
  EXPECT_EQ(screen->cursorRow, 25);  // hidden below the last line
}

TEST_F(StartupMono, MonochromeAttributeSet) {
  INPRI();
  EXPECT_EQ(std::memcmp(ATTRIB().entry, kMonoAttributes, 8), 0);
  EXPECT_EQ(screen->videoBase, platform::kMonoVideo);
}

TEST_F(Startup, IniswiSetsServiceBytesAndHelpPageSign) {
  HLPPAG() = 7;
  // 0x37E and 0x37F differ only in the lowest bit: clear makes the page number negative, set makes
  // it positive again.
  INISWI(0x37E);
  EXPECT_EQ(HLPPAG(), -7);
  INISWI(0x37F);
  EXPECT_EQ(HLPPAG(), 7);
}

TEST_F(Startup, SzorxWritesConfBlanksScreenAndExits211) {
  INPRI();
  auto& a = platform::arena();
  a.setByte(screen->videoBase, 'X');
  a.setByte(screen->videoBase + 1, 0x1F);
  ZOR().keepScreen = 0;
  try {
    SZORX(3);
    FAIL() << "SZORX returned";
  } catch (const platform::ProgramExit& e) {
    // The exit code is 211 whatever the argument; the 3 is kept in exitStatus and in conf_zor.
    EXPECT_EQ(e.code, 211);
  }
  EXPECT_EQ(a.byte(screen->videoBase), ' ');
  EXPECT_EQ(a.byte(screen->videoBase + 1), 0x07);
  // Each cell takes a character and an attribute byte, so this is offset 3999, the attribute of
  // the last of 2,000 cells.
  EXPECT_EQ(a.byte(screen->videoBase + 2 * (25 * 80 - 1) + 1), 0x07);
  EXPECT_EQ(screen->cursorRow, 0);
  EXPECT_EQ(screen->cursorColumn, 0);
  EXPECT_EQ(ZOR().exitStatus, 3);
  std::string conf = zor::testing::TempDir::read("conf_zor");
  // Six lines of 79 characters, each with CR and LF.
  ASSERT_EQ(conf.size(), 6u * 81);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(conf.substr(k * 81 + 79, 2), "\r\n");
  // Line 5: fourteen words of width 5; keep-screen always 0, 25 and 25 as 6425, status 3.
  std::string five = conf.substr(4 * 81, 70);
  // Offsets 45, 55 and 60 are the tenth, twelfth and thirteenth words. 6425 is 25 * 256 + 25.
  EXPECT_EQ(five.substr(45, 5), "    0");
  EXPECT_EQ(five.substr(55, 5), " 6425");
  EXPECT_EQ(five.substr(60, 5), "    3");
  for (int u = 1; u <= 9; ++u) EXPECT_EQ(DISK().handle(u), -1);
}

TEST_F(Startup, KeepScreenFlagKeepsTheScreenAndIsWrittenAsZero) {
  INPRI();
  auto& a = platform::arena();
  a.setByte(screen->videoBase, 'K');
  ZOR().keepScreen = 1;
  EXPECT_THROW(SZORX(0), platform::ProgramExit);
  EXPECT_EQ(a.byte(screen->videoBase), 'K');
  EXPECT_EQ(ZOR().keepScreen, 0);
  std::string conf = zor::testing::TempDir::read("conf_zor");
  EXPECT_EQ(conf.substr(4 * 81 + 45, 5), "    0");
}
