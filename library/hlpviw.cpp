// The help viewer. Help files are lines of 80 characters ended by CR LF, read on unit 8 as
// pieces of 82 bytes; a page is 24 lines or ends before a "HELP" line.
#include "library/hlpviw.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "library/editln.h"
#include "library/filmem.h"
#include "library/menuh0.h"
#include "library/msgs.h"
#include "library/names.h"
#include "library/scrutil.h"
#include "library/szorqj.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor {

namespace {

constexpr int kUnit = 8;
constexpr int kPiece = 82, kText = 80, kPageLines = 24;
constexpr int kGeneralPages = 6;
constexpr std::int32_t kGeneralPage = kPageLines * kPiece;  // 1968 bytes

struct Line {
  std::string text;
  std::int32_t next = 0;  // where the following line begins
  bool helpMark = false;  // begins with "HELP"
};

// The line at a position; false at the end of the file (fewer than 82 bytes from there).
bool readLine(std::int32_t position, Line& line) {
  char piece[kPiece];
  std::uint32_t got = freadHost(DISK().handle(kUnit), position, piece, kPiece) & 0xFFFF;
  if (FERROR() != 0 || got < static_cast<std::uint32_t>(kPiece)) {
    FERROR() = 0;
    return false;
  }
  int end = 0;
  while (end < kText && !ISEOL(piece[end])) ++end;
  line.text.assign(piece, static_cast<std::size_t>(end));
  // A line end right after 80 characters belongs to that line.
  int after = end;
  if (after < kPiece && ISEOL(piece[after])) {
    ++after;
    if (after < kPiece && ISEOL(piece[after])) ++after;
  }
  line.next = position + after;
  line.helpMark = std::memcmp(piece, "HELP", 4) == 0;
  return true;
}

class Viewer {
 public:
  explicit Viewer(int helpWord) : word_(helpWord), general_(helpWord == 0) {}

  void run() {
    PUSHAL();
    if (open()) {
      showPage();
      keys();
    }
    ENDFIL(kUnit);
    FERROR() = 0;
    RETRSC();
  }

 private:
  std::string moduleCode() const {
    int item = ID_PRG();
    if (item < 1 || item > kModuleOptions) return "ZOR";
    const char* id = SZORQJ().PGMTAB[item - 1];
    return std::string(id + 4, 3);
  }

  // Opens the file of the current mode: false when it is not found.
  bool open() {
    page_ = 1;
    std::string name = general_ ? "ZOR.HLP" : moduleCode() + ".HLP";
    if (general_) {
      known_ = kGeneralPages;
      showing_ = true;
      helpLine_ = " ZOR/HELP: F1,2,...6;  <PgUp>; <PgDn>;  <cr>-pgm/help;  F8-DOS;  <esc>-return   ";
    } else {
      known_ = 0;
      starts_.assign(1, 0);
      showing_ = false;
      helpLine_ = " XXX/HELP:  Type page number, <PgUp>, <PgDn>, <cr>-zor/help, F8-DOS, <esc>-exit ";
      helpLine_.replace(1, 3, name.substr(0, 3));
    }
    std::string path;
    ENDFIL(kUnit);
    if (FindOnPath(name.c_str(), path)) {  // opened on unit 8 whatever the length of its path
      DISK().setHandle(kUnit, static_cast<std::int16_t>(YOPEN(path.c_str())));
      DISK().setPosition(kUnit, 0);
    }
    if (DISK().handle(kUnit) == -1 || FERROR() != 0) {
      FERROR() = 0;
      static const char text[] = " Help file not found     ";
      DSPL21(text, sizeof text - 1);
      return false;
    }
    return true;
  }

  int fallbackPage() const { return std::max(1, std::min(word_, known_)); }

  // Reads (and, when showing, draws) the current page; in module help first finds the
  // pages' starts.
  void showPage() {
    for (;;) {
      std::int32_t position = general_ ? (page_ - 1) * kGeneralPage : starts_[static_cast<std::size_t>(page_ - 1)];
      int row = 1, lines = 0;
      bool end = false;
      for (; lines < kPageLines; ++lines) {
        Line line;
        if (!readLine(position, line)) {
          end = true;
          break;
        }
        if (lines > 0 && line.helpMark) break;
        if (showing_) {
          CUPEL(row, 1);
          CUPST(row, 1, static_cast<int>(line.text.size()), line.text.data());
          ++row;
        }
        position = line.next;
      }
      if (!showing_) {
        // Counting the module's pages; a last page that the end cuts short counts too.
        if (lines > 0) {
          known_ = page_;
          starts_.push_back(position);
        }
        if (!end) {
          ++page_;
          continue;
        }
        showing_ = true;
        page_ = fallbackPage();
        continue;
      }
      for (; row < LINEND(0); ++row) CUPEL(row, 1);
      REVERS();
      CUPST(LINEND(0), 1, kText, helpLine_.data());
      NORMAL();
      return;
    }
  }

  void keys() {
    for (;;) {
      HideCursor();
      int key = 0;
      int kind = KEYCLS(key);
      if (kind == 2) return;
      if (kind == 0 && key == 13) {
        if (!switchMode()) continue;
        if (!open()) return;
        showPage();
        continue;
      }
      int wanted = 0;
      if (kind == 0 && !general_ && word_ > 0 && key != '0' && key - 48 >= 1 && key - 48 <= known_) wanted = key - 48;
      if (kind == 1 && general_ && key >= 0x3B && key <= 0x40) wanted = key - 0x3B + 1;
      if (kind == 1 && key == 73) wanted = std::max(page_ - 1, 1);
      if (kind == 1 && key == 81) wanted = std::max(std::min(page_ + 1, known_), 1);
      if (kind == 1 && key == 0x42) {  // F8
        CUPELL(1);
        CALDOS();
        wanted = page_;
      }
      if (wanted == 0) continue;
      page_ = wanted;
      showPage();
    }
  }

  // The other mode as the help word allows; false when it stays.
  bool switchMode() {
    if (!general_) {
      general_ = true;
    } else if (word_ > 0) {
      general_ = false;
    } else {
      if (word_ == 0) msgs21(20);
      return false;
    }
    ENDFIL(kUnit);
    FERROR() = 0;
    return true;
  }

  int word_;
  bool general_;
  bool showing_ = true;
  int page_ = 1, known_ = 0;
  std::vector<std::int32_t> starts_;  // module help: the start of each page
  std::string helpLine_;
};

}  // namespace

void HLPVIW(int helpWord) { Viewer(helpWord).run(); }

}  // namespace zor
