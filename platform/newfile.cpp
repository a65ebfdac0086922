/*
 * Writes a complete file under one name and then moves it over another, with each failure handed
 * back as a DOS error code. writeNewFile comes first and renameOver follows once it has returned
 * 0, so the bytes are synced before the final name points at them. Names go through dos::hostPath
 * before any system call on them, and nothing is kept between calls.
 */
#include "platform/newfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos.h"

namespace zor::platform {

namespace {

constexpr int kDiskFull = 39;  // a write that moved nothing: the disk is full

void syncDirectoryOf(const std::string& path) {
  std::string dir = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
  // The slash is cut off with the name, so "/cgi.tmp" leaves nothing and means "/", while a plain
  // "cgi.tmp" means ".".
  if (dir.empty()) dir = path.find('/') == 0 ? "/" : ".";
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int writeNewFile(const std::string& name, const std::string& bytes) {
  int err = 0;
  std::string path = dos::hostPath(name, &err);
  if (err) return err;
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return dos::errorFromErrno(errno);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return dos::errorFromErrno(errno);
  std::size_t done = 0;
  int failure = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 sets no errno, so it gets a fixed code.
      failure = n < 0 ? dos::errorFromErrno(errno) : kDiskFull;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (!failure && ::fsync(fd) != 0) failure = dos::errorFromErrno(errno);
  // close can still report a write error; an earlier failure is kept.
  if (::close(fd) != 0 && !failure) failure = dos::errorFromErrno(errno);
  if (failure) ::unlink(path.c_str());
  return failure;
}

int renameOver(const std::string& from, const std::string& to) {
  int err = 0;
  std::string a = dos::hostPath(from, &err);
  if (err) return err;
  std::string b = dos::hostPath(to, &err);
  if (err) return err;
  if (::rename(a.c_str(), b.c_str()) != 0) return dos::errorFromErrno(errno);
  syncDirectoryOf(b);
  return 0;
}

}  // namespace zor::platform
