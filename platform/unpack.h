// The installation archives. An archive is a directory on an installation drive that holds
// the archive's files as they are; unpacking copies the files whose names match the given
// DOS masks into the destination directory. Nothing is started, nothing runs through a shell.
#pragma once
#include <string>
#include <vector>

namespace zor::platform {

// 0 when every matching file was copied (no match is not a failure); 1 when the archive is
// not a directory or is a link, a mask or member name carries a path part or is "." or "..",
// a member is not a plain file, or a copy fails (unpackFault says which and why). Each file
// is written under a temporary name and renamed, so a member never lands outside the
// destination, not even through a link found there.
int unpack(const std::string& archive, const std::string& destination, const std::vector<std::string>& masks);

// The member (or archive) and the reason of the last refusal; "" after a success.
const std::string& unpackFault();

// One file copied the same way (the extractor set up from its self-extracting file).
int copyFile(const std::string& from, const std::string& to);

// Makes one directory (its parent must exist); 0 done.
int makeDirectory(const std::string& name);

// Makes the directory the current one; 0 done.
int changeDirectory(const std::string& name);

// A name that is a single plain component: no separator, no drive, not "." or ".." (dots
// inside a name, as in "x..zor", are a plain part of it).
bool plainMember(const std::string& name);

}  // namespace zor::platform
