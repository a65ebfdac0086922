// Archive unpacking as a plain, bounded copy of files between directories.
#include "platform/unpack.h"

#include <filesystem>
#include <system_error>

#include "platform/dos.h"

namespace zor::platform {
namespace fs = std::filesystem;

bool plainMember(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string::npos;
}

namespace {

std::string& lastFault() {
  static std::string fault;
  return fault;
}

int refuse(const std::string& why) {
  lastFault() = why;
  return 1;
}

int copyInto(const fs::path& from, const fs::path& directory, const std::string& name) {
  std::error_code ec;
  auto status = fs::symlink_status(from, ec);
  if (ec) return refuse(name + ": cannot be read");
  if (fs::is_symlink(status)) return refuse(name + ": is a link");
  if (!fs::is_regular_file(status)) return refuse(name + ": is not a plain file");
  // A short work name, so that a member whose name is as long as the host allows still fits.
  const fs::path part = directory / "~unpack.$$$";
  fs::remove(part, ec);
  if (!fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec) || ec) {
    std::string why = ec ? ec.message() : "not copied";
    fs::remove(part, ec);
    return refuse(name + ": " + why);
  }
  fs::rename(part, directory / name, ec);
  if (ec) {
    std::string why = ec.message();
    fs::remove(part, ec);
    return refuse(name + ": " + why);
  }
  return 0;
}

}  // namespace

const std::string& unpackFault() { return lastFault(); }

int unpack(const std::string& archive, const std::string& destination, const std::vector<std::string>& masks) {
  lastFault().clear();
  const std::string source = dos::hostPath(archive);
  const std::string target = dos::hostPath(destination);
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(source, ec))) return refuse(archive + ": the archive is a link");
  if (!dos::isDirectory(archive)) return refuse(archive + ": no such archive");
  if (!dos::isDirectory(destination)) return refuse(destination + ": no such directory");
  for (const auto& mask : masks)
    if (!plainMember(mask)) return refuse(mask + ": names a path");
  for (const auto& mask : masks) {
    for (const auto& name : dos::list(archive, mask, false)) {
      if (!plainMember(name)) return refuse(name + ": names a path");
      if (copyInto(fs::path(source) / name, fs::path(target), name)) return 1;
    }
  }
  return 0;
}

int makeDirectory(const std::string& name) {
  std::error_code ec;
  return fs::create_directory(fs::path(dos::hostPath(name)), ec) && !ec ? 0 : 1;
}

int changeDirectory(const std::string& name) {
  std::error_code ec;
  fs::current_path(fs::path(dos::hostPath(name)), ec);
  return ec ? 1 : 0;
}

int copyFile(const std::string& from, const std::string& to) {
  lastFault().clear();
  const fs::path target(dos::hostPath(to));
  const std::string name = target.filename().string();
  if (!plainMember(name)) return refuse(name + ": names a path");
  return copyInto(fs::path(dos::hostPath(from)), target.parent_path(), name);
}

}  // namespace zor::platform
