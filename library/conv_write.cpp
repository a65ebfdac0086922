// FWRITC: the central writers XWRITR and WRITI4, which place a CONV field in the report
// line or in a 24-character screen buffer, their entry points over FREAL and XFREAL, and
// the data manager's text helpers.
#include <algorithm>
#include <array>
#include <cstring>

#include "library/conv.h"
#include "library/coutprn.h"
#include "library/scrutil.h"

namespace zor {

namespace {

// Formats numbers into the report line, into this 24-character buffer or into a caller's text. The
// central writers pass place a lambda that binds the shared format state with inicon and then runs
// conver or conint; place picks the target and measures the length by how far the offset moved.
// The FREAL entry points take their arguments from that block and get length and position back in
// it, and the XFREAL converters do the same with their position. The text helpers run the
// conversion directly and then detach the state from their buffers.
std::array<char, 24> screenBuffer;

// Position and buffer of the helpers' own conversions, left harmless after each.
std::int16_t helperPosition = 0;
// Rebinds both format states to an empty buffer and a file-lifetime offset, because they would
// otherwise keep referring to the helper's local position and its caller's buffer.
void releaseState() {
  inicon(0, 0, 0, {}, helperPosition, 14);
  ini_gn(0, 0, {}, helperPosition);
}

// The low four option bits equal the ConvFlag bits, but leading zeros are 80h here and 10h there,
// where 10h as an option means Show. Options 85h give flags 15h.
int writeFlags(int options) {
  return (options & 0x0F) | ((options & WriteOption::Zeros) ? ConvFlag::WriteZeros : 0);
}

// Runs a conversion into the report line at the 1-based position (option 20h) or into the
// screen buffer, adds the blank of option 40h, shows the text for option 10h and advances
// the position by the characters written.
template <class Convert>
int place(int options, std::int16_t& length, std::int16_t& position, Convert convert) {
  const bool line = (options & WriteOption::Line) != 0;
  std::span<char> out;
  std::int16_t p = 0;
  if (line) {
    out = convReportLine();
    // The screen buffer is filled from offset 0 instead, yet the caller's position advances in
    // both cases.
    p = static_cast<std::int16_t>(position - 1);
  } else {
    // Clears what a longer earlier text left behind.
    screenBuffer.fill(' ');
    out = screenBuffer;
  }
  const std::int16_t begin = p;
  convert(out, p);
  if (options & WriteOption::BlankAfter) {
    // A blank that falls outside the buffer is not stored but still counts in the length.
    if (p >= 0 && p < static_cast<long>(out.size())) out[p] = ' ';
    ++p;
  }
  // At position 5 with BlankAfter, a conversion that advances 8 columns takes p from 4 to 12, the
  // blank makes it 13, n is 9 and the position becomes 14.
  int n = p - begin;
  if (!line) n = std::min(n, static_cast<int>(screenBuffer.size()));
  if (options & WriteOption::Show) {
    long from = std::clamp(static_cast<long>(begin), 0L, static_cast<long>(out.size()));
    // Limits the display to cells that exist. With 127 cells, begin 120 and n 11, seven characters
    // are shown while length and position still count 11.
    long to = std::clamp(static_cast<long>(begin) + n, from, static_cast<long>(out.size()));
    WRITST(static_cast<int>(to - from), out.data() + from);
  }
  position = static_cast<std::int16_t>(position + n);
  length = static_cast<std::int16_t>(n);
  return n;
}

// The pointer carries no type, so is8 must match what it points to. Copying bytes needs no
// alignment, and dblen carries a 4-byte special code over to the 8-byte one.
double readValue(const void* value, bool is8) {
  if (is8) {
    double x;
    std::memcpy(&x, value, sizeof x);
    return x;
  }
  float x;
  std::memcpy(&x, value, sizeof x);
  return dblen(x);
}

bool programValues8() {
  auto values8 = convLinks().values8;
  return values8 && values8();
}

// The extra options apply to this call alone; the block's own options stay as they are. Length and
// position are passed as references into the block, so the results land there.
void writeFreal(const double& x, int extraOptions) {
  FrealBlock& b = FREAL();
  // Copied as bytes because a special value is a bit pattern that must not pass through
  // arithmetic.
  std::memcpy(&b.value, &x, sizeof x);
  DWRITR(x, b.width, b.decimals, b.length, b.position, b.options | extraOptions);
}

void writeFrealInt(std::int32_t n) {
  FrealBlock& b = FREAL();
  WRITI4(n, b.width, b.length, b.position, b.options);
}

// XFREAL conversions: INITCH, the conversion, the 1-based position back into the block.
std::int16_t textOffset = 0;
// INITCH binds textOffset in the format state and returns before the conversion advances it, which
// is why that offset has file lifetime. The block's position is updated after the conversion, so
// successive calls continue along the text.
template <class Convert>
int textConvert(std::span<char> text, Convert convert) {
  INITCH(text);
  int result = convert();
  XFREAL().position = static_cast<std::int16_t>(textOffset + 1);
  return result;
}

}  // namespace

std::span<char> convReportLine() { return std::span<char>(B1().line); }

std::string_view convScreenBuffer() {
  return std::string_view(screenBuffer.data(), screenBuffer.size());
}

int XWRITR(const double& value, std::int16_t W, std::int16_t D, std::int16_t& length,
           std::int16_t& position, int options, bool maxPrecision, int P) {
  int flags = writeFlags(options) | (maxPrecision ? ConvFlag::MaxPrecision : 0);
  return place(options, length, position, [&](std::span<char> out, std::int16_t& p) {
    // inicon must come first: it binds out and p, and conver then advances p, from which place
    // computes the length.
    inicon(flags, W, D, out, p, P);
    conver(value);
  });
}

int DWRITR(const double& value, std::int16_t W, std::int16_t D, std::int16_t& length,
           std::int16_t& position, int options) {
  return XWRITR(value, W, D, length, position, options, false, 14);
}

int WRITI4(std::int32_t n, std::int16_t W, std::int16_t& length, std::int16_t& position,
           int options) {
  // Show, Line and BlankAfter are handled in place and never reach the format flags.
  int flags = writeFlags(options & 0x8F);
  return place(options, length, position, [&](std::span<char> out, std::int16_t& p) {
    inicon(flags, W, 0, out, p, 14);
    conint(n);
  });
}

// The program's width is looked up at each call, so value must have the width in force at that
// moment.
void FWRITX(const void* value) { FWRITD(readValue(value, programValues8())); }

int WRITF8(const void* value, std::int16_t W, std::int16_t D, std::int16_t& position,
           int options, bool is8) {
  std::int16_t length = 0;
  return DWRITR(readValue(value, is8), W, D, length, position, options);
}

void FWRITR(const float& x) { writeFreal(dblen(x), 0); }
void FWRITD(const double& x) { writeFreal(x, 0); }
void DWRITS(const double& x) { writeFreal(x, WriteOption::Line); }
void FWRITS(const float& x) { writeFreal(dblen(x), WriteOption::Line); }
void FWRTI4(std::int32_t n) { writeFrealInt(n); }
void FWRITI(std::int16_t n) { writeFrealInt(n); }
void WRITIN(std::int16_t n) { writeFrealInt(n); }
void WRTIN2(std::int16_t n) { writeFrealInt(n); }

int WRITEI(std::int32_t n, std::int16_t W, std::int16_t& position, int options) {
  std::int16_t length = 0;
  return WRITI4(n, W, length, position, options);
}

void FWRT04(std::int16_t n) {
  FrealBlock& b = FREAL();
  double x = n;
  std::memcpy(&b.value, &x, sizeof x);
  // Plus, Left, Small and BlankAfter from the block are dropped; 82h is Zeros with Integer. The
  // call goes straight to XWRITR because writeFreal can add options but neither remove them nor
  // ask for maximum precision.
  int options = (b.options & (WriteOption::Show | WriteOption::Line)) | 0x82;
  XWRITR(x, b.width, b.decimals, b.length, b.position, options, true, 14);
}

// Leaves the state bound to text, so text must outlive the conversion that follows. The block's
// position is read here but not changed.
void INITCH(std::span<char> text) {
  XfrealBlock& b = XFREAL();
  textOffset = static_cast<std::int16_t>(b.position - 1);
  inicon(ConvFlag::IntFormat, b.width, b.decimals, text, textOffset, 14);
}

int DWREAL(std::span<char> text, const double& x) {
  return textConvert(text, [&] { return conver(x); });
}

int FWREAL(std::span<char> text, const float& x) {
  double wide = dblen(x);
  return textConvert(text, [&] { return conver(wide); });
}

int WRITE8(std::span<char> text, const void* value) {
  double x = readValue(value, programValues8());
  return DWREAL(text, x);
}

int FWINT4(std::span<char> text, std::int32_t n) {
  return textConvert(text, [&] { return conint(n); });
}

int FWINT(std::span<char> text, std::int16_t n) { return FWINT4(text, n); }

// ---- Data-manager helpers ---------------------------------------------------------------

int FmtReal(const double& value, int flags, int W, int D, std::span<char> buffer, int P) {
  std::int16_t position = 0;
  inicon(flags, W, D, buffer, position, P);
  conver(value);
  // Must precede the return, since the state still refers to the local position.
  releaseState();
  return position;
}

int FmtInt(std::int32_t value, int flags, int W, std::span<char> buffer) {
  std::int16_t position = 0;
  inicon(flags, W, 0, buffer, position, 14);
  conint(value);
  releaseState();
  return position;
}

std::string FmtSpec(int W, int D) {
  // Signs are dropped and D is also reduced modulo 100, so FmtSpec(-8, 103) gives "8.3".
  return std::to_string(std::abs(W) % 100) + "." + std::to_string(std::abs(D) % 100);
}

// Each call overwrites the text returned by the one before, so copy it if two are needed together.
const char* RealText(const double& value, int flags, int W, int D) {
  static char text[40];
  std::memset(text, 0, sizeof text);
  // The conversion sees 39 of the 40 bytes, which keeps the last one for the terminating NUL.
  int n = FmtReal(value, flags, std::clamp(W, 0, 39), D, std::span<char>(text, 39), 14);
  text[std::clamp(n, 0, 39)] = '\0';
  return text;
}

// The result has w characters however few the conversion writes, since the string starts as
// blanks; a negative w gives an empty string.
std::string formatReal(const double& x, int w, int d, int flags, int P) {
  std::string field(static_cast<std::size_t>(std::max(w, 0)), ' ');
  FmtReal(x, flags, w, d, field, P);
  return field;
}

std::string formatReal4(const float& x, int w, int d, int flags, int P) {
  return formatReal(dblen(x), w, d, flags, P);
}

std::string formatFree(const double& x, int w, int P) {
  // Passing w as the decimals too leaves the field width and P to limit the digits, and DelZeros
  // then removes the trailing zeros.
  return formatReal(x, w, w,
                    ConvFlag::LeftJust | ConvFlag::IntFormat | ConvFlag::MaxPrecision |
                        ConvFlag::DelZeros,
                    P);
}

std::string formatInt(std::int32_t n, int w, int flags) {
  std::string field(static_cast<std::size_t>(std::max(w, 0)), ' ');
  FmtInt(n, flags, w, field);
  return field;
}

}  // namespace zor
