// The graphics kit's tables: setting groups, drivers, fonts and devices.
#include "companions/install/graphics.h"

namespace zor::install {
namespace {

// Holds the constant tables that describe the output hardware, and the accessors through which
// other code reads them. A device row gives a display name and a driver number; that number picks
// a driver row, which carries the driver's class, pointers to its setting groups and the numbers
// of its support files. The tables are tied together by position alone, so the enums beside them
// must stay in step with the rows. Driver and device numbers count from 0, while support file
// numbers count from 1. Nothing here changes at run time, and the accessors do no range checks.
const SettingGroup kOrientation{"Orientation", "ORIENTATION", {"PORTRAIT", "LANDSCAPE"}};
// The paper groups share one label and keyword and differ only in the list offered, so a driver
// row must point at the one that suits it. A choice is kept as an index into the list, not as
// text: index 1 is WIDE here but LEGAL in the next group. Reordering a list therefore changes what
// an index already held stands for.
const SettingGroup kPaperNarrowWideA4{"Paper size", "PAPER", {"NARROW", "WIDE", "ISOA4"}};
const SettingGroup kPaperLetterLegalA4{"Paper size", "PAPER", {"LETTER", "LEGAL", "ISOA4"}};
const SettingGroup kPaperNarrowA4{"Paper size", "PAPER", {"NARROW", "ISOA4"}};
const SettingGroup kPaperNarrowWide{"Paper size", "PAPER", {"NARROW", "WIDE"}};
const SettingGroup kPaperLetterA4{"Paper size", "PAPER", {"LETTER", "ISOA4"}};
const SettingGroup kPaperAll{"Paper size", "PAPER",
                             {"LETTER", "LEGAL", "LEDGER", "ISOA3", "ISOA4", "ISOA5", "ISOB4", "ISOB5"}};
// ON comes first here, while the sheet feeder group starts with OFF, so index 0 means opposite
// things in the two.
const SettingGroup kFormFeed{"Form Feed", "FF", {"ON", "OFF"}};
// The trailing blank in the label counts. The settings box gives a value the label's length plus
// one cell: 7 + 1 = 8 here, which leaves a blank after the 7 letters of PROCESS. In any group, a
// value longer than its label plus one would be cut on screen.
const SettingGroup kRibbon{"Ribbon ", "RIBBON", {"PROCESS", "RGB", "BLACK"}};
// Groups with the same numbers in another order are not interchangeable: index 0 is 150 here but
// 300 in the group that lists 300 before 150. The position of a value also sets the order in which
// Space steps through the list.
const SettingGroup kResolution150_300{"Resol", "RESOLUTION", {"150", "300"}};
const SettingGroup kResolution300_150_75{"Resol", "RESOLUTION", {"300", "150", "75"}};
const SettingGroup kResolution96_192{"Resol", "RESOLUTION", {"96", "192"}};
const SettingGroup kResolution180_120{"Resol", "RESOLUTION", {"180", "120"}};
const SettingGroup kResolution150_100_75_300{"Resol", "RESOLUTION", {"150", "100", "75", "300"}};
const SettingGroup kResolution120_60{"Resol", "RESOLUTION", {"120", "60"}};
const SettingGroup kResolution180_360{"Resol", "RESOLUTION", {"180", "360"}};
const SettingGroup kResolution150_300_75{"Resol", "RESOLUTION", {"150", "300", "75"}};
const SettingGroup kResolution300_150{"Resol", "RESOLUTION", {"300", "150"}};
// The output groups carry a null keyword, unlike the other groups, so code that reads the keyword
// has to allow for null. They differ in the ports offered and in whether FILE is among them; the
// plotter rows use the lists made up of COM ports.
const SettingGroup kOutputLptFile{"Output to", nullptr, {"PRN", "LPT1", "LPT2", "LPT3", "LPT4", "FILE"}};
const SettingGroup kOutputLpt{"Output to", nullptr, {"PRN", "LPT1", "LPT2", "LPT3", "LPT4"}};
const SettingGroup kOutputLptComFile{"Output to", nullptr,
                                     {"PRN", "LPT1", "LPT2", "LPT3", "LPT4", "COM1", "COM2", "FILE"}};
const SettingGroup kOutputComFile{"Output to", nullptr, {"COM1", "COM2", "COM3", "COM4", "FILE"}};
const SettingGroup kOutputCom{"Output to", nullptr, {"COM1", "COM2", "COM3", "COM4"}};
const SettingGroup kOutputCom12{"Output to", nullptr, {"COM1", "COM2"}};
const SettingGroup kOutputComLptFile{"Output to", nullptr, {"COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "FILE"}};
const SettingGroup kFlagging{"Flagging", "FLAGGING", {"HARDWARE", "XONXOFF"}};
const SettingGroup kSheetFeed{"Sheet Feed", "SHEETFEEDER", {"OFF", "ON"}};

// Support files by their place in the font table.
enum : int {
  // Numbering starts at 1 because font() subtracts 1 before indexing: k12x16 is 1 and reaches
  // entry 0, kHpglCaps is 13 and reaches entry 12. Zero is thus not a valid number. A new support
  // file needs its name here and its entry in kFontTable at the same place.
  k12x16 = 1, k12x24, k12x48, k12x8, k18x24, k24x24, k6x16, k6x8, kLaserJetFonts, kCgiPrep, kDxfLines, kPsFonts,
  kHpglCaps
};

// The row position is the driver number, so a row inserted in the middle shifts every later driver
// and the enum below must shift with it. The order of the setting groups in a row matters too: it
// gives the columns of the settings box from left to right, and a device's stored choices are
// matched to the groups by that position. HPGLPLTR stands here twice, as row 46 with a choice of
// COM ports and as row 56 without an output group. Rows of class kKit have no device that points
// to them, so they do not show up in the device lists.
const Driver kDriverTable[kDrivers] = {
    {"GSSCGI", {}, kKit, {}},
    {"IBMBW", {}, kVideo, {}},
    {"HREGA", {}, kVideo, {}},
    {"HRVGA", {}, kVideo, {}},
    {"IBMAIH", {}, kVideo, {}},
    {"CGI6300B", {}, kVideo, {}},
    {"HERCBW", {}, kVideo, {}},
    {"HERCINCO", {}, kVideo, {}},
    {"COMPAQ3", {}, kVideo, {}},
    {"IBMCO", {}, kVideo, {}},
    {"T3100", {}, kVideo, {}},
    {"IBMPRCOL", {&kOrientation, &kPaperNarrowWide, &kRibbon, &kOutputLpt}, kPrinter, {}},
    {"IBMGPR", {&kOrientation, &kOutputLpt}, kPrinter, {}},
    {"HPLASERP", {&kOrientation, &kPaperLetterLegalA4, &kResolution150_300_75, &kFormFeed, &kOutputLptFile}, kPrinter,
     {k12x16, k24x24}},
    {"EPSONX", {&kOrientation, &kPaperNarrowWideA4, &kFormFeed, &kOutputLptFile}, kPrinter, {k6x8}},
    {"THINKJET", {&kOrientation, &kPaperNarrowA4, &kResolution96_192, &kFormFeed, &kOutputLptFile}, kPrinter,
     {k12x8, k6x16, k6x8}},
    {"HPDJET", {&kOrientation, &kPaperNarrowA4, &kResolution300_150_75, &kFormFeed, &kOutputLptFile}, kPrinter,
     {k12x16, k24x24, k6x8}},
    {"CGIPOST", {&kOrientation, &kPaperAll, &kOutputComLptFile}, kPrinter, {kCgiPrep}},
    {"CANL8II", {&kOrientation, &kPaperNarrowA4, &kResolution300_150, &kFormFeed, &kOutputLptFile}, kPrinter,
     {k12x16, k24x24}},
    {"DICONIXH", {&kOrientation, &kOutputLpt}, kPrinter, {}},
    {"DICONIXL", {&kOrientation, &kOutputLpt}, kPrinter, {}},
    {"EPS6000", {&kOrientation, &kPaperLetterLegalA4, &kResolution150_300, &kFormFeed, &kOutputLptFile}, kPrinter,
     {k24x24, k12x16}},
    {"EPEX800", {&kOrientation, &kPaperNarrowWideA4, &kSheetFeed, &kFormFeed, &kOutputLptFile}, kPrinter, {k6x8}},
    {"EPEX1000", {&kOrientation, &kPaperNarrowWideA4, &kSheetFeed, &kFormFeed, &kOutputLptFile}, kPrinter, {k6x8}},
    {"EPSONLQ", {&kOrientation, &kPaperNarrowWideA4, &kResolution180_120, &kFormFeed, &kOutputLptFile}, kPrinter,
     {k18x24, k12x24}},
    {"EPSONLQC", {&kOrientation, &kPaperNarrowWideA4, &kResolution180_120, &kFormFeed, &kOutputLptFile}, kPrinter,
     {k18x24, k12x24}},
    {"EPLX800", {&kOrientation, &kPaperNarrowA4, &kFormFeed, &kOutputLptFile}, kPrinter, {k6x8}},
    {"LASERJET", {&kOrientation, &kResolution150_100_75_300, &kOutputLpt}, kPrinter, {}},
    {"HPPJ180", {&kOrientation, &kPaperNarrowA4, &kFormFeed, &kOutputLptComFile}, kPrinter, {k12x16}},
    {"HPPJ90", {&kOrientation, &kPaperNarrowA4, &kFormFeed, &kOutputLptComFile}, kPrinter, {k6x8}},
    {"QUIETJET", {&kOrientation, &kPaperNarrowWide, &kOutputLpt}, kPrinter, {}},
    {"IBMPRO", {&kOrientation, &kPaperNarrowA4, &kResolution120_60, &kFormFeed, &kOutputLptFile}, kPrinter,
     {k12x8, k6x16, k6x8}},
    {"IBMPROXL", {&kOrientation, &kPaperNarrowWideA4, &kResolution120_60, &kFormFeed, &kOutputLptFile}, kPrinter,
     {k12x8, k6x16, k6x8}},
    {"IBMXL24", {&kOrientation, &kPaperNarrowWideA4, &kResolution180_120, &kFormFeed, &kOutputLptFile}, kPrinter,
     {k18x24, k12x24}},
    {"IBMQW2", {&kOrientation, &kPaperNarrowWideA4, &kResolution120_60, &kFormFeed, &kOutputLptFile}, kPrinter,
     {k12x16, k6x8}},
    {"IBMQW3", {&kOrientation, &kPaperNarrowWide, &kOutputLpt}, kPrinter, {}},
    {"NECP5", {&kOrientation, &kPaperNarrowWideA4, &kResolution180_120, &kFormFeed, &kOutputLptFile}, kPrinter,
     {k12x24, k18x24}},
    {"NECP5XL", {&kOrientation, &kPaperNarrowWideA4, &kResolution180_120, &kFormFeed, &kOutputLptFile}, kPrinter,
     {k12x24, k18x24}},
    {"OKID290",
     {&kOrientation, &kPaperNarrowWideA4, &kResolution120_60, &kSheetFeed, &kFormFeed, &kOutputLptFile},
     kPrinter,
     {k6x16, k12x8, k6x8}},
    {"CGCGI", {}, kPrinter, {}},
    {"TEK4695", {&kOrientation, &kOutputLpt}, kPrinter, {}},
    {"TOSHIBA", {&kOrientation, &kPaperNarrowWideA4, &kResolution180_360, &kFormFeed, &kOutputLptFile}, kPrinter,
     {k12x16, k12x24, k12x48}},
    {"VERSATEC", {&kOrientation, &kOutputLpt}, kPrinter, {}},
    {"DIAB150", {&kOrientation, &kOutputLpt}, kPrinter, {}},
    {"XER4045", {&kOrientation, &kPaperLetterA4, &kFormFeed, &kOutputLptFile}, kPrinter, {k12x16}},
    {"CALPLOT", {&kOrientation, &kOutputComFile}, kPlotter, {}},
    {"HPGLPLTR", {&kOrientation, &kOutputCom, &kFlagging}, kPlotter, {kHpglCaps}},
    {"HPPLOT", {&kOrientation, &kOutputCom, &kFlagging}, kPlotter, {}},
    {"HIPLOTTR", {&kOrientation, &kOutputCom, &kFlagging}, kPlotter, {}},
    {"ROLAND", {&kOrientation, &kOutputCom12}, kPlotter, {}},
    {"DXFTEXT", {}, kMetafile, {kDxfLines}},
    {"META", {}, kMetafile, {}},
    {"METABIN", {}, kMetafile, {}},
    {"METACHAR", {}, kMetafile, {}},
    {"METATEXT", {}, kMetafile, {}},
    {"DRIVERS.EXE", {}, kKit, {}},
    {"HPGLPLTR", {&kOrientation, &kFlagging}, kPlotter, {kHpglCaps}},
    {"", {}, kKit, {}},
};

// Entries follow the enum of support files one for one. A name may be a wildcard, as in LJ*.* or
// PS_*.FNT, so one entry can stand for several files and must not be taken for a plain file name.
// The flag is true for just three entries: CGIPREP, DXF_CGI.LIN and HPGLPLTR.CAP.
const FontFile kFontTable[kFonts] = {
    {"IHW12X16.FNT", false}, {"IHW12X24.FNT", false}, {"IHW12X48.FNT", false}, {"IHW12X8.FNT", false},
    {"IHW18X24.FNT", false}, {"IHW24X24.FNT", false}, {"IHW6X16.FNT", false},  {"IHW6X8.FNT", false},
    {"LJ*.*", false},        {"CGIPREP", true},       {"DXF_CGI.LIN", true},   {"PS_*.FNT", false},
    {"HPGLPLTR.CAP", true},
};

// Driver numbers of the device table.
enum : int {
  // These continue from row 1 of kDriverTable, since row 0 is a kit file and not a driver for a
  // device. METATEXT comes out as 54. HPGLFILE is set by hand to 56 to step over row 55,
  // DRIVERS.EXE, and reach the second HPGLPLTR row.
  IBMBW = 1, HREGA, HRVGA, IBMAIH, CGI6300B, HERCBW, HERCINCO, COMPAQ3, IBMCO, T3100,
  IBMPRCOL, IBMGPR, HPLASERP, EPSONX, THINKJET, HPDJET, CGIPOST, CANL8II, DICONIXH, DICONIXL, EPS6000, EPEX800,
  EPEX1000, EPSONLQ, EPSONLQC, EPLX800, LASERJET, HPPJ180, HPPJ90, QUIETJET, IBMPRO, IBMPROXL, IBMXL24, IBMQW2,
  IBMQW3, NECP5, NECP5XL, OKID290, CGCGI, TEK4695, TOSHIBA, VERSATEC, DIAB150, XER4045,
  CALPLOT, HPGLPLTR, HPPLOT, HIPLOTTR, ROLAND,
  DXFTEXT, META, METABIN, METACHAR, METATEXT,
  HPGLFILE = 56
};

// A device number is the position in this table, and the starting state in install.h relies on it:
// default plotter 72 is "HPGL File Output" and default metafile 87 is the old binary metafile.
// Adding or removing a row before those means changing these numbers as well. Names must be unique
// within a class, because ChooseMain finds the default by its name and takes the first match.
// Several devices may share one driver. The third field is filled for the HREGA and HRVGA rows,
// with text that starts with EGA= or VGA= to match, and is null for the rest.
const Device kDeviceTable[kDevices] = {
    {"ATI VIP", HREGA, "EGA=640,480,12h,3"},
    {"ATI EGA Wonder", HREGA, "EGA=640,480,51h,3"},
    {"ATI VGA Wonder 800x600", HRVGA, "VGA=800,600,54h"},
    {"AT&T 6300 High Resolution Mono", CGI6300B, nullptr},
    {"COMPAQ Portable Plasma Display", COMPAQ3, nullptr},
    {"Genoa Super EGA", HREGA, "EGA=640,480,73h"},
    {"Genoa Super VGA HiRes-10", HRVGA, "VGA=800,600,79h"},
    {"Hercules Monochrome or compatible", HERCBW, nullptr},
    {"Hercules InColor", HERCINCO, nullptr},
    {"IBM EGA MONO", HREGA, "EGA=MONO"},
    {"IBM CGA 640x200 Monochrome", IBMBW, nullptr},
    {"IBM CGA 320x200 Color", IBMCO, nullptr},
    {"IBM EGA or compatible", HREGA, "EGA=HR4"},
    {"IBM 8514/A 1024x768 16/256 Color", IBMAIH, nullptr},
    {"Orchid Designer VGA", HRVGA, "VGA=800,600,29h"},
    {"Paradise AutoSwitch EGA", HREGA, "EGA=640,480,50h"},
    {"Paradise VGA Professional", HRVGA, "VGA=800,600,58h"},
    {"VGA (standard) 640x480", HRVGA, "VGA=640,480,12h"},
    {"STB Systems VGA Extra", HRVGA, "VGA=800,600,29h"},
    {"Toshiba 3100 Laptop", T3100, nullptr},
    {"Canon Laser Beam Printer 8II", CANL8II, nullptr},
    {"Diconix 150 High Resolution", DICONIXH, nullptr},
    {"Diconix 150 Low Resolution", DICONIXL, nullptr},
    {"EPSON EPL-6000 Laser Printer", EPS6000, nullptr},
    {"EPSON EX-800", EPEX800, nullptr},
    {"EPSON EX-1000", EPEX1000, nullptr},
    {"EPSON EX-800 (narrow paper)", EPEX1000, nullptr},
    {"EPSON FX-85", EPSONX, nullptr},
    {"EPSON FX-86e", EPSONX, nullptr},
    {"EPSON FX-185", EPSONX, nullptr},
    {"EPSON FX-286", EPSONX, nullptr},
    {"EPSON FX 80", EPSONX, nullptr},
    {"EPSON FX 100", EPSONX, nullptr},
    {"EPSON LX-800", EPLX800, nullptr},
    {"EPSON MX-80F/T", EPSONX, nullptr},
    {"EPSON MX-100 III", EPSONX, nullptr},
    {"EPSON RX 80", EPSONX, nullptr},
    {"EPSON RX 100", EPSONX, nullptr},
    {"EPSON LQ-800", EPSONLQ, nullptr},
    {"EPSON LQ-1000", EPSONLQ, nullptr},
    {"EPSON LQ-950 (narrow paper)", EPSONLQ, nullptr},
    {"EPSON LQ-2500", EPSONLQ, nullptr},
    {"EPSON LQ-2550", EPSONLQ, nullptr},
    {"HP DeskJet", HPDJET, nullptr},
    {"HP LaserJet Series II", HPLASERP, nullptr},
    {"HP LaserJet III/IIID", HPLASERP, nullptr},
    {"HP LaserJet Plus", HPLASERP, nullptr},
    {"HP LaserJet", LASERJET, nullptr},
    {"HP Paintjet (180 dpi)", HPPJ180, nullptr},
    {"HP Paintjet (90 dpi)", HPPJ90, nullptr},
    {"HP Quietjet", QUIETJET, nullptr},
    {"HP Thinkjet", THINKJET, nullptr},
    {"IBM 5152 Graphics Printer", IBMGPR, nullptr},
    {"IBM 5182 Color Printer", IBMPRCOL, nullptr},
    {"IBM Proprinter", IBMPRO, nullptr},
    {"IBM Proprinter II", IBMPRO, nullptr},
    {"IBM Proprinter XL", IBMPROXL, nullptr},
    {"IBM Proprinter XL24", IBMXL24, nullptr},
    {"IBM Quietwriter II", IBMQW2, nullptr},
    {"IBM Quietwriter III", IBMQW3, nullptr},
    {"NEC Pinwriter P5", NECP5, nullptr},
    {"NEC Pinwriter P5XL", NECP5XL, nullptr},
    {"Okidata 290", OKID290, nullptr},
    {"Okidata 293", OKID290, nullptr},
    {"PostScript Printer", CGIPOST, nullptr},
    {"QMS Colorgrafix 100", CGCGI, nullptr},
    {"Tektronix 4695/4696 Color", TEK4695, nullptr},
    {"Toshiba P321SL", TOSHIBA, nullptr},
    {"Toshiba P351", TOSHIBA, nullptr},
    {"Versatec", VERSATEC, nullptr},
    {"Xerox C150/4020 Color", DIAB150, nullptr},
    {"Xerox 4045 Laser Printer", XER4045, nullptr},
    {"HPGL File Output", HPGLFILE, nullptr},
    {"CALCOMP EXT 960", CALPLOT, nullptr},
    {"Houston Instr. DMPL", HIPLOTTR, nullptr},
    {"HPGL Plotter", HPGLPLTR, nullptr},
    {"HP 7440", HPPLOT, nullptr},
    {"HP 7470", HPPLOT, nullptr},
    {"HP 7475", HPPLOT, nullptr},
    {"HP 7486", HPPLOT, nullptr},
    {"HP 7550", HPPLOT, nullptr},
    {"HP 7580", HPPLOT, nullptr},
    {"HP 7585", HPPLOT, nullptr},
    {"HP Colorpro", HPPLOT, nullptr},
    {"HP Draftpro", HPPLOT, nullptr},
    {"Roland DG", ROLAND, nullptr},
    {"AutoCad DXF Text File", DXFTEXT, nullptr},
    {"Binary Metafile (CGM) - old version", META, nullptr},
    {"Binary Metafile (CGM) - new version", METABIN, nullptr},
    {"Character Encoded Metafile (CGM)", METACHAR, nullptr},
    {"Clear Text Metafile (CGM)", METATEXT, nullptr},
};

}  // namespace

// Takes a row number from 0, as stored in a device row. The reference stays good for the whole
// run, since the table is constant.
const Driver& driver(int index) { return kDriverTable[index]; }
// Takes the 1-based number found in a driver row; 0 would read before the start of the table.
const FontFile& font(int index) { return kFontTable[index - 1]; }
// A class default can be -1 for "none", so callers must test for that before they pass it here.
const Device& device(int index) { return kDeviceTable[index]; }
// A device has no class of its own; it comes from its driver. Device 72 leads to driver 56, whose
// class is kPlotter, so file output in HPGL is listed among the plotters.
int deviceClassOf(int index) { return driver(device(index).driver).deviceClass; }

}  // namespace zor::install
