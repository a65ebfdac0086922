// The graphics-device kit (see gsscgi.h).
#include "platform/gsscgi.h"

#include <fcntl.h>
#include <unistd.h>

namespace zor::platform::gsscgi {
namespace {
bool open_ = false;
int error_ = 0;
}  // namespace

bool needsConfig() { return true; }

bool openDevice(const std::string& configPath) {
  const int fd = ::open(configPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = 2;
    return false;
  }
  ::close(fd);
  open_ = true;
  error_ = 0;
  return true;
}

void closeDevice() { open_ = false; }
void prepareOutput() {}
void restoreState() {}
int lastError() { return error_; }

}  // namespace zor::platform::gsscgi
