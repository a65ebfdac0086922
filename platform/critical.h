// Host failures that DOS reported through its critical-error handler (interrupt 24h): a
// write-protected medium, a device not ready or gone, a read or write fault. The file and
// printer layers raise them; the library's handler answers Retry or Fail. Without a handler
// the failure fails at once.
#pragma once
#include <string>

namespace zor::platform {

struct CriticalError {
  bool disk = true;      // a disk (drive holds its number, 0 = A) or another device
  int drive = 2;
  bool writing = false;
  int code = 0x0C;       // DOS critical-error code 0..0Ch
  std::string device;    // a device's 8-character name ("PRN     ")
};

inline constexpr int kRetry = 1, kFail = 3;
// The DOS error of a call failed through the handler (extended error 83).
inline constexpr int kFailedOnCritical = 83;

using CriticalHandler = int (*)(const CriticalError&);
// Installs the handler; returns the previous one.
CriticalHandler setCriticalHandler(CriticalHandler handler);
// kRetry or kFail.
int raiseCritical(const CriticalError& error);

// The critical-error code of a host error number (EROFS 0 write-protected, ENXIO/ENODEV/
// ENOMEDIUM 2 not ready, EIO 0Ah write fault or 0Bh read fault), or -1 for an ordinary
// failure.
int criticalCodeOf(int hostError, bool writing);

// For a failed disk call with the host error: true when the user chose Retry; false with
// `dosError` = 83 after Fail, or untouched for an ordinary failure. `name` gives the drive
// ("X:" in front, else C).
bool retryDiskCall(int hostError, const std::string& name, bool writing, int& dosError);

}  // namespace zor::platform
