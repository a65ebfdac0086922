// The report-file cleaner. It stands only on the platform layer: its own few screen routines
// write into the text video buffer of 80 x 25 cells (normal 07h, reverse 70h), and its files
// are DOS handles. Input lines end at CR LF, a lone CR or a lone LF; output lines end in CR LF.
#include "companions/outstrip/outstrip.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "platform/console.h"
#include "platform/dos.h"

namespace zor::outstrip {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---- cleaning -----------------------------------------------------------------------------

std::string ExpandExponent(const std::string& line, int p, int& n) {
  auto at = [&](int i) { return line[static_cast<std::size_t>(i - 1)]; };
  int start = p - 1;
  while (start >= 1 && (isDigit(at(start)) || at(start) == '-' || at(start) == '.')) --start;
  ++start;
  int end = p + 1;
  while (end <= n && isDigit(at(end))) ++end;
  --end;
  // The mantissa's value is that of its leading number, as a run time's VAL reads it.
  std::string mantissa = line.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(p - start));
  std::size_t i = 0;
  bool negative = i < mantissa.size() && mantissa[i] == '-';
  if (negative) ++i;
  double m = 0, scale = 0;
  for (; i < mantissa.size() && (isDigit(mantissa[i]) || (mantissa[i] == '.' && scale == 0)); ++i) {
    if (mantissa[i] == '.') scale = 1;
    else if (scale == 0) m = m * 10 + (mantissa[i] - '0');
    else m += (mantissa[i] - '0') * (scale /= 10);
  }
  int exponent = 0;
  for (int k = p + 1; k <= end && exponent < 1000; ++k) exponent = exponent * 10 + (at(k) - '0');
  float value = static_cast<float>(negative ? -m : m) * std::pow(10.0f, static_cast<float>(exponent));
  if (!std::isfinite(value)) return line;
  // The number text: 7 significant digits, a leading blank unless negative, no zero before
  // the point, and the exponent form beyond the fixed range.
  char text[32];
  std::snprintf(text, sizeof text, "%.7G", static_cast<double>(value));
  std::string number = text;
  if (number.rfind("0.", 0) == 0) number.erase(0, 1);
  if (number.rfind("-0.", 0) == 0) number.erase(1, 1);
  if (number[0] != '-') number.insert(0, " ");
  std::string out = line.substr(0, static_cast<std::size_t>(start - 1)) + number + line.substr(static_cast<std::size_t>(end));
  n = static_cast<int>(out.size());
  return out;
}

bool CleanLine(std::string& line, bool numbersOnly) {
  bool keep = !numbersOnly;
  if (numbersOnly && line.find("ZOR/PC") != std::string::npos) return false;
  int n = static_cast<int>(line.size());
  auto at = [&](int i) -> char& { return line[static_cast<std::size_t>(i - 1)]; };
  for (int i = 1; i <= n; ++i) {
    char c = at(i);
    if (numbersOnly && !keep && isDigit(c) && i != 1 && i != n && isDigit(at(i + 1)) &&
        (at(i - 1) == '.' || at(i - 1) == ' ' || at(i - 1) == '-'))
      keep = true;
    if (c == '-' || c == '+') {
      if (i == n) {
        at(i) = ' ';
      } else {
        char next = at(i + 1);
        bool signOfNumber = isDigit(next) || next == '.';
        if (!signOfNumber && (numbersOnly || next == '-' || next == '+' || next == ' ' || next == '|'))
          at(i) = at(i + 1) = ' ';
      }
      continue;
    }
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126 || c == '|') at(i) = c = ' ';
    if (!numbersOnly || isDigit(c) || c == '-' || c == '.' || c == '+') continue;
    if ((c == 'e' || c == 'E') && i != 1 && i != n && isDigit(at(i - 1))) {
      char next = at(i + 1);
      if (next == '+' || next == '-') continue;
      if (isDigit(next)) {
        line = ExpandExponent(line, i, n);
        continue;
      }
    }
    at(i) = ' ';
  }
  return keep;
}

// ---- errors -------------------------------------------------------------------------------

int RunTimeError(int dosError) {
  switch (dosError) {
    case platform::dos::kFileNotFound: return 53;
    case platform::dos::kPathNotFound:
    case platform::dos::kInvalidDrive: return 76;
    case platform::dos::kAccessDenied: return 75;
    case platform::dos::kTooManyOpen: return 67;
    case 39: return 61;  // disk full
    default: return 57;  // device I/O error
  }
}

std::vector<std::string> ErrorText(int number, std::string_view which) {
  std::string w(which);
  switch (number) {
    case 53: return {" Input File not found "};
    case 64: return {" Bad " + w + "put File name"};
    case 61: return {" Disk full error "};
    case 71: return {" Disk not ready "};
    case 76: return {" Error in " + w + "put File name; path not found "};
    case 75: return {" Path/File access error in " + w + "put File name "};
    default: break;
  }
  std::string other = " Error reading/writing files, err no. " + std::to_string(number);
  if (number == 5) return {" Internal processing error ", other};
  return {other};
}

// ---- the program --------------------------------------------------------------------------

namespace {

constexpr int kNormal = 0x07, kReverse = 0x70;
constexpr int kNameWidth = 40;

struct FileError {
  int number;
  const char* which;
};

class Program {
 public:
  void run();

 private:
  // screen
  void put(int row, int column, int ch, int attr);
  void PrintField(std::string_view text);
  void at(int row, int column) { row_ = row, column_ = column; }
  void DrawHorizontalLine(int row, int column, int length, int left, int middle, int right);
  void DrawVerticalLine(int row, int column, int length, int ch);
  void DrawBox(int top, int left, int width, int height, int style);
  void MoveDown(int n) { at(row_ + n, 2); }
  void ClearColumns(int n);
  void ShowStatus(std::string_view text);
  void ReverseOn() { attr_ = kReverse; }
  void ReverseOff() { attr_ = kNormal; }
  int ReadKey();
  void flushKeys();
  std::string readLine();
  void clearScreen();
  void message(int column, int clear, const std::vector<std::string>& lines);

  // files
  void closeFiles();
  bool nextLine(std::string& line);
  void writeLine(const std::string& line);

  bool dialogue();  // false: leave the program
  void clean(bool numbersOnly);
  void FileErrorHandler(const FileError& error);

  int row_ = 1, column_ = 1, attr_ = kNormal;
  int inRow_ = 0, inColumn_ = 0, outRow_ = 0, outColumn_ = 0;
  int in_ = -1, out_ = -1;
  std::string pending_;  // input bytes read but not yet taken
  bool inputEnded_ = false;
  bool lastWasCR_ = false;
};

void Program::put(int row, int column, int ch, int attr) {
  if (row < 1 || row > 25 || column < 1 || column > 80) return;
  auto& con = platform::console();
  platform::Linear cell = con.videoBase + static_cast<platform::Linear>(((row - 1) * 80 + column - 1) * 2);
  platform::arena().setByte(cell, static_cast<std::uint8_t>(ch));
  platform::arena().setByte(cell + 1, static_cast<std::uint8_t>(attr));
}

void Program::PrintField(std::string_view text) {
  for (char c : text) put(row_, column_++, static_cast<unsigned char>(c), attr_);
  platform::console().moveCursor(row_ - 1, column_ - 1);
}

void Program::DrawHorizontalLine(int row, int column, int length, int left, int middle, int right) {
  put(row, column, left, attr_);
  for (int i = 1; i < length - 1; ++i) put(row, column + i, middle, attr_);
  put(row, column + length - 1, right, attr_);
}

void Program::DrawVerticalLine(int row, int column, int length, int ch) {
  for (int i = 0; i < length; ++i) put(row + i, column, ch, attr_);
}

void Program::DrawBox(int top, int left, int width, int height, int style) {
  // BoxChars: top-left, horizontal, top-right, vertical, bottom-left, bottom-right, tees.
  static constexpr int kBoxChars[2][8] = {{218, 196, 191, 179, 192, 217, 195, 180},
                                          {201, 205, 187, 186, 200, 188, 204, 185}};
  const int* b = kBoxChars[style == 2 ? 1 : 0];
  DrawHorizontalLine(top, left, width, b[0], b[1], b[2]);
  DrawVerticalLine(top + 1, left, height - 2, b[3]);
  DrawVerticalLine(top + 1, left + width - 1, height - 2, b[3]);
  DrawHorizontalLine(top + height - 1, left, width, b[4], b[1], b[5]);
}

void Program::ClearColumns(int n) {
  for (int i = 0; i < n; ++i) put(row_, column_ + i, ' ', kNormal);
  platform::console().moveCursor(row_ - 1, column_ - 1);
}

void Program::flushKeys() {
  auto& con = platform::console();
  while (con.peekKey() >= 0) con.waitKey();
}

void Program::ShowStatus(std::string_view text) {
  int row = row_, column = column_, attr = attr_;
  at(outRow_ + 2, 4);
  ClearColumns(73);
  flushKeys();
  ReverseOn();
  PrintField(text);
  attr_ = attr;
  at(row, column);
  platform::console().moveCursor(row - 1, column - 1);
}

int Program::ReadKey() {
  auto& con = platform::console();
  con.present();
  return con.waitKey() & 0xFF;
}

// A typed line at the cursor, echoed; Backspace takes back, Esc clears, Enter ends.
std::string Program::readLine() {
  std::string typed;
  int row = row_, column = column_;
  for (;;) {
    platform::console().moveCursor(row - 1, column + static_cast<int>(typed.size()) - 1);
    int ch = ReadKey();
    if (ch == 13) break;
    if (ch == 8 && !typed.empty()) typed.pop_back();
    else if (ch == 27) typed.clear();
    else if (ch >= 32 && ch != 127 && static_cast<int>(typed.size()) < kNameWidth) typed.push_back(static_cast<char>(ch));
    at(row, column);
    ClearColumns(kNameWidth);
    ReverseOff();
    PrintField(typed);
  }
  return typed;
}

void Program::clearScreen() {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) put(r, c, ' ', kNormal);
  at(1, 1);
  platform::console().moveCursor(0, 0);
}

void Program::message(int column, int clear, const std::vector<std::string>& lines) {
  at(outRow_ + 4, column);
  ClearColumns(clear);
  ReverseOff();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    at(outRow_ + 4 + static_cast<int>(i), column);
    PrintField(lines[i]);
  }
}

void Program::closeFiles() {
  int error = 0;
  if (in_ >= 0) platform::dos::close(in_, error);
  if (out_ >= 0) platform::dos::close(out_, error);
  in_ = out_ = -1;
  pending_.clear();
  inputEnded_ = lastWasCR_ = false;
}

bool Program::nextLine(std::string& line) {
  line.clear();
  for (;;) {
    if (pending_.empty() && !inputEnded_) {
      char chunk[4096];
      int error = 0;
      std::uint32_t got = platform::dos::read(in_, chunk, sizeof chunk, error);
      if (error) throw FileError{RunTimeError(error), "In"};
      pending_.assign(chunk, got);
      inputEnded_ = got == 0;
    }
    if (pending_.empty()) return !line.empty();
    std::size_t i = 0;
    if (lastWasCR_ && pending_[0] == '\n') i = 1;  // the LF of a CR LF split between chunks
    lastWasCR_ = false;
    for (; i < pending_.size(); ++i) {
      char c = pending_[i];
      if (c == 26) {  // Ctrl-Z: the end of a text file
        pending_.clear();
        inputEnded_ = true;
        return !line.empty();
      }
      if (c == '\r' || c == '\n') {
        std::size_t next = i + 1;
        if (c == '\r') {
          if (next < pending_.size() && pending_[next] == '\n') ++next;
          else if (next == pending_.size()) lastWasCR_ = true;
        }
        pending_.erase(0, next);
        return true;
      }
      line.push_back(c);
    }
    pending_.clear();
  }
}

void Program::writeLine(const std::string& line) {
  std::string bytes = line + "\r\n";
  int error = 0;
  std::uint32_t done = platform::dos::write(out_, bytes.data(), static_cast<std::uint32_t>(bytes.size()), error);
  if (error) throw FileError{RunTimeError(error), "Out"};
  if (done != bytes.size()) throw FileError{61, "Out"};
}

void Program::clean(bool numbersOnly) {
  ShowStatus(" Processing line        ");
  std::string line;
  for (long count = 1; nextLine(line); ++count) {
    if (count % 5 == 0) {
      char number[24];
      std::snprintf(number, sizeof number, "%6ld", count);
      at(outRow_ + 2, 22);
      ReverseOn();
      PrintField(number);
      ReverseOff();
      platform::console().present();
    }
    if (!CleanLine(line, numbersOnly)) continue;
    writeLine(line);
    at(outRow_ + 4, 4);
    ClearColumns(75);
    ReverseOn();
    PrintField(std::string_view(line).substr(0, 70));
    ReverseOff();
  }
  closeFiles();
  flushKeys();
  at(outRow_ + 4, 3);
  ClearColumns(75);
  ShowStatus(" All done; press any key ... ");
  ReadKey();
}

// A name the DOS file calls would refuse.
bool badName(const std::string& name) {
  for (unsigned char c : name)
    if (c < 32 || c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || c == '"') return true;
  return false;
}

// The same file under two names ("r" and "./r", or a link), as well as the same name.
bool sameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  bool same = std::filesystem::equivalent(platform::dos::hostPath(a), platform::dos::hostPath(b), ec);
  return !ec && same;
}

bool Program::dialogue() {
  at(outRow_, outColumn_);
  ClearColumns(kNameWidth);
  at(inRow_, inColumn_);
  ShowStatus(" Enter file name, or <Enter> to exit ");
  ClearColumns(kNameWidth);
  std::string input = readLine();
  if (input.empty()) return false;
  int error = 0;
  if (badName(input)) throw FileError{64, "In"};
  in_ = platform::dos::open(input, 0, error);
  if (in_ < 0) throw FileError{RunTimeError(error), "In"};

  at(outRow_, outColumn_);
  ShowStatus(" Enter file name, or <Enter> to exit ");
  ClearColumns(kNameWidth);
  std::string output = readLine();
  if (output.empty()) {
    flushKeys();
    ShowStatus(" Press <Enter> to start over, <Esc> to  exit ");
    int key;
    do key = ReadKey();
    while (key != 13 && key != 27);
    closeFiles();
    return key == 13;
  }
  if (sameFile(input, output)) {
    closeFiles();
    platform::console().bell();
    message(3, 71, {" Cannot read and write the same file "});
    ShowStatus(" Press any key to continue ... ");
    ReadKey();
    at(outRow_ + 4, 3);
    ClearColumns(71);
    return true;
  }
  if (badName(output)) throw FileError{64, "Out"};
  out_ = platform::dos::create(output, error);
  if (out_ < 0) throw FileError{RunTimeError(error), "Out"};

  ShowStatus(" Strip ALL alphanumeric characters & leave NUMBERS ONLY? (y/n) ");
  int answer;
  do answer = ReadKey();
  while (answer != 'y' && answer != 'Y' && answer != 'n' && answer != 'N');
  bool numbersOnly = answer == 'y' || answer == 'Y';
  ShowStatus(numbersOnly ? "Strip all nonalpha.chrts.  Press <Enter> when ready; <Esc> to start over "
                         : " Press <Enter> when ready; <Esc> to start over ");
  int key;
  do key = ReadKey();
  while (key != 13 && key != 27);
  if (key == 27) {
    closeFiles();
    return true;
  }
  clean(numbersOnly);
  return true;
}

void Program::FileErrorHandler(const FileError& error) {
  platform::console().bell();
  message(3, 71, ErrorText(error.number, error.which));
  closeFiles();
  flushKeys();
  ShowStatus(" Press any key to continue ");
  ReadKey();
  for (int r = 0; r < 2; ++r) {
    at(outRow_ + 4 + r, 3);
    ClearColumns(74);
  }
}

void Program::run() {
  clearScreen();
  DrawBox(1, 1, 80, 20, 2);
  at(2, 27);
  PrintField("  ZOR: OUTSTRIP UTILITY");
  at(3, 27);
  PrintField("CLEANING DISK OUTPUT FILES");
  static const char* kExplanation[] = {
      "  This program will remove from disk output files non-numeric and non-",
      "  alphanumeric characters such as +, - (when used as lines in Gridfolios,",
      "  the minus sign remains unchanged), and |, as well as other non-printing ",
      "  characters.  Additionally, you can also strip off ALL alphanumeric ",
      "  characters and blank lines, so that only numbers are preserved.  This ",
      "  option is particularly useful when you want to import the numbers in an ",
      "  output file into a spreadsheet (as numbers only).",
  };
  at(5, 2);
  for (const char* line : kExplanation) {
    PrintField(line);
    MoveDown(1);
  }
  MoveDown(1);
  PrintField("  First specify the input file:  ");
  inRow_ = row_, inColumn_ = column_;
  MoveDown(1);
  PrintField("  Then specify the output file:  ");
  outRow_ = row_, outColumn_ = column_;
  for (;;) {
    try {
      if (!dialogue()) break;
    } catch (const FileError& error) {
      FileErrorHandler(error);
    }
  }
  closeFiles();
  clearScreen();
}

}  // namespace

void MainProgram() {
  Program program;
  program.run();
}

}  // namespace zor::outstrip
