// CP437, the character set of the suite's screens and files, as Unicode.
#pragma once
#include <cstdint>
#include <string>

namespace zor::platform {

// Unicode code point of CP437 byte b (01h-1Fh and 7Fh as their screen glyphs; 00h a blank).
char32_t cp437ToUnicode(std::uint8_t b);
// UTF-8 text of CP437 byte b.
std::string cp437ToUtf8(std::uint8_t b);
// CP437 byte of a Unicode code point, or '?' when it has none.
std::uint8_t unicodeToCp437(char32_t c);
void appendUtf8(std::string& out, char32_t c);

}  // namespace zor::platform
