#include "platform/keys.h"

#include <gtest/gtest.h>

#include <cstdio>

using zor::platform::decodeInput;
using zor::platform::InputEvent;

namespace {
struct KeyCase {
  const char* bytes;
  std::uint16_t word;
};
std::string hex(std::uint16_t w) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", w);
  return b;
}
}  // namespace

TEST(KeyDecoding, TerminalBytesToBiosWords) {
  const KeyCase cases[] = {
      {"r", 0x1372}, {"R", 0x1352}, {"a", 0x1E61}, {"1", 0x0231}, {" ", 0x3920},
      {"\r", 0x1C0D}, {"\t", 0x0F09}, {"\x7f", 0x0E08}, {"\x08", 0x0E08},
      {"\x03", 0x2E03}, {"\x01", 0x1E01}, {"\x1a", 0x2C1A},
      {"\x1bOP", 0x3B00}, {"\x1bOQ", 0x3C00}, {"\x1bOR", 0x3D00}, {"\x1bOS", 0x3E00},
      {"\x1b[11~", 0x3B00}, {"\x1b[15~", 0x3F00}, {"\x1b[17~", 0x4000}, {"\x1b[18~", 0x4100},
      {"\x1b[19~", 0x4200}, {"\x1b[20~", 0x4300}, {"\x1b[21~", 0x4400},
      {"\x1b[1;2P", 0x5400}, {"\x1b[21;2~", 0x5D00}, {"\x1b[1;5P", 0x5E00}, {"\x1b[21;5~", 0x6700},
      {"\x1b[1;3P", 0x6800}, {"\x1b[1;3R", 0x6A00}, {"\x1b[21;3~", 0x7100},
      {"\x1b[23~", 0x8500}, {"\x1b[24~", 0x8600},
      {"\x1b[A", 0x4800}, {"\x1b[B", 0x5000}, {"\x1b[C", 0x4D00}, {"\x1b[D", 0x4B00},
      {"\x1bOA", 0x4800}, {"\x1bOD", 0x4B00},
      {"\x1b[H", 0x4700}, {"\x1b[F", 0x4F00}, {"\x1b[1~", 0x4700}, {"\x1b[4~", 0x4F00},
      {"\x1bOH", 0x4700}, {"\x1bOF", 0x4F00},
      {"\x1b[5~", 0x4900}, {"\x1b[6~", 0x5100}, {"\x1b[2~", 0x5200}, {"\x1b[3~", 0x5300},
      {"\x1b[1;5H", 0x7700}, {"\x1b[1;5F", 0x7500}, {"\x1b[1;5D", 0x7300}, {"\x1b[1;5C", 0x7400},
      {"\x1b[1;5A", 0x8D00}, {"\x1b[1;5B", 0x9100}, {"\x1b[5;5~", 0x8400}, {"\x1b[6;5~", 0x7600},
      {"\x1b[Z", 0x0F00},
      {"\x1b" "a", 0x1E00}, {"\x1bx", 0x2D00}, {"\x1b" "1", 0x7800}, {"\x1b" "0", 0x8100},
  };
  for (const auto& c : cases) {
    InputEvent ev = decodeInput(c.bytes, true);
    EXPECT_EQ(ev.kind, InputEvent::kKey) << c.bytes + 1;
    EXPECT_EQ(hex(ev.key), hex(c.word)) << "bytes: " << (c.bytes[0] == 27 ? c.bytes + 1 : c.bytes);
    EXPECT_EQ(ev.length, std::string(c.bytes).size());
  }
}

TEST(KeyDecoding, EscapeAloneAndIncompleteSequences) {
  EXPECT_EQ(decodeInput("\x1b", false).kind, InputEvent::kIncomplete);
  InputEvent esc = decodeInput("\x1b", true);
  EXPECT_EQ(esc.key, 0x011B);
  EXPECT_EQ(decodeInput("\x1b[1;5", false).kind, InputEvent::kIncomplete);
  InputEvent two = decodeInput("\x1b\x1b", true);
  EXPECT_EQ(two.key, 0x011B);
  EXPECT_EQ(two.length, 1u);
  EXPECT_EQ(decodeInput("\x1b[99~", true).kind, InputEvent::kNone);
}

TEST(KeyDecoding, SgrMouseReports) {
  InputEvent press = decodeInput("\x1b[<0;10;5M", true);
  EXPECT_EQ(press.kind, InputEvent::kMouse);
  EXPECT_EQ(press.column, 9);
  EXPECT_EQ(press.row, 4);
  EXPECT_EQ(press.pressed, 0);
  EXPECT_EQ(press.buttons, 1);
  InputEvent right = decodeInput("\x1b[<2;1;1M", true);
  EXPECT_EQ(right.pressed, 1);
  InputEvent release = decodeInput("\x1b[<0;10;5m", true);
  EXPECT_EQ(release.pressed, -1);
  EXPECT_EQ(release.buttons, 0);
  InputEvent move = decodeInput("\x1b[<32;12;6M", true);
  EXPECT_EQ(move.pressed, -1);
  EXPECT_EQ(move.column, 11);
  EXPECT_EQ(decodeInput("\x1b[<65;1;1M", true).key, 0x5000);
}
