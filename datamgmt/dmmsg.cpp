/*
 * Turns a message number into a fixed text and shows it in the library's message box, with a beep
 * unless the number is listed as a note. Lookups go through one bounds-checked helper, so a bad
 * number gives an empty text and not a read past a table. Questions use the same box with a
 * non-zero answer code and hand back its reply. Once the route is installed, the library's own
 * numbered messages also arrive here: some are translated to a local number, the rest keep the
 * library's wording.
 */
#include "datamgmt/dmmsg.h"

#include <algorithm>
#include <string>
#include <cstring>

#include "library/msgs.h"
#include "library/scrutil.h"

namespace zor::datmgmt {

namespace {
// The position in the table is the message number that callers pass as a literal, so new texts go
// at the end; entry 65 holds its own number and keeps the later ones in place. In two-part texts
// the run of blanks fills the first 40 characters, so that the second part starts at offset 41
// after a leading blank. Rewording a first part means counting those blanks again.
const char* const kErr[] = {
    " Internal ZOR error.",
    " Cannot find file.",
    " Invalid pathname.",
    " Too many files open.",
    " Access denied (read-only file).",
    " This is not a ZOR data file.",
    " Cannot create file.",
    " Internal read error.",
    " Internal write error.",
    " Disk full.",
    " Memory allocation problem.",
    " First load/import/create file.",
    " Number out of range.",
    " Name not found.",
    " Keys defined inconsistently.",
    " Alphanumeric comparison cannot be       performed for specified keys.",
    " Different numbers of variables in       files to be merged.",
    " Cannot merge file to itself.            Duplicate the file first.",
    " Cannot merge - too many variables.",
    " No alphanumeric values in the 2nd file.",
    " No alphanumeric values for the variable",
    " Wrong alphanumeric value.",
    " Only square blocks can be transposed.",
    " Part of destination block out of data.",
    " Source and destination blocks overlap.",
    " Value already exists.",
    " This option is not available now.",
    " Duplicated alphanumeric value.",
    " Too many value labels.",
    " No new text values copied.",
    " Cannot mark more cases for deletion.",
    " Value not found.",
    " Invalid value.",
    " Wrong name.",
    " Program not selected.",
    " File INFORM.ZOR was not found.",
    " Error in expression (file changed ?).",
    " Too many alphanumerics.",
    " O.K. File saved.",
    " Nothing to save - select not defined.",
    " Case names not defined.",
    " No alphanumerics in this file.",
    " First define block.",
    " No formula for this variable;           to enter formula press: <Alt> V or F10",
    " Keys not sorted or sorted               inconsistently.",
    " Unmatched cases encountered.",
    " No case names in second file.",
    " No case names in first file.",
    " Names verified.",
    " Formats optimized.",
    " Missing Data replaced by means.",
    " Probably non text file.",
    " Select output: printer or disk file     (now press <Esc>, then F9 key).",
    " Cannot edit specs of case name field.   Use case name manager (<Alt> G).",
    " Number expected.",
    " First load or enter program.",
    " Specified variables standardized.",
    " Use case name manager (Alt G).",
    " Alphanumeric assignment may be changed.",
    " First define key.",
    " Nothing to do - keys not defined.",
    " Only seven keys in nested sort.",
    " No alphanumerics in this variable.",
    " Cannot delete file.",
    " Cannot close file.",
    " 65",
    " O.K. Program saved.",
    " First key cannot be case number.",
    " Nothing to do - program empty.",
    " Long value labels not defined.",
    " Cannot overwrite main data file.",
    " Unable to export column names.",
    " Unable to export. Names not unique.",
    " File too large to export.",
    " Unable to export. Names invalid.",
    " Unable to export. Too many variables.",
    " Not allowed separator entered.",
    " Unable to import - more than 300        variables specified.",
    " File not recognizable - import          failed.",
    " Warning: alphanumeric assignment was    not consistent.",
    " Unable to export. Too many cases.",
    " Error(s) in Excel file.",
    " Insufficient space for SPSS long names.",
    " No more separators allowed.",
    " Format definition too complex.",
    " Empty format specification.",
    " Too many columns specified.",
    " Too few rows in input file.",
    " Names standardized.",
    " File too large; first segment exported.",
    " No named ranges in this file.",
    " Cannot import SPSS value labels.",
    " Cannot copy/move range into itself.",
    " Cannot perform COPY operation : file    would have more than 300 variables.",
    " Selection condition saved with          different global representation.",
    " Too big number.",
    " This is a 3D graph. Only 2D ZOR         GRAPHICS graphs can be imported.",
    " This is Matrix/Icon graph. Only 2D      ZOR:GRAPHICS graphs can be imported.",
};
// Numbered by position too: 0 is the overwrite question, 4 the plain " O.K.?" that the print
// windows ask.
const char* const kConfirm[] = {
    " File exists. Overwrite?",
    " Delete block?",
    " Add new alphanumeric value?",
    " Abandon changes?",
    " O.K.?",
    " Delete alphanumeric value?",
    " Delete ALL alphanumeric values?",
    " Delete case names from file?",
    " Continue search?",
    " Disk output file full, redirect output  to a NEW file?",
    " Interrupt reading/writing?",
    " Recalculate variable?",
    " Recalculate all variables?",
    " Change representation to extended?",
    " Change representation to standard?",
    " All value formats will be optimized     to fit current value ranges.",
    " All selections will be lost?",
    " Delete exported file?",
    " Delete imported file?",
    " Copy block?",
    " Move block?",
    " Transpose block?",
};
const char* const kAskSave[] = {
    " File not saved. SAVE?",
    " Copy alphanumeric values?",
    " Replace?",
    " Selection conditions not saved. SAVE?",
    " Program not saved. SAVE?",
};

// Error numbers that report a result or a mild notice, such as 38, " O.K. File saved.", and are
// shown without a beep. They are positions in kErr and must follow it if entries move.
constexpr int kNotes[] = {29, 38, 39, 48, 49, 50, 56, 58, 66, 88};

// Both ends are checked, so -1 and count itself give "" and the result is never a null pointer.
const char* pick(const char* const* table, int count, int n) { return n >= 0 && n < count ? table[n] : ""; }

// The kind of answer goes to the box shifted left by two: 1 (yes/no) becomes 4 and 2 (yes/no/Esc)
// becomes 8, while a plain message passes 0.
int ask(const char* text, int answers) { return DspTxt(text, 0, answers << 2); }
}  // namespace

// The arrays take their size from their initializers, so a text added or dropped without changing
// the count in the header stops the build here.
static_assert(std::size(kErr) == kErrCount && std::size(kConfirm) == kConfirmCount &&
              std::size(kAskSave) == kAskSaveCount);

const char* errText(int n) { return pick(kErr, kErrCount, n); }
const char* confirmText(int n) { return pick(kConfirm, kConfirmCount, n); }
const char* askSaveText(int n) { return pick(kAskSave, kAskSaveCount, n); }
// A number outside the table is not among the notes either, so it beeps and shows an empty text.
bool errBeeps(int n) { return std::find(std::begin(kNotes), std::end(kNotes), n) == std::end(kNotes); }

void ErrMsg(int n) {
  if (errBeeps(n)) BEEP(1);
  DspTxt(errText(n), 0, 0);
}

int ConfirmMsg(int n) { return ask(confirmText(n), 1); }
int AskSave(int n) { return ask(askSaveText(n), 2); }

namespace {

// The library's numbered messages and questions in the data manager: those its own tables hold
// (under other numbers) are shown from there, the others in the library's words in its box.
constexpr int kMessageOfLibrary[25] = {-1, 2, 1, 5, -1, 7, 8, 11, 10, 26, -1, 0, -1,
                                       6, -1, -1, -1, 6, -1, -1, 34, -1, 9, -1, -1};
// Indexed by the library's number from 1, with slot 0 as filler; -1 means there is no text of our
// own. Question 5 gives 10, " Interrupt reading/writing?".
constexpr int kQuestionOfLibrary[11] = {-1, 4, -1, 3, -1, 10, 9, -1, -1, -1, -1};

// Library message 11 maps to 0, a valid entry, which is why the test is own >= 0 and not own > 0.
// A mapped message beeps or stays silent by the rule of ErrMsg; an unmapped one always beeps.
void libraryMessage(int n) {
  const int own = n >= 1 && n <= 24 ? kMessageOfLibrary[n] : -1;
  if (own >= 0) return ErrMsg(own);
  BEEP(1);
  DspTxt(messageText(n), 0, 0);
}

int libraryQuestion(int n) {
  const int own = n >= 1 && n <= 10 ? kQuestionOfLibrary[n] : -1;
  if (own >= 0) return ConfirmMsg(own);
  // The question mark is added here for the library's wording, as the texts in kConfirm carry
  // their own. The string is a named local so that its characters stay alive while the box is up.
  const std::string question = std::string(questionText(n)) + "?";
  return ask(question.c_str(), 1);
}

}  // namespace

// Both handlers are set in one route.
void installDataMessages() {
  MessageRoute route;
  route.message = libraryMessage;
  route.question = libraryQuestion;
  setMessageRoute(route);
}

}  // namespace zor::datmgmt
