// DOS file services over Linux file descriptors: handles, DOS error codes from errno, DOS
// manners (rename refuses an existing target, a zero-byte write truncates), names found
// whatever their case, both separators, drive letters through ZOR_DRIVE_X.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zor::platform::dos {

// DOS error codes.
enum : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpen = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInsufficientMemory = 8,
  kInvalidBlock = 9,
  kInvalidDrive = 15,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kFileExists = 80,
};

int errorFromErrno(int err);

// The host path of a DOS-style name: "X:" through ZOR_DRIVE_X, "\" as "/", each existing
// component found whatever its case, "nul" as /dev/null. Sets *error (3 for an unset drive).
std::string hostPath(const std::string& name, int* error = nullptr);

// Open modes: 0 read, 1 write, 2 read/write.
int open(const std::string& name, int mode, int& error);
// True when the handle is an ordinary file (not a device).
bool regularFile(int handle);

// --- whole files ---------------------------------------------------------------------------
// create() never writes under the name itself: the handle is a new temporary file beside it
// ("name.XXXXXX", created O_EXCL|O_NOFOLLOW) that takes the name when the handle is closed.
// close() then fsyncs the file, gives it the old file's permission bits, renames it over the
// name and fsyncs the directory; a failure at any step leaves the old file as it was and
// reports the error. An existing file without write permission is refused with 5, as DOS
// refuses a read-only file.
int create(const std::string& name, int& error);
// A file written as it goes and kept open across the suite's programs (the report file, the
// key recording): created or emptied in place, never through a symbolic link; a read-only
// file is refused with 5.
int createStream(const std::string& name, int& error);
// A new file only (never an existing name nor through a symbolic link); 80 when it exists.
int createNew(const std::string& name, int& error);
// The file's data on the disk before the call returns.
int flush(int handle);
// Closes a handle; for a create() handle this is the moment the new file takes its name.
int close(int handle, int& error);
// At close the file the new one replaces is also kept under `backup` (a hard link taken
// before the rename, moved over `backup` after it, so neither copy is ever missing). No old
// file, no backup.
void keepBackup(int handle, const std::string& backup);
// Closes a create() handle without replacing anything: the temporary file goes.
void discard(int handle);
// Moves the finished file `from` over `to` (on the same file system), keeping the old `to` as
// `backup` when one is named, the same way close() does for a create() handle.
int replaceKeeping(const std::string& from, const std::string& to, const std::string& backup);
// The whole of `bytes` as the file `name`, through create(); 0 or the DOS error.
int writeWhole(const std::string& name, const void* bytes, std::size_t count, const std::string& backup = {});
// One stretch of a file written whole from several places in memory.
struct WholePart {
  const void* bytes;
  std::size_t count;
};
// The parts one behind another as the file `name`, in the same way.
int writeWhole(const std::string& name, std::span<const WholePart> parts, const std::string& backup = {});
// True when the name is an existing file that may not be written (no write permission).
bool readOnly(const std::string& name);

// --- work files ------------------------------------------------------------------------------
// Creates a work or scratch file exclusively (O_EXCL|O_NOFOLLOW), read/write. When the name is
// taken by anything, a digit goes before its extension ("~ZOR.3" becomes "~ZOR1.3", ...) and
// `name` tells the name used. A terminating signal removes the file unless `keep` (a work
// file that holds the user's unsaved edits) is set.
int createWork(std::string& name, bool keep, int& error);
// Whether a terminating signal keeps the work file (by the name createWork gave).
void keepWork(const std::string& name, bool keep);

// --- terminating signals ------------------------------------------------------------------
// Removes every temporary and removable work file still registered; safe in a signal handler.
void removeScratch();
// A named step of the whole-file road, for fault-injection tests: ZOR_FAULT_STEP names the
// step, ZOR_FAULT_SIGNAL the signal raised there (default SIGKILL). Steps: "created",
// "written", "synced", "linked", "renamed", "backed-up".
void faultPoint(const char* step);
// Bytes moved; a short count with error 0 is a full disk (write) or the end (read).
std::uint32_t read(int handle, void* data, std::uint32_t count, int& error);
std::uint32_t write(int handle, const void* data, std::uint32_t count, int& error);
// Bytes at `offset` without moving the handle's position, safe from several threads at once;
// no critical-error prompt (the caller reports an error). A short count with error 0 is the end.
std::size_t readAt(int handle, std::int64_t offset, void* data, std::size_t count, int& error);
// whence: 0 start, 1 current, 2 end. Returns the new position, or -1.
std::int64_t seek(int handle, std::int64_t offset, int whence, int& error);
int remove(const std::string& name);
// Fails with 5 when the new name exists.
int rename(const std::string& from, const std::string& to);
// Replaces `to` with `from` even when `to` exists (below the DOS manners).
int replace(const std::string& from, const std::string& to);

bool exists(const std::string& name);
bool isDirectory(const std::string& name);
// Names in a directory matching a DOS mask ("*.ZOR"), whatever their case, sorted.
std::vector<std::string> list(const std::string& directory, const std::string& mask, bool directories);
bool maskMatches(const std::string& mask, const std::string& name);
// Free bytes on the disk holding the name.
std::uint64_t freeSpace(const std::string& name);
// Reserves real space for the first `size` bytes (a full disk fails with code 39).
int reserve(int handle, std::int64_t size);

}  // namespace zor::platform::dos
