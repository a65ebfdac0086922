// The installation archives. An archive is a directory on an installation drive that holds
// the archive's files as they are; unpacking copies the files whose names match the given
// DOS masks into the destination directory. Nothing is started, nothing runs through a shell.
#pragma once
#include <string>
#include <vector>

namespace zor::platform {

// 0 when every matching file was copied (no match is not a failure); 1 when the archive is
// not a directory, a mask or member name carries a path part or "..", a member is not a
// plain file, or a copy fails. Each file is written under a temporary name and renamed, so
// a member never lands outside the destination, not even through a link found there.
int unpack(const std::string& archive, const std::string& destination, const std::vector<std::string>& masks);

// One file copied the same way (the extractor set up from its self-extracting file).
int copyFile(const std::string& from, const std::string& to);

// Makes one directory (its parent must exist); 0 done.
int makeDirectory(const std::string& name);

// Makes the directory the current one; 0 done.
int changeDirectory(const std::string& name);

// A name that is a single plain component: no separator, no drive, not "." or "..".
bool plainMember(const std::string& name);

}  // namespace zor::platform
