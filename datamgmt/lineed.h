// The data manager's field editors: the line editor and its wrappers for texts, names,
// numbers and display formats, and small helpers of the dialogs. Keys come back as the
// character code, 27 for Esc, or scan code x 256 for an extended key.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zor::datmgmt {

inline constexpr int kExtended = 256;

// One key through the key reader in the form above.
int ReadKey();

// Edits buffer[0..length) in place (NUL-padded) at the screen position; returns the key that
// ended the edit. A start column above 0 puts the cursor at start modulo length and turns
// the new-edit switch off; with the switch set, a first letter, digit or punctuation key
// clears the field.
int LineEdit(bool newEdit, int firstKey, int start, int row, int column, char* buffer, int length);
// LineEdit on a copy until Enter (the copy replaces text, 1) or Esc (0, text unchanged).
int FieldEdit(int row, int column, int firstKey, std::string& text, int length);
// A variable name without its leading blanks; an accepted one is stored right-aligned.
int NameEdit(int row, int column, int firstKey, std::string& name);
// A real number shown in the field's length; 1 with the value, 0 on Esc.
int NumberEdit(int row, int column, int firstKey, int length, double& value);
// A display format "width.decimals": width 1 to 30, decimals not above it.
int FormatEdit(int row, int column, int firstKey, int& width, int& decimals, int fieldLength, int point);

// 0 when the names agree after their leading blanks over the shorter remaining length.
int SameName(const std::string& a, const std::string& b, int length);
void ToggleBit(int& word, int bit);
// "12 - AGE", or "CASE NAME" for number 0.
void VariableLabel(int row, int column, int number, const std::string& name);

// " from " and the first number, " to " and the last; each edited in turn and checked
// against the limits until both are accepted. Esc restores the first number and gives -1.
int RangeEdit(int row, int column, std::int32_t& first, std::int32_t& last, std::int32_t low, std::int32_t high);
void RangeShow(int row, int column, std::int32_t first, std::int32_t last);
// The file line on row 2 from column 3, 70 wide: "File:", the name and the counts.
void FileLine(int variables, std::int32_t cases, int valueWidth);

// A text of `length` characters edited in a framed box across the screen, its title on the
// top frame and the field from `row`, wrapped at 78 columns; 1 with the whole field on Enter,
// 0 on Esc (text unchanged). A printable first key starts a new text with it.
int HeaderLineEdit(int row, const char* title, std::string& text, int length, int firstKey = 0);

// A variable number of the loaded file in a 3-digit field with " F10: review names " beside
// it; F10 lists the names and takes the one chosen. Enter accepts 1 to the number of
// variables (0 too with kPickerAllowsNone), else message 54 or 12 and the edit goes on; the
// name is then shown behind the field and 1 returned. Esc returns 0 (the number negated with
// kPickerNegatesOnEsc).
inline constexpr int kPickerAllowsNone = 1, kPickerNegatesOnEsc = 2;
int VariablePicker(int row, int column, int& number, int options = 0);

// Bit n (from 1) of a bit map of variables or cases: byte (n - 1) / 8, bit (n - 1) mod 8.
void SetBit(std::vector<std::uint8_t>& map, std::int32_t n);
void ClearBit(std::vector<std::uint8_t>& map, std::int32_t n);
bool TestBit(const std::vector<std::uint8_t>& map, std::int32_t n);

// The sorted set of case numbers marked for deletion.
class CaseNumberSet {
 public:
  bool test(std::int32_t c) const { return cases_.count(c) != 0; }
  void insert(std::int32_t c) { cases_.insert(c); }
  void remove(std::int32_t c) { cases_.erase(c); }
  void clear() { cases_.clear(); }
  std::size_t size() const { return cases_.size(); }
  // The first marked case not below c, or -1.
  std::int32_t find(std::int32_t c) const;

 private:
  std::set<std::int32_t> cases_;
};

}  // namespace zor::datmgmt
