// The critical-error road: host error numbers to DOS critical-error codes, and the handler.
#include "platform/critical.h"

#include <cctype>
#include <cerrno>
#include <utility>

namespace zor::platform {

namespace {
CriticalHandler& handler() {
  static CriticalHandler h = nullptr;
  return h;
}
}  // namespace

CriticalHandler setCriticalHandler(CriticalHandler h) {
  std::swap(handler(), h);
  return h;
}

int raiseCritical(const CriticalError& error) {
  return handler() && handler()(error) == kRetry ? kRetry : kFail;
}

int criticalCodeOf(int hostError, bool writing) {
  switch (hostError) {
    case EROFS: return 0x00;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return 0x02;
    case EIO: return writing ? 0x0A : 0x0B;
    default: return -1;
  }
}

bool retryDiskCall(int hostError, const std::string& name, bool writing, int& dosError) {
  int code = criticalCodeOf(hostError, writing);
  if (code < 0) return false;
  CriticalError e;
  e.writing = writing;
  e.code = code;
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    e.drive = std::toupper(static_cast<unsigned char>(name[0])) - 'A';
  if (raiseCritical(e) == kRetry) return true;
  dosError = kFailedOnCritical;
  return false;
}

}  // namespace zor::platform
