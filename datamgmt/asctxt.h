// Text files of fixed fields (".FIX") and of separated fields (".FRE"): the format statement
// that describes their fields, their readers into an interchange file and their writers from
// one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zor::datmgmt {

// One step of a format statement: a field, the end of a case's line ("/") or a column ("Tx").
struct FormatItem {
  enum Kind { Field, NextLine, Column } kind = Field;
  int type = 0, size = 0;        // the field's typed-field type and storage
  int width = 0, decimals = 0;   // width 0: none given (free fields)
  int column = 0;                // Column: 1-based
};

struct FormatError {
  std::string text;              // "" when the statement is sound
  int position = 0;              // 0-based place of the fault
};

// Parses a statement ("I5,f8,A20,3d12,5A1", "i4,2(a8,f5)", "/", "T20"); fixed fields need a
// width after every specifier.
FormatError ParseFormat(const std::string& statement, bool fixed, std::vector<FormatItem>& items);

// Separators of free fields.
struct Separators {
  int basic = 2;                 // 0 undefined, 1 blank characters, 2 standard set, 3 non-numeric
  std::string additional;        // further separator characters
  bool quotes = true;            // "..." holds a text with separators in it
  bool multipleAsMissing = false;
  bool isSeparator(char ch) const;
};

struct Token {
  std::string text;
  bool quoted = false;
};
// The fields of one line.
std::vector<Token> SplitLine(const std::string& line, const Separators& separators);

// Limits of a fixed-field import: cases and fields to read, 0 for all.
struct FileSize {
  std::int32_t cases = 0;
  int vars = 0;
};

// Read the open text file into a new interchange file `vqdName`, left open in `vqdHandle`.
int ImportFixed(int text, const std::vector<FormatItem>& items, const FileSize& size, const std::string& vqdName,
                int& vqdHandle);
// Without items the fields and their types come from the file; a first line of names gives
// the field names.
int ImportFree(int text, const std::vector<FormatItem>& items, const Separators& separators,
               const std::string& vqdName, int& vqdHandle);
// Write the interchange file open on `vqd` as text; free fields with a first line of names.
int ExportFixed(int vqd, const std::string& name);
int ExportFree(int vqd, const Separators& separators, const std::string& name);

}  // namespace zor::datmgmt
