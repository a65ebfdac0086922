// The viewer programs' common services (see viewsvc.h).
#include "library/viewsvc.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "library/brkcap.h"
#include "library/conv.h"
#include "library/scrutil.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace zor {

namespace {

constexpr std::uint8_t kColourDefaults[8] = {0, 0x70, 0x79, 0x74, 0x7F, 0x17, 0x07, 0x07};
constexpr std::uint8_t kMonoDefaults[8] = {0, 0x07, 0x0F, 0x0F, 0x07, 0x70, 0x70, 0x07};

std::uint8_t colours[8] = {0, 0x70, 0x79, 0x74, 0x7F, 0x17, 0x07, 0x07};
std::vector<std::string> messages;

constexpr int kConfLine6 = 405;  // five 81-byte lines before it
constexpr int kConfLineLength = 79;

// Reads the seven attribute fields (width 4 from column 11) of line 6; false when one fails.
bool readAttributes(const char* line, std::uint8_t (&into)[8]) {
  std::span<const char> field(line, kConfLineLength);
  std::int16_t start = 11;
  for (int entry = 1; entry <= 7; ++entry) {
    bool ok = false;
    std::int16_t value = GETINT(field, start, 4, &ok);
    if (!ok) return false;
    into[entry] = static_cast<std::uint8_t>(value);
  }
  return true;
}

}  // namespace

std::uint8_t& ToolColour(int entry) { return colours[std::clamp(entry, 1, 7)]; }

void ToolLoadColours() {
  const auto& defaults = MONOCH() == 3 ? kMonoDefaults : kColourDefaults;
  std::copy(std::begin(defaults), std::end(defaults), colours);
  int handle = -1;
  if (ToolOpenFile(handle, "conf_zor", true) != 0) return;
  char line[kConfLineLength + 1] = {};
  std::uint8_t read[8] = {};
  if (ToolReadAt(handle, line, kConfLine6, kConfLineLength) == 0 && readAttributes(line, read))
    std::copy(read + 1, read + 8, colours + 1);
  ToolCloseFile(handle);
}

std::vector<std::string> ToolCommonMessages(bool selectionViewer) {
  return {" Missing file name in command line.",
          " Cannot open file.",
          " Cannot read from file - probably is corrupted.",
          selectionViewer ? " Memory allocation error." : " Insufficient DOS work space.",
          " Use ZOR: DATA MANAGMENT to review text values in this file.",
          selectionViewer ? " This is not ZOR data file." : " This is not a ZOR data file.",
          selectionViewer ? " This is not ZOR/3 data file." : " This is not a ZOR/3 data file.",
          selectionViewer ? " This option is not now available." : " This option is not available now.",
          " Cannot write to file."};
}

void ToolSetMessages(std::vector<std::string> table) { messages = std::move(table); }

const std::string& ToolMessage(int n) {
  static const std::string none;
  if (n < 1 || n > static_cast<int>(messages.size())) return none;
  return messages[static_cast<std::size_t>(n - 1)];
}

void ToolFillRows(int row, int column, int width, int rows, int attr) {
  CLSATT(row, column, width, rows, attr);
}

void ToolClearScreen() { ToolFillRows(1, 1, 80, ScreenLines(), ToolColour(1)); }

void ToolWindow(int row, int column, int width, int height, int style) {
  ToolFillRows(row, column, width, height, ToolColour(5));
  SETATT(ToolColour(5));
  ToolFrame(row, column, width, height, style);
}

void ToolFrame(int row, int column, int width, int height, int style) {
  // top-left, top-right, bottom-left, bottom-right, vertical, horizontal
  static constexpr int kSingle[6] = {218, 191, 192, 217, 179, 196};
  static constexpr int kDouble[6] = {201, 187, 200, 188, 186, 205};
  const int* c = style == 1 ? kSingle : kDouble;
  ToolHorzEdge(c[0], c[5], c[1], row, column, width);
  ToolHorzEdge(c[2], c[5], c[3], row + height - 1, column, width);
  ToolVertEdge(c[0], c[4], c[2], row, column, height);
  ToolVertEdge(c[1], c[4], c[3], row, column + width - 1, height);
}

void ToolHorzEdge(int first, int middle, int last, int row, int column, int length) {
  CUP(row, column);
  WRITCH(first);
  for (int i = 0; i < length - 2; ++i) WRITCH(middle);
  WRITCH(last);
}

void ToolVertEdge(int first, int middle, int last, int row, int column, int length) {
  CUPCH(row, column, first);
  for (int i = 1; i < length - 1; ++i) CUPCH(row + i, column, middle);
  CUPCH(row + length - 1, column, last);
}

void ToolWriteText(std::string_view text) { ToolWriteCount(text, static_cast<int>(text.size())); }

void ToolWriteCount(std::string_view text, int n) {
  n = std::min(n, static_cast<int>(text.size()));
  for (int i = 0; i < n; ++i) WRITCH(static_cast<unsigned char>(text[static_cast<std::size_t>(i)]));
}

void ToolDosText(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

int ToolErrorLine(int n) {
  int last = ScreenLines();
  int attr = (ToolColour(3) & 7) << 4;
  ToolFillRows(last, 1, 80, 1, attr);
  SETATT(attr);
  CUP(last, 1);
  ToolWriteCount(ToolMessage(n) + " (press any key)", 80);
  return ToolGetKey();
}

int ToolGetKey() {
  std::uint16_t word = I16A0();
  int ch = word & 0xFF;
  return ch != 0 ? ch : -(word >> 8);
}

bool ToolStart(bool haveName, std::string_view usage) {
  if (!haveName) {
    ToolDosText(std::string(usage) + "\n");
    return false;
  }
  ToolLoadColours();
  SETCEH();
  JUMPXY(1, ScreenLines() + 1);
  ToolClearScreen();
  return true;
}

void ToolEnd() {
  ToolFillRows(1, 1, 80, ScreenLines(), 0x07);
  JUMPXY(1, 1);
}

int ToolProgram(int argc, char** argv, int (*viewer)(const std::string& name)) {
  std::string name = argc > 1 ? argv[1] : "";
  try {
    viewer(name);
  } catch (const platform::BadAddress& bad) {
    platform::console().shutdown();
    std::fprintf(stderr, "ZOR: bad memory address %08X\n", bad.address);
    return 0;
  }
  if (!name.empty()) platform::console().shutdown();
  return 0;
}

int ToolOpenFile(int& handle, const std::string& name, bool readOnly) {
  int error = 0;
  handle = platform::dos::open(name, readOnly ? 0 : 2, error);
  if (handle >= 0 && !platform::dos::regularFile(handle)) {  // a viewer reads files, never devices
    platform::dos::close(handle, error);
    handle = -1;
  }
  return handle < 0 ? kToolOpen : 0;
}

void ToolCloseFile(int& handle) {
  if (handle < 0) return;
  int error = 0;
  platform::dos::close(handle, error);
  handle = -1;
}

std::int64_t ToolFileLength(int handle) {
  int error = 0;
  return platform::dos::seek(handle, 0, 2, error);
}

int ToolReadAt(int handle, void* buffer, std::int64_t offset, std::uint32_t count) {
  if (count == 0) return 0;
  int error = 0;
  if (platform::dos::seek(handle, offset, 0, error) < 0) return kToolRead;
  return platform::dos::read(handle, buffer, count, error) == count && error == 0 ? 0 : kToolRead;
}

int ToolWriteAt(int handle, const void* buffer, std::int64_t offset, std::uint32_t count) {
  if (count == 0) return 0;
  int error = 0;
  if (platform::dos::seek(handle, offset, 0, error) < 0) return kToolWrite;
  return platform::dos::write(handle, buffer, count, error) == count && error == 0 ? 0 : kToolWrite;
}

int ToolTrimLen(std::string_view text) {
  int n = static_cast<int>(text.size());
  while (n > 0 && (text[static_cast<std::size_t>(n - 1)] == ' ' || text[static_cast<std::size_t>(n - 1)] == '\0')) --n;
  return n;
}

namespace {

// Keeps the cursor inside the text: not past its end nor past the field's last cell. The
// text ends after its last non-blank character or after the last character typed, whichever
// is later, so a blank typed at the end stays and the next character follows it.
int ToolFixCursor(int position, const std::string& text, int typedEnd) {
  int n = static_cast<int>(text.size());
  return std::clamp(position, 0, std::min(std::max(ToolTrimLen(text), typedEnd), n - 1));
}

void showField(int row, int column, int width, const std::string& text) {
  int n = static_cast<int>(text.size());
  for (int i = 0; i < n; ++i) CUPCH(row + i / width, column + i % width, static_cast<unsigned char>(text[static_cast<std::size_t>(i)]));
  CUPCH(row + (n - 1) / width, column + (n - 1) % width + 1, 17);
}

}  // namespace

int ToolEditLine(bool fresh, int row, int column, int width, std::string& text) {
  static bool insert = true;
  int n = static_cast<int>(text.size());
  if (n <= 0 || width <= 0) return 13;
  int typedEnd = 0;  // just after the last character typed (0: none since the last clear)
  int position = ToolFixCursor(ToolTrimLen(text), text, typedEnd);
  for (;;) {
    showField(row, column, width, text);
    JUMPXY(column + position % width, row + position / width);
    int key = ToolGetKey();
    auto at = [&](int i) -> char& { return text[static_cast<std::size_t>(i)]; };
    if (key == 13 || key == 27) return key;
    if (key >= 32 && key != 127) {
      if (fresh) text.assign(static_cast<std::size_t>(n), ' '), position = 0, typedEnd = 0;
      int end = std::max(ToolTrimLen(text), typedEnd);
      if (insert && end < n) {
        text.insert(static_cast<std::size_t>(position), 1, static_cast<char>(key));
        text.resize(static_cast<std::size_t>(n));
        ++position;
        typedEnd = std::max(end + 1, position);
      } else if (!insert) {
        at(position) = static_cast<char>(key);
        ++position;
        typedEnd = std::max(typedEnd, position);
      }
    } else if (key == 8) {
      if (position > 0) {
        text.erase(static_cast<std::size_t>(position - 1), 1);
        text.push_back(' ');
        --position;
        if (typedEnd > 0) --typedEnd;
      }
    } else if (key == 127) {
      text.assign(static_cast<std::size_t>(n), ' ');
      position = 0;
      typedEnd = 0;
    } else if (key < 0) {
      int scan = -key;
      int rowStart = position - position % width;
      switch (scan) {
        case 83:
          text.erase(static_cast<std::size_t>(position), 1);
          text.push_back(' ');
          if (position < typedEnd) --typedEnd;
          break;
        case 82: insert = !insert; break;
        case 71: position = 0; break;
        case 79: position = std::max(ToolTrimLen(text), typedEnd); break;
        case 75: --position; break;
        case 77: ++position; break;
        case 72: position -= width; break;
        case 80: position += width; break;
        case 115: position = rowStart; break;
        case 116: position = rowStart + width - 1; break;
        default: return scan;
      }
    }
    fresh = false;
    position = ToolFixCursor(position, text, typedEnd);
  }
}

std::string ToolDefaultExt(const std::string& name, std::string_view extension) {
  std::size_t nameStart = name.find_last_of("/\\:");
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  std::size_t point = name.find('.', nameStart);
  if (point == std::string::npos) return name + std::string(extension);
  if (point + 1 == name.size()) return name.substr(0, point) + std::string(extension);
  return name;
}

}  // namespace zor
