// Terminal input bytes to BIOS key words (scan code x 256 + character), and mouse reports.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace zor::platform {

inline constexpr std::uint16_t kCtrlBreak = 0x0000;
inline constexpr std::uint16_t kScrollLockKey = 0x8600;  // F12 stands in for Scroll Lock

struct InputEvent {
  enum Kind { kNone, kKey, kMouse, kIncomplete } kind = kNone;
  std::uint16_t key = 0;
  // Mouse: 0-based cell, buttons held after the event, and the button pressed (or -1).
  int column = 0, row = 0, buttons = 0, pressed = -1;
  std::size_t length = 0;  // bytes taken from the input
};

// Decodes the first event of `bytes`. With `final` false an escape sequence that may still
// go on is reported as kIncomplete; with `final` true a lone Esc is the Esc key.
InputEvent decodeInput(const std::string& bytes, bool final);

}  // namespace zor::platform
