// Archive unpacking as a plain, bounded copy of files between directories.
#include "platform/unpack.h"

#include <filesystem>
#include <system_error>

#include "platform/dos.h"

namespace zor::platform {
namespace fs = std::filesystem;

bool plainMember(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find("..") != std::string::npos) return false;
  return name.find_first_of("/\\:") == std::string::npos;
}

namespace {

int copyInto(const fs::path& from, const fs::path& directory, const std::string& name) {
  std::error_code ec;
  auto status = fs::symlink_status(from, ec);
  if (ec || !fs::is_regular_file(status)) return 1;
  const fs::path part = directory / (name + ".$$$");
  fs::remove(part, ec);
  if (!fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec) || ec) {
    fs::remove(part, ec);
    return 1;
  }
  fs::rename(part, directory / name, ec);
  if (ec) {
    fs::remove(part, ec);
    return 1;
  }
  return 0;
}

}  // namespace

int unpack(const std::string& archive, const std::string& destination, const std::vector<std::string>& masks) {
  const std::string source = dos::hostPath(archive);
  const std::string target = dos::hostPath(destination);
  if (!dos::isDirectory(archive) || !dos::isDirectory(destination)) return 1;
  for (const auto& mask : masks)
    if (!plainMember(mask)) return 1;
  for (const auto& mask : masks) {
    for (const auto& name : dos::list(archive, mask, false)) {
      if (!plainMember(name)) return 1;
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
  const fs::path target(dos::hostPath(to));
  const std::string name = target.filename().string();
  if (!plainMember(name)) return 1;
  return copyInto(fs::path(dos::hostPath(from)), target.parent_path(), name);
}

}  // namespace zor::platform
