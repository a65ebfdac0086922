// Number conversion and formatting. CONV holds one format state: `inicon` sets it for
// writing, `conver` writes an 8-byte real and `conint` a 32-bit integer into a field of it;
// `ini_gn` sets it for reading and `get_nu` parses a typed number. The FWRITC writers
// (`XWRITR`, `WRITI4` and their entry points over FREAL and XFREAL) and the FREADC readers
// (`READNU` and its entry points, `GETINT`) stand on them, with the special-value tests.
//
// Special values are bit patterns, never numbers: a 4-byte value whose bits read as the
// 32-bit integer -1..-999 is code k = 1..999; an 8-byte value with the high 32 bits all ones
// and the low 32 bits -1..-999 is the same code. They are moved only as bits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "library/block.h"

namespace zor {

// ---- Special values -------------------------------------------------------------------

std::uint32_t bits4(const float& x);
std::uint64_t bits8(const double& x);
float real4FromBits(std::uint32_t bits);
double real8FromBits(std::uint64_t bits);

// Code k (1..999) of a special value, 0 for a number.
int specialCode4(std::uint32_t bits);
int specialCode8(std::uint64_t bits);
inline bool isSpecial4(const float& x) { return specialCode4(bits4(x)) != 0; }
inline bool isSpecial8(const double& x) { return specialCode8(bits8(x)) != 0; }

// The special value of code k (k = 1..999) in each width.
float special4(int k);
double special8(int k);

// Code class of an 8-byte value: 1..5 for codes 1..5, 1 for codes 6..999, 0 for a number.
int NAN_Test(const double& x);

// Widens a 4-byte value; the 4-byte code -k becomes the 8-byte code -k.
double dblen(const float& x);
// Narrows an 8-byte value; the 8-byte code -k becomes the 4-byte code -k.
float narrow(const double& x);
// Stores code k as the 8-byte special value -k.
void NANSet(int k, double& x);

// 1 when the value is a number: 0 for 4-byte bits FFF00000h and above.
int VALID4(const float& x);
// 1 when the value is a number: 0 when the low 32 bits are all ones and the high 32 bits
// are FFF00000h or more.
int VALID8(const double& x);
void NAN_R4(int k, float& x);
void NAN_R8(int k, double& x);

// ---- CONV: format state, conver, conint, get_nu ---------------------------------------

// Flag bits of inicon.
struct ConvFlag {
  enum : int {
    WritePlus = 0x01,
    IntFormat = 0x02,
    LeftJust = 0x04,
    SmallFormat = 0x08,
    WriteZeros = 0x10,
    RightSpaces = 0x20,
    MaxPrecision = 0x40,
    DelZeros = 0x80,
  };
};

// Flag bits of ini_gn.
struct ParseFlag {
  enum : int {
    FreeFormat = 0x01,
    IntFormat = 0x02,
    LeftJust = 0x04,
    ExpFormat = 0x08,
    SkipLeft = 0x10,
    RightJust = 0x20,
  };
};

// Sets the state for writing: W columns and D decimals at `position` (0-based offset in
// `buffer`, advanced by the conversion), P significant digits (at most 20 are used).
// Nothing is ever written outside `buffer`.
void inicon(int flags, int W, int D, std::span<char> buffer, std::int16_t& position, int P);
// Writes x into the field; returns the 1-based column of the point in the field, -1 when no
// point was written, -2 for the exponent form, -3 for the small-number form, 0 for a fill.
int conver(const double& x);
// Writes n into the field (conver's exponent form or "*" when it does not fit); returns -1.
int conint(std::int32_t n);

// Sets the state for parsing W columns of `buffer` from `position` (0-based, advanced).
void ini_gn(int flags, int W, std::span<const char> buffer, std::int16_t& position);
// A parsed number: `integer` with IntFormat, else `real`.
struct ParsedNumber {
  double real = 0.0;
  std::int32_t integer = 0;
};
// 0 and the value; -1 empty field, -2 bad leading character, -3 no digit, -4 integer
// overflow, -5 real overflow, -6 empty exponent, -7 exponent above 308, -8 scaling overflow.
int get_nu(ParsedNumber& result);

// The display characters of the special classes, "*-. -*"; entry 4 is the rule character
// (PRNCHR byte 11, "-" before PRNCHR is loaded), taken at every inicon.
char nanMatch(int index);

// ---- Links to blocks of other parts ---------------------------------------------------

// The program's value width (ZOR88 byte 8) comes through this link until its block is built;
// unset, values are 4-byte.
struct ConvLinks {
  bool (*values8)() = nullptr;
};
ConvLinks& convLinks();

// The report line the writers use for option 20h: B1 positions 1..127 as indices 0..126.
std::span<char> convReportLine();
// The 24-character screen buffer of the last writer call without option 20h.
std::string_view convScreenBuffer();

// ---- FWRITC writers -------------------------------------------------------------------

// Options of the FWRITC writers.
struct WriteOption {
  enum : int {
    Plus = 0x01,
    Integer = 0x02,
    Left = 0x04,
    Small = 0x08,
    Show = 0x10,        // also show the text on the screen at the cursor
    Line = 0x20,        // into the report line at the position (else a screen buffer)
    BlankAfter = 0x40,
    Zeros = 0x80,       // leading zeros (reals)
  };
};

// Argument block of the FWRITC writers.
struct FrealBlock {
  std::int16_t width;
  std::int16_t decimals;
  std::int16_t length;     // characters written (result)
  std::int16_t position;   // 1-based column, advanced
  std::uint8_t options;
  std::uint8_t spare[31];
  double value;            // copy of the value being written (as bits for codes)
};
static_assert(offsetof(FrealBlock, width) == 0);
static_assert(offsetof(FrealBlock, decimals) == 2);
static_assert(offsetof(FrealBlock, length) == 4);
static_assert(offsetof(FrealBlock, position) == 6);
static_assert(offsetof(FrealBlock, options) == 8);
static_assert(offsetof(FrealBlock, value) == 40);
static_assert(sizeof(FrealBlock) == 48);

// Argument block of the text converters.
struct XfrealBlock {
  std::int16_t position;   // 1-based position in the caller's text, advanced
  std::int16_t width;
  std::int16_t decimals;
};
static_assert(offsetof(XfrealBlock, position) == 0);
static_assert(offsetof(XfrealBlock, width) == 2);
static_assert(offsetof(XfrealBlock, decimals) == 4);

inline FrealBlock& FREAL() { return arenaBlock<FrealBlock>(); }
inline XfrealBlock& XFREAL() { return arenaBlock<XfrealBlock>(); }

// The central real writer; position is 1-based; returns the characters written.
int XWRITR(const double& value, std::int16_t W, std::int16_t D, std::int16_t& length,
           std::int16_t& position, int options, bool maxPrecision, int P);
int DWRITR(const double& value, std::int16_t W, std::int16_t D, std::int16_t& length,
           std::int16_t& position, int options);
// The central integer writer.
int WRITI4(std::int32_t n, std::int16_t W, std::int16_t& length, std::int16_t& position,
           int options);

// Entry points over FREAL (W, D, position, options from the block; length and position
// back into it). Values given by address are read in the width named.
void FWRITX(const void* value);   // in the program's width
int WRITF8(const void* value, std::int16_t W, std::int16_t D, std::int16_t& position,
           int options, bool is8);
void FWRITR(const float& x);
void FWRITD(const double& x);
void DWRITS(const double& x);     // into the report line
void FWRITS(const float& x);      // into the report line
void FWRTI4(std::int32_t n);
void FWRITI(std::int16_t n);
int WRITEI(std::int32_t n, std::int16_t W, std::int16_t& position, int options);
void WRITIN(std::int16_t n);
void WRTIN2(std::int16_t n);
// A 16-bit integer as a real: options 10h and 20h kept, 82h added, max precision on.
void FWRT04(std::int16_t n);

// Text converters over XFREAL (position 1-based in `text`, advanced); return conver's result.
void INITCH(std::span<char> text);
int DWREAL(std::span<char> text, const double& x);
int FWREAL(std::span<char> text, const float& x);
int WRITE8(std::span<char> text, const void* value);   // in the program's width
int FWINT4(std::span<char> text, std::int32_t n);
int FWINT(std::span<char> text, std::int16_t n);

// ---- FREADC readers -------------------------------------------------------------------

// Kinds of READNU.
struct ReadKind {
  enum : int { Int8 = 1, Int16 = 2, Int32 = 3, Real4 = 4, Real8 = 5 };
};

// Parses W columns of `field` from the 1-based `position` into *result (int8, int16, int32,
// float or double by kind); position ends on the column after the number (the field end
// with RightJust). ok says a value was stored; overflow that it did not fit. Returns
// get_nu's code. A field is any char array, std::string or string_view (its full extent).
int READNU(int kind, int flags, void* result, std::int16_t& position,
           std::span<const char> field, int W, bool& ok, bool& overflow);
// Reads a typed field whole: one number of the kind with blanks around it, an exponent
// allowed for reals. A field holding more than the number (a cut exponent, a second word) is
// refused with code -3, never read in part. ok and overflow as READNU.
int READWH(int kind, void* result, std::span<const char> field, int W, bool& ok, bool& overflow);
void INT1NT(int flags, std::int8_t& result, std::int16_t& position, std::span<const char> field,
            int W, bool& ok, bool& overflow);
void INTINT(int flags, std::int16_t& result, std::int16_t& position, std::span<const char> field,
            int W, bool& ok, bool& overflow);
void INT4IN(int flags, std::int32_t& result, std::int16_t& position, std::span<const char> field,
            int W, bool& ok, bool& overflow);
// A 4-byte real, or an 8-byte one when is8.
void READ84(int flags, void* result, bool is8, std::int16_t& position,
            std::span<const char> field, int W, bool& ok, bool& overflow);

// The integer field reader: `length` columns from the 1-based column `start` of a line
// (blanks around the number allowed); start ends one past the field. 0 when the field holds
// no number that fits (*ok then false).
std::int16_t GETINT(std::span<const char> line, std::int16_t& start, std::int16_t length,
                    bool* ok = nullptr);
std::int32_t GETIN4(std::span<const char> line, std::int16_t& start, std::int16_t length,
                    bool* ok = nullptr);

// ---- Data-manager text helpers ----------------------------------------------------------

// Writes value into buffer from its start with inicon's flags; returns the text length.
int FmtReal(const double& value, int flags, int W, int D, std::span<char> buffer, int P);
int FmtInt(std::int32_t value, int flags, int W, std::span<char> buffer);
// "W.D" with W taken modulo 100: FmtSpec(112, 10) is "12.10".
std::string FmtSpec(int W, int D);
// The value as NUL-terminated text in a static 40-character buffer (P = 14).
const char* RealText(const double& value, int flags, int W, int D);

// ---- Screen helpers -------------------------------------------------------------------

// Writes n in a field of W columns at (row, column) in the SETTT2 attribute.
void cwrtint(int row, int column, int W, std::int32_t value);
// n blanks in the SETTT2 attribute at (row, column), the text (at most n characters) over them.
void cwrtrev(int row, int column, int n, std::string_view text);
// 0 when lower <= value <= upper; else the hint " TOO  SMALL " or " TOO  LARGE " at
// (row, column), a beep, and 1.
int RANGCK(int row, int column, std::int32_t value, std::int32_t lower, std::int32_t upper);
// Integer entry window on one line at (row, column): the prompt, the value in an 11-column
// field and the marker 11h after it; 0 when a value in [lower, upper] was entered (stored),
// 1 after Esc (value unchanged). A range hint shows after the marker.
int EDNUM(int row, int column, std::string_view prompt, std::int32_t& value,
          std::int32_t lower, std::int32_t upper);
// EDNUM answering with the key that left the window: 13 Enter, 27 Esc.
int EditNumWin(int row, int column, std::string_view prompt, std::int32_t& value,
               std::int32_t lower, std::int32_t upper);

// ---- Value-returning helpers ------------------------------------------------------------

// x in a field of width w with d decimals (inicon flags, P significant digits).
std::string formatReal(const double& x, int w, int d, int flags = 0, int P = 14);
// A 4-byte value widened with dblen, then as formatReal.
std::string formatReal4(const float& x, int w, int d, int flags = 0, int P = 14);
// x in free form: left-justified in w columns, P significant digits, no trailing zeros,
// a whole number without point, the small-number exponent form when the zeros do not fit.
std::string formatFree(const double& x, int w, int P);
// n in a field of width w.
std::string formatInt(std::int32_t n, int w, int flags = 0);
// The number in text (blanks around it allowed, exponent accepted); nothing when it does
// not parse.
std::optional<double> parseReal(std::string_view text);
std::optional<std::int32_t> parseInt(std::string_view text);

}  // namespace zor
