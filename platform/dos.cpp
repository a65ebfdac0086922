// DOS file services on Linux.
#include "platform/dos.h"

#include "platform/critical.h"

#include "platform/printer.h"

#include <dirent.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

namespace zor::platform::dos {

int errorFromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpen;
    case EBADF: return kInvalidHandle;
    case ENOMEM: return kInsufficientMemory;
    case EEXIST: return kFileExists;
    case EXDEV: return kNotSameDevice;
    case ENOSPC: return 39;  // disk full
    default: return kAccessDenied;
  }
}

namespace {

// The entry of `dir` whose name equals `name` whatever its case, or `name` itself.
std::string findEntry(const std::string& dir, const std::string& name) {
  std::string probe = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
  struct stat st;
  if (::lstat(probe.c_str(), &st) == 0) return name;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return name;
  std::string found = name;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::string hostPath(const std::string& name, int* error) {
  if (error) *error = 0;
  std::string s = name;
  std::replace(s.begin(), s.end(), '\\', '/');
  std::string prefix;
  if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) {
    std::string var = "ZOR_DRIVE_";
    var += static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    const char* root = std::getenv(var.c_str());
    if (!root || !*root) {
      if (error) *error = kPathNotFound;
      return {};
    }
    prefix = root;
    s = s.substr(2);
    if (!s.empty() && s[0] != '/') s = "/" + s;
    if (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  }
  if (prefix.empty() && ::strcasecmp(s.c_str(), "nul") == 0) return "/dev/null";
  std::string out = prefix;
  std::size_t pos = 0;
  if (out.empty() && !s.empty() && s[0] == '/') {
    out = "/";
    pos = 1;
  }
  while (pos <= s.size()) {
    std::size_t slash = s.find('/', pos);
    std::string part = s.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (!part.empty()) {
      std::string entry = (part == "." || part == "..") ? part : findEntry(out, part);
      if (out.empty()) out = entry;
      else if (out == "/") out += entry;
      else out += "/" + entry;
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  if (out.empty()) out = prefix.empty() ? "." : prefix;
  return out;
}

namespace {
// A printer device opens as a handle on /dev/null once its port is ready: the bytes
// themselves go through the printer layer.
int openPrinter(int port, int& error) {
  if (!printer::open(port)) {
    error = kPathNotFound;
    return -1;
  }
  int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  error = fd < 0 ? errorFromErrno(errno) : 0;
  return fd;
}
}  // namespace

namespace {
// The host path of a name to open, or false with the handle to return: a printer device's,
// or -1 for a name without a host path.
bool fileName(const std::string& name, std::string& path, int& handle, int& error) {
  if (int port = printer::portOfDevice(name); port >= 0) {
    handle = openPrinter(port, error);
    return false;
  }
  int err = 0;
  path = hostPath(name, &err);
  if (!err) return true;
  error = err;
  handle = -1;
  return false;
}

// Opens a host path as a file (a directory, a FIFO or a socket is refused with 5), DOS error
// in `error`. It never waits: a FIFO would block the open until a writer came.
int openHost(const std::string& path, int flags, int& error) {
  int fd = -1;
  int fault = 0;
  bool writing = (flags & (O_WRONLY | O_RDWR)) != 0;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  while (fd < 0 && retryDiskCall(errno, path, writing, fault));
  if (fd < 0) {
    error = fault ? fault : errno == ELOOP ? kAccessDenied : errorFromErrno(errno);
    if (error == kFileNotFound) {
      std::size_t slash = path.rfind('/');
      if ((flags & O_CREAT) || (slash != std::string::npos && slash > 0 && !isDirectory(path.substr(0, slash))))
        error = kPathNotFound;
    }
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    ::close(fd);
    error = kAccessDenied;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  error = 0;
  return fd;
}
}  // namespace

bool regularFile(int handle) {
  struct stat st;
  return ::fstat(handle, &st) == 0 && S_ISREG(st.st_mode);
}

int open(const std::string& name, int mode, int& error) {
  std::string path;
  if (int handle = 0; !fileName(name, path, handle, error)) return handle;
  int flags = mode == 0 ? O_RDONLY : mode == 1 ? O_WRONLY : O_RDWR;
  return openHost(path, flags, error);
}

// --- the registry a terminating signal cleans up ----------------------------------------
// Fixed slots, so that the signal handler walks them without allocating.
namespace {

constexpr int kScratchSlots = 64;
struct ScratchSlot {
  volatile std::sig_atomic_t used;
  volatile std::sig_atomic_t keep;
  char path[PATH_MAX];
};
ScratchSlot scratchSlots[kScratchSlots];

// Holds back the terminating signals while the registry or a rename sequence changes.
class SignalHold {
 public:
  SignalHold() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGHUP, SIGTERM, SIGQUIT}) sigaddset(&set, sig);
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalHold() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t old_;
};

std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

int registerScratch(const std::string& path, bool keep) {
  std::string full = absolute(path);
  if (full.size() >= PATH_MAX) return -1;
  SignalHold hold;
  for (int i = 0; i < kScratchSlots; ++i) {
    if (scratchSlots[i].used) continue;
    std::memcpy(scratchSlots[i].path, full.c_str(), full.size() + 1);
    scratchSlots[i].keep = keep ? 1 : 0;
    scratchSlots[i].used = 1;
    return i;
  }
  return -1;
}

void forgetScratch(int slot) {
  if (slot < 0 || slot >= kScratchSlots) return;
  SignalHold hold;
  scratchSlots[slot].used = 0;
}

int slotOf(const std::string& path) {
  std::string full = absolute(path);
  for (int i = 0; i < kScratchSlots; ++i)
    if (scratchSlots[i].used && full == scratchSlots[i].path) return i;
  return -1;
}

// A create() handle on its way to its name.
struct PendingFile {
  std::string temporary, target, backup;
  int slot = -1;
};
std::map<int, PendingFile>& pendingFiles() {
  static std::map<int, PendingFile> files;
  return files;
}

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void syncDirectory(const std::string& path) {
  int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A new file `base.XXXXXX`, created exclusively and never through a link.
int createTemporary(const std::string& base, std::string& made) {
  static unsigned counter = 0;
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u ^ (++counter * 40503u) ^
                    static_cast<unsigned>(std::time(nullptr));
    std::string tail;
    for (int i = 0; i < 6; ++i) {
      tail += kDigits[seed % 36];
      seed = seed / 36 + counter * 7919u;
    }
    made = base + "." + tail;
    int fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    int fault = 0;
    if (fd < 0 && retryDiskCall(errno, base, true, fault)) continue;
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Copies the file at `from` into the new exclusive file `to` (where no hard link can be made).
bool copyInto(const std::string& from, int to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  return ok && ::fsync(to) == 0;
}

// The old file at `target` also under a new temporary name beside `backup`.
bool linkBackup(const std::string& target, const std::string& backup, std::string& made) {
  std::string probe;
  int fd = createTemporary(backup, probe);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  if (::link(target.c_str(), probe.c_str()) == 0) {
    made = probe;
    return true;
  }
  fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::stat(target.c_str(), &st) == 0 && ::fchmod(fd, st.st_mode & 07777) == 0 && copyInto(target, fd);
  ::close(fd);
  if (!ok) {
    ::unlink(probe.c_str());
    return false;
  }
  made = probe;
  return true;
}

// Renames the finished file `from` over `to`; the old `to`, when there is one and `backup` is
// named, is linked beside `backup` first and moved over it after, so that no moment lacks
// either copy. Runs with the terminating signals held.
int placeOver(const std::string& from, const std::string& to, const std::string& backup, int fromSlot) {
  struct stat old;
  bool hadOld = ::stat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  std::string backupTemporary;
  int backupSlot = -1;
  if (hadOld && !backup.empty()) {
    if (!linkBackup(to, backup, backupTemporary)) return kAccessDenied;
    backupSlot = registerScratch(backupTemporary, false);
    faultPoint("linked");
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    int err = errno;
    if (!backupTemporary.empty()) ::unlink(backupTemporary.c_str());
    forgetScratch(backupSlot);
    return errorFromErrno(err);
  }
  forgetScratch(fromSlot);
  faultPoint("renamed");
  syncDirectory(to);
  if (!backupTemporary.empty()) {
    forgetScratch(backupSlot);
    if (::rename(backupTemporary.c_str(), backup.c_str()) != 0) ::unlink(backupTemporary.c_str());
    faultPoint("backed-up");
    syncDirectory(backup);
  }
  return 0;
}

// The steps that put a finished create() file under its name.
int commit(int handle, PendingFile& file) {
  SignalHold hold;
  if (::fsync(handle) != 0) {
    int err = errno;
    ::close(handle);
    return errorFromErrno(err);
  }
  faultPoint("synced");
  struct stat old;
  bool hadOld = ::stat(file.target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (hadOld) ::fchmod(handle, old.st_mode & 07777);
  if (::close(handle) != 0) return errorFromErrno(errno);
  return placeOver(file.temporary, file.target, hadOld ? file.backup : std::string(), file.slot);
}

}  // namespace

int create(const std::string& name, int& error) {
  std::string path;
  if (int handle = 0; !fileName(name, path, handle, error)) return handle;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)) {
      error = kAccessDenied;
      return -1;
    }
    if (!S_ISREG(st.st_mode)) {  // a device such as /dev/null is written in place
      int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      error = fd < 0 ? errorFromErrno(errno) : 0;
      return fd;
    }
  }
  std::string temporary;
  int fd = createTemporary(path, temporary);
  if (fd < 0) {
    error = errorFromErrno(errno);
    if (error == kFileNotFound) error = kPathNotFound;
    return -1;
  }
  PendingFile pending{temporary, path, {}, registerScratch(temporary, false)};
  pendingFiles()[fd] = std::move(pending);
  faultPoint("created");
  error = 0;
  return fd;
}

int createStream(const std::string& name, int& error) {
  std::string path;
  if (int handle = 0; !fileName(name, path, handle, error)) return handle;
  if (readOnly(path)) {
    error = kAccessDenied;
    return -1;
  }
  return openHost(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, error);
}

void keepBackup(int handle, const std::string& backup) {
  auto found = pendingFiles().find(handle);
  if (found == pendingFiles().end()) return;
  int err = 0;
  std::string path = hostPath(backup, &err);
  if (!err) found->second.backup = path;
}

void discard(int handle) {
  auto found = pendingFiles().find(handle);
  if (found == pendingFiles().end()) {
    if (handle >= 0) ::close(handle);
    return;
  }
  PendingFile file = std::move(found->second);
  pendingFiles().erase(found);
  ::close(handle);
  ::unlink(file.temporary.c_str());
  forgetScratch(file.slot);
}

int replaceKeeping(const std::string& from, const std::string& to, const std::string& backup) {
  int err = 0;
  std::string a = hostPath(from, &err);
  if (err) return err;
  std::string b = hostPath(to, &err);
  if (err) return err;
  std::string kept;
  if (!backup.empty()) {
    kept = hostPath(backup, &err);
    if (err) return err;
  }
  SignalHold hold;
  return placeOver(a, b, kept, slotOf(a));
}

int writeWhole(const std::string& name, const void* bytes, std::size_t count, const std::string& backup) {
  const WholePart whole[] = {{bytes, count}};
  return writeWhole(name, whole, backup);
}

int writeWhole(const std::string& name, std::span<const WholePart> parts, const std::string& backup) {
  int error = 0;
  int handle = create(name, error);
  if (handle < 0) return error ? error : kAccessDenied;
  if (!backup.empty()) keepBackup(handle, backup);
  for (const WholePart& part : parts) {
    auto* p = static_cast<const char*>(part.bytes);
    for (std::size_t done = 0; done < part.count;) {
      auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(part.count - done, 1u << 30));
      std::uint32_t put = write(handle, p + done, piece, error);
      if (error || put != piece) {
        discard(handle);
        return error ? error : 39;  // disk full
      }
      done += piece;
    }
  }
  close(handle, error);
  return error;
}

bool readOnly(const std::string& name) {
  int err = 0;
  std::string path = hostPath(name, &err);
  struct stat st;
  return !err && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

namespace {
// "~ZOR.3" with n before its extension: "~ZOR1.3".
std::string numberedName(const std::string& path, int n) {
  std::size_t slash = path.rfind('/');
  std::size_t point = path.rfind('.');
  if (point == std::string::npos || (slash != std::string::npos && point < slash)) point = path.size();
  return path.substr(0, point) + std::to_string(n) + path.substr(point);
}
}  // namespace

int createWork(std::string& name, bool keep, int& error) {
  int err = 0;
  std::string path = hostPath(name, &err);
  if (err) {
    error = err;
    return -1;
  }
  std::string tried = path;
  for (int n = 1; n <= 99; ++n) {
    int fd = ::open(tried.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      registerScratch(tried, keep);
      if (tried != path) name = numberedName(name, n - 1);
      error = 0;
      return fd;
    }
    if (errno != EEXIST) {
      error = errorFromErrno(errno);
      if (error == kFileNotFound) error = kPathNotFound;
      return -1;
    }
    tried = numberedName(path, n);
  }
  error = kFileExists;
  return -1;
}

void keepWork(const std::string& name, bool keep) {
  int err = 0;
  std::string path = hostPath(name, &err);
  if (err) return;
  int slot = slotOf(path);
  if (slot >= 0) scratchSlots[slot].keep = keep ? 1 : 0;
  else registerScratch(path, keep);
}

void removeScratch() {
  for (auto& slot : scratchSlots) {
    if (!slot.used || slot.keep) continue;
    ::unlink(slot.path);
    slot.used = 0;
  }
}

void faultPoint(const char* step) {
  const char* wanted = std::getenv("ZOR_FAULT_STEP");
  if (!wanted || std::strcmp(wanted, step) != 0) return;
  const char* sig = std::getenv("ZOR_FAULT_SIGNAL");
  int number = sig && *sig ? std::atoi(sig) : SIGKILL;
  ::raise(number);
}

int createNew(const std::string& name, int& error) {
  int err = 0;
  std::string path = hostPath(name, &err);
  if (err) {
    error = err;
    return -1;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = errno == EEXIST ? kFileExists : errorFromErrno(errno);
    if (error == kFileNotFound) error = kPathNotFound;
    return -1;
  }
  error = 0;
  return fd;
}

int flush(int handle) { return ::fsync(handle) == 0 ? 0 : errorFromErrno(errno); }

int close(int handle, int& error) {
  if (auto found = pendingFiles().find(handle); found != pendingFiles().end()) {
    PendingFile file = std::move(found->second);
    pendingFiles().erase(found);
    error = commit(handle, file);
    if (error) {
      ::unlink(file.temporary.c_str());
      forgetScratch(file.slot);
    }
    return error;
  }
  if (handle < 0 || ::close(handle) != 0) {
    error = kInvalidHandle;
    return error;
  }
  error = 0;
  return 0;
}

std::uint32_t read(int handle, void* data, std::uint32_t count, int& error) {
  error = 0;
  std::uint32_t done = 0;
  auto* p = static_cast<char*>(data);
  while (done < count) {
    ssize_t n = ::read(handle, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int fault = 0;
      if (retryDiskCall(errno, "", false, fault)) continue;
      error = fault ? fault : errorFromErrno(errno);
      break;
    }
    if (n == 0) break;
    done += static_cast<std::uint32_t>(n);
  }
  return done;
}

std::size_t readAt(int handle, std::int64_t offset, void* data, std::size_t count, int& error) {
  error = 0;
  std::size_t done = 0;
  auto* p = static_cast<char*>(data);
  while (done < count) {
    const ssize_t n = ::pread(handle, p + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errorFromErrno(errno);
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::uint32_t write(int handle, const void* data, std::uint32_t count, int& error) {
  error = 0;
  if (count == 0) {
    off_t here = ::lseek(handle, 0, SEEK_CUR);
    if (here < 0 || ::ftruncate(handle, here) != 0) error = errorFromErrno(errno);
    return 0;
  }
  std::uint32_t done = 0;
  auto* p = static_cast<const char*>(data);
  while (done < count) {
    ssize_t n = ::write(handle, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int fault = 0;
      if (retryDiskCall(errno, "", true, fault)) continue;
      if (fault) error = fault;
      else if (errno != ENOSPC) error = errorFromErrno(errno);
      break;  // a full disk is a short write, as on DOS
    }
    done += static_cast<std::uint32_t>(n);
  }
  if (done && pendingFiles().count(handle)) faultPoint("written");
  return done;
}

std::int64_t seek(int handle, std::int64_t offset, int whence, int& error) {
  int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(handle, static_cast<off_t>(offset), w);
  if (r < 0) {
    error = errno == EBADF ? kInvalidHandle : 25;  // seek error
    return -1;
  }
  error = 0;
  return r;
}

int remove(const std::string& name) {
  int err = 0;
  std::string path = hostPath(name, &err);
  if (err) return err;
  if (isDirectory(path)) return kAccessDenied;
  if (::unlink(path.c_str()) != 0) return errorFromErrno(errno);
  forgetScratch(slotOf(path));
  return 0;
}

int rename(const std::string& from, const std::string& to) {
  int err = 0;
  std::string a = hostPath(from, &err);
  if (err) return err;
  std::string b = hostPath(to, &err);
  if (err) return err;
  struct stat st;
  if (::lstat(b.c_str(), &st) == 0) return kAccessDenied;
  if (::rename(a.c_str(), b.c_str()) != 0) return errorFromErrno(errno);
  forgetScratch(slotOf(a));
  return 0;
}

int replace(const std::string& from, const std::string& to) {
  int err = 0;
  std::string a = hostPath(from, &err);
  if (err) return err;
  std::string b = hostPath(to, &err);
  if (err) return err;
  if (::rename(a.c_str(), b.c_str()) != 0) return errorFromErrno(errno);
  forgetScratch(slotOf(a));
  return 0;
}

bool exists(const std::string& name) {
  int err = 0;
  std::string path = hostPath(name, &err);
  struct stat st;
  return !err && ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& name) {
  int err = 0;
  std::string path = hostPath(name, &err);
  struct stat st;
  return !err && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool maskMatches(const std::string& mask, const std::string& name) {
  // DOS masks: "*" any run, "?" one character; "*.*" matches names without a dot too.
  if (mask == "*.*" || mask == "*") return true;
  std::size_t m = 0, n = 0, starM = std::string::npos, starN = 0;
  auto eq = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || eq(mask[m], name[n]))) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::vector<std::string> list(const std::string& directory, const std::string& mask, bool directories) {
  std::vector<std::string> out;
  int err = 0;
  std::string path = hostPath(directory.empty() ? "." : directory, &err);
  if (err) return out;
  DIR* d = ::opendir(path.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == ".") continue;
    bool dir = isDirectory(path + "/" + n);
    if (dir != directories) continue;
    if (!dir && !maskMatches(mask, n)) continue;
    out.push_back(n);
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  return out;
}

std::uint64_t freeSpace(const std::string& name) {
  int err = 0;
  std::string path = hostPath(name.empty() ? "." : name, &err);
  struct statvfs vfs;
  if (err || ::statvfs(path.c_str(), &vfs) != 0) return 0;
  return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

int reserve(int handle, std::int64_t size) {
  int r = ::posix_fallocate(handle, 0, static_cast<off_t>(size));
  if (r == 0) return 0;
  if (r == ENOSPC) return 39;
  if (r == EOPNOTSUPP || r == EINVAL) return ::ftruncate(handle, static_cast<off_t>(size)) == 0 ? 0 : errorFromErrno(errno);
  return errorFromErrno(r);
}

}  // namespace zor::platform::dos
