// Backend selection, the headless backend and the process exit.
#include "platform/console.h"

#include <cstdlib>

#include "platform/cp437.h"
#include "platform/printer.h"

namespace zor::platform {

namespace {
std::unique_ptr<Console>& current() {
  static std::unique_ptr<Console> backend;
  return backend;
}
bool isHeadless = false;

// US keyboard scan codes of the printable characters and the control keys.
std::uint8_t scanCodeOf(unsigned char ch) {
  static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  static const std::uint8_t firstScan[] = {0x02, 0x10, 0x1E, 0x2B};
  for (int r = 0; r < 4; ++r)
    for (int i = 0; rows[r][i]; ++i)
      if (rows[r][i] == ch || shifted[r][i] == ch) return static_cast<std::uint8_t>(firstScan[r] + i);
  switch (ch) {
    case ' ': return 0x39;
    case 13: return 0x1C;
    case 27: return 0x01;
    case 8: return 0x0E;
    case 9: return 0x0F;
    case 10: return 0x1C;
    default: break;
  }
  if (ch >= 1 && ch <= 26) return scanCodeOf(static_cast<unsigned char>('a' + ch - 1));
  return 0;
}
}  // namespace

std::uint16_t keyWordOf(unsigned char ch) {
  return static_cast<std::uint16_t>(scanCodeOf(ch) << 8 | ch);
}

std::uint16_t HeadlessConsole::waitKey() {
  if (keys.empty()) throw KeysExhausted{};
  std::uint16_t k = keys.front();
  keys.pop_front();
  return k;
}

void HeadlessConsole::typeText(const std::string& text) {
  for (unsigned char c : text) keys.push_back(keyWordOf(c));
}

std::string HeadlessConsole::text(int firstRow, int lastRow) const {
  if (lastRow <= 0) lastRow = screenRows;
  std::string out;
  auto& a = arena();
  for (int r = firstRow; r <= lastRow; ++r) {
    std::string line;
    for (int c = 0; c < 80; ++c) appendUtf8(line, cp437ToUnicode(a.byte(videoBase + static_cast<Linear>(((r - 1) * 80 + c) * 2))));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}

std::string HeadlessConsole::attributes(int row) const {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  auto& a = arena();
  for (int c = 0; c < 80; ++c) {
    std::uint8_t at = a.byte(videoBase + static_cast<Linear>(((row - 1) * 80 + c) * 2 + 1));
    out += hex[at >> 4];
    out += hex[at & 15];
  }
  return out;
}

Console& console() {
  auto& backend = current();
  if (!backend) backend = openTerminal();
  return *backend;
}

std::unique_ptr<Console> setConsole(std::unique_ptr<Console> backend) {
  isHeadless = dynamic_cast<HeadlessConsole*>(backend.get()) != nullptr;
  std::swap(current(), backend);
  return backend;
}

bool headless() { return isHeadless; }

void exitProcess(int code) {
  printer::closeAll();
  if (isHeadless) throw ProgramExit{code & 0xFF};
  if (current()) current()->shutdown();
  std::exit(code & 0xFF);
}

}  // namespace zor::platform
