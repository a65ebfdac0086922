// The text viewer. The file is reached through a window of 16,000 bytes: moving forward
// drops the part before the top line in half-steps, moving back reads 8,000 bytes at a time.
// Positions are kept as file offsets; every byte is fetched through the window.
//
// Line ends: CR LF and CR FF end a line (two bytes), CR followed by Ctrl-Z ends the text; a
// lone CR or a lone LF also ends a line, so that files written on other systems show as lines.
#include "companions/tv/tv.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "library/editln.h"
#include "library/names.h"
#include "library/scrutil.h"
#include "library/viewsvc.h"

namespace zor::tv {

namespace {

constexpr int kCR = 13, kLF = 10, kFF = 12, kSub = 26, kTab = 9;
constexpr int kBackStep = 8000;

// These codes run in the same order as the texts messageTable appends, so a new one needs its text
// at the matching place. kNotFound and kNoSearchText are shown and viewing goes on; the other
// three end the viewer.
constexpr int kNotFound = 10, kNoSearchText = 11, kNotText = 12, kNothing = 13, kLongLine = 14;
constexpr int kEnd = -1;  // key action result: leave the viewer

// Scan codes of the keys the viewer uses.
enum Scan : int {
  // act negates the key before comparing it with these codes: special keys arrive as negative
  // numbers, characters as positive ones.
  kUp = 72, kDown = 80, kPgUp = 73, kPgDn = 81, kCtrlPgUp = 132, kCtrlPgDn = 118,
  kLeft = 75, kRight = 77, kHome = 71, kEndKey = 79, kF3 = 61, kAltS = 31, kF4 = 62,
  kAltR = 19, kF5 = 63, kAltL = 38, kF9 = 67,
};

// Thrown by the window and line code at any depth and caught in run, which leaves the key loop and
// shows the message.
struct Failure {
  int code;
};

// One line of the text as file offsets; length leaves out the line-end bytes, while next already
// lies behind them.
struct Line {
  std::int64_t start = 0;
  int length = 0;
  std::int64_t next = -1;  // -1: the text ends with this line
};

std::vector<std::string> messageTable() {
  auto table = ToolCommonMessages(false);
  table.insert(table.end(), {" Text not found.", " Search text not defined.",
                             " This is probably not a text file.", " Nothing to view.",
                             " Too long line detected - probably this is not a text file."});
  return table;
}

// Holds one viewing session. The place in the text is top_, the offset where the line on row 1
// starts; the key methods change top_ or firstColumn_, and TvDrawPage rebuilds the whole page from
// them. Window moves don't alter top_, so a method may read anywhere through byteAt without losing
// the user's place.
class Viewer {
 public:
  ~Viewer() { ToolCloseFile(handle_); }
  int run(const std::string& name);

 private:
  // --- the window ---
  void readInto(int at, std::int64_t offset, int count);
  void load(std::int64_t offset);
  bool TvSlideForward(std::int64_t anchor);
  void TvSlideBack();
  int byteAt(std::int64_t offset);

  // --- lines ---
  Line TvLineLength(std::int64_t start);
  std::int64_t TvPrevLine(std::int64_t start);  // -1 at the file start
  std::string lineText(const Line& line);
  std::int64_t lastLine();
  void TvCheckText();

  // --- screen ---
  void TvDrawPage();
  void TvStatusLine();
  void TvWriteAt(int row, int column, std::string_view text, int attr);

  // --- keys ---
  int act(int key);
  void TvUp();
  void TvDown();
  void TvPageUp();
  void TvPageDown();
  void TvFirst();
  void TvLast();
  void TvLeft();
  void TvRight();
  void TvHome();
  void TvEnd();
  int TvHelp();
  int TvAskSearch();
  int TvSearch(bool again);
  int TvSearchAgain();
  void TvShowFound();
  bool exitQuestion();

  int handle_ = -1;
  std::string display_;
  std::int64_t length_ = 0;
  // First text column on screen, 1-based and counted after tabs are expanded.
  int firstColumn_ = 1;
  std::vector<char> buffer_;
  // buffer_[0] holds the byte at this file offset, and valid_ bytes from there are usable; the
  // three change together.
  std::int64_t bufferOffset_ = 0;
  int valid_ = 0;
  std::int64_t top_ = 0;
  int lines_ = 25;
  std::string search_;
  // 1-based position of the match in the raw line, with a tab counted as one byte, unlike
  // firstColumn_.
  int matchColumn_ = 1;
  // Width of the widest line on the page last drawn, tabs expanded; TvEnd scrolls by it.
  int longestShown_ = 0;
  // Asks run for a redraw after the key. TvDrawPage clears it, so a method that has drawn the page
  // itself is not drawn over.
  bool redraw_ = true;
};

std::string TvExpandTabs(const std::string& raw) {
  std::string out;
  for (char c : raw) {
    // Tested before a character is added, so a tab met just under the limit can carry the result
    // up to 7 columns past kLongestLine.
    if (static_cast<int>(out.size()) >= kLongestLine) break;
    if (c == kTab) out.append(8, ' ');
    else out.push_back(c);
  }
  return out;
}

// 1-based column of the upper-cased key in text from `from`, letter case ignored; 0 if none.
int TvFindText(const std::string& text, const std::string& key, int from) {
  // Folds only the letters a to z of the text; the key must come in upper case already, as
  // TvSearch prepares it.
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  int n = static_cast<int>(text.size()), k = static_cast<int>(key.size());
  // A key longer than the rest of the text ends the loop at once. An empty key would match at the
  // starting column, so both search commands turn it away beforehand.
  for (int at = std::max(from, 1) - 1; at + k <= n; ++at) {
    int i = 0;
    while (i < k && upper(text[static_cast<std::size_t>(at + i)]) == key[static_cast<std::size_t>(i)]) ++i;
    if (i == k) return at + 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------

void Viewer::readInto(int at, std::int64_t offset, int count) {
  // The 32-bit cast loses nothing, because run caps length_ at 0xFFFFFFFF.
  if (ToolReadAt(handle_, buffer_.data() + at, static_cast<std::uint32_t>(offset),
                 static_cast<std::uint32_t>(count)) != 0)
    throw Failure{kToolRead};
  tvCounters().bytesRead += count;
}

// Replaces the whole window in one read, for jumps where sliding would read everything in between.
// The offset must not lie beyond length_.
void Viewer::load(std::int64_t offset) {
  bufferOffset_ = offset;
  valid_ = static_cast<int>(std::min<std::int64_t>(length_ - offset, kWindowBytes));
  readInto(0, offset, valid_);
  tvCounters().mostHeld = std::max(tvCounters().mostHeld, valid_);
}

// Drops the bytes before the first line end found from halfway to the anchor (never past the
// anchor) and fills the window up from the file. False when nothing could be dropped.
bool Viewer::TvSlideForward(std::int64_t anchor) {
  // The window already reaches the file's end, so there is nothing to add behind it.
  if (bufferOffset_ + valid_ >= length_) return false;
  int limit = static_cast<int>(std::clamp<std::int64_t>(anchor - bufferOffset_, 0, valid_));
  int drop = limit;
  // Starting halfway keeps some text before the anchor for moving up again. With the window at 0
  // and the anchor at 12,000 the scan starts at 6,000; a LF at 6,040 makes the drop 6,041, and the
  // window then starts at offset 6,041.
  for (int i = limit / 2; i < limit; ++i) {
    if (buffer_[static_cast<std::size_t>(i)] == kLF) {
      drop = i + 1;
      break;
    }
    if (buffer_[static_cast<std::size_t>(i)] == kCR) {
      drop = i + 2;
      break;
    }
  }
  // The two bytes assumed for a CR could pass the anchor, so the drop is cut back to it.
  drop = std::min(drop, limit);
  if (drop <= 0) return false;
  std::memmove(buffer_.data(), buffer_.data() + drop, static_cast<std::size_t>(valid_ - drop));
  valid_ -= drop;
  bufferOffset_ += drop;
  int more = static_cast<int>(std::min<std::int64_t>(kWindowBytes - valid_, length_ - (bufferOffset_ + valid_)));
  readInto(valid_, bufferOffset_ + valid_, more);
  valid_ += more;
  tvCounters().mostHeld = std::max(tvCounters().mostHeld, valid_);
  return true;
}

// Moves the window towards the file start and gives up bytes at its far end. A full window at
// 20,000 keeps its first 8,000 bytes, moved up by 8,000, and then covers 12,000 to 28,000. The
// move must come before the read, which overwrites the front of the buffer.
void Viewer::TvSlideBack() {
  if (bufferOffset_ == 0) return;
  int back = static_cast<int>(std::min<std::int64_t>(bufferOffset_, kBackStep));
  int keep = std::min(valid_, kWindowBytes - back);
  std::memmove(buffer_.data() + back, buffer_.data(), static_cast<std::size_t>(keep));
  readInto(0, bufferOffset_ - back, back);
  bufferOffset_ -= back;
  valid_ = back + keep;
  tvCounters().mostHeld = std::max(tvCounters().mostHeld, valid_);
}

// The byte at a file offset, the window moved to hold it; -1 past the file's end.
int Viewer::byteAt(std::int64_t offset) {
  if (offset < 0 || offset >= length_) return -1;
  while (offset < bufferOffset_) TvSlideBack();
  // Dropping up to top_ is tried first, to keep the page in the window. If the window already
  // starts at top_, that drops nothing, and the second try may discard text up to the wanted
  // offset.
  while (offset >= bufferOffset_ + valid_) {
    if (!TvSlideForward(top_) && !TvSlideForward(offset)) load(offset);
  }
  return static_cast<unsigned char>(buffer_[static_cast<std::size_t>(offset - bufferOffset_)]);
}

// Finds the end of the line starting at start. In "ab" CR LF "cd", start 0 gives length 2 and next
// 4; start 4 gives length 2 and next -1, as byteAt returns -1 at the file's end.
Line Viewer::TvLineLength(std::int64_t start) {
  Line line{start, 0, -1};
  for (std::int64_t i = start;; ++i) {
    int c = byteAt(i);
    if (c == kCR || c == kLF) {
      line.length = static_cast<int>(i - start);
      int after = c == kCR ? byteAt(i + 1) : -1;
      if (c == kLF) line.next = i + 1;
      else if (after == kLF || after == kFF) line.next = i + 2;
      else if (after != kSub) line.next = i + 1;
      // A line end that closes the file does not open another, empty line.
      if (line.next >= length_) line.next = -1;
      break;
    }
    if (c < 0) {
      line.length = static_cast<int>(i - start);
      break;
    }
    // Comes after the line-end test, so a line of exactly kLongestLine bytes is still accepted.
    if (i - start >= kLongestLine) throw Failure{kLongLine};
  }
  return line;
}

// Steps over the line end just before start, then scans back to the one before it. In "ab" CR LF
// "cd", start 4 skips both bytes and gives 0. Called with the file length it finds the last line,
// whether or not a line end closes the text.
std::int64_t Viewer::TvPrevLine(std::int64_t start) {
  if (start <= 0) return -1;
  std::int64_t i = start - 1;
  int c = byteAt(i);
  if (c == kLF || c == kFF) i -= i > 0 && byteAt(i - 1) == kCR ? 2 : 1;
  else if (c == kCR) i -= 1;
  while (i >= 0) {
    c = byteAt(i);
    if (c == kLF || c == kFF || c == kCR) break;
    --i;
  }
  return i + 1;
}

std::string Viewer::lineText(const Line& line) {
  std::string text;
  // Goes through byteAt because a line may run past the edge of the window.
  for (int i = 0; i < line.length; ++i) text.push_back(static_cast<char>(byteAt(line.start + i)));
  return text;
}

std::int64_t Viewer::lastLine() {
  std::int64_t last = TvPrevLine(length_);
  return last < 0 ? 0 : last;
}

// Looks at the buffer directly, so load(0) must come first. A zero byte among the first 100 bytes
// counts as proof that the file is not text.
void Viewer::TvCheckText() {
  int n = std::min(valid_, 100);
  if (std::memchr(buffer_.data(), 0, static_cast<std::size_t>(n))) throw Failure{kNotText};
}

// ---------------------------------------------------------------------------------------

void Viewer::TvWriteAt(int row, int column, std::string_view text, int attr) {
  SETATT(attr);
  CUP(row, column);
  ToolWriteCount(text, 81 - column);
}

void Viewer::TvDrawPage() {
  std::int64_t at = top_;
  bool ended = false;
  longestShown_ = 0;
  for (int row = 1; row < lines_; ++row) {
    // Rows below the end of the text are written as blanks too, which wipes what stood there
    // before.
    std::string shown(80, ' ');
    if (!ended) {
      Line line = TvLineLength(at);
      std::string raw = lineText(line);
      int tabs = static_cast<int>(std::count(raw.begin(), raw.end(), static_cast<char>(kTab)));
      // TvExpandTabs turns a tab into eight spaces wherever it stands, so it adds 7 columns to its
      // one byte: 10 bytes with 2 tabs take 24 columns.
      longestShown_ = std::max(longestShown_, line.length + 7 * tabs);
      std::string expanded = TvExpandTabs(raw);
      // Copies the part from firstColumn_ on and leaves the row 80 wide. With firstColumn_ 11 and
      // 30 characters, 20 are copied and 60 blanks remain; a line ending further left stays blank.
      if (static_cast<int>(expanded.size()) >= firstColumn_)
        shown.replace(0, std::min<std::size_t>(80, expanded.size() - static_cast<std::size_t>(firstColumn_ - 1)),
                      expanded, static_cast<std::size_t>(firstColumn_ - 1), 80);
      if (line.next < 0) ended = true;
      else at = line.next;
    }
    TvWriteAt(row, 1, shown, ToolColour(1));
  }
  TvStatusLine();
  redraw_ = false;
}

void Viewer::TvStatusLine() {
  std::string status(80, ' ');
  status.replace(0, 6, " File:");
  std::string tail = "<esc>-exit  F9-Help ";
  status.replace(80 - tail.size(), tail.size(), tail);
  status.replace(7, std::min<std::size_t>(display_.size(), 80 - tail.size() - 8), display_);
  TvWriteAt(lines_, 1, status, ToolColour(5));
}

// ---------------------------------------------------------------------------------------

void Viewer::TvUp() {
  std::int64_t before = TvPrevLine(top_);
  if (before >= 0) top_ = before;
}

void Viewer::TvDown() {
  Line line = TvLineLength(top_);
  if (line.next >= 0) top_ = line.next;
}

void Viewer::TvPageUp() {
  for (int i = 0; i < lines_ - 1 && top_ > 0; ++i) TvUp();
}

void Viewer::TvPageDown() {
  for (int i = 0; i < lines_ - 1; ++i) {
    std::int64_t was = top_;
    TvDown();
    // TvDown leaves top_ alone on the last line, which is the sign to stop; that line may thus
    // reach row 1.
    if (top_ == was) break;
  }
}

void Viewer::TvFirst() {
  if (bufferOffset_ != 0) load(0);
  top_ = 0;
}

void Viewer::TvLast() {
  // Loaded before lastLine is called, which would otherwise pull the window forward through the
  // whole file.
  load(length_ - std::min<std::int64_t>(length_, kWindowBytes));
  top_ = lastLine();
  // Brings the last line to the row above the status line: with 25 screen lines, 23 steps up put
  // it on row 24.
  for (int i = 0; i < lines_ - 2 && top_ > 0; ++i) TvUp();
}

void Viewer::TvLeft() { firstColumn_ = std::max(1, firstColumn_ - 1); }
// The limit is one column past the longest line TvExpandTabs can return.
void Viewer::TvRight() { firstColumn_ = std::min(kLongestLine + 8, firstColumn_ + 1); }
void Viewer::TvHome() { firstColumn_ = 1; }
// Puts the end of the widest line at the right edge: a width of 100 gives 21, showing columns 21
// to 100.
void Viewer::TvEnd() { firstColumn_ = longestShown_ >= 80 ? longestShown_ - 79 : 1; }

int Viewer::TvHelp() {
  int last = lines_;
  ToolFillRows(last, 1, 80, 1, ToolColour(1));
  int row = last - 5;
  ToolWindow(row, 41, 40, 5, 2);
  CUP(row, 58);
  ToolWriteText(" HELP ");
  const char* help[] = {"Search                 F3 or <Alt> S", "Repeat last search     F4 or <Alt> R",
                        "43/50 Lines ON/OFF     F5 or <Alt> L"};
  for (int i = 0; i < 3; ++i) {
    CUP(row + 1 + i, 43);
    ToolWriteText(help[i]);
  }
  int key = ToolGetKey();
  redraw_ = true;
  // Any key but Esc is also carried out, so F3 starts a search straight from the help.
  return key == 27 ? 0 : act(key);
}

int Viewer::TvAskSearch() {
  ToolFillRows(lines_, 1, 80, 1, ToolColour(5));
  SETATT(ToolColour(5));
  CUP(lines_, 1);
  ToolWriteText(" Enter search text: ");
  std::string field = search_;
  field.resize(20, ' ');
  int key = ToolEditLine(true, lines_, 22, 20, field);
  HideCursor();
  redraw_ = true;
  // Leaving the field without Enter keeps the former search text; Enter on a blank field clears
  // it, and repeating the search then reports that none is defined.
  if (key != 13) return 0;
  search_ = field.substr(0, static_cast<std::size_t>(ToolTrimLen(field)));
  matchColumn_ = 1;
  return search_.empty() ? 0 : TvSearch(false);
}

// Looks for the search text from the top line at the match column (again: from the line
// after it) to the end of the text.
int Viewer::TvSearch(bool again) {
  std::int64_t savedTop = top_, savedBuffer = bufferOffset_;
  std::string key = search_;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int column = matchColumn_;
  Line line = TvLineLength(top_);
  if (again) {
    column = 1;
    // Repeating starts on the following line, so further matches in the current line are passed
    // over. On the last line a start of -1 skips the loop and leads to the not-found exit.
    if (line.next >= 0) top_ = line.next, line = TvLineLength(top_);
    else line.start = -1;
  }
  while (line.start >= 0) {
    if (int at = TvFindText(lineText(line), key, column)) {
      matchColumn_ = at;
      TvShowFound();
      return 0;
    }
    if (line.next < 0) break;
    top_ = line.next;  // the window follows the search
    column = 1;
    line = TvLineLength(top_);
  }
  // Nothing was found: the page and the window return to where they stood before the search.
  top_ = savedTop;
  if (bufferOffset_ != savedBuffer) load(savedBuffer);
  matchColumn_ = 1;
  redraw_ = true;
  return kNotFound;
}

int Viewer::TvSearchAgain() {
  if (search_.empty()) return kNoSearchText;
  matchColumn_ = 1;
  return TvSearch(true);
}

void Viewer::TvShowFound() {
  std::string raw = lineText(TvLineLength(top_));
  int screenColumn = 1;
  // Turns the byte position into a screen column: 4 characters before the match, one of them a
  // tab, give 1 + 3 + 8 = 12.
  for (int i = 0; i < matchColumn_ - 1; ++i) screenColumn += raw[static_cast<std::size_t>(i)] == kTab ? 8 : 1;
  int n = static_cast<int>(search_.size());
  // A match left of the view goes back to column 1 first, and the next line may then scroll right
  // again. For column 100 and 5 characters firstColumn_ becomes 25, and the match fills columns 76
  // to 80.
  if (screenColumn < firstColumn_) firstColumn_ = 1;
  if (screenColumn + n - 1 > firstColumn_ + 79) firstColumn_ = screenColumn + n - 80;
  // The page must be drawn before the highlight, which is written over row 1, where the found line
  // stands. The text comes from the line itself and so keeps its letter case.
  TvDrawPage();
  int column = screenColumn - firstColumn_ + 1;
  if (column >= 1 && column <= 80)
    TvWriteAt(1, column, std::string_view(raw).substr(static_cast<std::size_t>(matchColumn_ - 1), static_cast<std::size_t>(n)),
              ToolColour(2));
}

bool Viewer::exitQuestion() {
  // Moves the low three bits of colour entry 3 up to the background place and leaves the
  // foreground 0.
  int attr = (ToolColour(3) & 7) << 4;
  ToolFillRows(lines_, 1, 80, 1, attr);
  TvWriteAt(lines_, 1, " Exit TEXT VIEWER (Y/N) ? (<esc>=exit)", attr);
  int key = ToolGetKey();
  if (key == 'y' || key == 'Y' || key == 13 || key == 27) return true;
  TvStatusLine();
  return false;
}

// Carries out one key and returns 0 to go on, kEnd to leave, or a message code. Characters other
// than Esc do nothing here.
int Viewer::act(int key) {
  if (key == 27) return exitQuestion() ? kEnd : 0;
  if (key >= 0) return 0;
  redraw_ = true;
  switch (-key) {
    case kUp: TvUp(); break;
    case kDown: TvDown(); break;
    case kPgUp: TvPageUp(); break;
    case kPgDn: TvPageDown(); break;
    case kCtrlPgUp: TvFirst(); break;
    case kCtrlPgDn: TvLast(); break;
    case kLeft: TvLeft(); break;
    case kRight: TvRight(); break;
    case kHome: TvHome(); break;
    case kEndKey: TvEnd(); break;
    case kF3: case kAltS: return TvAskSearch();
    case kF4: case kAltR: return TvSearchAgain();
    case kF5: case kAltL:
      NewScreen();
      // Read again after the switch, since page size and status row follow from it.
      lines_ = ScreenLines();
      ToolClearScreen();
      break;
    case kF9: return TvHelp();
    default: redraw_ = false; break;
  }
  return 0;
}

int Viewer::run(const std::string& name) {
  ToolSetMessages(messageTable());
  if (!ToolStart(!name.empty(), " To call ZOR TEXT VIEWER, enter: ZOR_TV filename")) return 0;
  int startLines = ScreenLines();
  lines_ = startLines;
  int error = 0;
  try {
    // Opened for reading only, so that a read-only file can be shown.
    if (ToolOpenFile(handle_, name, true) != 0) throw Failure{kToolOpen};
    NameOfPath(name.c_str(), display_);
    length_ = ToolFileLength(handle_);
    if (length_ < 0) throw Failure{kToolRead};
    if (length_ == 0) throw Failure{kNothing};
    // A longer file is shown up to this length only.
    length_ = std::min<std::int64_t>(length_, 0xFFFFFFFF);  // offsets are 32-bit
    try {
      buffer_.assign(kWindowBytes + 1, '\0');
    } catch (const std::bad_alloc&) {
      throw Failure{kToolMemory};
    }
    load(0);
    TvCheckText();
    top_ = 0;
    TvDrawPage();
    for (;;) {
      int result = act(ToolGetKey());
      if (result == kEnd) break;
      // A failed search is reported on the spot; the redraw then clears the message from the
      // screen.
      if (result == kNotFound || result == kNoSearchText) {
        ToolErrorLine(result);
        redraw_ = true;
      } else if (result != 0) {
        throw Failure{result};
      }
      if (redraw_) TvDrawPage();
    }
  } catch (const Failure& failure) {
    error = failure.code;
  }
  if (error) ToolErrorLine(error);
  ToolCloseFile(handle_);
  // F5 may have changed the number of screen lines, so the mode found at the start is brought back
  // before ToolEnd.
  if (ScreenLines() != startLines) NewScreen();
  ToolEnd();
  return 0;
}

}  // namespace

TvCounters& tvCounters() {
  static TvCounters counters;
  return counters;
}

int TvMain(const std::string& name) {
  // Reset at the start, so the figures of the last run can still be read after it returns.
  tvCounters() = {};
  Viewer viewer;
  return viewer.run(name);
}

}  // namespace zor::tv
