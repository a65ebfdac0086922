// The graphics step's state and files: graph.dat, the driver and font choice, cgi.cfg and
// the copying of the kit's files from the installation drives.
#include "companions/install/graphics.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "companions/install/install.h"
#include "platform/dos.h"
#include "platform/unpack.h"

namespace zor::install {

namespace {

constexpr const char* kClassKeywords[4] = {"DISPLAY", "PRINTER", "PLOTTER", "METAFILE"};
constexpr std::size_t kArchiveName = 13;

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// One whole number of graph.dat and the comma right after it; false for none, a number out
// of the long range, or a missing comma.
bool number(const char*& p, long& value) {
  while (*p == ' ' || *p == '\t') ++p;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(p, &end, 10);
  if (end == p || errno == ERANGE || *end != ',') return false;
  p = end + 1;
  return true;
}

// cgi.cfg as its lines are made: "; " before a commented line, CR LF after each.
class ConfigText {
 public:
  void line(bool commented, const std::string& text) { text_ += (commented ? "; " : "") + text + "\r\n"; }
  void put(bool commented, const std::string& keyword, const std::string& value) {
    line(commented, keyword + "=" + value);
  }
  void blank() { text_ += "\r\n"; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

void PutDrivInfo(ConfigText& out, int deviceClass) {
  const Graphics& g = graphics();
  const int main = inst().graphicsDefaults[deviceClass];
  int written = 0;
  for (int d = 0; d < kDevices; ++d) {
    if (!g.selected[d] || deviceClassOf(d) != deviceClass) continue;
    const Device& dev = device(d);
    const Driver& drv = driver(dev.driver);
    const bool commented = d != main;
    if (commented) out.line(false, std::string("; Use next lines for ") + dev.name);
    out.put(commented, "driver", upper(g.driversDir + "\\" + drv.name + ".SYS" + "    /G:ZOR"));
    if (dev.mode) out.line(commented, dev.mode);
    if (!drv.settings.empty()) {
      if (!commented) out.line(false, std::string("; Settings for ") + dev.name);
      for (std::size_t k = 0; k < drv.settings.size(); ++k) {
        const SettingGroup& group = *drv.settings[k];
        std::string value = upper(group.values[static_cast<std::size_t>(g.settings[d][k])]);
        if (value == "FILE") value = "output.dat";
        out.put(commented, group.keyword ? group.keyword : drv.name, value);
      }
      if (d == kFileOutputDevice) out.put(commented, "HPGLPLTR", "output.dat");
      out.blank();
    }
    ++written;
  }
  if (written > 1 && main >= 0) out.put(false, kClassKeywords[deviceClass], driver(device(main).driver).name);
  out.blank();
}

// The archive of a part after the first: its fifth-last character becomes the part's digit.
std::string laterPart(std::string archive, char digit) {
  if (archive.size() >= 5) archive[archive.size() - 5] = digit;
  return archive;
}

}  // namespace

Graphics& graphics() {
  static Graphics g;
  return g;
}

void resetGraphics() {
  auto& g = graphics();
  g = Graphics{};
  g.copyDriver[kKitDriver] = true;
  const std::int16_t defaults[4] = {-1, -1, kFileOutputDevice, 87};
  for (int c = 0; c < 4; ++c) inst().graphicsDefaults[c] = defaults[c];
  g.selected[kFileOutputDevice] = g.selected[87] = true;
}

int parseGraphDat(const std::string& text) {
  auto& g = graphics();
  g.driverDisk.fill(0);
  g.driverArchive.fill("");
  g.fontArchive.clear();
  g.softFontArchive.clear();
  g.fontDisk = g.softFontDisk = 0;
  const char* p = text.c_str();
  for (;;) {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (!*p) return 0;
    long index = 0, disk = 0;
    if (!number(p, index) || !number(p, disk)) return 1;
    while (*p == ' ' || *p == '\t') ++p;
    std::string name;
    while (*p && !std::isspace(static_cast<unsigned char>(*p)) && name.size() <= kArchiveName) name += *p++;
    if (name.empty() || name.size() > kArchiveName || !platform::plainMember(name)) return 1;
    if (index == -1 && disk >= 0 && disk <= 0xFF) {
      g.fontArchive = name;
      g.fontDisk = static_cast<int>(disk);
    } else if (index == -2 && disk >= 0 && disk <= 0x7FFF) {
      g.softFontArchive = name;
      g.softFontDisk = static_cast<int>(disk);
    } else if (index >= 0 && index < kDrivers - 1 && disk >= 0 && disk <= 0xFF) {
      g.driverArchive[static_cast<std::size_t>(index)] = name;
      g.driverDisk[static_cast<std::size_t>(index)] = static_cast<int>(disk);
    } else {
      return 1;
    }
  }
}

int InitDriverList() {
  auto& g = graphics();
  g.driversDir = joinPath(inst().programDir, "DRIVERS");
  g.fontsDir = joinPath(inst().programDir, "FONTS");
  std::string text;
  if (readWhole(archivePath("graph.dat"), text) != 1) return 1;
  return parseGraphDat(text);
}

void SelectFakePrinter() {
  auto& g = graphics();
  g.selected[kFakePrinter] = true;
  g.settings[kFakePrinter][3] = 5;  // "Output to" FILE
  inst().graphicsDefaults[kPrinter] = kFakePrinter;
}

void SelectDriv_Fonts() {
  auto& g = graphics();
  g.copyDriver.fill(false);
  g.copyDriver[kKitDriver] = true;
  g.copyFont.fill(false);
  for (int d = 0; d < kDevices; ++d)
    if (g.selected[d]) g.copyDriver[static_cast<std::size_t>(device(d).driver)] = true;
  for (int k = 0; k < kDrivers; ++k)
    if (g.copyDriver[static_cast<std::size_t>(k)])
      for (int f : driver(k).supportFiles) g.copyFont[static_cast<std::size_t>(f)] = true;
}

std::string cgiConfigText() {
  const Graphics& g = graphics();
  ConfigText out;
  out.put(false, "driver", g.driversDir + "\\GSSCGI.SYS    /T");
  out.put(false, "driver", g.driversDir + "\\FONTDRV.SYS    /G:ZOR");
  for (int c = kVideo; c <= kMetafile; ++c) PutDrivInfo(out, c);
  out.put(false, "FONTS", upper(g.fontsDir));
  return out.text();
}

int CreateCGI_CFG() {
  const std::string temporary = joinPath(inst().programDir, "cgi.tmp");
  const std::string text = cgiConfigText();
  if (platform::dos::writeWhole(temporary, text.data(), text.size()) != 0) return 1;
  if (platform::dos::replaceKeeping(temporary, joinPath(inst().programDir, "cgi.cfg"), "") != 0) {
    platform::dos::remove(temporary);
    return 1;
  }
  return 0;
}

int InstallHrdw() {
  auto& s = inst();
  const Graphics& g = graphics();
  if (!s.extractorUnpacked && InstallPKU()) {
    message(" Error while extracting file from source drive.");
    return 1;
  }
  // A file whose archive graph.dat does not name cannot be found on any disk.
  auto copy = [](const std::string& spec, const std::string& archive, int disk, const std::string& to,
                 const std::string& name) {
    return archive.empty() ? 1 : InstFile({spec}, archivePath(archive), disk, to, name);
  };
  const std::string& loader = g.driverArchive[kLoaderDriver];
  const int loaderDisk = g.driverDisk[kLoaderDriver];
  if (copy("DRIVERS.EXE", loader, loaderDisk, s.programDir, "DRIVERS.EXE")) return 1;
  if (copy("FONTDRV.SYS", loader, loaderDisk, g.driversDir, "FONTDRV.SYS")) return 1;
  for (int k = 0; k < kDrivers; ++k) {
    if (!g.copyDriver[static_cast<std::size_t>(k)]) continue;
    const std::string file = std::string(driver(k).name) + ".SYS";
    if (copy(file, g.driverArchive[static_cast<std::size_t>(k)], g.driverDisk[static_cast<std::size_t>(k)],
             g.driversDir, file))
      return 1;
  }
  for (int f = 1; f <= kFonts; ++f) {
    if (!g.copyFont[static_cast<std::size_t>(f)]) continue;
    const FontFile& ff = font(f);
    if (copy(ff.name, g.fontArchive, g.fontDisk, ff.inDriversDirectory ? g.driversDir : g.fontsDir, ff.name)) return 1;
  }
  if (g.softFontDisk != 0) {
    if (copy("*.*", g.softFontArchive, g.softFontDisk & 0x1F, g.fontsDir, "font")) return 1;
    if ((g.softFontDisk >> 5) != 0 &&
        copy("*.*", laterPart(g.softFontArchive, '1'), g.softFontDisk >> 5, g.fontsDir, "font"))
      return 1;
  }
  return 0;
}

int SetHardware() {
  DsplHrdwFrame();
  if (SelectHrdw()) return 1;
  DrawBottomLn("");
  SelectDriv_Fonts();
  // cgi.cfg names the drivers; it is written only once they are all in place.
  if (InstallHrdw()) {
    message(" Error while copying graphics drivers.");
    return 1;
  }
  if (CreateCGI_CFG()) {
    message(" Cannot create file cgi.cfg.");
    return 1;
  }
  return 0;
}

}  // namespace zor::install
