// A file written whole under a name of its own: the installer's cgi.tmp, which takes its
// final name only once every byte is on the disk.
#pragma once
#include <string>

namespace zor::platform {

// Writes `bytes` as a new file `name` (a DOS-style name): whatever stood under the name is
// removed first (never followed through a link), the file is created exclusively, written,
// synced and closed. 0, or the DOS error code; on failure the name is gone.
int writeNewFile(const std::string& name, const std::string& bytes);

// Renames `from` over `to` in one step and syncs the directory; 0 or the DOS error code.
int renameOver(const std::string& from, const std::string& to);

}  // namespace zor::platform
