// Decoding of xterm/tmux input into BIOS key words.
#include "platform/keys.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/console.h"

namespace zor::platform {

namespace {

// Scan codes of F1..F10 in the four shift states, and of the cursor keys plain / Ctrl / Alt.
constexpr std::uint8_t kFunctionBase[4] = {0x3B, 0x54, 0x5E, 0x68};  // plain, Shift, Ctrl, Alt
constexpr std::uint8_t kF11[4] = {0x85, 0x87, 0x89, 0x8B};
constexpr std::uint8_t kF12[4] = {0x86, 0x88, 0x8A, 0x8C};

struct CursorKey {
  char id;              // final byte or "~" number as letter
  std::uint8_t plain, ctrl, alt;
};
// 'A' up, 'B' down, 'C' right, 'D' left, 'H' home, 'F' end, '2' ins, '3' del, '5' pgup, '6' pgdn
constexpr CursorKey kCursorKeys[] = {
    {'A', 0x48, 0x8D, 0x98}, {'B', 0x50, 0x91, 0xA0}, {'C', 0x4D, 0x74, 0x9D},
    {'D', 0x4B, 0x73, 0x9B}, {'H', 0x47, 0x77, 0x97}, {'F', 0x4F, 0x75, 0x9F},
    {'2', 0x52, 0x92, 0xA2}, {'3', 0x53, 0x93, 0xA3}, {'5', 0x49, 0x84, 0x99},
    {'6', 0x51, 0x76, 0xA1}};

// xterm modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...) to 0 plain, 1 Shift, 2 Ctrl, 3 Alt.
int shiftIndex(int modifier) {
  if (modifier <= 1) return 0;
  int bits = modifier - 1;
  if (bits & 4) return 2;
  if (bits & 2) return 3;
  if (bits & 1) return 1;
  return 0;
}

std::uint16_t cursorWord(char id, int modifier) {
  for (const auto& k : kCursorKeys) {
    if (k.id != id) continue;
    int s = shiftIndex(modifier);
    std::uint8_t scan = s == 2 ? k.ctrl : s == 3 ? k.alt : k.plain;
    // Plain cursor keys carry E0h on enhanced keyboards; the suite reads the 00h form.
    return static_cast<std::uint16_t>(scan << 8);
  }
  return 0xFFFF;
}

std::uint16_t functionWord(int n, int modifier) {  // n = 1..12
  int s = shiftIndex(modifier);
  std::uint8_t scan = n <= 10 ? static_cast<std::uint8_t>(kFunctionBase[s] + n - 1) : n == 11 ? kF11[s] : kF12[s];
  return static_cast<std::uint16_t>(scan << 8);
}

// Alt + a character: scan code with character 0.
std::uint16_t altWord(unsigned char ch) {
  if (ch >= '1' && ch <= '9') return static_cast<std::uint16_t>((0x78 + ch - '1') << 8);
  if (ch == '0') return 0x8100;
  if (ch == '-') return 0x8200;
  if (ch == '=') return 0x8300;
  std::uint16_t w = keyWordOf(static_cast<unsigned char>(std::tolower(ch)));
  return static_cast<std::uint16_t>(w & 0xFF00);
}

std::uint16_t plainWord(unsigned char ch) {
  switch (ch) {
    case 3: return 0x2E03;                 // Ctrl-C
    case 0x7F:
    case 8: return 0x0E08;                 // Backspace
    case 13:
    case 10: return 0x1C0D;                // Enter
    case 9: return 0x0F09;
    case 27: return 0x011B;
    case 0: return 0x0300;                 // Ctrl-@ / Ctrl-2
    default: return keyWordOf(ch);
  }
}

// "~" sequences: number -> key.
std::uint16_t tildeWord(int number, int modifier) {
  switch (number) {
    case 1: case 7: return cursorWord('H', modifier);
    case 4: case 8: return cursorWord('F', modifier);
    case 2: return cursorWord('2', modifier);
    case 3: return cursorWord('3', modifier);
    case 5: return cursorWord('5', modifier);
    case 6: return cursorWord('6', modifier);
    case 11: case 12: case 13: case 14: return functionWord(number - 10, modifier);
    case 15: return functionWord(5, modifier);
    case 17: case 18: case 19: case 20: case 21: return functionWord(number - 11, modifier);
    case 23: case 24: return functionWord(number - 12, modifier);
    default: return 0xFFFF;
  }
}

}  // namespace

InputEvent decodeInput(const std::string& bytes, bool final) {
  InputEvent ev;
  if (bytes.empty()) return ev;
  auto u = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (u(0) != 27) {
    ev.kind = InputEvent::kKey;
    ev.length = 1;
    ev.key = plainWord(u(0));
    return ev;
  }
  if (bytes.size() == 1) {
    if (!final) {
      ev.kind = InputEvent::kIncomplete;
      return ev;
    }
    ev.kind = InputEvent::kKey;
    ev.length = 1;
    ev.key = 0x011B;
    return ev;
  }
  unsigned char second = u(1);
  if (second == 'O' || second == '[') {
    // CSI or SS3: parameters then a final byte in 40h..7Eh.
    std::size_t i = 2;
    bool sgrMouse = second == '[' && i < bytes.size() && bytes[i] == '<';
    if (sgrMouse) ++i;
    std::vector<int> params;
    int value = -1;
    for (; i < bytes.size(); ++i) {
      unsigned char c = u(i);
      if (std::isdigit(c)) {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      } else if (c == ';') {
        params.push_back(value < 0 ? 1 : value);
        value = -1;
      } else {
        break;
      }
    }
    if (i >= bytes.size()) {
      ev.kind = final ? InputEvent::kKey : InputEvent::kIncomplete;
      if (final) {  // a broken sequence: Esc, the rest arrives as keys
        ev.length = 1;
        ev.key = 0x011B;
      }
      return ev;
    }
    if (value >= 0) params.push_back(value);
    unsigned char fin = u(i);
    ev.length = i + 1;
    int modifier = params.size() >= 2 ? params[1] : 1;
    if (sgrMouse && (fin == 'M' || fin == 'm') && params.size() >= 3) {
      ev.kind = InputEvent::kMouse;
      int b = params[0];
      ev.column = params[1] - 1;
      ev.row = params[2] - 1;
      int button = b & 3;
      bool motion = b & 32;
      bool wheel = b & 64;
      if (wheel) {
        ev.kind = InputEvent::kKey;
        ev.key = (b & 1) ? 0x5000 : 0x4800;
        return ev;
      }
      static const int bit[3] = {1, 4, 2};  // left, middle, right
      if (fin == 'M' && !motion && button < 3) {
        ev.pressed = button == 0 ? 0 : button == 2 ? 1 : 2;
        ev.buttons = bit[button];
      } else if (fin == 'M' && button < 3) {
        ev.buttons = bit[button];
      }
      return ev;
    }
    ev.kind = InputEvent::kKey;
    std::uint16_t w = 0xFFFF;
    if (fin == '~') {
      w = tildeWord(params.empty() ? 0 : params[0], modifier);
    } else if (fin >= 'P' && fin <= 'S') {
      w = functionWord(fin - 'P' + 1, modifier);
    } else if (fin == 'Z') {
      w = 0x0F00;  // Shift-Tab
    } else if (fin == 'M' && second == 'O') {
      w = 0x1C0D;  // keypad Enter
    } else {
      w = cursorWord(static_cast<char>(fin), modifier);
    }
    if (w == 0xFFFF) {
      ev.kind = InputEvent::kNone;  // unknown sequence: dropped
    } else {
      ev.key = w;
    }
    return ev;
  }
  // Esc + key: Alt + key.
  ev.kind = InputEvent::kKey;
  ev.length = 2;
  if (second == 27) {
    ev.length = 1;
    ev.key = 0x011B;
  } else if (second < 32 || second == 0x7F) {
    ev.key = second == 0x7F || second == 8 ? 0x0E00 : static_cast<std::uint16_t>(plainWord(second) & 0xFF00);
  } else {
    ev.key = altWord(second);
  }
  return ev;
}

}  // namespace zor::platform
