/*
 * Drives the line editor with scripted keys and checks what it hands back: the field, the key that
 * ended it, the cursor and the first free position, both counted from 1. A script is queued before
 * the call that reads it, and most checks also require that no key is left, which shows that the
 * call ended where expected. Insert mode, the file hook, the report line and its position are
 * global and last from call to call, so the tests set them first. Later tests cover the helpers
 * around the editor: blank-padded strings, yes/no questions, row writers, saving the screen and
 * one-line input.
 */
#include "library/editln.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/conv.h"
#include "library/coutprn.h"
#include "library/noecho.h"
#include "library/zorblk.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"

namespace zor {
namespace {

using testing::pushScript;

class EditTest : public testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    testing::resetKeyReader();
    insertMode() = true;
  }

  struct Result {
    std::string field;
    int key, c, e, mode;
  };
  // Edits a field of n characters at row 5, column 10 with the script; the field is shown
  // without its trailing blanks.
  Result edit(const std::string& text, int n, int mode, int c, const std::string& script, int w = 0) {
    std::string field = text;
    // The editor works on a fixed field padded with blanks, so the text is brought to exactly n
    // characters first. A width of 0 means a single row as wide as the field.
    field.resize(static_cast<std::size_t>(n), ' ');
    pushScript(screen, script);
    int key = 0, e = 0;
    EDITLM(mode, key, 5, 10, field.data(), n, w ? w : n, c, e);
    EXPECT_TRUE(screen->keys.empty()) << "keys left over";
    while (!field.empty() && field.back() == ' ') field.pop_back();
    return {field, key, c, e, mode};
  }
};

struct EditCase {
  const char* name;
  const char* text;
  int n, mode, c;
  const char* script;
  const char* field;
  int key, cOut, eOut;
};

TEST_F(EditTest, KeyScriptsGiveFields) {
  // Mode -1 replaces the old text only if the first key is printable and the cursor is at 1.
  // Inserting x into a full "abcde" pushes the e out, and the first free position stays at 5, the
  // field's last column. Keys without a character come back as scan code times 256, so F1 is 3Bh *
  // 256, while Up and Down are reported as Enter, 13.
  const EditCase cases[] = {
      {"first printable key replaces", "old", 10, -1, 1, "abc<Enter>", "abc", 13, 4, 4},
      {"first key a move keeps the text", "old", 10, -1, 1, "<End>x<Enter>", "oldx", 13, 5, 5},
      {"replacing only at position 1", "old", 10, -1, 2, "x<Enter>", "oxld", 13, 3, 5},
      {"mode 0 inserts", "old", 10, 0, 1, "ab<Enter>", "abold", 13, 3, 6},
      {"Esc restores", "old", 10, -1, 1, "ab<Left><Del><Esc>", "old", 27, 1, 4},
      {"Backspace at 1 does nothing", "abc", 10, 0, 1, "<BS><Enter>", "abc", 13, 1, 4},
      {"Backspace before the cursor", "abc", 10, 0, 1, "<End><Left><BS><Enter>", "ac", 13, 2, 3},
      {"Delete at the end does nothing", "abc", 10, 0, 1, "<End><Del><Enter>", "abc", 13, 4, 4},
      {"Delete under the cursor", "abc", 10, 0, 1, "<Right><Del><Enter>", "ac", 13, 2, 3},
      {"Right stops at the end", "ab", 10, 0, 1, "<Right><Right><Right>x<Enter>", "abx", 13, 4, 4},
      {"Home and End", "abc", 10, 0, 1, "<End>d<Home>z<Enter>", "zabcd", 13, 2, 6},
      {"full field drops its last character", "abcde", 5, 0, 1, "x<Enter>", "xabcd", 13, 2, 5},
      {"at most N - 1 typed", "", 4, 0, 1, "abcde<Enter>", "abc", 13, 4, 4},
      {"overwrite replaces", "abc", 10, 0, 1, "<Ins>xy<Ins><Enter>", "xyc", 13, 3, 4},
      {"overwrite past the end extends", "ab", 10, 0, 1, "<Ins><End>cd<Ins><Enter>", "abcd", 13, 5, 5},
      {"Ctrl+Backspace blanks", "abc", 10, 0, 3, "<CtrlBS>xy<Enter>", "xy", 13, 3, 3},
      {"control glyphs are typed", "", 10, 0, 1, "<CtrlA><Enter>", "\x01", 13, 2, 2},
      {"Up ends as Enter", "abc", 10, 0, 2, "<Up>", "abc", 13, 2, 4},
      {"Down ends as Enter", "abc", 10, 0, 2, "<Down>", "abc", 13, 2, 4},
      {"Ctrl+Enter", "abc", 10, 0, 1, "x<CtrlEnter>", "xabc", 2560, 2, 5},
      {"Ctrl+Left ends with its scan code", "abc", 10, 0, 1, "<CtrlLeft>", "abc", 0x73 * 256, 1, 4},
      {"F1 outside a file field ends", "abc", 10, 0, 1, "<F1>", "abc", 0x3B * 256, 1, 4},
      {"Tab ends with its code", "abc", 10, 0, 1, "<Tab>", "abc", 9, 1, 4},
      {"Ctrl+G ends with its code", "abc", 10, 0, 1, "<CtrlG>", "abc", 7, 1, 4},
      {"cursor clamped to the end", "ab", 10, 0, 9, "x<Enter>", "abx", 13, 4, 4},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    insertMode() = true;
    Result r = edit(k.text, k.n, k.mode, k.c, k.script);
    EXPECT_EQ(r.field, k.field);
    EXPECT_EQ(r.key, k.key);
    EXPECT_EQ(r.c, k.cOut);
    EXPECT_EQ(r.e, k.eOut);
  }
}

TEST_F(EditTest, InsertFlagAndCursorShapeLastAcrossCalls) {
  edit("abc", 10, 0, 1, "<Ins><Enter>");
  EXPECT_FALSE(insertMode());
  int overwriteStart = screen->cursorStart;
  Result r = edit("abc", 10, 0, 1, "z<Enter>");
  // With insert mode still on, this would be "zabc".
  EXPECT_EQ(r.field, "zbc");
  edit("abc", 10, 0, 1, "<Ins><Enter>");
  EXPECT_TRUE(insertMode());
  EXPECT_NE(screen->cursorStart, overwriteStart);
}

TEST_F(EditTest, NegativeModeBecomesZero) {
  // The mode is also an output: -1 is used up by one call, so passing the same variable again
  // edits instead of replacing.
  EXPECT_EQ(edit("old", 10, -1, 1, "<Enter>").mode, 0);
  EXPECT_EQ(edit("old", 10, 1, 1, "<Enter>").mode, 1);
}

TEST_F(EditTest, FieldWrapsInItsWindow) {
  // Seven characters in a window 4 wide fill "abcd" and "efg". Five steps right from Home bring
  // the cursor to character 6, the second of the second row.
  pushScript(screen, "abcdefg<Home><Right><Right><Right><Right><Right><CtrlEnter>");
  std::string field(10, ' ');
  int mode = 0, key = 0, c = 1, e = 0;
  EDITLM(mode, key, 5, 10, field.data(), 10, 4, c, e);
  EXPECT_EQ(screen->text(5, 7), "         abcd\n         efg\n\n");
  EXPECT_EQ(c, 6);
  VIDELN(field.data(), 10, 4, c, e, 5, 10);  // the cursor on character 6: row 6, column 11
  EXPECT_EQ(screen->cursorRow, 5);
  EXPECT_EQ(screen->cursorColumn, 10);
}

TEST_F(EditTest, EndingMovesTheCursorToTheLastLine) {
  edit("abc", 10, 0, 1, "<Enter>");
  EXPECT_EQ(screen->cursorRow, 24);  // 0-based row of line 25
  EXPECT_EQ(screen->cursorColumn, 0);
}

class FileFieldTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    // The directory is a fixed field filled up with blanks, so only the 8 characters are copied,
    // without a terminator.
    std::memset(BAKNAM().dataDirectory, ' ', sizeof BAKNAM().dataDirectory);
    std::memcpy(BAKNAM().dataDirectory, "C:\\DATA\\", 8);
    // A nonzero hook is what makes the edited field a file field. It holds the address of
    // LASTCH(), through which the editor passes the first free position on.
    FNOECH().fileHook = static_cast<std::int32_t>(linearOf(LASTCH()));
  }
  void TearDown() override {
    // Left set, later plain edits would be treated as file fields too, where F1 and a wildcard act
    // differently.
    FNOECH().fileHook = 0;
    EditTest::TearDown();
  }
};

TEST_F(FileFieldTest, EmptyFieldOffersTheDataDirectory) {
  Result r = edit("", 40, 0, 1, "<CtrlEnter>");
  EXPECT_EQ(r.field, "C:\\DATA\\*.zor");
  // The 8 characters of the directory and the 5 of "*.zor" make 13, so the first free position is
  // 14.
  EXPECT_EQ(r.e, 14);
  EXPECT_EQ(LASTCH(), 14);  // the hook's word holds the first free position for the list
}

TEST_F(FileFieldTest, LeadingAsteriskGetsTheDirectoryInFront) {
  EXPECT_EQ(edit("*.dat", 40, 0, 1, "<CtrlEnter>").field, "C:\\DATA\\*.dat");
  // The part pushed past the field's end is lost.
  EXPECT_EQ(edit("*.dat", 10, 0, 1, "<CtrlEnter>").field, "C:\\DATA\\*.");
}

TEST_F(FileFieldTest, EnterOnAWildcardOpensTheListAndGoesOn) {
  // The list finds nothing here (its message takes a key), so the first Enter does not end
  // the edit.
  Result r = edit("", 40, 0, 1, "<Enter><Enter><CtrlBS>a.zor<Enter>");
  // The list was opened on the wildcard offered for the empty field; <CtrlBS> clears that text, or
  // the typed name would be added to it.
  EXPECT_EQ(r.field, "a.zor");
  EXPECT_EQ(r.key, 13);
  EXPECT_EQ(edit("b.zor", 40, 0, 1, "<Enter>").key, 13);  // a plain name ends at once
}

TEST(FieldHelpers, STRLENIsTheFirstFreePosition) {
  // A NUL counts as a blank, and blanks inside or in front of the text do not end it. An empty
  // field gives 1, a full one n + 1.
  struct Case {
    const char* text;
    int n, len;
  };
  const Case cases[] = {{"      ", 6, 1}, {"ab    ", 6, 3}, {"ab\0 \0 ", 6, 3}, {"abcdef", 6, 7},
                        {" a    ", 6, 3}, {"abcdef", 3, 4}, {"", 0, 1}};
  for (const auto& k : cases) {
    int len = 0;
    STRLEN(k.text, k.n, len);
    EXPECT_EQ(len, k.len) << '"' << k.text << '"';
  }
  char name[41];
  std::memset(name, ' ', 41);
  std::memcpy(name, "DATA.ZOR", 8);
  int len = 0;
  STRLN3(name, len);
  // STRLEN would give 9 for "DATA.ZOR"; this one gives 6, where the three-letter extension starts.
  // A blank name still gives 1, not a position below the field.
  EXPECT_EQ(len, 6);
  std::memset(name, ' ', 41);
  STRLN3(name, len);
  EXPECT_EQ(len, 1);
}

TEST(FieldHelpers, CopiesAndCases) {
  char field[8];
  std::memcpy(field, "abcdefgh", 8);
  PUTSPC(field, 3, 4);
  EXPECT_EQ(std::string(field, 8), "ab    gh");
  // The last argument, not the text, sets how many characters are copied: two of XYZ here, and
  // none in the next call.
  INPSTR(field, 2, "XYZ", 2);
  INPSTR(field, 1, "Q", 0);
  EXPECT_EQ(std::string(field, 8), "aXY   gh");

  std::memset(B1().line, ' ', sizeof B1().line);
  PUTSTR(126, 5, "12345");  // cut at the line's end
  PUTSTR(1, 2, "ab");
  EXPECT_EQ(std::string(B1().line, 2), "ab");
  EXPECT_EQ(std::string(B1().line + 125, 2), "12");
  FREAL().position = 3;
  // ADDSTR writes at FREAL's position and moves it on, which is why it has to be set first: 3 + 2
  // + 1 = 6.
  ADDSTR("cd", 2);
  ADDSTR("e", 1);
  EXPECT_EQ(std::string(B1().line, 6), "abcde ");
  EXPECT_EQ(FREAL().position, 6);

  EXPECT_EQ(UPCASE('q'), 'Q');
  // '{' follows 'z' and '@' comes just before 'A', so these two check the borders of the letter
  // ranges.
  EXPECT_EQ(UPCASE('{'), '{');
  EXPECT_EQ(DNCASE('Q'), 'q');
  EXPECT_EQ(DNCASE('@'), '@');

  const char* text = "ab c  ";
  int position = 1, ch = 0;
  std::string got;
  for (int i = 0; i < 5; ++i) {
    // Inner blanks are returned like letters. Past the last character the call gives a carriage
    // return and leaves the position at 5, so a caller can go on asking.
    GETCHU(text, 6, position, STRLEN(text, 6), ch);
    got += static_cast<char>(ch);
  }
  EXPECT_EQ(got, "AB C\r");
  EXPECT_EQ(position, 5);
}

TEST_F(EditTest, KeyClassesAndAnswers) {
  struct Case {
    const char* script;
    int kind, key;
  };
  for (const Case& k : {Case{"a", 0, 'a'}, Case{"<Esc>", 2, 27}, Case{"<F1>", 1, 0x3B}}) {
    pushScript(screen, k.script);
    int key = 0;
    EXPECT_EQ(KEYCLS(key), k.kind) << k.script;
    EXPECT_EQ(key, k.key) << k.script;
  }
  struct Answer {
    const char* script;
    int answer;
  };
  // Other keys are skipped until one counts: 0 for Y or Enter, 1 for N, 2 for Esc.
  for (const Answer& k : {Answer{"xY", 0}, Answer{"<Enter>", 0}, Answer{"<F1>n", 1}, Answer{"q<Esc>", 2}}) {
    pushScript(screen, k.script);
    CUP(3, 1);
    EXPECT_EQ(ASKYN(), k.answer) << k.script;
    EXPECT_TRUE(screen->keys.empty()) << k.script;
  }
  EXPECT_EQ(line(3), " (y/n)");
  pushScript(screen, "n");
  CUPST(7, 1, 3, "xyz");
  EXPECT_EQ(ASKOK(7), 1);
  // ASKOK clears its row after the answer, unlike ASKYN, whose prompt is still on row 3.
  EXPECT_EQ(line(7), "");
  pushScript(screen, "y");
  EXPECT_EQ(ASKOK(7), 0);
}

TEST_F(EditTest, RowWritersAndHotLetters) {
  CUPST(4, 1, 12, "############");
  CUP(4, 3);
  // Leading blanks are dropped and the rest is padded to 8, so the text moves left to column 3 and
  // the last two marks survive.
  WRTROW(8, "  ab c  ");
  EXPECT_EQ(line(4), "##ab c    ##");
  CUP(4, 1);
  CLRROW(0);  // nothing
  EXPECT_EQ(line(4), "##ab c    ##");

  WRIMPS(6, 2, 1, 4, "Load");
  EXPECT_EQ(line(6), " Load");
  EXPECT_EQ(attrs(6, 2, 4), "74707070");  // hot letter, then normal

  HOTITM(8, 5, "DISK", 4, 1, false);
  EXPECT_EQ(attrs(8, 5, 4), "74707070");
  // A selected item loses its hot letter colour: all four cells take the reversed attribute.
  HOTITM(8, 5, "DISK", 4, 1, true);
  EXPECT_EQ(attrs(8, 5, 4), "07070707");  // reverse of the normal entry
  EXPECT_EQ(line(8), "    DISK");

  HINT14(10, 1, "hint          ");
  EXPECT_EQ(attrs(10, 1, 2), "0707");
  CUPST(1, 1, 3, "abc");
  CLRHNT();
  EXPECT_EQ(line(1), "");
  EXPECT_TRUE(hintCleared());
}

TEST_F(EditTest, WholeScreenSaveAndHiddenCursor) {
  CUPST(1, 1, 3, "top");
  CUPST(25, 78, 3, "end");
  std::string before = fullScreen();
  PUSHAL();
  // PUSHAL leaves a blank screen after saving it, so what RETRSC brings back cannot simply have
  // stayed there.
  EXPECT_EQ(screen->text(), std::string(25, '\n'));
  RETRSC();
  EXPECT_EQ(testing::firstDifference(fullScreen(), before), "");
  HideCursor();
  // Rows run from 0 to 24, so the cursor is parked just below the visible screen.
  EXPECT_EQ(screen->cursorRow, 25);  // 0-based: the row after line 25
}

TEST_F(EditTest, OneLineInput) {
  char field[20];
  std::memset(field, ' ', sizeof field);
  std::memcpy(field, "old", 3);
  pushScript(screen, "ls -l<Tab><Enter>");  // Tab does not end the input
  EXPECT_EQ(INPLIN(24, 5, 20, 20, 23, 1, 12, "Type command", field, 22, 30, 5, "TITLE"), 0);
  EXPECT_EQ(std::string(field, 5), "ls -l");
  EXPECT_EQ(screen->text(22, 24), "\n\n\n");  // all cleared afterwards

  pushScript(screen, "xyz<Esc>");
  EXPECT_EQ(INPLIN(24, 5, 20, 20, 23, 1, 0, "", field, 0, 0, 0, ""), 1);
  // Esc returns 1 and drops "xyz"; the field keeps what the first input stored.
  EXPECT_EQ(std::string(field, 5), "ls -l");
}

}  // namespace
}  // namespace zor
