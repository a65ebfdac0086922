// The installer's graphics step: the graphics kit's drivers, fonts and devices, graph.dat,
// the screens that choose the devices and their settings, cgi.cfg and the copying.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zor::install {

enum DeviceClass { kVideo = 0, kPrinter = 1, kPlotter = 2, kMetafile = 3, kKit = 4 };

// One setting group of a driver: its label on the settings screen, its keyword in cgi.cfg
// (none for the output port, whose keyword is the driver's name) and its values in order.
struct SettingGroup {
  const char* label;
  const char* keyword;
  std::vector<const char*> values;
};

struct Driver {
  const char* name;                         // the driver file is name + ".SYS"
  std::vector<const SettingGroup*> settings;
  int deviceClass;
  std::vector<int> supportFiles;            // one-based indexes into the font table
};

struct FontFile {
  const char* name;
  bool inDriversDirectory;
};

struct Device {
  const char* name;
  int driver;
  const char* mode;  // written into cgi.cfg, or nullptr
};

inline constexpr int kDrivers = 58, kFonts = 13, kDevices = 91, kMaxSettings = 6;
inline constexpr int kKitDriver = 0, kLoaderDriver = 55, kFileOutputDevice = 72, kFakePrinter = 36;
inline constexpr int kMaxSelected = 5;

const Driver& driver(int index);
const FontFile& font(int index);  // 1 to kFonts
const Device& device(int index);
int deviceClassOf(int device);

// The run-time state of the step: what graph.dat says, what the user chose.
struct Graphics {
  std::array<int, kDrivers> driverDisk{};
  std::array<std::string, kDrivers> driverArchive;
  std::array<bool, kDrivers> copyDriver{};
  std::array<bool, kFonts + 1> copyFont{};
  std::string fontArchive, softFontArchive;
  int fontDisk = 0, softFontDisk = 0;
  std::array<bool, kDevices> selected{};
  std::array<std::array<int, kMaxSettings>, kDevices> settings{};
  std::string driversDir, fontsDir;
};

Graphics& graphics();
// The state at start: devices 72 and 87 selected and the defaults of each class.
void resetGraphics();
// graph.dat's records into the state; 0, or 1 for a damaged record.
int parseGraphDat(const std::string& text);
int InitDriverList();  // reads the source drive's graph.dat; 0 or 1

int SetHardware();     // the whole step; 0 done, 1 abandoned or failed
int SelectHrdw();      // the screen; 0 accepted, 1 abandoned
void SelectFakePrinter();
void SelectDriv_Fonts();
int CreateCGI_CFG();   // writes cgi.cfg through cgi.tmp; 0 or 1
std::string cgiConfigText();  // what CreateCGI_CFG writes
int InstallHrdw();     // copies the kit, the chosen drivers and their fonts; 0 or 1

// The screens' parts, reached by the step and by tests.
int SelectDevice(int deviceClass);  // 0 accepted, 1 left with Esc
int ChooseMain(const std::vector<int>& devices, int deviceClass);  // 0 chosen, 1 abandoned
void ExtSettings(int deviceClass);
void DsplHrdwFrame();

}  // namespace zor::install
