// DOS file services over Linux file descriptors: handles, DOS error codes from errno, DOS
// manners (rename refuses an existing target, a zero-byte write truncates), names found
// whatever their case, both separators, drive letters through ZOR_DRIVE_X.
#pragma once
#include <cstdint>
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
int create(const std::string& name, int& error);
// A new file only (never an existing name nor through a symbolic link); 80 when it exists.
int createNew(const std::string& name, int& error);
// The file's data on the disk before the call returns.
int flush(int handle);
int close(int handle, int& error);
// Bytes moved; a short count with error 0 is a full disk (write) or the end (read).
std::uint32_t read(int handle, void* data, std::uint32_t count, int& error);
std::uint32_t write(int handle, const void* data, std::uint32_t count, int& error);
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
