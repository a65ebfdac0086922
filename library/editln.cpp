// The field editor and the text-field helpers. EDITLM reads its keys through NOECHO, so
// macros and the hot keys work inside every field; in a file-name field Enter on a wildcard
// name opens the file list.
#include "library/editln.h"

#include <algorithm>
#include <cstring>

#include "library/conv.h"
#include "library/coutprn.h"
#include "library/noecho.h"
#include "library/brkcap.h"
#include "library/msgs.h"
#include "library/newm89.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "platform/arena.h"

namespace zor {

namespace {

constexpr int kDirectoryLength = 30;  // of BAKNAM's directory text
constexpr const char* kDefaultMask = "*.zor";

// Window position of character i of the field.
void positionOf(int i, int w, int row, int column, int& r, int& c) {
  // Fields wrap every w characters: with w = 10, row 5 and column 3, character 11 lands on row 6,
  // column 3.
  r = row + (i - 1) / w;
  c = column + (i - 1) % w;
}

// Codes 7 to 13 and 26 to 31 are left out, so EDITLM treats them as editing keys or as the end of
// the edit. 127 passes here, but EDITLM handles it earlier as "clear field".
bool typeable(int k) { return (k >= 1 && k <= 6) || (k >= 14 && k <= 25) || k > 31; }

bool hasWildcard(const char* field, int n) {
  for (int i = 0; i < n; ++i)
    if (field[i] == '?' || field[i] == '*') return true;
  return false;
}

// In a file-name field: an empty field becomes the data directory and "*.zor", a field that
// starts with "*" gets the directory put in front.
void offerDirectory(char* field, int n) {
  const char* dir = BAKNAM().dataDirectory;
  // STRLEN gives the first free position, so one less is the length. The directory is joined as
  // stored, with no separator added, and whatever does not fit in n is cut off.
  int d = STRLEN(dir, kDirectoryLength) - 1;
  if (STRLEN(field, n) == 1) {
    PUTSPC(field, 1, n);
    INPSTR(field, 1, dir, std::min(d, n));
    INPSTR(field, d + 1, kDefaultMask, std::min<int>(static_cast<int>(std::strlen(kDefaultMask)), n - d));
  } else if (field[0] == '*' && d > 0 && d < n) {
    // Shifts the mask right by d to make room; the last d characters of the field fall off the
    // end.
    std::memmove(field + d, field, static_cast<std::size_t>(n - d));
    std::memcpy(field, dir, static_cast<std::size_t>(d));
  }
}

// The file list reads the field's first free position from the word of the file-field hook.
void tellLength(int e) {
  // Call this only when fileHook is above 0, because the hook value itself is the address written
  // to.
  platform::arena().setWord(static_cast<Linear>(FNOECH().fileHook), static_cast<std::uint16_t>(e));
}

// Keeps the linear address of the field being edited in FNOECH while it is edited.
class FieldAddressScope {
 public:
  FieldAddressScope(const char* field, int n) : previous_(FNOECH().fieldAddress) {
    auto& a = platform::arena();
    // A field outside the arena has no linear address, so FNOECH then keeps the previous one. The
    // destructor restores the old value, which lets edits nest.
    if (a.contains(field, static_cast<std::uint32_t>(n)))
      FNOECH().fieldAddress = static_cast<std::int32_t>(a.linearOf(field, static_cast<std::uint32_t>(n)));
  }
  ~FieldAddressScope() { FNOECH().fieldAddress = previous_; }
  FieldAddressScope(const FieldAddressScope&) = delete;
  FieldAddressScope& operator=(const FieldAddressScope&) = delete;

 private:
  std::int32_t previous_;
};

}  // namespace

FileListService& fileListService() {
  static FileListService service = nullptr;
  return service;
}

FileListService setFileListService(FileListService service) {
  // After the swap the parameter holds the old service, which the caller can install again later.
  std::swap(fileListService(), service);
  return service;
}

bool& insertMode() {
  static bool on = true;
  return on;
}

namespace {
bool& plainOnly() {
  static bool on = false;
  return on;
}
}  // namespace

// The earlier flag is kept, so an inner scope that ends does not lift the restriction of an outer
// one.
PlainFieldScope::PlainFieldScope() : previous_(plainOnly()) { plainOnly() = true; }
PlainFieldScope::~PlainFieldScope() { plainOnly() = previous_; }

void VIDELN(const char* field, int n, int w, int c, int /*e*/, int row, int column) {
  w = std::max(w, 1);
  // Draws one window line at a time, the last one shorter when needed: n = 40 and w = 15 give 15,
  // 15 and 10 characters.
  for (int i = 1; i <= n; i += w) {
    int r = 0, k = 0;
    positionOf(i, w, row, column, r, k);
    CUPST(r, k, std::min(w, n - i + 1), field + i - 1);
  }
  int r = 0, k = 0;
  positionOf(c, w, row, column, r, k);
  JUMPXY(k, r);
}

void EDITLM(int& mode, int& key, int row, int column, char* field, int n, int w, int& c, int& e) {
  n = std::max(n, 1);
  w = std::max(w, 1);
  SSSCUR(insertMode());
  // Clearing mode here means that a caller looping with the same variables gets the replace effect
  // on its first call only.
  bool replaceFirst = mode < 0 && c == 1;
  if (replaceFirst) mode = 0;
  char saved[kFieldCopy];
  int savedLength = std::min(n, kFieldCopy);
  // Copied before offerDirectory changes the field, so Esc also removes an offered directory and
  // mask.
  std::memcpy(saved, field, static_cast<std::size_t>(savedLength));
  FieldAddressScope scope(field, n);
  bool fileField = FNOECH().fileHook > 0;
  if (fileField) offerDirectory(field, n);
  // e is the first free position, n + 1 for a full field; c may stand on it but not beyond it.
  e = STRLEN(field, n);
  c = std::clamp(c, 1, e);
  auto repaint = [&] { VIDELN(field, n, w, c, e, row, column); };
  if (mode <= 0) repaint();

  auto enter = [&] {  // true when Enter ends the edit
    if (!fileField || !hasWildcard(field, n)) return true;
    // The service works directly on the field, so its length is measured again. Without a service
    // the result is 2, and Enter on a wildcard name just keeps the edit open.
    int result = fileListService() ? fileListService()() : 2;
    e = STRLEN(field, n);
    c = std::min(c, e);
    if (result == 1) return true;
    if (result != 2) {
      BEEP(1);
      RETRSC();
    }
    repaint();
    return false;
  };

  for (;;) {
    int r = 0, k = 0;
    positionOf(c, w, row, column, r, k);
    JUMPXY(k, r);
    // Refreshed before each key, since the file list may be opened from inside NOECHO and needs
    // the current end of the text.
    if (fileField) tellLength(e);
    int ch = 0;
    NOECHO(ch);
    // Tested before replaceFirst is cleared, so waiting without a key does not use up the
    // replacement.
    if (ch == 255) continue;  // no key
    bool first = replaceFirst;
    // Any real key uses up the replacement: after a cursor key, typing changes the existing text
    // instead of clearing it.
    replaceFirst = false;
    // A 0 announces an extended key, whose scan code is the next value read.
    if (ch == 0) {
      int code = 0;
      NOECHO(code);
      if (code == 0) {  // counts as Enter; a service may have filled the field
        e = STRLEN(field, n);
        c = std::min(c, e);
        repaint();
        if (enter()) {
          key = 13;
          break;
        }
        continue;
      }
      if (code == scan::Insert) {
        insertMode() = !insertMode();
        SSSCUR(insertMode());
      } else if (code == scan::Home) {
        c = 1;
      } else if (code == scan::End) {
        c = e;
      } else if (code == scan::Left) {
        if (c > 1) --c;
      } else if (code == scan::Right) {
        if (c < e) ++c;
      } else if (code == scan::Delete) {
        // Closes the gap and blanks the last place: in "abcd" with c = 2 and e = 5, the field
        // becomes "acd" and e = 4. At the free position there is nothing to delete.
        if (c < e) {
          std::memmove(field + c - 1, field + c, static_cast<std::size_t>(n - c));
          field[n - 1] = ' ';
          --e;
          repaint();
        }
      } else if (code == scan::Up || code == scan::Down) {
        // Leaves as Enter but without calling enter(), so a wildcard name does not open the file
        // list here.
        key = 13;
        break;
      } else {
        // Scaling keeps scan codes apart from the control codes that also end an edit; scan code
        // 59 becomes 15104.
        key = code * 256;
        break;
      }
      continue;
    }
    if (ch == 8) {
      if (c > 1) {
        // Moves the tail one place left over the character before the cursor. At c = n + 1 nothing
        // moves, and blanking the last place does the deletion.
        std::memmove(field + c - 2, field + c - 1, static_cast<std::size_t>(n - c + 1));
        field[n - 1] = ' ';
        e = std::max(e - 1, 1);
        --c;
        repaint();
      }
    } else if (ch == 127) {
      PUTSPC(field, 1, n);
      c = e = 1;
      repaint();
    } else if (ch == 27) {
      std::memcpy(field, saved, static_cast<std::size_t>(savedLength));
      e = STRLEN(field, n);
      c = 1;
      repaint();
      key = 27;
      break;
    } else if (ch == 10) {
      key = 2560;
      break;
    } else if (ch == 13) {
      if (enter()) {
        key = 13;
        break;
      }
    } else if (ch < 32 && typeable(ch) && (plainOnly() || fileField)) {
      BEEP(1);  // a file name takes no control character
    } else if (typeable(ch)) {
      // Only printable characters clear the old text; a control character typed first is added to
      // it.
      if (first && ch > 31) {
        PUTSPC(field, 1, n);
        e = 1;
      }
      // Typing stops once the cursor reaches position n, so a 40-character field takes 39 typed
      // characters from its start.
      if (c < n) {
        if (insertMode()) {
          // Opens a gap at the cursor; the character in the last place drops out.
          std::memmove(field + c, field + c - 1, static_cast<std::size_t>(n - c));
          e = std::min(e, n - 1) + 1;
        } else {
          e = std::max(e, c + 1);  // overwriting inside the text leaves its end where it was
        }
        field[c - 1] = static_cast<char>(ch);
        ++c;
        repaint();
      }
    } else {
      key = ch;  // other control characters end the edit
      break;
    }
  }
  // Parks the cursor at the start of a fixed screen line, so it does not stay in the field.
  JUMPXY(1, LINEND(0));
  e = std::max(e, 1);
  c = std::clamp(c, 1, e);
  if (fileField) tellLength(e);
}

// --- field helpers -------------------------------------------------------------------------

void PUTSPC(char* field, int from, int n) {
  // from is a 1-based position and n a count, not an end position.
  if (n > 0) std::memset(field + from - 1, ' ', static_cast<std::size_t>(n));
}

int STRLEN(const char* field, int n) {
  while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == 0)) --n;
  return n + 1;
}

// For a name such as "report.zor" the free position is 11, so len becomes 8, the place of the
// first extension letter.
void STRLN3(const char* text, int& len) { len = std::max(STRLEN(text, 41) - 3, 1); }

void INPSTR(char* destination, int position, const char* source, int n) {
  if (n > 0) std::memmove(destination + position - 1, source, static_cast<std::size_t>(n));
}

void PUTSTR(int position, int n, const char* text) {
  constexpr int kLine = static_cast<int>(sizeof(B1Block::line));
  if (position < 1 || position > kLine) return;
  // Text running past the line is cut: at position 125 only 3 characters fit. A start outside 1 to
  // 127 writes nothing.
  INPSTR(B1().line, position, text, std::min(n, kLine - position + 1));
}

void ADDSTR(const char* text, int n) {
  auto& position = FREAL().position;
  PUTSTR(position, n, text);
  // Advances by the full n even when PUTSTR cut the text, so later pieces past the end are dropped
  // rather than misplaced.
  position = static_cast<std::int16_t>(position + n);
}

void WRIMOP(int n, int m, const char* text) {
  // The caller's attribute is saved here and set again at the end, so the two colours used between
  // do not leak into later output.
  int attr = IGETAT();
  SETTT3();
  WRITST(n, text);
  if (m > n) {
    NORMAL();
    WRITST(m - n, text + n);
  }
  SETATT(attr);
}

void WRIMPS(int row, int column, int n, int m, const char* text) {
  CUP(row, column);
  WRIMOP(n, m, text);
}

int DNCASE(int ch) { return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch; }
int UPCASE(int ch) { return ch >= 'a' && ch <= 'z' ? ch - 32 : ch; }

void GETCHU(const char* text, int n, int& position, int length, int& ch) {
  if (position < length && position >= 1 && position <= n) {
    // The unsigned cast keeps bytes above 127 positive. At the end, position stays put, so further
    // calls keep giving 13.
    ch = UPCASE(static_cast<unsigned char>(text[position - 1]));
    ++position;
  } else {
    ch = 13;
  }
}

void HideCursor() { JUMPXY(1, LINEND(0) + 1); }

int KEYCLS(int& key) {
  NOECHO(key);
  if (key == 27) return 2;
  if (key != 0) return 0;
  // The second read fetches the scan code; left unread, it would be taken for a plain key by the
  // next call.
  NOECHO(key);
  return 1;
}

int ASKYN() {
  cwritst(" (y/n) ");
  for (;;) {
    int key = 0;
    int kind = KEYCLS(key);
    if (kind == 2) return 2;
    // Extended keys are skipped before the letter tests, because a scan code can equal the code of
    // a letter.
    if (kind == 1) continue;
    if (key == 'Y' || key == 'y' || key == 13) return 0;
    if (key == 'N' || key == 'n') return 1;
  }
}

int ASKOK(int row) {
  CLEARX(row, 1, 80);
  CUP(row, 1);
  cwritst(" OK? ");
  int answer = ASKYN();
  CLEARX(row, 1, 80);
  // ASKYN's 1 and 2 both become 1, so callers cannot tell N from Esc.
  return answer == 0 ? 0 : 1;
}

bool& hintCleared() {
  static bool cleared = false;
  return cleared;
}

void CLRHNT() {
  CLEARX(1, 1, 80);
  hintCleared() = true;
}

void CLRROW(int n) {
  if (n > 0) VIA1CH(n, ' ', ATTRIB()[1]);
}

void WRTROW(int n, const char* text) {
  CLRROW(n);
  int from = 0;
  while (from < n && text[from] == ' ') ++from;
  // Blanks on both sides are dropped, so the text starts flush left: "  Title  " with n = 9 writes
  // 5 characters from index 2. An all-blank text leaves just the cleared row.
  int to = STRLEN(text, n) - 1;
  if (to > from) WRITST(to - from, text + from);
}

namespace {
void hint(int row, int column, int n, const char* text) {
  int attr = IGETAT();
  REVERS();
  CUPST(row, column, n, text);
  SETATT(attr);
}
}  // namespace

void HINT14(int row, int column, const char* text) { hint(row, column, 14, text); }
void HINT40(int row, int column, const char* text) { hint(row, column, 40, text); }

void PUSHAL() { PUSHSC(1, 1, 80, LINEND(0)); }

void HOTITM(int row, int column, const char* text, int n, int hot, bool current) {
  int attr = IGETAT();
  if (current) REVERS();
  else NORMAL();
  CUPST(row, column, n, text);
  // The current item shows no hot letter, being reversed as a whole; a hot value outside 1 to n,
  // such as 0, marks nothing.
  if (!current && hot >= 1 && hot <= n) {
    SETTT3();
    CUPCH(row, column + hot - 1, static_cast<unsigned char>(text[hot - 1]));
  }
  SETATT(attr);
}

int INPLIN(int row, int column, int n, int w, int promptRow, int promptColumn, int promptLength,
           const char* prompt, char* field, int titleRow, int titleColumn, int titleLength,
           const char* title) {
  if (titleLength > 0) CUPST(titleRow, titleColumn, titleLength, title);
  if (promptLength > 0) {
    CUPST(promptRow, promptColumn, promptLength, prompt);
    cwritst(": ");
  }
  // The first printable key replaces the text already in the field; keys other than Enter and Esc
  // bring the user back into the edit with the cursor kept.
  int mode = -1, key = 0, c = 1, e = 1;
  do EDITLM(mode, key, row, column, field, n, w, c, e);
  while (key != 13 && key != 27);
  auto clear = [](int r, int k, int len) {
    // Stops at column 80: from column 70, a length of 20 is cut to 11.
    if (len > 0) CLEARX(r, k, std::min(len, 81 - k));
  };
  if (titleLength > 0) clear(titleRow, titleColumn, titleLength);
  // The 2 extra columns cover the ": " written after the prompt.
  if (promptLength > 0) clear(promptRow, promptColumn, promptLength + 2);
  for (int i = 1; i <= n; i += std::max(w, 1)) {
    int r = 0, k = 0;
    positionOf(i, std::max(w, 1), row, column, r, k);
    clear(r, k, std::min(std::max(w, 1), n - i + 1));
  }
  return key == 27 ? 1 : 0;
}

}  // namespace zor
