#include "datamgmt/dmfile.h"

#include <algorithm>
#include <limits>
#include <new>
#include <cstring>
#include <optional>
#include <vector>

#include "datamgmt/dmmsg.h"
#include "datamgmt/dmsel.h"
#include "datamgmt/impexp.h"
#include "library/editln.h"
#include "library/block.h"
#include "library/filmem.h"
#include "library/menuh0.h"
#include "library/msgs.h"
#include "library/names.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "platform/dos.h"

namespace zor::datmgmt {

namespace dos = platform::dos;

namespace {
constexpr std::uint32_t kPiece = 32766;     // one transfer
constexpr std::int64_t kRangePiece = std::int64_t{1} << 20;  // one piece of a range copy or move
// Records are read in stretches of this many bytes, a break being looked for before each.
constexpr std::int64_t kRecordStretch = std::int64_t{16} << 20;

struct NameBoxField {
  char text[41];
};

std::string trimmed(const char* text, int n) { return std::string(text, static_cast<std::size_t>(TrimLen(text, n))); }

// Where the file name of a path starts.
std::size_t namePart(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? 0 : cut + 1;
}

// The extension with its point ("" when none), looked for in the file name only.
std::string extensionOf(const std::string& path) {
  std::size_t point = path.rfind('.');
  return point == std::string::npos || point < namePart(path) ? std::string() : path.substr(point);
}

std::string upper(std::string text) {
  for (char& ch : text) ch = static_cast<char>(UPCASE(static_cast<unsigned char>(ch)));
  return text;
}

// The reading/writing break check: a break key asks question 10.
bool breakConfirmed() {
  int waiting = I16A1();
  if (waiting == -1 || !isBreakKey(waiting)) return false;
  I16A0();
  return ConfirmMsg(10) == 1;
}

// The message of a failed open by its DOS error.
int openMessage(int error) {
  switch (error) {
    case dos::kPathNotFound: return 2;
    case dos::kTooManyOpen: return 3;
    case dos::kAccessDenied: return 4;
    default: return 1;
  }
}

int openReadWrite(const std::string& name) {
  int error = 0;
  int handle = dos::open(name, 2, error);
  if (handle < 0 || error) {
    ErrMsg(openMessage(error));
    return -1;
  }
  return handle;
}

// The progress bar over a long read or copy, counted in MiB; shorter ones show none.
class ByteProgress {
 public:
  static constexpr std::int64_t kFrom = std::int64_t{64} << 20;
  explicit ByteProgress(std::int64_t total) : on_(total >= kFrom) {
    if (on_) PROGRS(static_cast<std::int32_t>(total >> 20));
  }
  ~ByteProgress() {
    if (on_) DSTOP();
  }
  ByteProgress(const ByteProgress&) = delete;
  ByteProgress& operator=(const ByteProgress&) = delete;
  void at(std::int64_t done) {
    if (on_) TERMOM(static_cast<std::int32_t>(done >> 20));
  }

 private:
  bool on_;
};

// Positioned transfers in pieces of at most 32,766 bytes, without the break check; 0, or 1
// after message 7 (read), 8 (write) or 9 (a short write: the disk is full).
int readPieces(int handle, void* buffer, std::int64_t position, std::size_t count) {
  auto* at = static_cast<std::uint8_t*>(buffer);
  for (std::size_t done = 0; done < count;) {
    auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(kPiece, count - done));
    std::uint32_t moved = freadHost(handle, position + static_cast<std::int64_t>(done), at + done, piece);
    if (FERROR() != 0 || moved != piece) {
      FERROR() = 0;
      ErrMsg(7);
      return 1;
    }
    done += piece;
  }
  return 0;
}

int writePieces(int handle, const void* buffer, std::int64_t position, std::size_t count) {
  const auto* at = static_cast<const std::uint8_t*>(buffer);
  for (std::size_t done = 0; done < count;) {
    auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(kPiece, count - done));
    std::uint32_t moved = fwriteHost(handle, position + static_cast<std::int64_t>(done), at + done, piece);
    if (FERROR() != 0) {
      FERROR() = 0;
      ErrMsg(8);
      return 1;
    }
    if (moved != piece) {
      ErrMsg(9);
      return 1;
    }
    done += piece;
  }
  return 0;
}

// The open data file read and checked into `file`: the header first, then the records
// straight into their place, so memory holds one copy of them. Message 7 for a read failure,
// 5 for a damaged file, 10 when the records do not fit the memory there is; a break confirmed
// between two stretches of records stops it without a message.
int readDataFile(int handle, zorfil::DataFile& file) {
  const std::int64_t length = LenFil8(handle);
  FERROR() = 0;
  if (length < 0) {
    ErrMsg(7);
    return 1;
  }
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min(length, zorfil::kFirstBytes)));
  if (ReadBlock(handle, head.data(), 0, head.size())) return 1;
  head.resize(static_cast<std::size_t>(zorfil::headLength(head, length)));
  if (readPieces(handle, head.data(), 0, head.size())) return 1;
  zorfil::DataFile read;
  std::int64_t dataStart = 0;
  if (zorfil::readHeader(head, length, read, &dataStart) || read.kind != zorfil::Kind::RAWDAT) {
    ErrMsg(5);
    return 1;
  }
  head = {};
  const std::int64_t records = zorfil::recordBytes(read, length, dataStart);
  if (!RoomFor(records)) return 1;
  try {
    read.records.resize(static_cast<std::size_t>(records));
  } catch (const std::bad_alloc&) {
    ErrMsg(10);
    return 1;
  }
  ByteProgress progress(records);
  for (std::int64_t done = 0; done < records;) {
    const std::int64_t piece = std::min(records - done, kRecordStretch);
    if (ReadBlock(handle, read.records.data() + done, dataStart + done, static_cast<std::size_t>(piece))) return 1;
    done += piece;
    progress.at(done);
  }
  file = std::move(read);
  return 0;
}
}  // namespace

DataState& DM() {
  static DataState state;
  return state;
}

std::string currentName() { return trimmed(ZOR().dataFileName, sizeof ZOR().dataFileName); }

void setCurrentName(const std::string& name) {
  auto& field = ZOR().dataFileName;
  std::memset(field, 0, sizeof field);
  std::memcpy(field, name.data(), std::min(name.size(), sizeof field - 1));
}

int SetExtension(const std::string& name, const std::string& extension, std::string& result, int force) {
  std::string own = extensionOf(name);
  std::string stem = name.substr(0, name.size() - own.size());
  result = own.empty() || force == 1 ? stem + extension : name;
  return !own.empty() && upper(own) != upper(extension) ? 1 : 0;
}

int SameFile(const std::string& a, const std::string& b) {
  std::string fa, fb;
  int na = 0, nb = 0;
  if (flnorm(a.c_str(), fa, na) != 0 || flnorm(b.c_str(), fb, nb) != 0) return 0;
  return dos::hostPath(fa) == dos::hostPath(fb) ? 1 : 0;
}

int FileExists(const std::string& name) {
  int handle = YOPEN(name.c_str());
  FERROR() = 0;
  if (handle < 0) return 0;
  FCLOSE(handle);
  FERROR() = 0;
  return 1;
}

void DeleteFile(const std::string& name) {
  YDELET(name.c_str());
  FERROR() = 0;
}

namespace {
int copyWhole(int handle, const std::string& name, const std::string& backup);
int copyRange(int source, std::int64_t from, std::int64_t count, int destination, std::int64_t to, bool breakable,
              bool showProgress = false);
}  // namespace

int RenameOrCopy(const std::string& from, const std::string& to, const std::string& backup) {
  if (dos::replaceKeeping(from, to, backup) == 0) return 0;
  int source = YOPEN(from.c_str());
  if (source < 0) {
    FERROR() = 0;
    ErrMsg(1);
    return 1;
  }
  int failed = copyWhole(source, to, backup);
  FCLOSE(source);
  FERROR() = 0;
  if (failed == 0) DeleteFile(from);
  return failed;
}

void WorkFileName(int slot, std::string& result) {
  std::string directory;
  if (ZOR().workDirMode == 1) {
    std::string data = currentName();
    directory = data.substr(0, namePart(data));
  } else if (ZOR().workDirMode == 2) {
    directory = trimmed(ZOR().workDirectory, sizeof ZOR().workDirectory);
  }
  char slotChar = static_cast<char>(slot < 10 ? '0' + slot : 'A' + slot - 10);
  result = directory + "~ZOR." + slotChar;
}

namespace {
// The message of a failed create: a read-only file 4, else 6.
int createMessage(int error) { return error == dos::kAccessDenied ? 4 : 6; }

// The whole open file as the new file `name`: the old file stays whole until the copy is
// complete and then becomes `backup` when one is named.
int copyWhole(int handle, const std::string& name, const std::string& backup) {
  const std::int64_t length = LenFil8(handle);
  FERROR() = 0;
  int error = 0;
  int copy = dos::create(name, error);
  if (copy < 0) {
    ErrMsg(createMessage(error));
    return 1;
  }
  if (!backup.empty()) dos::keepBackup(copy, backup);
  if (length < 0 ? (ErrMsg(7), 1) : copyRange(handle, 0, length, copy, 0, true, true)) {
    dos::discard(copy);
    return 1;
  }
  dos::close(copy, error);
  if (error) {
    ErrMsg(error == 39 ? 9 : 8);
    return 1;
  }
  return 0;
}
}  // namespace

int CopyWorkFile(int handle, const std::string& name) { return copyWhole(handle, name, {}); }

int ReserveWorkFile(int slot, std::string& name) {
  WorkFileName(slot, name);
  int error = 0;
  int handle = dos::createWork(name, false, error);
  if (handle < 0) {
    ErrMsg(6);
    return 1;
  }
  dos::close(handle, error);
  return 0;
}

std::string BackupName(const std::string& name) {
  if (upper(extensionOf(name)) == ".BAK") return {};
  // The name as it stands on the disk, so the backup keeps its letter case.
  std::string onDisk = dos::exists(name) ? dos::hostPath(name) : name;
  std::string backup;
  SetExtension(onDisk, ".BAK", backup, 1);
  return backup;
}

int ReadBlock(int handle, void* buffer, std::int64_t position, std::size_t count) {
  if (count == 0) return 0;
  if (breakConfirmed()) return 1;
  return readPieces(handle, buffer, position, count);
}

int WriteBlock(int handle, const void* buffer, std::int64_t position, std::size_t count) {
  if (count == 0) return 0;
  if (breakConfirmed()) return 1;
  return writePieces(handle, buffer, position, count);
}

bool RoomFor(std::int64_t bytes) {
  if (bytes < 0 || static_cast<std::uint64_t>(bytes) > platform::hostMemoryAvailable()) {
    ErrMsg(10);
    return false;
  }
  return true;
}

namespace {
// The range through one buffer; with `breakable` a break is looked for before each piece.
// A long copy of a whole file shows the progress bar.
int copyRange(int source, std::int64_t from, std::int64_t count, int destination, std::int64_t to, bool breakable,
              bool showProgress) {
  std::optional<ByteProgress> progress;
  if (showProgress) progress.emplace(count);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(kRangePiece, std::max<std::int64_t>(count, 0))));
  for (std::int64_t done = 0; done < count;) {
    auto piece = static_cast<std::size_t>(std::min(kRangePiece, count - done));
    bool failed = breakable ? ReadBlock(source, buffer.data(), from + done, piece) ||
                                  WriteBlock(destination, buffer.data(), to + done, piece)
                            : readPieces(source, buffer.data(), from + done, piece) ||
                                  writePieces(destination, buffer.data(), to + done, piece);
    if (failed) return 1;
    done += static_cast<std::int64_t>(piece);
    if (progress) progress->at(done);
  }
  return 0;
}
}  // namespace

int CopyRange(int source, std::int64_t from, std::int64_t count, int destination, std::int64_t to) {
  return copyRange(source, from, count, destination, to, true);
}

int MoveRange(int handle, std::int64_t from, std::int64_t to, std::int64_t count) {
  if (from == to) return 0;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kRangePiece));
  bool forward = to < from;
  for (std::int64_t done = 0; done < count;) {
    std::int64_t piece = std::min(kRangePiece, count - done);
    std::int64_t offset = forward ? done : count - done - piece;
    auto n = static_cast<std::size_t>(piece);
    if (ReadBlock(handle, buffer.data(), from + offset, n) || WriteBlock(handle, buffer.data(), to + offset, n)) return 1;
    done += piece;
  }
  return 0;
}

int OpenCheck(int& handle, const std::string& name, zorfil::Kind kind) {
  handle = YOPEN(name.c_str());
  int error = FERROR();
  FERROR() = 0;
  if (handle < 0) {
    ErrMsg(openMessage(error));
    return 1;
  }
  std::uint8_t first[8] = {};
  std::uint32_t got = freadHost(handle, 0, first, sizeof first);
  FERROR() = 0;
  if (got != sizeof first || zorfil::checkKind(first, kind)) {
    FCLOSE(handle);
    FERROR() = 0;
    handle = -1;
    ErrMsg(5);
    return 1;
  }
  return 0;
}

int RereadHeader() {
  auto& dm = DM();
  zorfil::DataFile file;
  if (readDataFile(dm.workHandle, file)) return 1;
  dm.file = std::move(file);
  CheckWeight(static_cast<int>(dm.file.variables.size()));  // the variables may have changed
  return 0;
}

namespace {
// A copy of the open file as a new work file of slot 3 (a free name when that one is taken).
// The copy is not broken off: the file was read and found sound just before.
int newWorkFile(int source) {
  auto& dm = DM();
  WorkFileName(kWorkSlot, dm.workName);
  int error = 0;
  int handle = dos::createWork(dm.workName, true, error);
  if (handle < 0) {
    ErrMsg(6);
    return 1;
  }
  const std::int64_t length = LenFil8(source);
  FERROR() = 0;
  if (length < 0 ? (ErrMsg(7), 1) : copyRange(source, 0, length, handle, 0, false, true)) {
    dos::close(handle, error);
    DeleteFile(dm.workName);
    return 1;
  }
  dm.workHandle = handle;
  return 0;
}
}  // namespace

int ReadHeader(int copy, int handle, const std::string& name) {
  auto& dm = DM();
  // Nothing is copied before the whole file has been read and found sound.
  zorfil::DataFile file;
  int failed = readDataFile(handle, file);
  if (!failed) {
    CloseWorkFile();
    failed = newWorkFile(handle);
  }
  FCLOSE(handle);
  FERROR() = 0;
  if (failed) return 1;
  if (copy) setCurrentName(name);
  dm.file = std::move(file);
  CheckWeight(static_cast<int>(dm.file.variables.size()));
  dos::keepWork(dm.workName, false);
  ZOR().dataFileState = 3;
  dm.saved = true;
  return 0;
}

int RecoverWorkFile() {
  auto& dm = DM();
  std::string stray;
  WorkFileName(kWorkSlot, stray);
  if (!dos::exists(stray) || dos::isDirectory(stray)) return 1;
  int handle = YOPEN(stray.c_str());
  FERROR() = 0;
  if (handle < 0) return 1;
  zorfil::DataFile file;
  std::uint8_t first[8] = {};
  // A file that is not a sound data file is left alone without a word.
  bool ours = freadHost(handle, 0, first, sizeof first) == sizeof first &&
              !zorfil::checkKind(first, zorfil::Kind::RAWDAT) && !zorfil::readFileHeader(stray, file) &&
              readDataFile(handle, file) == 0;
  FCLOSE(handle);
  FERROR() = 0;
  if (!ours) return 1;  // not a data file: left alone, the work file goes elsewhere
  std::string question = " Unsaved work of an earlier run is in " + stray + ". Load it?";
  if (question.size() > 78) question = " Unsaved work of an earlier run is in " + stray.substr(namePart(stray)) + ". Load it?";
  if (ASKYES(question.c_str(), static_cast<int>(question.size())) != 1) return 1;
  // The earlier work file itself becomes the work file; it has no data-file name yet.
  CloseWorkFile();
  dm.workName = stray;
  dm.workHandle = openReadWrite(stray);
  if (dm.workHandle < 0) return 1;
  dos::keepWork(stray, true);
  dm.file = std::move(file);
  CheckWeight(static_cast<int>(dm.file.variables.size()));
  setCurrentName("");
  ZOR().dataFileState = 3;
  dm.saved = false;
  return 0;
}

int WriteWorkFile() {
  auto& dm = DM();
  std::vector<std::uint8_t> head;
  if (zorfil::writeHead(dm.file, head)) {
    ErrMsg(0);
    return 1;
  }
  CheckWeight(static_cast<int>(dm.file.variables.size()));
  // The records are written from where they lie; a break is looked for before the first byte.
  const auto& records = dm.file.records;
  if (WriteBlock(dm.workHandle, head.data(), 0, head.size()) ||
      writePieces(dm.workHandle, records.data(), static_cast<std::int64_t>(head.size()), records.size()))
    return 1;
  int error = 0;
  dos::seek(dm.workHandle, static_cast<std::int64_t>(head.size() + records.size()), 0, error);
  if (!error) dos::write(dm.workHandle, nullptr, 0, error);  // ends the file there
  if (error) {
    ErrMsg(8);
    return 1;
  }
  MarkChanged();
  return 0;
}

void MarkChanged() {
  DM().saved = false;
  dos::keepWork(DM().workName, true);
}

int PlaceWorkFile(int handle, const std::string& name) {
  auto& dm = DM();
  if (handle >= 0) FCLOSE(handle);
  FERROR() = 0;
  std::string work = dm.workName;
  // The new file takes the work file's name in one rename, so a failure leaves the work file
  // as it was (deleting it first would lose it).
  if (dm.workHandle >= 0) {
    FCLOSE(dm.workHandle);
    FERROR() = 0;
    dm.workHandle = -1;
  }
  if (platform::dos::replace(name, work) != 0) {
    dm.workHandle = openReadWrite(work);
    ErrMsg(6);
    return 1;
  }
  dm.workHandle = openReadWrite(work);
  if (dm.workHandle < 0) {
    CloseWorkFile();
    return 1;
  }
  MarkChanged();
  return 0;
}

int AdoptFile(int handle, const std::string& name) {
  auto& dm = DM();
  std::int16_t state = ZOR().dataFileState;
  if (PlaceWorkFile(handle, name)) return 1;
  dm.file = zorfil::DataFile{};
  if (RereadHeader()) {
    CloseWorkFile();
    return 1;
  }
  ZOR().dataFileState = state;
  MarkChanged();
  return 0;
}


const std::vector<zorfil::TextValue>& textTableOf(const zorfil::DataFile& file, int j) {
  const auto& var = file.variables[static_cast<std::size_t>(j - 1)];
  int m = var.sharedTable;
  return m > 0 && m <= static_cast<int>(file.variables.size()) ? file.variables[static_cast<std::size_t>(m - 1)].textValues
                                                              : var.textValues;
}

namespace {
// The entry of a code in variable j's table (from 1), its own or the one it borrows;
// status 1 for no such variable, else 0.
std::optional<zorfil::TextValue> textEntry(int j, const zorfil::Value& code, int& status) {
  const auto& vars = DM().file.variables;
  status = 1;
  if (j < 1 || j > static_cast<int>(vars.size())) return std::nullopt;
  status = 0;
  auto sorted = zorfil::sortedTextValues(textTableOf(DM().file, j));
  const auto* found = zorfil::findByCode(sorted, code);
  return found ? std::optional<zorfil::TextValue>(*found) : std::nullopt;
}
}  // namespace

int TextOfValue(int j, const zorfil::Value& code, std::string& result) {
  int status = 0;
  auto entry = textEntry(j, code, status);
  if (!entry) return status;
  result = entry->text;
  return 2;
}

int LabelOfValue(int j, const zorfil::Value& code, std::string& result) {
  int status = 0;
  auto entry = textEntry(j, code, status);
  if (!entry || !entry->label) return status;
  result = *entry->label;
  return 2;
}

zorfil::DataFile CopyWithVariables(const zorfil::DataFile& file, const std::vector<bool>& keep) {
  zorfil::DataFile out = file;
  out.variables.clear();
  out.records.clear();
  out.cases = 0;
  int v = static_cast<int>(file.variables.size());
  auto kept = [&](int j) { return j >= 1 && j <= static_cast<int>(keep.size()) && keep[static_cast<std::size_t>(j - 1)]; };
  std::vector<int> newNumber(static_cast<std::size_t>(v) + 1, 0);
  int count = 0;
  for (int j = 1; j <= v; ++j)
    if (kept(j)) newNumber[static_cast<std::size_t>(j)] = ++count;
  for (int j = 1; j <= v; ++j) {
    if (!kept(j)) continue;
    zorfil::Variable var = file.variables[static_cast<std::size_t>(j - 1)];
    if (var.sharedTable > 0) {
      int m = var.sharedTable;
      if (kept(m) && m <= v) {
        var.sharedTable = newNumber[static_cast<std::size_t>(m)];
      } else {  // the table it borrowed goes: it keeps a copy
        var.textValues = textTableOf(file, j);
        var.sharedTable = 0;
      }
    }
    out.variables.push_back(std::move(var));
  }
  for (std::int32_t c = 1; c <= file.cases; ++c) {
    out.addCase(file.caseName(c));
    for (int j = 1; j <= v; ++j)
      if (int n = newNumber[static_cast<std::size_t>(j)]) out.setValue(c, n, file.value(c, j));
  }
  return out;
}

int IsWorkFile(const std::string& name) {
  return DM().workHandle >= 0 && SameFile(name, DM().workName) ? 1 : 0;
}

void CloseWorkFile() {
  auto& dm = DM();
  if (dm.workHandle >= 0) {
    FCLOSE(dm.workHandle);
    FERROR() = 0;
    DeleteFile(dm.workName);
  }
  dm.workHandle = -1;
  dm.file = zorfil::DataFile{};
  dm.saved = true;
  ZOR().dataFileState = 1;
}

int SaveFile() {
  auto& dm = DM();
  std::string name = currentName();
  if (name.empty()) return SaveFileAs();  // recovered work has no name yet
  if (dos::readOnly(name)) {
    ErrMsg(4);
    return 1;
  }
  if (copyWhole(dm.workHandle, name, BackupName(name))) return 1;
  dm.saved = true;
  dos::keepWork(dm.workName, false);
  ErrMsg(38);
  return 0;
}

int SaveFileAs() {
  auto& dm = DM();
  std::string name = currentName();
  for (;;) {
    if (FileNameBox(name, ".ZOR", " Save file as: ", 0)) return 1;
    if (IsWorkFile(name)) {  // copying the work file over itself would empty it
      ErrMsg(70);
      continue;
    }
    if (!currentName().empty() && SameFile(name, currentName())) return SaveFile();
    std::string backup;
    if (FileExists(name)) {
      if (ConfirmMsg(0) == 0) continue;
      backup = BackupName(name);
    }
    if (copyWhole(dm.workHandle, name, backup)) return 1;
    setCurrentName(name);
    dm.saved = true;
    dos::keepWork(dm.workName, false);
    ErrMsg(38);
    return 0;
  }
}

int LoadFile() {
  std::string name = currentName();
  for (;;) {
    if (FileNameBox(name, ".ZOR", " Enter file name: ", 1)) return -1;
    if (int imported = LoadByExt(name); imported >= 0) return imported;
    int handle = -1;
    if (OpenCheck(handle, name, zorfil::Kind::RAWDAT)) continue;
    // A damaged file is refused here and the loaded one stays.
    if (ReadHeader(1, handle, name)) continue;
    return 0;
  }
}

int FileNameBox(std::string& name, const char* extension, const char* title, int review) {
  constexpr int kColumn = 35, kWidth = 45, kField = 40;
  int row = LINEND(4);
  CADREC(row - 1, kColumn, kWidth, 3, 1);
  CUPST(row - 1, kColumn + 2, static_cast<int>(std::strlen(title)), title);
  if (review) CUPST(row + 1, kColumn + 2, 17, " F1:review files ");
  // In the arena, so that the file list of F1 and of a pattern can put its choice there.
  char* field = arenaBlock<NameBoxField>().text;
  std::memset(field, ' ', kField);
  std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), kField));
  field[kField] = 0;
  int mode = -1, key = 0, c = 1, e = kField;
  int result = 1;
  for (;;) {
    std::optional<FileFieldScope> scope;
    if (review) scope.emplace();
    PlainFieldScope plain;
    EDITLM(mode, key, row, kColumn + 2, field, kField, kField, c, e);
    scope.reset();
    mode = 0;
    if (key == 27) break;
    if (key != 13) continue;
    std::string typed = trimmed(field, kField);
    std::size_t lead = typed.find_first_not_of(' ');
    typed = lead == std::string::npos ? std::string() : typed.substr(lead);
    if (typed.empty()) typed = std::string("*") + extension;
    std::string full;
    SetExtension(typed, extension, full, 0);
    std::memset(field, ' ', kField);
    std::memcpy(field, full.data(), std::min<std::size_t>(full.size(), kField));
    if (full.find_first_of("?*") != std::string::npos) continue;  // a pattern is no name
    name = full;
    result = 0;
    break;
  }
  RETRSC();
  return result;
}

int NameFromText(const std::string& text, std::string& result) {
  static const char kRefused[] = "\"#&'()*+,-./;:<=>[]^{}~";
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos) return 1;
  std::string rest = text.substr(at, 8);
  while (!rest.empty() && rest.back() == ' ') rest.pop_back();
  if (rest.empty() || rest[0] == '.' || (rest[0] >= '0' && rest[0] <= '9')) return 1;
  std::string name;
  for (char ch : rest) {
    auto u = static_cast<unsigned char>(ch);
    if (ch == ' ') {
      name += '_';
      continue;
    }
    if (u <= ' ' || std::strchr(kRefused, ch)) return 1;
    name += static_cast<char>(u >= 'a' && u <= 'z' ? u - 32 : u);
  }
  result = zorfil::padded(name, 8);
  return 0;
}

}  // namespace zor::datmgmt
