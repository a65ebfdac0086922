// The selection-conditions viewer. It reads the few fields it shows at their fixed places
// in the container: the kind in the file header, the header text of section 1 at 48, and
// from 512 the selection head, from whose counts the place of the condition text follows.
#include "companions/sv/sv.h"

#include <cstdint>
#include <string>

#include "library/scrutil.h"
#include "library/viewsvc.h"

namespace zor::sv {

namespace {

constexpr int kNotZor = 6, kNotSelection = 7;
constexpr std::int32_t kSelKind = -9874;
constexpr std::uint32_t kHeaderText = 48, kSelHead = 512;

struct Failure {
  int code;
};

// The file's handle, closed on every way out.
struct File {
  int handle = -1;
  ~File() { ToolCloseFile(handle); }
};

std::int32_t le32(const unsigned char* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
int le16(const unsigned char* p) { return p[0] | p[1] << 8; }

struct Shown {
  std::string header, condition;
  bool include = true;
};

void readAt(int handle, void* into, std::uint32_t offset, std::uint32_t count) {
  if (ToolReadAt(handle, into, offset, count) != 0) throw Failure{kToolRead};
}

std::string trimmed(const char* text, int n) {
  std::string s(text, static_cast<std::size_t>(n));
  return s.substr(0, static_cast<std::size_t>(ToolTrimLen(s)));
}

Shown readSelection(int handle) {
  unsigned char head[40];
  readAt(handle, head, 0, sizeof head);
  if (std::string(reinterpret_cast<char*>(head), 4) != "ZOR ") throw Failure{kNotZor};
  if (le32(head + 4) != kSelKind) throw Failure{kNotSelection};
  std::int32_t width = le32(head + 16);
  char header[80];
  readAt(handle, header, kHeaderText, sizeof header);
  unsigned char sel[10];
  readAt(handle, sel, kSelHead, sizeof sel);
  int n = le16(sel + 4), m = le16(sel + 6);
  // Counts outside the record's areas would place the text anywhere: a damaged file.
  if ((width != 4 && width != 8) || n < 1001 || n > 1152 || m < 1 || m > 152) throw Failure{kToolRead};
  char text[152];
  readAt(handle, text, kSelHead + 10 + static_cast<std::uint32_t>((n - 1001) * width + (m - 1) * 2), sizeof text);
  Shown shown;
  shown.header = trimmed(header, sizeof header);
  shown.condition = trimmed(text, sizeof text);
  shown.include = sel[2] != 0;  // the include byte; the byte after it means nothing
  return shown;
}

void at(int row, int column, int colour, std::string_view text) {
  SETATT(ToolColour(colour));
  CUP(row, column);
  ToolWriteText(text);
}

// A double-line frame in colour entry 4.
void SvFrame(int row, int column, int width, int height) {
  SETATT(ToolColour(4));
  ToolFrame(row, column, width, height, 2);
}

void show(const std::string& name, const Shown& shown) {
  int lines = ScreenLines();
  ToolClearScreen();
  SvFrame(1, 1, 80, lines);
  at(1, 26, 6, " SELECTION CONDITIONS VIEWER ");
  at(lines, 59, 6, " press <esc> to exit ");
  at(3, 3, 1, "File name: ");
  at(3, 14, 2, std::string_view(name).substr(0, 66));
  int row = 5;
  if (!shown.header.empty()) {
    at(row, 3, 1, "Header: ");
    if (shown.header.size() <= 68) {
      at(row, 11, 2, shown.header);
    } else {
      at(++row, 3, 2, shown.header.substr(0, 77));  // within the frame
    }
    row += 2;
  }
  at(row, 3, 1, shown.include ? "INCLUDE IF: " : "EXCLUDE IF: ");
  const std::string& text = shown.condition;
  if (text.size() <= 64) {
    at(row, 15, 2, text);
  } else {
    at(row + 1, 3, 2, text.substr(0, 76));
    if (text.size() > 76) at(row + 2, 3, 2, text.substr(76));
  }
}

}  // namespace

int SvMain(const std::string& typed) {
  ToolSetMessages(ToolCommonMessages(true));
  if (!ToolStart(!typed.empty(), " To call ZOR: SELECT VIEWER, enter: ZOR_SV filename")) return 0;
  std::string name = ToolDefaultExt(typed, ".sel");
  File file;
  int error = 0;
  try {
    // Opened for reading only, so that a read-only file can be shown.
    if (ToolOpenFile(file.handle, name, true) != 0) throw Failure{kToolOpen};
    show(name, readSelection(file.handle));
    while (ToolGetKey() != 27) {
    }
  } catch (const Failure& failure) {
    error = failure.code;
  }
  if (error) ToolErrorLine(error);
  ToolCloseFile(file.handle);
  ToolEnd();
  return 0;
}

}  // namespace zor::sv
