// The hot-key window of F9, the file list of F1, the macro review and the quick viewer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "library/conf.h"
#include "library/coutprn.h"
#include "library/editln.h"
#include "library/filmem.h"
#include "library/menuh0.h"
#include "library/zorblk.h"
#include "platform/printer.h"
#include "tests/library/field_text.h"
#include "tests/library/noecho_keys.h"
#include "tests/library/screen_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tempdir.h"

namespace zor {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

using testing::setText;
using testing::trimmed;

// Key scripts with the function keys F2 to F8 besides the key reader's names.
void push(platform::HeadlessConsole* con, const std::string& script) {
  // Splits the script at the function keys handled here and passes the rest on in order. Names
  // such as "<F1>", "<F9>" and "<F10>" fail the test below and go to pushScript whole, up to their
  // closing bracket.
  std::size_t at = 0;
  while (at < script.size()) {
    std::size_t f = script.find("<F", at);
    if (f == std::string::npos || f + 3 >= script.size() || script[f + 3] != '>' || script[f + 2] < '2' ||
        script[f + 2] > '8') {
      std::size_t next = f == std::string::npos ? script.size() : script.find('>', f) + 1;
      testing::pushScript(con, script.substr(at, next - at));
      at = next;
      continue;
    }
    // The text before the function key goes first, so that the keys arrive in the order of the
    // script.
    testing::pushScript(con, script.substr(at, f - at));
    // A function key has its scan code in the high byte and 0 in the low one. For "<F4>" this is
    // 0x3A + 4 = 0x3E, giving 0x3E00.
    con->keys.push_back(static_cast<std::uint16_t>((0x3A + script[f + 2] - '0') << 8));
    at = f + 4;
  }
}

// Sets the shared blocks to one known state for the window tests: all services on, output OFF, no
// help page and both output units closed. The file list tests build on it.
class HotKey : public testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    testing::resetKeyReader();
    for (auto& s : FNOECH().services) s = kServiceOn;
    auto& z = ZOR();
    // The destinations are 1 for OFF, 2 for DISK and 3 for PRINTER.
    z.outputDest = 1;
    z.reportStyle = 1;
    setText(z.dataFileName, 41, "mydata.zor");
    setText(z.jobHeader, 80, "Job");
    setText(PRNNAM().name, 42, "");
    HLPPAG() = 0;
    B() = BBlock{};
    ENDFIL(6);
    ENDFIL(7);
  }
  void TearDown() override {
    // The report file and the printer may still be open inside the temporary directory, so they
    // are closed before the member dir is destroyed.
    ENDFIL(6);
    ENDFIL(7);
    platform::printer::closeAll();
    ScriptedTest::TearDown();
  }
  void keys(const std::string& script) { push(console, script); }
  // The window's columns 48 to 79 of a recorded screen, rows 1 to 24.
  static std::string window(const testing::ScriptedConsole::Shot& shot) {
    std::string out;
    // Row 25 is left out because the window ends on row 24.
    for (int r = 1; r <= 24; ++r) out += testing::cells(shot.row(r), 48, 32) + "\n";
    return out;
  }
  TempDir dir;
};

TEST_F(HotKey, TheWindowListsEveryService) {
  CUPST(1, 1, 12, "under window");
  std::string before = fullScreen();
  keys("<Esc>");
  MENUH0();
  ASSERT_EQ(console->shots.size(), 1u);
  const std::string want =
      "┌──────────────────────────────┐\n"
      "│ F1  - Quick Editor           │\n"
      "│ F3  - call ZOR:GRAPH         │\n"
      "│ F4  - output: OFF            │\n"
      "│ F5  - report style:  OFF     │\n"
      "│ F6  - edit job header        │\n"
      "│ F8  - DOS commands           │\n"
      "│ F9  - more help              │\n"
      "│ F10 - review data specs      │\n"
      "├────────── M O U S E ─────────┤\n"
      "│  1*LEFT    - choose/select   │\n"
      "│  1*RIGHT   - accept/<cr>/Yes │\n"
      "│ Left+Right - exit/<esc>/No   │\n"
      "│  2*LEFT    - PgDn/window     │\n"
      "│  2*RIGHT   - PgUp            │\n"
      "├───────── M A C R O S ────────┤\n"
      "│ <Ctrl+Home> - record macro   │\n"
      "│ <Ctrl+End>  - review macros  │\n"
      "│ <Alt> Fx   - execute macro x │\n"
      "├─────────── S T O P ──────────┤\n"
      "│ <Ctrl>C, <Ctrl+Break> - stop │\n"
      "├──────────────────────────────┤\n"
      "│ ZOR statistics suite  rel. 1 │\n"
      "└────────────────── <cr>/<esc> ┘\n";
  EXPECT_EQ(testing::firstDifference(window(console->shots[0]), want), "");
  // The highlight starts on "F9  - more help"; the style field is OFF in entry 2.
  EXPECT_EQ(console->shots[0].attributes[7].substr(2 * 49, 2), testing::hex(ATTRIB()[6]));
  // Columns count from 0 here and take two hex digits each, so 2 * 69 is column 70 of row 5, where
  // the style field begins.
  EXPECT_EQ(console->shots[0].attributes[4].substr(2 * 69, 2), testing::hex(ATTRIB()[2]));
  // Esc gives the screen back cell for cell and the F9 service is on again.
  EXPECT_EQ(testing::firstDifference(fullScreen(), before), "");
  // The service is off while the window is open, which keeps F9 from opening it a second time.
  EXPECT_EQ(FNOECH().services[8], kServiceOn);
}

TEST_F(HotKey, DestinationAndStyleCycle) {
  struct Case {
    const char* name;
    int dest, style;
    const char* keys;
    int wantStyle, bells;
  };
  // F4 goes 1, 2, 3 and back to 1. In the last case three steps up from F9 pass F8 and F6 and
  // reach F5, where the space bar turns style 1 into 2 and Enter closes the window.
  const Case cases[] = {
      {"F4 three times comes back", 1, 1, "<F4><F4><F4><Esc>", 1, 0},
      {"F5 while OFF only beeps", 1, 2, "<F5><F5><Esc>", 2, 2},
      {"F5 cycles with a destination", 2, 3, "<F5><F5><Esc>", 1, 0},
      {"the space bar runs the highlighted option", 2, 1, "<Up><Up><Up> <Enter>", 2, 0},
  };
  for (const auto& c : cases) {
    ZOR().outputDest = static_cast<std::int16_t>(c.dest);
    ZOR().reportStyle = static_cast<std::int16_t>(c.style);
    // The bell counter runs on from case to case, so the difference is compared.
    int bells = screen->bells;
    keys(c.keys);
    MENUH0();
    EXPECT_EQ(ZOR().outputDest, c.dest) << c.name;
    EXPECT_EQ(ZOR().reportStyle, c.wantStyle) << c.name;
    EXPECT_EQ(screen->bells - bells, c.bells) << c.name;
    // Leftover keys would mean that the window closed before the script ended.
    EXPECT_TRUE(console->keys.empty()) << c.name;
  }
  // The pending destination is shown after each F4.
  ZOR().outputDest = 1;
  ZOR().reportStyle = 1;
  console->shots.clear();
  keys("<F4><F4><F4><Esc>");
  MENUH0();
  ASSERT_EQ(console->shots.size(), 4u);
  const char* shown[4] = {"OFF     ", "DISK    ", "PRINTER ", "OFF     "};
  // Screen 0 is taken before the first F4, so screen i shows the destination after i presses.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(testing::cells(console->shots[i].row(4), 64, 8), shown[i]);
  // Style 1 reads BRIEF once there is a destination; with output OFF the same field reads OFF
  // whatever the style.
  EXPECT_EQ(testing::cells(console->shots[1].row(5), 70, 7), "BRIEF  ");
}

TEST_F(HotKey, ANewDestinationIsOpenedOnClosingAndCarriedInConf) {
  // F4 changes the output only inside the window. Esc closes the window, and the two Enters that
  // follow it answer the dialogue, which comes up because the destination is no longer the old
  // one.
  keys("<F4><F5><F5><Esc><Enter><Enter>");  // DISK, style 3; then the report-file dialogue
  MENUH0();
  EXPECT_EQ(ZOR().outputDest, 2);
  EXPECT_EQ(ZOR().reportStyle, 3);
  EXPECT_NE(DISK().handle(6), -1);
  // The proposed name comes from the data file, "mydata.zor", and is accepted unchanged.
  EXPECT_EQ(trimmed(PRNNAM().name, 41), "mydata.d");
  OUT498();
  std::istringstream conf(TempDir::read("conf_zor"));
  std::string line;
  // Leaves the fifth line in the variable. Its fields are five characters wide, so offset 5 is the
  // second field and offset 25 the sixth.
  for (int i = 0; i < 5; ++i) std::getline(conf, line);
  EXPECT_EQ(line.substr(5, 5), "    2");
  EXPECT_EQ(line.substr(25, 5), "    3");
  // DISK to PRINTER: the report file is closed and the printer opened.
  ScopedEnv lpt("ZOR_LPT1", dir.path() + "/printer.out");
  // No dialogue follows this time, so the script ends with Esc.
  keys("<F4><Esc>");
  MENUH0();
  EXPECT_EQ(ZOR().outputDest, 3);
  EXPECT_EQ(DISK().handle(6), -1);
  EXPECT_NE(DISK().handle(7), -1);
  EXPECT_EQ(B().outputUnit, 7);
}

TEST_F(HotKey, ServicesTurnedOffAndTheOtherOptions) {
  // The services are indexed by key number less one: 0 is F1, 5 is F6, 8 is F9 and 9 is F10.
  FNOECH().services[0] = 0;
  FNOECH().services[5] = 0;
  HLPPAG() = -1;
  FNOECH().services[8] = 0;  // F9 itself: help only while the help page word is not negative
  console->shots.clear();
  // A refused key shows a message that waits for a key, hence an "x" after each of the three.
  keys("<F1>x<F6>x<F9>x<Esc>");
  MENUH0();
  int refused = 0;
  // The comparison adds 1 for a screen with the message at the start of row 25. The message is up
  // for a single key, so it is counted once.
  for (const auto& s : console->shots) refused += s.row(25).find(" This option not available now ") == 0;
  EXPECT_EQ(refused, 3);
  // Closing the window puts back the value found on entry; it does not simply turn the service on.
  EXPECT_EQ(FNOECH().services[8], 0);  // as it was

  // F6 keeps the old job header in the last 79 characters of the module texts.
  FNOECH().services[5] = kServiceOn;
  keys("<F6>New job<Enter><Esc>");
  MENUH0();
  EXPECT_EQ(trimmed(ZOR().jobHeader, 79), "New job");
  EXPECT_EQ(trimmed(ZOR().moduleTexts + 82, 79), "Job");

  // F3 runs the module's graph hook; F10 the data specifications with its own key off.
  static int graphs = 0;
  // The hooks are lambdas without captures, so whatever they record must be in static variables.
  static std::uint8_t f10During = 0;
  GraphHook oldGraph = setGraphHook([] { ++graphs; });
  VariableWindow oldWindow = setVariableWindow([](int) {
    f10During = FNOECH().services[9];
    return 0;
  });
  keys("<F3><F10><Esc>");
  MENUH0();
  EXPECT_EQ(graphs, 1);
  EXPECT_EQ(f10During, 0);
  EXPECT_EQ(FNOECH().services[9], kServiceOn);
  // The hooks outlast the test, so the old ones are put back for the tests after it.
  setGraphHook(oldGraph);
  setVariableWindow(oldWindow);
}

TEST_F(HotKey, DataSpecificationsPutTheChosenVariableIntoTheField) {
  struct FieldTag {
    char text[8];
    std::int16_t status;
  };
  // The field is reached through linear addresses kept in 32-bit words, so it has to live in the
  // arena and not on the stack.
  auto& f = arenaBlock<FieldTag>();
  setText(f.text, 8, "");
  f.status = 0;
  FNOECH().variableHook = static_cast<std::int32_t>(linearOf(f.status));
  FNOECH().fieldAddress = static_cast<std::int32_t>(linearOf(f.text));
  // Gives variable 17 only if the window is asked to start at row 4, so the number in the field
  // also proves the row that was passed.
  VariableWindow oldWindow = setVariableWindow([](int firstRow) { return firstRow == 4 ? 17 : 0; });
  REVXXX();
  setVariableWindow(oldWindow);
  EXPECT_EQ(f.status, 4);
  // The number is set right-aligned in three characters.
  EXPECT_EQ(std::string(f.text, 3), " 17");
  // Cleared so that later code does not write to a field that is no longer being edited.
  FNOECH().variableHook = 0;
  FNOECH().fieldAddress = 0;
}

// --- the file list -------------------------------------------------------------------------

struct NameField {
  char text[41];
  // Lies directly behind the text, so a name written past its end changes the "#" characters.
  char after[8];      // must stay untouched
  std::int16_t hook;  // the file-field hook's word
};

class FileList : public HotKey {
 protected:
  void SetUp() override {
    HotKey::SetUp();
    std::filesystem::create_directory("sub");
    // The names differ in the case of their extension, and one is too long for a list entry, to
    // try the mask and the display together.
    for (const char* n : {"sub/A.ZOR", "sub/b.zor", "sub/c.txt", "sub/longer-than-12.zor", "sub/d.Zor"})
      TempDir::write(n, "x");
    // A directory whose name fits the mask; the lists and counts below must leave it out.
    std::filesystem::create_directory("sub/dir.zor");
    auto& f = arenaBlock<NameField>();
    setText(f.text, 41, "");
    std::memset(f.after, '#', sizeof f.after);
    FNOECH().fieldAddress = static_cast<std::int32_t>(linearOf(f.text));
    FNOECH().fileHook = static_cast<std::int32_t>(linearOf(f.hook));
  }
  void TearDown() override {
    // The addresses are cleared before the base class closes down, so that they do not carry over
    // into another test.
    FNOECH().fieldAddress = 0;
    FNOECH().fileHook = 0;
    HotKey::TearDown();
  }
  // Returns the block that SetUp filled: asking the arena for this type again gives the same
  // place.
  NameField& field() { return arenaBlock<NameField>(); }
  // DOSDIR on a field text (its first free position in the hook's word).
  int list(const std::string& text, const std::string& script) {
    setText(field().text, 41, text);
    // Positions count from 1, so for "sub/" the first free one is 5.
    field().hook = static_cast<std::int16_t>(text.size() + 1);
    keys(script);
    // Drops earlier screens, so that the last one recorded belongs to this list.
    console->shots.clear();
    return DOSDIR();
  }
  std::string row(int r) const { return console->shots.back().row(r); }
};

TEST_F(FileList, MasksFromTheFieldAreCaseInsensitive) {
  struct Case {
    const char* field;
    std::vector<std::string> names;  // the list's first row
  };
  const Case cases[] = {
      {"sub/x.zor", {"A.ZOR", "b.zor", "d.Zor"}},
      {"sub/*.ZOR", {"A.ZOR", "b.zor", "d.Zor"}},
      {"sub/", {"A.ZOR", "b.zor", "c.txt", "d.Zor"}},
      {"sub\\?.TXT", {"c.txt"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list(c.field, "<Esc>"), 2) << c.field;
    std::string r = row(24);
    std::string want;
    // An entry takes 13 columns: up to 12 characters and a gap.
    for (const auto& n : c.names) want += n + std::string(13 - n.size(), ' ');
    // The gap after the last name is cut off before the search.
    EXPECT_NE(r.find(want.substr(0, want.size() - 1)), std::string::npos) << c.field << ": " << r;
    EXPECT_EQ(trimmed(field().text, 41), c.field);  // nothing written on Esc
  }
  // The mask centred on the top row; the keys on the bottom row.
  list("sub/x.zor", "<Esc>");
  EXPECT_NE(row(23).find(" sub/*.zor "), std::string::npos);
  EXPECT_NE(row(25).find(" <cr>-load  <space>-review/edit "), std::string::npos);
}

// A name longer than an entry is shown cut with a mark and taken whole; one longer than the
// field is left out.
TEST_F(FileList, LongNamesAreCutWithAMarkAndChosenWhole) {
  // With its extension this name has 44 characters, more than the whole field.
  TempDir::write("sub/" + std::string(40, 'z') + ".zor", "x");
  // Three steps right from "A.ZOR" pass "b.zor" and "d.Zor" and reach the long name.
  EXPECT_EQ(list("sub/x.zor", "<Right><Right><Right><Enter>"), 1);
  EXPECT_NE(row(24).find("d.Zor        longer-than»"), std::string::npos) << row(24);
  EXPECT_EQ(row(24).find("zzz"), std::string::npos) << row(24);
  EXPECT_EQ(trimmed(field().text, 41), "sub/longer-than-12.zor");
}

TEST_F(FileList, AnEmptyFieldListsTheDataDirectory) {
  setText(BAKNAM().dataDirectory, 31, "sub/");
  EXPECT_EQ(list("", "<Enter>"), 1);
  EXPECT_NE(row(23).find(" sub/*.* "), std::string::npos);
  EXPECT_EQ(trimmed(field().text, 41), "sub/A.ZOR");
  // The directory is shared by all tests, so it is emptied again.
  setText(BAKNAM().dataDirectory, 31, "");
}

TEST_F(FileList, EnterPutsTheNameAfterThePathWithoutWritingPastTheField) {
  EXPECT_EQ(list("sub/x.zor", "<Right><Enter>"), 1);
  EXPECT_EQ(trimmed(field().text, 41), "sub/b.zor");
  EXPECT_EQ(field().hook, 58);
  EXPECT_EQ(std::string(field().after, 8), "########");
  // A path that leaves no room for the name: a beep, and the list stays until Esc.
  std::string deep = "sub/";
  for (int i = 0; i < 16; ++i) deep += "./";  // 36 characters of path: no room for "A.ZOR"
  int bells = screen->bells;
  // The 36 characters of path and the 5 of "A.ZOR" make 41, one more than the 40 allowed. Enter is
  // refused with a beep, and Esc is needed to leave with 2.
  EXPECT_EQ(list(deep, "<Enter><Esc>"), 2);
  EXPECT_EQ(screen->bells - bells, 1);
  EXPECT_EQ(std::string(field().after, 8), "########");
  // The 41st character must stay blank.
  EXPECT_EQ(field().text[40], ' ');
}

TEST_F(FileList, ViewModeListsTheDataDirectoryAndWritesNothing) {
  setText(BAKNAM().dataDirectory, 31, "sub/");
  setText(field().text, 41, "untouched");
  // A hook of -1 opens the list for viewing: it takes its path from the data directory and not
  // from the field, and Enter just closes it with 0.
  FNOECH().fileHook = -1;
  keys("<Enter>");
  EXPECT_EQ(DOSDIR(), 0);
  EXPECT_NE(console->shots.back().row(25).find(" <space>-review/edit "), std::string::npos);
  EXPECT_EQ(console->shots.back().row(25).find(" <cr>-load "), std::string::npos);
  EXPECT_EQ(trimmed(field().text, 41), "untouched");
  // A file field whose place is unknown: a choice gives 2.
  FNOECH().fileHook = static_cast<std::int32_t>(linearOf(field().hook));
  // The hook still points to a word but the text has no address, so there is nowhere to put the
  // chosen name.
  FNOECH().fieldAddress = 0;
  field().hook = 1;
  keys("<Enter>");
  EXPECT_EQ(DOSDIR(), 2);
  setText(BAKNAM().dataDirectory, 31, "");
}

TEST_F(FileList, NoFilesABadDriveAndTheBoxHeight) {
  struct Case {
    const char* field;
    const char* message;
  };
  const Case cases[] = {
      {"sub/*.none", " No specified files or invalid path  "},
      {"nodir/", " No specified files or invalid path  "},
      {"1:x.zor", " Wrong disk specification or invalid path  "},
  };
  for (const auto& c : cases) {
    int bells = screen->bells;
    // The "x" answers the message; the list itself never opens.
    EXPECT_EQ(list(c.field, "x"), 2) << c.field;
    EXPECT_EQ(row(25).find(c.message), 0u) << c.field;
    EXPECT_EQ(screen->bells - bells, 1) << c.field;
  }
  // 13 files: a box of 5 rows at the bottom.
  std::filesystem::create_directory("many");
  // Makes "f10.dat" to "f22.dat". The 13 names fill three rows, which with the two frame rows
  // makes the box run from row 21 to 25.
  for (int i = 0; i < 13; ++i) TempDir::write("many/f" + std::to_string(10 + i) + ".dat", "");
  list("many/", "<Esc>");
  EXPECT_EQ(row(20).find_first_not_of(' '), std::string::npos);
  // Rows are UTF-8 text, and the corner of the double frame takes three bytes.
  EXPECT_EQ(row(21).substr(0, 3), "\xE2\x95\x94");  // double frame from row 21
  EXPECT_NE(row(24).find("f22.dat"), std::string::npos);
}

TEST_F(FileList, AFullListShowsMessage8) {
  std::filesystem::create_directory("full");
  // Far more files than a screen can show, named "1000" to "1666". The list gives up with a
  // message instead of showing a part of them.
  for (int i = 0; i < 667; ++i) TempDir::write("full/" + std::to_string(1000 + i), "");
  EXPECT_EQ(list("full/", "x"), 2);
  EXPECT_EQ(row(25).find(" Out of DOS work space "), 0u);
}

TEST_F(FileList, TheSpaceBarRunsTheViewerAndTheListStays) {
  // With PATH on the test directory and ZOR unset there is no viewer to find, so the space bar
  // ends in a message.
  ScopedEnv path("PATH", dir.path());
  ScopedEnv zor("ZOR", std::nullopt);
  // The "x" answers that message. The list is still open afterwards, since it takes the Esc and
  // returns 2.
  EXPECT_EQ(list("sub/x.zor", " x<Esc>"), 2);
  bool failed = false;
  for (const auto& s : console->shots) failed |= s.row(25).find(" ZOR: VIEWER cannot be loaded") == 0;
  EXPECT_TRUE(failed);
}

TEST_F(FileList, ReadDirAndShellSort) {
  std::int32_t block = 0;
  ASSERT_EQ(ASGMEM(120, block), 0);
  auto at = static_cast<Linear>(block);
  // The second address is where the space ends. The count covers "A.ZOR", "b.zor", "d.Zor" and the
  // long name; 24 bytes are too few for these and give -2. No match gives 0 and a bad drive -1.
  EXPECT_EQ(ReadDir("sub/*.zor", at, at + 120), 4);
  EXPECT_EQ(ReadDir("sub/*.zor", at, at + 24), -2);
  EXPECT_EQ(ReadDir("sub/*.none", at, at + 120), 0);
  EXPECT_EQ(ReadDir("!:*.*", at, at + 120), -1);
  // Four names padded to 12 characters each, the entry width given to SHSORT.
  const char* unsorted = "delta       alpha       Charlie     bravo       ";
  platform::arena().copyIn(at, unsorted, 48);
  SHSORT(4, at, 12);
  char out[49] = {};
  platform::arena().copyOut(out, at, 48);
  // The order is that of the character codes, so a capital letter comes before the small ones.
  EXPECT_EQ(std::string(out), "Charlie     alpha       bravo       delta       ");
  // Releases the block obtained at the start of the test.
  MEMFRE(1);
}

TEST_F(FileList, F1InAFileNameFieldOfTheEditor) {
  char* name = field().text;
  setText(name, 41, "sub/*.zor");
  // Makes the edited text a file name field, which is what lets a mask open the list.
  FileFieldScope scope;
  // The first Enter opens the list because the text holds a mask. Two steps right go from "A.ZOR"
  // to "d.Zor", and the last Enter both takes the name and ends the editing with 13.
  keys("<Enter><Right><Right><Enter>");
  int mode = 0, key = 0, c = 1, e = 1;
  EDITLM(mode, key, 10, 5, name, 40, 40, c, e);
  EXPECT_EQ(key, 13);
  EXPECT_EQ(trimmed(name, 40), "sub/d.Zor");
}

TEST_F(FileList, QuickViewerOfAMissingProgramSaysSo) {
  ScopedEnv path("PATH", dir.path());
  ZOR().dataFileState = 1;
  keys("<Enter><Enter>x<Esc>");  // "*.zor" opens the list, Enter takes A.ZOR: no viewer
  // The mask typed in the dialogue has no path, so the files must be in the current directory.
  std::filesystem::current_path("sub");
  VIEWFL();
  // Goes back before the checks, and before the temporary directory is removed.
  std::filesystem::current_path(dir.path());
  const auto& first = console->shots.front();
  EXPECT_EQ(testing::cells(first.row(2), 37, 25), " Enter file name to view ");
  EXPECT_EQ(testing::cells(first.row(4), 51, 28), " F1-expand global file name ");
  // The failure message is followed by another screen, so all of them are searched.
  bool failed = false;
  for (const auto& s : console->shots) failed |= s.row(25).find(" ZOR: VIEWER cannot be loaded") == 0;
  EXPECT_TRUE(failed);
  // The viewer's dialogue uses the same hook and clears it on leaving, although SetUp had set it.
  EXPECT_EQ(FNOECH().fileHook, 0);
}

TEST_F(HotKey, DosCommandLineRunsTheCommand) {
  // With COMSPEC unset the command goes to the shell named by SHELL.
  ScopedEnv comspec("COMSPEC", std::nullopt);
  ScopedEnv shell("SHELL", "/bin/sh");
  std::string before = fullScreen();
  // The "x" answers the prompt that waits after the command has run.
  keys("echo hi > out.txt<Enter>x");
  CALDOS();
  EXPECT_EQ(TempDir::read("out.txt"), "hi\n");
  const auto& typing = console->shots.front();
  EXPECT_EQ(typing.row(23).substr(0, 22), "     Type DOS command:");
  EXPECT_EQ(typing.row(24).substr(0, 4), "   >");
  // The prompt follows the command's output on the terminal's own screen.
  EXPECT_EQ(console->suspends, 1);
  EXPECT_EQ(console->hostPrompts, std::vector<std::string>{" press any key "});
  EXPECT_EQ(testing::firstDifference(fullScreen(), before), "");
  // Esc abandons: nothing runs.
  keys("rm out.txt<Esc>");
  CALDOS();
  // The file is still there, so the typed removal was not carried out.
  EXPECT_TRUE(std::filesystem::exists("out.txt"));
}

// --- the macro review ----------------------------------------------------------------------

TEST_F(HotKey, MacroReviewListsTheFilesAndMissingOnes) {
  std::string longMacro(63, 'a');
  // The text has 63 + 76 + 2 characters. The heading "<Alt> F1  = " takes 12 columns of the first
  // row and leaves 63 for text; the next row holds 76, and "cc" goes to a third.
  longMacro += std::string(76, 'b') + "cc";
  TempDir::write("zorAlt01.mac", longMacro);
  // The two file names differ in case, and both must be found.
  TempDir::write("ZORALT02.MAC", "short");
  keys("<Enter>x");
  REVMAC();
  ASSERT_EQ(console->shots.size(), 2u);  // " More ", then the last key
  const auto& first = console->shots[0];
  EXPECT_EQ(testing::cells(first.row(1), 37, 8), " MACROS ");
  EXPECT_EQ(testing::cells(first.row(4), 3, 75), "<Alt> F1  = " + std::string(63, 'a'));
  EXPECT_EQ(testing::cells(first.row(5), 3, 76), std::string(76, 'b'));
  EXPECT_EQ(testing::cells(first.row(6), 3, 3), "cc ");
  // The first macro fills rows 4 to 6 and a blank row follows, so the second starts on row 8.
  EXPECT_EQ(testing::cells(first.row(8), 3, 17), "<Alt> F2  = short");
  EXPECT_EQ(testing::cells(first.row(10), 3, 31), "<Alt> F3  = ▄▄▄ not defined ▄▄▄");
  // One-row macros are two rows apart, so F3 on row 10 puts F9 on row 22. F10 no longer fits and
  // opens the next screen on row 4.
  EXPECT_EQ(testing::cells(first.row(22), 3, 11), "<Alt> F9  =");
  EXPECT_EQ(testing::cells(first.row(25), 1, 6), " More ");
  const auto& second = console->shots[1];
  EXPECT_EQ(testing::cells(second.row(4), 3, 31), "<Alt> F10 = ▄▄▄ not defined ▄▄▄");
  EXPECT_EQ(testing::cells(second.row(25), 1, 15), " press any key ");
}

}  // namespace
}  // namespace zor
