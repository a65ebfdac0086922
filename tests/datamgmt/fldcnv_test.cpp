// Typed fields as text and back, their markers and limits; the text-line reader; the format
// statement of text files and the splitting of separated fields.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "datamgmt/asctxt.h"
#include "datamgmt/fldcnv.h"
#include "library/filmem.h"
#include "tests/datamgmt/dm_support.h"

namespace zor::testing {
namespace {

using namespace zor::datmgmt;

// Checks the conversion of typed binary values to text and back, then the parsing of text files.
// The field tests hand over raw little-endian bytes and compare the text, the value or the numeric
// result code. TextLines writes a real file and drains it through a YOPEN handle, so it yields
// both the lines and the code that ended the loop. The format and separator tests need no file:
// they compare parsed items, mostly flattened to strings.
std::string formatted(std::int64_t v, int type, int kind, int length, int decimals = 0, int flags = 0, int* code = nullptr) {
  std::uint8_t value[8] = {};
  // The 8-byte real is given in hundredths, so 123456 stands for 1234.56; other types take the
  // bytes of v as they are.
  if (type == kReal && kind == 8) {
    double x = static_cast<double>(v) / 100.0;
    std::memcpy(value, &x, 8);
  } else {
    for (int i = 0; i < 8; ++i) value[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
  }
  // The '#' fill makes a position that FormatField leaves unwritten show up in the comparison.
  std::vector<char> field(static_cast<std::size_t>(length) + 1, '#');
  int got = FormatField(value, type, kind, field.data(), length, decimals, flags);
  if (code) *code = got;
  return std::string(field.data(), static_cast<std::size_t>(length));
}

TEST(TypedFields, LogicalsAndNumbersAsText) {
  EXPECT_EQ(formatted(1, kLogical, 1, 1), "T");
  EXPECT_EQ(formatted(1, kLogical, 1, 3), "YES");
  EXPECT_EQ(formatted(0, kLogical, 1, 3), " NO");
  EXPECT_EQ(formatted(1, kLogical, 1, 5), " TRUE");
  EXPECT_EQ(formatted(-123, kInteger, 2, 6), "  -123");
  int code = 0;
  formatted(123456, kInteger, 4, 5, 0, 0, &code);
  EXPECT_EQ(code, 130);
  EXPECT_EQ(formatted(123456, kReal, 8, 8, 2), " 1234.56");
  formatted(123456, kReal, 8, 4, 2, 0, &code);
  EXPECT_EQ(code, 131);
}

TEST(TypedFields, ParseCodesAndMarkers) {
  struct Case {
    const char* text;
    int type, kind, flag, code;
    std::int64_t value;  // integers and logicals
  };
  // The rows sit on both sides of each limit: one byte takes -127 but not -128, and 2147483648 is
  // one above the largest 4-byte integer. "MD" and "?" fill a logical with 0xAA bytes, 170 in one
  // byte. "12x" fails with flag -1 but reads as 12 with flag 0.
  const Case cases[] = {
      {"  y", kLogical, 1, 0, 0, 1},     {"false", kLogical, 1, 0, 0, 0}, {"MD", kLogical, 1, 0, 0, 170},
      {"?", kLogical, 2, 0, 0, 0xAAAA},  {"FALSY", kLogical, 1, 0, 1, 0}, {"YES ", kLogical, 1, 0, 0, 1},
      {"40000", kInteger, 2, 0, 143, 0}, {"-128", kInteger, 1, 0, 142, 0}, {" -127 ", kInteger, 1, 0, 0, -127},
      {"12x", kInteger, 4, -1, 141, 0},  {"12x", kInteger, 4, 0, 0, 12},   {"", kInteger, 2, 0, 141, 0},
      {"2147483648", kInteger, 4, 0, 143, 0}, {"x", kReal, 8, 0, 144, 0}, {"4e38", kReal, 4, 0, 145, 0},
      {"1e309", kReal, 8, 0, 146, 0},
  };
  for (const auto& c : cases) {
    std::uint8_t out[8] = {};
    EXPECT_EQ(ParseField(c.text, static_cast<int>(std::strlen(c.text)), c.flag, out, c.type, c.kind), c.code) << c.text;
    if (c.code == 0) {
      std::int64_t v = 0;
      for (int i = 0; i < c.kind; ++i) v |= std::int64_t{out[i]} << (8 * i);
      // The loop above joins bytes without a sign: -127 arrives as 129 and becomes -127 through
      // this cast.
      if (c.type == kInteger && c.kind == 1) v = static_cast<std::int8_t>(v);
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  std::uint8_t real[8];
  ASSERT_EQ(ParseField(" 2.5E3", 6, 0, real, kReal, 8), 0);
  double x = 0;
  std::memcpy(&x, real, 8);
  EXPECT_EQ(x, 2500.0);
}

TEST(TypedFields, ConversionsKeepDigitsAndLimits) {
  // A 4-byte real widens to the number its 7 digits show.
  float f = 12.3f;
  std::uint8_t four[4];
  std::memcpy(four, &f, 4);
  double x = 0;
  ASSERT_TRUE(fieldAsReal(four, kReal, 4, x));
  // A plain cast of 12.3f to double gives about 12.3000002, which would fail this exact
  // comparison.
  EXPECT_EQ(x, 12.3);
  std::uint8_t text[8] = {'T', 'R', 'U', 'E'};
  std::uint8_t logical = 9;
  EXPECT_EQ(ConvertField(text, kText, 8, &logical, kLogical, 1), 0);
  EXPECT_EQ(logical, 1);
  double big = 70000.4;
  std::uint8_t bytes[8], out[4];
  std::memcpy(bytes, &big, 8);
  // 70000 is above 32767, so the 2-byte target gives 1; the 4-byte target holds it and the .4 is
  // dropped.
  EXPECT_EQ(ConvertField(bytes, kReal, 8, out, kInteger, 2), 1);
  ASSERT_EQ(ConvertField(bytes, kReal, 8, out, kInteger, 4), 0);
  EXPECT_EQ(out[0] | out[1] << 8 | out[2] << 16, 70000);
  std::uint8_t marker[4];
  MissingMarker(marker, kInteger, 1);
  EXPECT_EQ(static_cast<std::int8_t>(marker[0]), -99);
  MissingMarker(marker, kReal, 4);
  std::memcpy(&f, marker, 4);
  EXPECT_EQ(f, -9999.0f);
}

class TextLines : public DataManagerTest {
 protected:
  std::vector<std::string> lines(const std::string& bytes, int maximum, int& last) {
    // Binary mode keeps \r\n and 0x1A as given, and the temporary stream closes the file before
    // YOPEN opens it.
    std::ofstream("t.txt", std::ios::binary) << bytes;
    int handle = YOPEN("t.txt");
    TextLineReader reader(handle);
    std::vector<std::string> out;
    std::string line;
    while ((last = reader.ReadTextLine(line, maximum)) >= 0) out.push_back(line);
    FCLOSE(handle);
    return out;
  }
};

TEST_F(TextLines, EndsAndFaults) {
  int last = 0;
  EXPECT_EQ(lines("a\r\nbc\nlast", 100, last), (std::vector<std::string>{"a", "bc", "last"}));
  EXPECT_EQ(last, -1);
  // 0x1A ends the text, so "after" is never returned. The literal is split because a and f would
  // otherwise extend the hex escape.
  EXPECT_EQ(lines("a\r\n\x1A" "after", 100, last), (std::vector<std::string>{"a"}));
  EXPECT_EQ(last, -1);
  keys({kEsc, kEsc});  // the two messages
  lines("a\rb\r\n", 100, last);
  EXPECT_EQ(last, -2);
  EXPECT_TRUE(shown("Probably non text file."));
  lines(std::string(10 << 20, 'x'), 65000, last);
  EXPECT_EQ(last, -2);
}

TEST(FormatStatement, SpreadsCountsAndGroups) {
  std::vector<FormatItem> items;
  // The group count repeats both fields of the parentheses, 3d12 gives three separate items, and
  // the L prefix turns the 2-byte integer into a 4-byte one. Each field prints as
  // type:size:width.decimals.
  ASSERT_EQ(ParseFormat("i4,2(a8,f5.1)/T20,LI3,3d12", true, items).text, "");
  std::vector<std::string> got;
  for (const auto& i : items) {
    if (i.kind == FormatItem::NextLine) got.push_back("/");
    if (i.kind == FormatItem::Column) got.push_back("T" + std::to_string(i.column));
    if (i.kind == FormatItem::Field)
      got.push_back(std::to_string(i.type) + ":" + std::to_string(i.size) + ":" + std::to_string(i.width) + "." +
                    std::to_string(i.decimals));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"2:2:4.0", "4:8:8.0", "3:4:5.1", "4:8:8.0", "3:4:5.1", "/", "T20", "2:4:3.0",
                                           "3:8:12.0", "3:8:12.0", "3:8:12.0"}));
  ASSERT_EQ(ParseFormat("I,f,A4,3D,5a10", false, items).text, "");
  EXPECT_EQ(items.size(), 11u);
  EXPECT_EQ(items[2].size, 4);
}

TEST(FormatStatement, ErrorTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"", " Empty format specification."},   {"i5,x3", " Unexpected symbol "},
      {"i5,f", " Number after format expected "}, {"3,i5", " Format after number expected "},
      {"i5,T", " Column number expected "},    {"T0,i5", " Invalid column number "},
      {"i5 f8", " ',' expected "},             {"2(i5,f8", " ')' expected "},
      {"f5.5", " Wrong format for number "},   {"i5.2", " Wrong format for number "},
      {"a300", " Wrong format for number "},   {"9(9(9(9(9(9(9(9(9(i1)))))))))", " Format definition too complex."},
      {"5000i1", " Too many labeled columns defined "},
  };
  for (auto [statement, text] : cases) {
    std::vector<FormatItem> items;
    EXPECT_EQ(ParseFormat(statement, true, items).text, text) << statement;
    // A failed parse leaves no items, even where valid ones came first, as i5 does in "i5,x3".
    EXPECT_TRUE(items.empty()) << statement;
  }
}

TEST(SeparatedFields, SplitBySetsQuotesAndMissing) {
  auto split = [](const std::string& line, Separators s) {
    std::vector<std::string> out;
    for (const auto& t : SplitLine(line, s)) out.push_back(t.quoted ? "\"" + t.text + "\"" : t.text);
    return out;
  };
  Separators standard;
  EXPECT_EQ(split("  1, 2;;3\t\"a, b\"", standard), (std::vector<std::string>{"1", "2", "3", "\"a, b\""}));
  Separators md = standard;
  md.multipleAsMissing = true;
  // With multipleAsMissing a blank between two commas is one empty field, and so is ",,"; a
  // doubled quote inside quotes stands for one quote character.
  EXPECT_EQ(split("1, ,3,,\"x\"\"y\"", md), (std::vector<std::string>{"1", "", "3", "", "\"x\"y\""}));
  Separators blanks;
  blanks.basic = 1;
  blanks.multipleAsMissing = true;
  EXPECT_EQ(split("1  3", blanks), (std::vector<std::string>{"1", "", "3"}));
  Separators own;
  own.basic = 0;
  own.additional = "|";
  own.quotes = false;
  EXPECT_EQ(split("a b|\"c", own), (std::vector<std::string>{"a b", "\"c"}));
  Separators nonNumeric;
  nonNumeric.basic = 3;
  // Letters and the blank separate here, while the decimal point stays within its number.
  EXPECT_EQ(split("12kg 3.5m", nonNumeric), (std::vector<std::string>{"12", "3.5"}));
}

}  // namespace
}  // namespace zor::testing
