// Typed fields of foreign files and their conversions: logical, integer, real and text fields
// as text and back, between types, their missing-data markers and range limits; the reader of
// text lines; the checks of variable names against a target's rules.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/zorfil.h"

namespace zor::datmgmt {

enum FieldType : int { kLogical = 1, kInteger = 2, kReal = 3, kText = 4 };
inline constexpr int kUnsigned16 = 128;  // the integer kind of an unsigned 16-bit field
inline constexpr int kMostText = 255;

// Flags of FormatField above the number format's bits.
enum : int { kFmtTrueFalse = 256, kFmtNoBlank = 512, kFmtNoNul = 1024, kFmtRightText = 2048 };

// Storage bytes of a field (a text field: its length).
int fieldBytes(int type, int kind);
bool validField(int type, int kind);

// Writes a typed value as text into buffer[0..length); 0, 130 an integer, 131 a real that does
// not fit. Without kFmtNoNul a NUL follows the field (buffer holds length + 1).
int FormatField(const std::uint8_t* value, int type, int kind, char* buffer, int length, int decimals, int flags);
// Reads a typed value from text: 0, 1 invalid logical, 141 invalid integer, 142 too large for
// 1 byte, 143 out of the 2- or 4-byte range, 144 invalid real, 145 out of the 4-byte, 146 out
// of the 8-byte range. flag -1: an integer followed by anything but blanks is invalid.
int ParseField(const char* text, int length, int flag, std::uint8_t* result, int type, int kind);
// A typed value into another type; 0, or 1 when it does not fit the target.
int ConvertField(const std::uint8_t* value, int type, int kind, std::uint8_t* result, int targetType, int targetKind);
// The missing-data marker of a type and storage (text: zero bytes).
void MissingMarker(std::uint8_t* result, int type, int kind);

// A field's value as an 8-byte real (through ConvertField); false when it does not convert.
bool fieldAsReal(const std::uint8_t* value, int type, int kind, double& result);

// Lines of a text file being imported: CR LF (or a lone LF) ends a line, Ctrl-Z or the end of
// the file ends the text. A lone CR or a line longer than the maximum is no text.
class TextLineReader {
 public:
  TextLineReader(int handle, std::int64_t start = 0);
  // The line's length (its bytes in `line`), -1 at the end of the text, -2 on failure
  // (message 51 no text, or 7 a read failure, already shown).
  int ReadTextLine(std::string& line, int maximum);
  std::int64_t position() const { return filePos_ - static_cast<std::int64_t>(end_ - at_); }

 private:
  bool fill();
  int handle_;
  std::int64_t filePos_;
  std::int64_t fileLength_ = 0;
  std::vector<char> buffer_;
  std::size_t at_ = 0, end_ = 0;
  bool done_ = false;
};

// Name rules: 1 a letter first; 2 portable statistics files (reasons: 1 first character,
// 2 illegal character, 3 key-word, 4 reserved word).
// The window for one wrong name: 0 Enter (the edited name), 1 Esc, 2 Alt+B, 3 Alt+A.
int CheckName(std::string& name, int variable, int reason);
// Runs CheckName over the loaded file's names that break the rule and writes the names into
// the work file; returns 0 when every name passes at the end, 1 when some still break it,
// 2 when the user aborted (every name restored).
int CheckAllNames(int rule);

}  // namespace zor::datmgmt
