// DOS file services on Linux.
#include "platform/dos.h"

#include "platform/printer.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

int open(const std::string& name, int mode, int& error) {
  if (int port = printer::portOfDevice(name); port >= 0) return openPrinter(port, error);
  int err = 0;
  std::string path = hostPath(name, &err);
  if (err) {
    error = err;
    return -1;
  }
  int flags = mode == 0 ? O_RDONLY : mode == 1 ? O_WRONLY : O_RDWR;
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    error = errorFromErrno(errno);
    if (error == kFileNotFound) {
      std::size_t slash = path.rfind('/');
      if (slash != std::string::npos && slash > 0 && !isDirectory(path.substr(0, slash))) error = kPathNotFound;
    }
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    error = kAccessDenied;
    return -1;
  }
  error = 0;
  return fd;
}

int create(const std::string& name, int& error) {
  if (int port = printer::portOfDevice(name); port >= 0) return openPrinter(port, error);
  int err = 0;
  std::string path = hostPath(name, &err);
  if (err) {
    error = err;
    return -1;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = errorFromErrno(errno);
    if (error == kFileNotFound) error = kPathNotFound;
    return -1;
  }
  error = 0;
  return fd;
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
      error = errorFromErrno(errno);
      break;
    }
    if (n == 0) break;
    done += static_cast<std::uint32_t>(n);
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
      if (errno != ENOSPC) error = errorFromErrno(errno);
      break;  // a full disk is a short write, as on DOS
    }
    done += static_cast<std::uint32_t>(n);
  }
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
  return ::unlink(path.c_str()) == 0 ? 0 : errorFromErrno(errno);
}

int rename(const std::string& from, const std::string& to) {
  int err = 0;
  std::string a = hostPath(from, &err);
  if (err) return err;
  std::string b = hostPath(to, &err);
  if (err) return err;
  struct stat st;
  if (::lstat(b.c_str(), &st) == 0) return kAccessDenied;
  return ::rename(a.c_str(), b.c_str()) == 0 ? 0 : errorFromErrno(errno);
}

int replace(const std::string& from, const std::string& to) {
  int err = 0;
  std::string a = hostPath(from, &err);
  if (err) return err;
  std::string b = hostPath(to, &err);
  if (err) return err;
  return ::rename(a.c_str(), b.c_str()) == 0 ? 0 : errorFromErrno(errno);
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
