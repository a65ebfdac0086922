// Key scripts for the key reader's tests: plain characters stand for themselves, named keys
// go in angle brackets ("ab<Left><Del>c<Enter>").
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "library/noecho.h"
#include "platform/console.h"

namespace zor::testing {

inline std::vector<std::uint16_t> keyScript(std::string_view script) {
  static const std::map<std::string, std::uint16_t, std::less<>> named = {
      {"Home", 0x4700},     {"End", 0x4F00},       {"Left", 0x4B00},    {"Right", 0x4D00},
      {"Up", 0x4800},       {"Down", 0x5000},      {"PgUp", 0x4900},    {"PgDn", 0x5100},
      {"Ins", 0x5200},      {"Del", 0x5300},       {"BS", 0x0E08},      {"CtrlBS", 0x0E7F},
      {"Enter", 0x1C0D},    {"CtrlEnter", 0x1C0A}, {"Esc", 0x011B},     {"Tab", 0x0F09},
      {"CtrlG", 0x2207},    {"CtrlA", 0x1E01},     {"CtrlLeft", 0x7300}, {"CtrlEnd", 0x7500},
      {"CtrlHome", 0x7700}, {"F1", 0x3B00},        {"F9", 0x4300},      {"F10", 0x4400},
      {"CtrlC", 0x2E03},    {"Break", 0x0000},     {"AltF3", 0x6A00},
  };
  std::vector<std::uint16_t> words;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '<') {
      std::size_t end = script.find('>', i);
      auto it = named.find(script.substr(i + 1, end - i - 1));
      if (end == std::string_view::npos || it == named.end()) {
        ADD_FAILURE() << "unknown key in script: " << script.substr(i);
        return words;
      }
      words.push_back(it->second);
      i = end;
    } else {
      words.push_back(platform::keyWordOf(static_cast<unsigned char>(script[i])));
    }
  }
  return words;
}

inline void pushScript(platform::HeadlessConsole* con, std::string_view script) {
  for (std::uint16_t w : keyScript(script)) con->keys.push_back(w);
}

// The bytes of `calls` NOECHO calls over the keys queued; none may be left over.
inline std::vector<int> noechoBytes(platform::HeadlessConsole* con, std::string_view script, int calls) {
  std::vector<int> bytes;
  for (int i = 0; i < calls; ++i) {
    int key = -1;
    NOECHO(key);
    bytes.push_back(key);
  }
  EXPECT_TRUE(con->keys.empty()) << script << ": keys left over";
  return bytes;
}

// The reader's state as a program starts: fresh key, no hooks, no services.
inline void resetKeyReader() {
  NOECHC() = NoechcBlock{};
  FNOECH() = FnoechBlock{};
  NOCHXX() = NochxxBlock{};
  LXLY01() = Lxly01Block{};
  LASTCH() = 0;
}

}  // namespace zor::testing
