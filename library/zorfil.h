// ZORFIL, the suite's one container file: a 24-byte header, the section-size table, the
// sections, three variable-length areas (long variable labels, text values, long value
// labels) and, from the next multiple of 512, fixed-length records.
//
// This module reads and writes the whole format over byte buffers and files. Reading checks
// every count, size and offset before it is used and refuses a damaged file with a clear text;
// writing checks the writer's limits first and writes nothing when one is broken. Values are
// kept as their bytes, so missing-data codes and special codes never pass through float
// arithmetic.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zor::zorfil {

enum class Kind : std::int32_t {
  RAWDAT = -9876,   // raw data
  MATRIX = -9875,
  SELCND = -9874,   // selection conditions
  TRNREC = -9873,   // transformations and recodes: recognised by its kind only
};

inline constexpr int kMaxVariables = 300;
inline constexpr int kMaxTextValues = 2200;        // a variable's table
inline constexpr int kMaxLabelBytes = 32400;       // a variable's long value-label block
inline constexpr int kLabelKept = 40;              // label characters written and kept
inline constexpr int kLabelMax = 255;              // a label read from a file
inline constexpr int kMaxCaseName = 20;
inline constexpr int kHeaderText = 80;
inline constexpr int kNameLength = 8;
inline constexpr int kTextLength = 8;              // a text value
inline constexpr int kTxtentSize = 14;
inline constexpr std::int64_t kSelectionStart = 512;
// The most that can lie before the data start of a file of 300 variables.
inline constexpr std::int64_t kMaxHeaderBytes =
    24 + 16 + 100 + 300 * (8 + 2 + 8 + 2 + 4) + 4 + 300 * (3 + 255) + 300 * kMaxTextValues * kTxtentSize +
    300 * kMaxLabelBytes;

inline constexpr char kNotZorText[] = " This is not a ZOR data file.";
inline constexpr char kTooManyValueLabels[] = " Too many value labels.";

// A value of the file's width (4 or 8), held as its little-endian bytes.
class Value {
 public:
  Value() = default;
  static Value ofBytes(const std::uint8_t* bytes, int width);
  static Value ofDouble(double x, int width);      // a number; width 4 narrows it
  static Value ofFloat(float x);                   // width 4
  static Value ofBits(std::uint64_t bits, int width);
  static Value special(int code, int width);       // the bit pattern of the integer -code
  static Value missingResult(int width);           // special code 1: every bit set

  int width() const { return width_; }
  const std::uint8_t* bytes() const { return bytes_.data(); }
  std::uint64_t bits() const;
  double toDouble() const;                         // a number's value (not for special codes)
  // 0 for a number, else the class of a special code: 1 to 5, 6..999 counting as 1.
  int specialCode() const;
  // Every exponent bit set without being a special code: no valid datum.
  bool isInvalid() const;
  bool operator==(const Value&) const = default;   // byte for byte

 private:
  std::uint8_t width_ = 4;
  std::array<std::uint8_t, 8> bytes_{};
};

// Missing when the value's bytes equal the variable's code byte for byte.
inline bool isMissing(const Value& value, const Value& code) { return value == code; }

// Significant length of a fixed text: up to the last byte that is neither blank nor NUL.
int significantLength(std::string_view text);
// The text cut or blank-padded to n characters.
std::string padded(std::string_view text, std::size_t n);

struct TextValue {
  Value code{};                                    // always 4 bytes wide
  std::string text{};                              // 8 characters, blank-padded
  std::optional<std::string> label{};              // long value label (at most 40 kept)
  std::string wholeLabel{};                        // as read, when longer than 40
};

// The label to write: the whole one read from the file while the shown 40 are unchanged.
std::string_view labelToWrite(const std::string& shown, const std::string& whole);

struct Variable {
  std::string name = std::string(kNameLength, ' ');
  std::uint8_t columnWidth = 8;
  std::uint8_t decimals = 2;
  Value missing = Value::ofDouble(-9999.0, 4);     // raw data: missing-data code
  Value mean = Value::ofDouble(0.0, 4);            // matrix: the variable's mean
  std::int16_t sourceNumber = 0;                   // matrix: number in the source data file
  std::string longLabel;                           // empty: none (at most 40 kept)
  std::string wholeLongLabel;                      // as read, when longer than 40
  std::vector<TextValue> textValues;               // in file order
  int sharedTable = 0;                             // m: uses variable m's table (count -m)

  bool isFormula() const { return !longLabel.empty() && longLabel[0] == '='; }
};

// The order of text-value codes: numbers by value, then by bits, so that -0 and +0 and every
// not-a-number pattern have a fixed place.
bool codeBefore(const Value& a, const Value& b);
// The text values sorted by ascending code; every search goes through this order.
std::vector<TextValue> sortedTextValues(const std::vector<TextValue>& table);
const TextValue* findByCode(const std::vector<TextValue>& sorted, const Value& code);
const TextValue* findByText(const std::vector<TextValue>& sorted, std::string_view text);

enum class Fault { None, NotZor, Damaged, Limit, Io };

struct Error {
  Fault fault = Fault::None;
  std::string text;
  int dosError = 0;               // Io: the DOS error of the failed open
  explicit operator bool() const { return fault != Fault::None; }
};

// Adds a text value to a variable's table: " Too many value labels." past 2,200 entries,
// and a refusal for a code or text the table holds already.
Error addTextValue(Variable& variable, const Value& code, std::string_view text,
                   std::optional<std::string> label = std::nullopt);

struct SizBlk {
  std::int32_t l0 = 0;            // long variable-label area
  std::int32_t l1 = 0;            // text-value area
  std::int32_t l2 = 0;            // long value-label area
  std::int32_t caseNameLength = 0;
  std::int32_t reserved = 0;      // matrix files: mode in its upper 16 bits

  static SizBlk decode(const std::uint8_t* bytes20);
  void encode(std::uint8_t* bytes20) const;
};

struct DataFile {
  Kind kind = Kind::RAWDAT;
  int width = 4;
  std::int32_t cases = 0;
  std::int32_t variableCount = 0;                  // selection files only (copied from data)
  std::string headerText = std::string(kHeaderText, ' ');
  int caseNameLength = 0;
  std::int32_t reserved = 0;                       // SIZBLK offset 16
  std::vector<Variable> variables;
  std::vector<std::uint8_t> records;               // from the data start
  std::vector<std::uint8_t> opaque;                // a transformation file's bytes

  int recordLength() const;                        // raw data: n + v.w
  std::int32_t matrixValues() const;               // matrix: v(v+1)/2
  std::string caseName(std::int32_t c) const;      // cases count from 1
  void setCaseName(std::int32_t c, std::string_view name);
  Value value(std::int32_t c, int j) const;
  void setValue(std::int32_t c, int j, const Value& v);
  void addCase(std::string_view name = {});        // blank name, every value missing
};

// Where the parts of a file lie, from its section sizes and area sizes.
struct Layout {
  int sections = 0;
  std::int64_t namesAt = 0;
  std::int64_t areasAt = 0;       // long variable labels
  std::int64_t textValuesAt = 0;
  std::int64_t valueLabelsAt = 0;
  std::int64_t end = 0;           // end of the areas
  std::int64_t dataStart = 0;
};

// The smallest multiple of 512 not below the offset.
constexpr std::int64_t roundUp512(std::int64_t offset) { return (offset + 511) / 512 * 512; }
// The section count of a raw data file with these area sizes: 5, 7 or 8.
int rawSectionCount(std::int64_t l1, std::int64_t l2);
Layout layoutOf(std::span<const std::int64_t> sectionSizes, std::int64_t l0, std::int64_t l1,
                std::int64_t l2);
Layout rawLayout(int v, int w, std::int64_t l0, std::int64_t l1, std::int64_t l2);

// The open check: the magic and the expected kind, else " This is not a ZOR data file.".
Error checkKind(std::span<const std::uint8_t> first8, Kind expected);

Error read(std::span<const std::uint8_t> bytes, DataFile& out);
// Checks the whole file as read() does but takes only what lies before the data start (the
// records stay empty): head holds the file up to the end of its areas. The data start, where
// the records begin, is given back when asked for.
Error readHeader(std::span<const std::uint8_t> head, std::int64_t fileLength, DataFile& out,
                 std::int64_t* dataStart = nullptr);
// How many bytes from the start of a file readHeader needs, from its first bytes (60, or the
// whole file when it is shorter); never more than the file nor than kMaxHeaderBytes.
std::int64_t headLength(std::span<const std::uint8_t> first, std::int64_t fileLength);
inline constexpr std::int64_t kFirstBytes = 60;
// The bytes of the records of a file: cases x record length (raw data), the packed triangle
// (matrix), or what the file holds behind its data start (selection record).
std::int64_t recordBytes(const DataFile& file, std::int64_t fileLength, std::int64_t dataStart);
Error readFileHeader(const std::string& path, DataFile& out);
Error write(const DataFile& file, std::vector<std::uint8_t>& out);
// Everything write() puts before the records (the records follow from the data start, which
// is the head's length), with the same checks.
Error writeHead(const DataFile& file, std::vector<std::uint8_t>& out);
Error readFile(const std::string& path, DataFile& out);
// Writes through a temporary file renamed over the name, so a failure leaves no short file.
// The whole file written beside `path` and renamed over it (the old file stays whole until
// then); with `backup` the old file is kept under that name too.
Error writeFile(const DataFile& file, const std::string& path, const std::string& backup = {});

}  // namespace zor::zorfil
