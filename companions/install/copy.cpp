// The installer's state, install.dat and the copying of archives from the drives.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "companions/install/install.h"
#include <algorithm>

#include "library/filmem.h"
#include "library/windows.h"
#include "library/scrutil.h"
#include "library/zorblk.h"
#include "platform/dos.h"
#include "platform/unpack.h"

namespace zor::install {
namespace {

constexpr const char* kTitles[kItems][4] = {
    {"Data Management", "zor_dat.exe", "dat.hlp", ""},
    {"ZOR:GRAPHICS", "z*.exe", "*.hlp", "help-scr.txt"},
    {"Basic Statistics", "zor_bas.exe", "bas.hlp", ""},
    {"Nonparametrics/Distributions", "zor_non.exe", "non.hlp", ""},
    {"Tables and Banners", "zor_tab.exe", "tab.hlp", ""},
    {"Analytic Diagrams", "zor_anl.exe", "anl.hlp", ""},
    {"Multiple Regression Methods", "zor_reg.exe", "reg.hlp", ""},
    {"General Nonlinear Estimation", "zor_nln.exe", "nln.hlp", ""},
    {"Time Series and Forecasting", "zor_tim.exe", "tim.hlp", ""},
    {"Distributed Lags Analysis", "zor_lag.exe", "lag.hlp", ""},
    {"Factor Analysis, Principal Components", "zor_fac.exe", "fac.hlp", ""},
    {"Cluster Analysis Techniques", "zor_clu.exe", "clu.hlp", ""},
    {"Canonical Analysis", "zor_can.exe", "can.hlp", ""},
    {"Multidimensional Scaling", "zor_mul.exe", "mul.hlp", ""},
    {"Reliability/Item Analysis", "zor_rel.exe", "rel.hlp", ""},
    {"General ANOVA/MANOVA", "zor_man.exe", "man.hlp", ""},
    {"Discriminant Function Analysis", "zor_dis.exe", "dis.hlp", ""},
    {"Log-linear Analysis", "zor_log.exe", "log.hlp", ""},
    {"Survival Estimation/Comparison", "zor_sur.exe", "sur.hlp", ""},
    {"Survival Regression", "zor_su2.exe", "su2.hlp", ""},
    {"Quality Control Charts", "zor_qua.exe", "qua.hlp", ""},
    {"Process Analysis", "zor_pro.exe", "pro.hlp", ""},
    {"Experimental Design", "zor_exp.exe", "exp.hlp", ""},
    {"ZOR:PLOTWEAVER", "view*.exe", "view.hlp", "zog_*.exe"},
    {"Vastroll Manager", "vq.exe", "vq.hlp", "vq.msg"},
    {"Advisor: Choosing Statistics", "zor_adv.exe", "data.adv", ""},
    {"ZOR Command Language", "zor_com.exe", "com.hlp", ""},
    {"Matrix Editor", "zor_mat.exe", "mat.hlp", ""},
    {"ZOR Customization", "zor_cus.exe", "cus.hlp", ""},
    {"Outstrip Utility", "zor_out.exe", "", ""},
};
constexpr const char* kBase[kBaseFiles] = {"zor.exe", "zor_zor.exe", "zor_tv.exe",   "zor_qdat.exe",
                                           "zor_sv.exe", "zor.hlp",  "outstrip.exe", "sc.com",
                                           "*.zog",   "gra.hlp",     "help-scr.txt"};

Extractor& extractor() {
  static Extractor e = [](const std::string& a, const std::string& d, const std::vector<std::string>& s) {
    return platform::unpack(a, d, s);
  };
  return e;
}

void clearTables(Inst& s) {
  for (int i = 0; i < kItems; ++i) {
    s.items[i] = Item{};
    s.items[i].title = kTitles[i][0];
    for (int k = 0; k < 3; ++k) s.items[i].specs[k] = kTitles[i][k + 1];
  }
  for (int i = 0; i < kBaseFiles; ++i) {
    s.base[i] = BaseFile{};
    s.base[i].spec = kBase[i];
  }
  s.itemCount = 0;
  s.itemsPerColumn = 0;
}

// One integer and the comma right after it, blanks before it skipped.
bool readNumber(const char*& p, long& value) {
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  char* end = nullptr;
  value = std::strtol(p, &end, 10);
  if (end == p || *end != ',') return false;
  p = end + 1;
  return true;
}

}  // namespace

Inst& inst() {
  static Inst s;
  return s;
}

Extractor setExtractor(Extractor e) {
  Extractor old = extractor();
  extractor() = std::move(e);
  return old;
}

void RemoveSlash(std::string& text) {
  while (text.size() > 1 && (text.back() == '\\' || text.back() == '/') && text[text.size() - 2] != ':')
    text.pop_back();
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) return dir + name;
  return dir + (dir.find('/') != std::string::npos && dir.find('\\') == std::string::npos ? "/" : "\\") + name;
}

void SetProgramDir(const std::string& dir) {
  auto& s = inst();
  s.programDir = dir;
  RemoveSlash(s.programDir);
  s.dataDir = joinPath(s.programDir, "DATA");
  s.examplesDir = joinPath(s.programDir, "EXAMPLES");
}

void resetInst() {
  auto& s = inst();
  s = Inst{};
  clearTables(s);
  const char* zor = std::getenv("ZOR");
  s.firstInstallation = !(zor && *zor);
  SetProgramDir(s.firstInstallation ? std::string("C:\\ZOR") : std::string(zor));
}

int parseInstallDat(const std::string& text) {
  auto& s = inst();
  clearTables(s);
  const char* p = text.c_str();
  for (;;) {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (!*p) break;
    long index = 0, state = 0, disks = 0, size = 0;
    if (!readNumber(p, index) || !readNumber(p, state) || !readNumber(p, disks) || !readNumber(p, size)) return 1;
    while (*p == ' ' || *p == '\t') ++p;
    std::string name;
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) name += *p++;
    if (name.empty() || name.size() > 13 || !platform::plainMember(name)) return 1;
    if (disks < 0 || disks > 0x7FFF || size < 0 || size > 0x7FFFFFFF) return 1;
    if (state < 0) {
      if (index < 0 || index >= kBaseFiles) return 1;
      s.base[index].disk = static_cast<std::int16_t>(disks & 0x1F);
      s.base[index].archive = name;
    } else {
      if (index < 0 || index >= kItems) return 1;
      Item& item = s.items[index];
      if (!item.present) ++s.itemCount;
      item.present = 1;
      item.selected = state ? 1 : 0;
      item.disks = static_cast<std::uint16_t>(disks);
      item.size = static_cast<std::int32_t>(size);
      item.archive = name;
    }
  }
  s.itemsPerColumn = std::min(s.itemCount, 15);
  return 0;
}

int readWhole(const std::string& name, std::string& text) {
  int error = 0;
  int h = platform::dos::open(name, 0, error);
  if (h < 0) return error == 2 ? 0 : -1;
  char buffer[4096];
  for (;;) {
    std::uint32_t n = platform::dos::read(h, buffer, sizeof buffer, error);
    text.append(buffer, n);
    if (n < sizeof buffer || error) break;
  }
  const int readError = error;
  platform::dos::close(h, error);
  return readError ? -1 : 1;
}

int InitItemList() {
  std::string text;
  if (readWhole(archivePath("install.dat"), text) != 1) {
    clearTables(inst());
    return 1;
  }
  return parseInstallDat(text);
}

std::string archivePath(const std::string& archive) { return std::string(1, inst().sourceDrive) + ":" + archive; }

int FileExist(const std::string& path) {
  if (platform::dos::isDirectory(path)) return 0;  // an archive held as a directory
  int error = 0;
  int h = platform::dos::open(path, 0, error);
  if (h < 0) {
    if (error != 2 && error != 3 && error != 5 && error != 15) {
      BEEP(2);
      PUSHSC(10, 20, 40, 8);
      CADRE(10, 20, 40, 8, 2);
      CUPST(11, 22, 36, "Refer to file READ.ME on Disk 1 for");
      CUPST(12, 22, 33, "additional information concerning");
      CUPST(13, 22, 35, "general I/O errors, and suggestions");
      CUPST(14, 22, 22, "for possible remedies.");
      CUPST(16, 22, 30, "Now press any key to continue.");
      I16A0();
      RETRSC();
    }
    FERROR() = 0;
    return -1;
  }
  platform::dos::close(h, error);
  return 0;
}

int InstFile(const std::vector<std::string>& specs, const std::string& archive, int disk,
             const std::string& destination, const std::string& name) {
  while (FileExist(archive) != 0) {
    if (InsertWindow(disk) == 0) return 0;
  }
  std::string text = "Installing " + name + " file(s).";
  int width = static_cast<int>(text.size()) + 4;
  int column = (80 - width) / 2 + 1;
  PUSHSC(10, column, width, 3);
  CLSSUB(10, column, width, 3);
  CADRE(10, column, width, 3, 2);
  CUPST(11, column + 2, static_cast<int>(text.size()), text.c_str());
  int result = extractor()(archive, destination, specs) == 0 ? 0 : 1;
  RETRSC();
  return result;
}

int PgmCopy(int entry) {
  const Item& item = inst().items[entry];
  std::string archive = archivePath(item.archive);
  std::vector<std::string> specs;
  for (const char* spec : item.specs)
    if (*spec) specs.emplace_back(spec);
  const std::string& dir = inst().programDir;
  if (InstFile(specs, archive, item.disks & 0x1F, dir, specs[0])) return 1;
  // The later parts' names differ in the character five places before the end.
  const int disk2 = (item.disks >> 5) & 0x1F, disk3 = (item.disks >> 10) & 0x1F;
  if ((disk2 || disk3) && archive.size() < 7) return 1;
  const std::size_t mark = archive.size() - 5;
  if (disk2) {
    archive[mark] = '1';
    if (InstFile(specs, archive, disk2, dir, specs.size() > 1 ? specs[1] : specs[0])) return 1;
  }
  if (disk3) {
    archive[mark] = '2';
    if (InstFile(specs, archive, disk3, dir, specs.size() > 2 ? specs[2] : specs[0])) return 1;
  }
  return 0;
}

int CopyBasic() {
  for (const auto& file : inst().base) {
    if (file.disk == 0 || file.archive.empty()) continue;
    if (InstFile({file.spec}, archivePath(file.archive), file.disk, inst().programDir, file.spec)) return 1;
  }
  return 0;
}

int CopyPrograms() {
  for (int i = 0; i < kItems; ++i)
    if (inst().items[i].present && inst().items[i].selected && PgmCopy(i)) return 1;
  return 0;
}

int CopyExampl() { return InstFile({"*.*"}, archivePath("examples.dat"), 1, inst().examplesDir, "example"); }

int InstallPKU() {
  auto& s = inst();
  const std::string pkz = archivePath("pkz.exe");
  while (FileExist(pkz) != 0) {
    if (InsertWindow(1) == 0) return 1;
  }
  // The self-extracting file sets up the extractor in the program directory.
  const std::string path = joinPath(s.programDir, "pkunzip.exe");
  if (platform::copyFile(pkz, path)) return 1;
  s.extractorUnpacked = true;
  s.extractorPath = path;
  return 0;
}

void DeleteExtractor() {
  auto& s = inst();
  if (!s.extractorUnpacked) return;
  platform::dos::remove(s.extractorPath);
  s.extractorUnpacked = false;
}

int MakeDirec(const std::string& path) {
  std::string dir = path;
  RemoveSlash(dir);
  if (platform::dos::isDirectory(dir)) return 0;
  if (platform::dos::exists(dir)) return 1;
  return platform::makeDirectory(dir) == 0 ? 0 : 1;
}

std::int32_t NeededSize() {
  std::int64_t size = kBaseSize;
  for (const auto& item : inst().items)
    if (item.present && item.selected) size += item.size;
  return static_cast<std::int32_t>(std::min<std::int64_t>(size, 0x7FFFFFFF));
}

bool DiskSizeOK() {
  inst().neededSize = NeededSize();
  return platform::dos::freeSpace(inst().programDir) > static_cast<std::uint64_t>(inst().neededSize);
}

std::string SizeLine() {
  std::int32_t size = NeededSize();
  char text[80];
  std::snprintf(text, sizeof text, " Selected modules will occupy about %ldK of disk space ",
                static_cast<long>(size / 1024 + size / 20480));
  return text;
}

}  // namespace zor::install
