// File and directory names: the checks and completion of typed name fields (41 characters,
// blank-padded), path normalisation, directory tests and the search of the installation
// directory and PATH. Names stay as typed: both "/" and "\" separate, the host lookup finds
// a name whatever its case, and host paths are never case-folded or cut to 8.3. The
// extension point is looked for only in the last component of a path.
#pragma once
#include <string>

namespace zor {

// Left-justifies the 41-character field and checks it: 1 bad, 0 good. length = the first
// free position after the name; point = position of its extension point, 0 when none.
int TSTNXX(char* field, int& length, int& point);
// TSTNXX, then completes the name: ".ZOR" when it has no extension, a long extension cut to
// three characters, the rest of the field blanked. 1 bad, 0 good.
int TESNNN(char* field);
// TESNNN; a bad name is shown as " invalid file name: " and the name on the last line.
int TESNAM(char* field);
// Makes sure the name of an n-character field has an extension point; length := the
// position after the point.
void STRPKT(char* field, int n, int& length);
// Normalises a typed path into an absolute one: 0 good, 1 bad (the output is then cut where
// the fault was found). nameStart = the number of characters before the file name.
int flnorm(const char* typed, std::string& normalised, int& nameStart);
// destination := $ZOR + separator + name when ZOR is set and at most 30 characters long,
// else the name alone.
void DIRHLP(std::string& destination, const char* name);
// 0 when the 40-character field names an existing drive or directory (the field is
// rewritten with a final separator, NUL-padded), else 1.
int ISDIR(char* field);
// The value of ZOR and its length; 0 and the buffer unchanged when unset.
int GetHomeEnv(std::string& buffer);
// The file name and extension of a path.
void NameOfPath(const char* path, std::string& buffer);
// The extension of a path's file name, without its point, in capitals.
void FileExt(const char* path, std::string& buffer);
// Characters up to the last one among the first n that is neither blank nor NUL.
int TrimLen(const char* text, int n);
// Appends a separator unless the text already ends in one.
void AddSlash(std::string& directory);
// 1 when the path names an existing file or directory.
int IsFile(const char* path);
// 1 and the name found: as given, then in the ZOR directory, then along PATH. A program
// name ("x.exe") is found by the host's program search (platform/launch.h).
int FindOnPath(const char* name, std::string& result);

}  // namespace zor
