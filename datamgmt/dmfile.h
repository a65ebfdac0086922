// Load, save and the work files. The user's data file is never edited in place: loading
// copies it to the work file of slot 3 and reads its header; every feature works on the work
// file; Save copies the work file back, keeping the previous version under ".BAK".
// Services return 0 for success and 1 for failure, the failure already reported by its
// message.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "library/zorfil.h"

namespace zor::datmgmt {

// The loaded file: its header and records as read from the work file.
struct DataState {
  zorfil::DataFile file;
  std::string workName;
  int workHandle = -1;
  bool saved = true;       // the work file equals the data file on disk
  bool selectionChanged = false;  // a selection condition changed and not saved
};
DataState& DM();

inline constexpr int kWorkSlot = 3;

// The current data-file name of the ZOR block, without its padding, and its setter.
std::string currentName();
void setCurrentName(const std::string& name);

// Framed name entry on the fifth line from the bottom; Esc 1, an accepted name 0.
int FileNameBox(std::string& name, const char* extension, const char* title, int review);
// result := name with the extension when it has none (or always with force); 1 when the
// name's own extension differs from the given one.
int SetExtension(const std::string& name, const std::string& extension, std::string& result, int force);
int SameFile(const std::string& a, const std::string& b);
int FileExists(const std::string& name);
void DeleteFile(const std::string& name);
// Moves a finished file to its name (a copy where no rename can), the old file kept as
// `backup` when one is named; the old file stays whole until the new one is in place.
int RenameOrCopy(const std::string& from, const std::string& to, const std::string& backup = {});
// "~ZOR" and the slot character ("0".."9", then "A"...) in the work-file directory.
void WorkFileName(int slot, std::string& result);
// The slot's scratch file made exclusively and empty, for a feature to write its whole file
// over: another name when the slot's name is taken (a user's file is never overwritten).
// 1 after message 6.
int ReserveWorkFile(int slot, std::string& name);
// Creates the file and copies the whole open file into it; the old file under the name stays
// whole until the copy is complete.
int CopyWorkFile(int handle, const std::string& name);
// The ".BAK" name that keeps the previous version of a data file ("" for a ".BAK" file),
// in the letter case of the file on the disk.
std::string BackupName(const std::string& name);

// Positioned transfers of any size (64-bit positions, pieces of at most 32,766 bytes), after
// one break check: a confirmed break fails the call without a message.
int ReadBlock(int handle, void* buffer, std::int64_t position, std::size_t count);
int WriteBlock(int handle, const void* buffer, std::int64_t position, std::size_t count);
// True when the host memory there is holds that many more bytes; else message 10.
bool RoomFor(std::int64_t bytes);
int CopyRange(int source, std::int64_t from, std::int64_t count, int destination, std::int64_t to);
int MoveRange(int handle, std::int64_t from, std::int64_t to, std::int64_t count);

// Opens the file read-only and checks its magic and kind (messages 1 to 5).
int OpenCheck(int& handle, const std::string& name, zorfil::Kind kind);
// Makes the open file the current one once it has been read whole and found sound: the
// previous work file goes, the bytes become a new work file (copy set: the name becomes the
// current data-file name). The handle is closed. A failure keeps the previous work file.
int ReadHeader(int copy, int handle, const std::string& name);
// A work file of slot 3 left by a run that was killed: offered back at start; yes makes it
// the work file (unsaved, without a data-file name). 0 when it was taken.
int RecoverWorkFile();
// The work file differs from the data file now (it is kept if the program is killed).
void MarkChanged();
int RereadHeader();
// Closes and deletes the work file and makes the named complete file the new work file (the
// features that build a whole new file); the data-file name stays.
int AdoptFile(int handle, const std::string& name);
// The named complete file takes the work file's place as AdoptFile does, without reading it:
// the caller makes the loaded file in memory agree with it. A failure keeps the work file.
int PlaceWorkFile(int handle, const std::string& name);
// The text-value table variable j (from 1) uses: its own, or the one it borrows.
const std::vector<zorfil::TextValue>& textTableOf(const zorfil::DataFile& file, int j);
// The text (2 found, 0 none, 1 failure) of a code of variable j (from 1), and its long label.
int TextOfValue(int j, const zorfil::Value& code, std::string& result);
int LabelOfValue(int j, const zorfil::Value& code, std::string& result);
// The file with only the marked variables (keep[j] for variable j + 1): records squeezed, the
// specifications, long labels and text values of the kept ones; a kept variable that borrowed
// a dropped one's table gets its own copy.
zorfil::DataFile CopyWithVariables(const zorfil::DataFile& file, const std::vector<bool>& keep);
// 1 when the name leads to the work file of the loaded data file.
int IsWorkFile(const std::string& name);
// Writes the in-memory file over the work file (after a feature changed it).
int WriteWorkFile();
// Writes the header text over section 1 of the work file.
int RewriteHeaderText();
// Closes and deletes the work file; no data file is loaded afterwards.
void CloseWorkFile();

// -1 Esc, 0 loaded, 1 failed or not loaded.
int LoadFile();
int SaveFile();
int SaveFileAs();

// A variable name from a text: 0 and the 8-character upper-case name, 1 when refused.
int NameFromText(const std::string& text, std::string& result);

}  // namespace zor::datmgmt
