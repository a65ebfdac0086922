// The installer zor_inst: its state, the module tables read from install.dat, the copying
// of archives from the installation drives, the screens and the AUTOEXEC.BAT lines.
// Paths stay in the suite's DOS form ("A:install.dat", "C:\ZOR"); platform/dos maps them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zor::install {

struct Item {
  const char* title = "";
  const char* specs[3] = {"", "", ""};
  std::int16_t present = 0;
  std::int16_t selected = 0;
  std::uint16_t disks = 0;   // bits 0-4, 5-9, 10-14: the disks of the archive's parts
  std::int32_t size = 0;
  std::string archive;
};

struct BaseFile {
  const char* spec = "";
  std::int16_t disk = 0;
  std::string archive;
};

inline constexpr int kItems = 30;
inline constexpr int kBaseFiles = 11;
inline constexpr std::int32_t kBaseSize = 300824;

struct Inst {
  char sourceDrive = 'A';
  std::string programDir, dataDir, examplesDir;
  bool examples = true;
  int itemCount = 0;
  int itemsPerColumn = 0;
  std::int32_t neededSize = 0;
  int currentItem = 0;
  std::int16_t graphicsDefaults[4] = {-1, -1, 72, 87};
  bool extractorUnpacked = false;
  std::string extractorPath;
  bool firstInstallation = false;
  std::uint16_t finalOptions = 7;
  Item items[kItems];
  BaseFile base[kBaseFiles];
};

Inst& inst();
// Sets the state as at start: ZOR (when set) or "C:\ZOR", the directories below it.
void resetInst();

// Parses install.dat into the tables (cleared first); 0, or 1 for a record that does not
// give five fields, an index outside the tables or an archive name of more than 13 characters.
int parseInstallDat(const std::string& text);
// A whole file: 1 read, 0 not found, -1 a read error.
int readWhole(const std::string& name, std::string& text);
int InitItemList();   // reads the source drive's install.dat
void SetProgramDir(const std::string& dir);  // P and the directories that follow it

// The extractor: archive path, destination, file specifications; 0 done.
using Extractor = std::function<int(const std::string&, const std::string&, const std::vector<std::string>&)>;
Extractor setExtractor(Extractor extractor);

std::string archivePath(const std::string& archive);  // source drive, ":" and the name
std::string joinPath(const std::string& dir, const std::string& name);
void RemoveSlash(std::string& text);
int FileExist(const std::string& path);  // 0 when the file opens, else -1
// Asks for a disk: 1 try again, 0 skip the file; a confirmed Esc ends the program.
int InsertWindow(int disk);
int InstFile(const std::vector<std::string>& specs, const std::string& archive, int disk,
             const std::string& destination, const std::string& name);
int PgmCopy(int entry);
int CopyBasic();
int CopyPrograms();
int CopyExampl();
int InstallPKU();
int MakeDirec(const std::string& path);  // 0 when it is a directory or was made
std::int32_t NeededSize();
bool DiskSizeOK();
std::string SizeLine();   // " Selected modules will occupy about %ldK of disk space "
void DeleteExtractor();

// AUTOEXEC.BAT: the new text from the old one (absent: nullopt), P, F and the final options;
// tooLong is called for a PATH line that cannot take P.
std::vector<std::string> autoexecLines(const std::vector<std::string>* old, const std::string& program,
                                       const std::string& fonts, unsigned options,
                                       const std::function<void()>& tooLong);
int ChangeAuto();

// Screens.
void writeText(int row, int column, const std::string& text);
void reverseText(int row, int column, const std::string& text);
// The double frame over the whole screen, a separator, the title and the hint.
void DsplGenFrame(int separator, const std::string& title, int titleColumn);
void DrawBottomLn(const std::string& hint, int column = 0);  // centred unless a column is given
void message(const char* text);  // with a bell, in the message box
int askYesNo(const char* text);  // 1 yes
int ExitInstall();
int GetKey();
int InstallZOR();
int SetZOROpt();
int SelectItems();
int FinalNote();
void Initialize();
[[noreturn]] void InstallMain();  // the program; ends through SZORX

}  // namespace zor::install
