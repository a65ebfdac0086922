// The installer's graphics step: its tables, graph.dat, the screens driven by keys, the
// cgi.cfg files against golden files written from the kit's rules, and the copying of the
// kit's files from an installation drive built in a temp directory.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "companions/install/graphics.h"
#include "companions/install/install.h"
#include "platform/keys.h"
#include "tests/library/screen_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using namespace zor::install;
using zor::testing::ScopedEnv;
using zor::testing::TempDir;

constexpr std::uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kSpace = 0x3920, kDown = 0x5000, kRight = 0x4D00;

std::uint16_t key(char c) { return zor::platform::keyWordOf(static_cast<unsigned char>(c)); }

void put(const fs::path& path, const std::string& bytes = "x") {
  fs::create_directories(path.parent_path());
  TempDir::write(path.string(), bytes);
}

// A golden file of the tree, its lines ended by CR LF as the installer writes them.
std::string golden(const char* name) {
  std::string text = TempDir::read(std::string(ZOR_SOURCE_DIR) + "/tests/companions/data/" + name), crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

TEST(GraphicsTables, DriversDevicesAndFontsAsTheKitNamesThem) {
  EXPECT_STREQ(driver(kKitDriver).name, "GSSCGI");
  EXPECT_STREQ(driver(kLoaderDriver).name, "DRIVERS.EXE");
  EXPECT_STREQ(driver(56).name, "HPGLPLTR");
  EXPECT_EQ(driver(56).settings.size(), 2u);
  EXPECT_STREQ(driver(kDrivers - 1).name, "");
  // Classes run in blocks: video 0-19, printers 20-71, plotters 72-85, metafiles 86-90.
  const struct {
    int first, last, deviceClass;
  } blocks[] = {{0, 19, kVideo}, {20, 71, kPrinter}, {72, 85, kPlotter}, {86, 90, kMetafile}};
  for (const auto& b : blocks)
    for (int d = b.first; d <= b.last; ++d) EXPECT_EQ(deviceClassOf(d), b.deviceClass) << device(d).name;
  const struct {
    int device;
    const char* name;
    const char* driver;
    const char* mode;
  } devices[] = {{0, "ATI VIP", "HREGA", "EGA=640,480,12h,3"},
                 {12, "IBM EGA or compatible", "HREGA", "EGA=HR4"},
                 {26, "EPSON EX-800 (narrow paper)", "EPEX1000", nullptr},
                 {36, "EPSON RX 80", "EPSONX", nullptr},
                 {65, "QMS Colorgrafix 100", "CGCGI", nullptr},
                 {72, "HPGL File Output", "HPGLPLTR", nullptr},
                 {75, "HPGL Plotter", "HPGLPLTR", nullptr},
                 {90, "Clear Text Metafile (CGM)", "METATEXT", nullptr}};
  for (const auto& d : devices) {
    EXPECT_STREQ(device(d.device).name, d.name);
    EXPECT_STREQ(driver(device(d.device).driver).name, d.driver) << d.name;
    if (d.mode) EXPECT_STREQ(device(d.device).mode, d.mode);
    else EXPECT_EQ(device(d.device).mode, nullptr) << d.name;
  }
  EXPECT_EQ(device(72).driver, 56);  // the file-output plotter driver
  EXPECT_EQ(device(75).driver, 46);
  for (int f : {10, 11, 13}) EXPECT_TRUE(font(f).inDriversDirectory) << font(f).name;
  EXPECT_STREQ(font(13).name, "HPGLPLTR.CAP");
  EXPECT_EQ(driver(38).settings.size(), 6u);  // OKID290, the most setting groups
  EXPECT_STREQ(driver(38).settings[3]->keyword, "SHEETFEEDER");
}

TEST(GraphDat, RecordsAndDamage) {
  const std::string huge(1 << 20, 'A');
  const struct {
    std::string text;
    int result;
  } cases[] = {
      {"-1, 2, FONTS0.ZIP\r\n-2, 35, SOFT0.ZIP\r\n14, 1, DRIV0.ZIP\r\n55, 1, KIT0.ZIP\r\n", 0},
      {"14,1,DRIV0.ZIP", 0},
      {"", 0},
      {"14, 1\n", 1},                                   // two fields
      {"14, 1, \n", 1},                                 // no name
      {"57, 1, DRIV0.ZIP\n", 1},                        // the empty entry
      {"-3, 1, DRIV0.ZIP\n", 1},                        // no such index
      {"14, 256, DRIV0.ZIP\n", 1},                      // a disk past 8 bits
      {"99999999999999999999999, 1, DRIV0.ZIP\n", 1},  // past any integer
      {"14, 1, DRIVERS_ARCH0.ZIP\n", 1},                // a name of 17 characters
      {"14, 1, ..\n", 1},                               // a path part
      {"14, 1, " + huge + "\n", 1},                      // a line of a megabyte
      {huge, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(parseGraphDat(c.text), c.result) << c.text.substr(0, 60);
  ASSERT_EQ(parseGraphDat(cases[0].text), 0);
  const auto& g = graphics();
  EXPECT_EQ(g.fontArchive, "FONTS0.ZIP");
  EXPECT_EQ(g.fontDisk, 2);
  EXPECT_EQ(g.softFontDisk, 35);
  EXPECT_EQ(g.driverArchive[14], "DRIV0.ZIP");
  EXPECT_EQ(g.driverArchive[kLoaderDriver], "KIT0.ZIP");
  // Read again: what an earlier file said goes.
  ASSERT_EQ(parseGraphDat("14, 3, OTHER.ZIP\n"), 0);
  EXPECT_EQ(g.driverArchive[kLoaderDriver], "");
  EXPECT_EQ(g.driverDisk[14], 3);
}

class Graphics : public zor::testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    driveA_.emplace("ZOR_DRIVE_A", dir_.path() + "/a");
    driveC_.emplace("ZOR_DRIVE_C", dir_.path() + "/c");
    fs::create_directories(c() / "ZOR");
    resetInst();
    resetGraphics();
    put(a() / "graph.dat", "-1, 1, FONTS0.ZIP\n0, 1, DRIV0.ZIP\n2, 1, DRIV0.ZIP\n14, 1, DRIV0.ZIP\n"
                          "13, 1, DRIV0.ZIP\n51, 1, DRIV0.ZIP\n56, 1, DRIV0.ZIP\n55, 1, KIT0.ZIP\n");
    ASSERT_EQ(InitDriverList(), 0);
  }
  void keys(std::initializer_list<std::uint16_t> words) { console->pushKeys(words); }
  void downs(int n) {
    for (int i = 0; i < n; ++i) keys({kDown});
  }
  bool shown(const std::string& text) const {
    for (const auto& shot : console->shots)
      if (shot.text.find(text) != std::string::npos) return true;
    return false;
  }
  fs::path a() const { return dir_.path() + "/a"; }
  fs::path c() const { return dir_.path() + "/c"; }

  TempDir dir_;
  std::optional<ScopedEnv> driveA_, driveC_;
};

// The first edge case: only "IBM EGA or compatible" and no printer.
TEST_F(Graphics, EgaAloneGetsTheFilePrinterAndTheDefaultPlotterAndMetafile) {
  keys({key('v')});
  downs(12);
  keys({kSpace, kEnter,  // one card: it is the default at once
        kEnter, key('y')});
  ASSERT_EQ(SelectHrdw(), 0);
  EXPECT_EQ(inst().graphicsDefaults[kVideo], 12);
  EXPECT_EQ(inst().graphicsDefaults[kPrinter], kFakePrinter);
  EXPECT_TRUE(fs::is_directory(c() / "ZOR/DRIVERS"));
  EXPECT_TRUE(fs::is_directory(c() / "ZOR/FONTS"));
  EXPECT_EQ(cgiConfigText(), golden("cgi_ega_only.cfg"));
  // The screen: the title, the values at column 28 and the list with its check mark.
  EXPECT_TRUE(shown(" ZOR:GRAPHICS DRIVERS SELECTION "));
  EXPECT_TRUE(shown(" SELECT VIDEO CARD(S) "));
  EXPECT_TRUE(shown("\u221A IBM EGA or compatible"));  // character 251 of code page 437
  const auto& last = console->shots.at(console->shots.size() - 2);  // before " O.K.?"
  EXPECT_EQ(zor::testing::cells(last.row(16), 4, 40), "d - Drivers directory:  C:\\ZOR\\DRIVERS  ");
  EXPECT_EQ(zor::testing::cells(last.row(18), 28, 21), "IBM EGA or compatible");
  EXPECT_EQ(zor::testing::cells(last.row(19), 28, 12), "not selected");
  EXPECT_EQ(zor::testing::cells(last.row(20), 28, 16), "HPGL File Output");
}

// The second: two printers, the one that is not the default commented out, and the class
// line naming the default's driver; its settings set on the settings screen.
TEST_F(Graphics, TwoPrintersCommentTheOtherAndNameTheDefault) {
  keys({key('v')});
  downs(12);
  keys({kSpace, kEnter, key('p')});
  downs(16);  // EPSON RX 80
  keys({kSpace});
  downs(8);  // HP LaserJet Series II
  keys({kSpace, kEnter, kDown, kEnter,  // the default: the second of the two
        key('e'), kEnter,                // EPSON RX 80 kept as it is
        kSpace, kRight, kSpace, kSpace, kRight, kSpace, kRight, kSpace, kRight, kSpace, kEnter,
        kEnter, key('y')});
  ASSERT_EQ(SelectHrdw(), 0);
  EXPECT_EQ(inst().graphicsDefaults[kPrinter], 44);
  EXPECT_EQ(cgiConfigText(), golden("cgi_two_printers.cfg"));
  EXPECT_TRUE(shown(" SELECT DEFAULT PRINTER "));
  // The settings box: the labels, the column separators and the values.
  bool sawBox = false;
  for (const auto& shot : console->shots) {
    if (shot.row(11).find("Orientation") == std::string::npos || shot.row(11).find("Resol") == std::string::npos)
      continue;
    sawBox = true;
    EXPECT_NE(shot.row(10).find("HP LaserJet Series II"), std::string::npos) << shot.text;
    EXPECT_NE(shot.row(10).find("\u252C"), std::string::npos);  // 194
    EXPECT_NE(shot.row(12).find("\u253C"), std::string::npos);  // 197
    EXPECT_NE(shot.row(14).find("\u2534"), std::string::npos);  // 193
    EXPECT_NE(shot.row(11).find("Orientation \u2502 Paper size \u2502 Resol \u2502 Form Feed \u2502 Output to"),
              std::string::npos)
        << shot.row(11);
    break;
  }
  EXPECT_TRUE(sawBox);
}

// The third: six devices of one class are refused; Esc on the list drops the class.
TEST_F(Graphics, SixDevicesAreRefusedAndNoVideoCardKeepsTheScreen) {
  keys({kEnter, kSpace});  // no card yet: the message, a key
  keys({key('p')});
  for (int i = 0; i < 6; ++i) keys({kSpace, kDown});
  keys({kEnter, kSpace,  // " You may select at most 5 devices."
        kEsc,            // the printers dropped
        kEsc, key('y')});
  EXPECT_EQ(SelectHrdw(), 1);
  EXPECT_TRUE(shown(" Select at least one video card."));
  EXPECT_TRUE(shown(" You may select at most 5 devices."));
  for (int d = 20; d <= 71; ++d) EXPECT_FALSE(graphics().selected[static_cast<std::size_t>(d)]);
  EXPECT_EQ(inst().graphicsDefaults[kPrinter], -1);
}

// The kit's files from the installation drive into DRIVERS and FONTS, then cgi.cfg.
TEST_F(Graphics, InstallationCopiesTheKitTheDriversAndTheirFonts) {
  for (const char* f : {"GSSCGI.SYS", "HREGA.SYS", "EPSONX.SYS", "HPGLPLTR.SYS", "META.SYS", "HPLASERP.SYS"})
    put(a() / "DRIV0.ZIP" / f, f);
  put(a() / "KIT0.ZIP/DRIVERS.EXE", "loader");
  put(a() / "KIT0.ZIP/FONTDRV.SYS", "fonts");
  for (const char* f : {"IHW6X8.FNT", "HPGLPLTR.CAP", "IHW12X16.FNT"}) put(a() / "FONTS0.ZIP" / f, f);
  inst().extractorUnpacked = true;
  keys({key('v')});
  downs(12);
  keys({kSpace, kEnter, kEnter, key('y')});
  ASSERT_EQ(SetHardware(), 0);
  const fs::path p = c() / "ZOR";
  auto names = [](const fs::path& dir) {
    std::vector<std::string> list;
    for (const auto& e : fs::directory_iterator(dir)) list.push_back(e.path().filename().string());
    std::sort(list.begin(), list.end());
    return list;
  };
  EXPECT_EQ(names(p / "DRIVERS"), (std::vector<std::string>{"EPSONX.SYS", "FONTDRV.SYS", "GSSCGI.SYS", "HPGLPLTR.CAP",
                                                            "HPGLPLTR.SYS", "HREGA.SYS", "META.SYS"}));
  EXPECT_EQ(names(p / "FONTS"), (std::vector<std::string>{"IHW6X8.FNT"}));
  EXPECT_EQ(TempDir::read((p / "DRIVERS.EXE").string()), "loader");
  EXPECT_EQ(TempDir::read((p / "cgi.cfg").string()), golden("cgi_ega_only.cfg"));
  EXPECT_FALSE(fs::exists(p / "cgi.tmp"));
}

// A driver archive that cannot be unpacked ends the step with its message; the cgi.cfg
// that was there stays, and no temporary file is left.
TEST_F(Graphics, AFailedCopyKeepsTheOldCgiCfg) {
  put(a() / "KIT0.ZIP/DRIVERS.EXE", "loader");
  put(a() / "KIT0.ZIP/FONTDRV.SYS", "fonts");
  put(a() / "DRIV0.ZIP", "not an archive");
  put(c() / "ZOR/cgi.cfg", "old configuration");
  inst().extractorUnpacked = true;
  keys({key('v')});
  downs(12);
  keys({kSpace, kEnter, kEnter, key('y'), kSpace});
  EXPECT_EQ(SetHardware(), 1);
  EXPECT_TRUE(shown(" Error while copying graphics drivers."));
  EXPECT_EQ(TempDir::read((c() / "ZOR/cgi.cfg").string()), "old configuration");
  EXPECT_FALSE(fs::exists(c() / "ZOR/cgi.tmp"));
}

TEST_F(Graphics, CgiCfgTakesItsNameOnlyWhenWrittenWhole) {
  put(c() / "ZOR/cgi.tmp", "stale");  // a temporary file of an earlier run is replaced
  SelectFakePrinter();
  graphics().selected[12] = true;
  inst().graphicsDefaults[kVideo] = 12;
  ASSERT_EQ(CreateCGI_CFG(), 0);
  EXPECT_EQ(TempDir::read((c() / "ZOR/cgi.cfg").string()), golden("cgi_ega_only.cfg"));
  EXPECT_FALSE(fs::exists(c() / "ZOR/cgi.tmp"));
  // A program directory that cannot take the temporary file: nothing replaced.
  fs::remove(c() / "ZOR/cgi.cfg");
  fs::create_directories(c() / "ZOR/cgi.tmp/inside");
  put(c() / "ZOR/cgi.cfg", "old configuration");
  EXPECT_EQ(CreateCGI_CFG(), 1);
  EXPECT_EQ(TempDir::read((c() / "ZOR/cgi.cfg").string()), "old configuration");
}

}  // namespace

namespace {

// "g" at the top menu: the options, the graphics step, its closing message.
TEST_F(Graphics, TopMenuGraphicsItemRunsTheStep) {
  ScopedEnv zor("ZOR", std::string("C:\\ZOR"));
  for (const char* f : {"GSSCGI.SYS", "HREGA.SYS", "EPSONX.SYS", "HPGLPLTR.SYS", "META.SYS"})
    put(a() / "DRIV0.ZIP" / f, f);
  for (const char* f : {"DRIVERS.EXE", "FONTDRV.SYS"}) put(a() / "KIT0.ZIP" / f, f);
  for (const char* f : {"IHW6X8.FNT", "HPGLPLTR.CAP"}) put(a() / "FONTS0.ZIP" / f, f);
  put(a() / "install.dat", "2, 1, 1, 612000, ZORBAS0.ZIP\n");
  put(a() / "pkz.exe", "extractor");
  keys({key('g'), kEnter, key('v')});
  downs(12);
  keys({kSpace, kEnter, kEnter, key('y'), kSpace});
  EXPECT_EQ(InstallZOR(), 0);
  EXPECT_TRUE(shown(" Update of graphics drivers completed."));
  EXPECT_EQ(TempDir::read((c() / "ZOR/cgi.cfg").string()), golden("cgi_ega_only.cfg"));
}

}  // namespace
