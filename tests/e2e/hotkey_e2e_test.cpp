// The hot-key window in a real terminal, over the menu shell: F9 opens it, F5 beeps while
// the output is off, F4 chooses a disk file and F5 then cycles the report style; Esc opens
// the report file and gives the screen back cell for cell; conf_zor carries the settings.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tempdir.h"
#include "tests/support/tmux.h"

namespace {

using zor::testing::TempDir;
using zor::testing::Tmux;

// The cells of a capture with attributes: each character with the colours and modes in
// force, read from the SGR sequences. A blank's foreground cannot be seen, so it is left out.
std::vector<std::string> cells(const std::string& capture) {
  std::vector<std::string> out;
  std::string fg = "39", bg = "49", modes;
  for (std::size_t i = 0; i < capture.size();) {
    if (capture[i] == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = capture.find('m', i);
      std::string params = capture.substr(i + 2, end - i - 2);
      std::vector<std::string> codes;
      std::size_t at = 0;
      while (at <= params.size()) {
        std::size_t semi = params.find(';', at);
        codes.push_back(params.substr(at, semi == std::string::npos ? std::string::npos : semi - at));
        if (semi == std::string::npos) break;
        at = semi + 1;
      }
      for (std::size_t k = 0; k < codes.size(); ++k) {
        const std::string& c = codes[k];
        int n = c.empty() ? 0 : std::stoi(c);
        if (n == 0) fg = "39", bg = "49", modes.clear();
        else if (n == 38 || n == 48) {
          std::string colour = codes[k] + ";" + codes[k + 1] + ";" + codes[k + 2];
          (n == 38 ? fg : bg) = colour;
          k += 2;
        } else if ((n >= 30 && n <= 39) || (n >= 90 && n <= 97)) fg = c;
        else if ((n >= 40 && n <= 49) || (n >= 100 && n <= 107)) bg = c;
        else modes += c + ",";
      }
      i = end + 1;
      continue;
    }
    std::size_t len = 1;
    unsigned char lead = static_cast<unsigned char>(capture[i]);
    if (lead >= 0xF0) len = 4;
    else if (lead >= 0xE0) len = 3;
    else if (lead >= 0xC0) len = 2;
    std::string ch = capture.substr(i, len);
    i += len;
    out.push_back(ch == " " ? ch + "/" + bg + "/" + modes : ch == "\n" ? ch : ch + "/" + fg + "/" + bg + "/" + modes);
  }
  return out;
}

// Waits until the screen shows the given capture again, cell for cell.
bool waitForScreen(const Tmux& tmux, const std::string& want, int timeoutMs = 8000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto wanted = cells(want);
  std::vector<std::string> last;
  while (std::chrono::steady_clock::now() < end) {
    last = cells(tmux.screen(true));
    if (last == wanted) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  std::size_t at = 0;
  while (at < last.size() && at < wanted.size() && last[at] == wanted[at]) ++at;
  ADD_FAILURE() << "the screen did not come back; first different cell " << at << ": got ["
                << (at < last.size() ? last[at] : "") << "] want [" << (at < wanted.size() ? wanted[at] : "")
                << "]\n" << tmux.screen();
  return false;
}

TEST(HotKeyInTmux, DestinationStyleAndTheScreenGivenBack) {
  TempDir dir;
  Tmux tmux(std::string(ZOR_BIN_DIR) + "/zor", dir.path(), 80, 25, "ZOR=");
  ASSERT_TRUE(tmux.waitFor("MAIN MENU"));
  ASSERT_TRUE(tmux.waitFor("ZOR:VELANDRIKA"));
  const std::string before = tmux.screen(true);

  tmux.send("F9");
  ASSERT_TRUE(tmux.waitFor("F10 - review data specs"));
  EXPECT_NE(tmux.screen().find("M O U S E"), std::string::npos);
  ASSERT_TRUE(tmux.waitFor("│ F4  - output: OFF            │"));
  ASSERT_TRUE(tmux.waitFor("│ F5  - report style:  OFF     │"));
  // Output off: F5 beeps (the terminal bell, which tmux flags) and the style stays.
  auto bellFlag = [&] { return tmux.run("display-message -p -t 0 '#{window_bell_flag}'"); };
  EXPECT_EQ(bellFlag(), "0\n");
  tmux.send("F5");
  bool rang = false;
  for (int i = 0; i < 200 && !rang; ++i) {
    rang = bellFlag() == "1\n";
    if (!rang) std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  EXPECT_TRUE(rang);
  EXPECT_NE(tmux.screen().find("│ F5  - report style:  OFF     │"), std::string::npos);
  tmux.send("F4");
  ASSERT_TRUE(tmux.waitFor("│ F4  - output: DISK           │"));
  ASSERT_TRUE(tmux.waitFor("│ F5  - report style: BRIEF    │"));
  tmux.send("F5");
  ASSERT_TRUE(tmux.waitFor("│ F5  - report style: SHORT    │"));
  tmux.send("F5");
  ASSERT_TRUE(tmux.waitFor("│ F5  - report style: MEDIUM   │"));

  // Closing opens the disk report file: its name, then the job header.
  tmux.send("Escape");
  ASSERT_TRUE(tmux.waitFor(" Enter name of output for PRINTER "));
  tmux.send("report.txt", true);
  tmux.send("Enter");
  ASSERT_TRUE(tmux.waitFor(" Enter file header for report.txt"));
  tmux.send("Enter");
  EXPECT_TRUE(waitForScreen(tmux, before));
  EXPECT_TRUE(std::filesystem::exists("report.txt"));

  tmux.send("Escape");
  EXPECT_EQ(tmux.waitExit(), 0);
  std::string conf = TempDir::read("conf_zor");
  ASSERT_GE(conf.size(), 5u * 81);
  EXPECT_EQ(conf.substr(4 * 81 + 5, 5), "    2");   // output destination: disk file
  EXPECT_EQ(conf.substr(4 * 81 + 25, 5), "    3");  // report style: MEDIUM
}

}  // namespace
