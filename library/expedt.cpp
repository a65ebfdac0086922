// The two-line condition editor behind EDEXPR's edit road.
#include "library/expedt.h"

#include <cstring>

#include "library/editln.h"
#include "library/scrutil.h"
#include "library/varlst.h"
#include "library/windows.h"

namespace zor {
namespace {

constexpr int kWidth = 76;
constexpr int kHelpLines = 8;

constexpr const char* kHelp[kHelpLines] = {
    "Type CASE SELECTION CONDITION.  <cr>-accept condition  <esc>-abandon",
    "Example 1: V1=0 OR V1=1     Example 2: (V1=0 OR V2='Yes') AND V12=V1",
    "Variables are denoted by their number, preceded with letter V (or v)",
    "V0 is case number, constants are denoted as usual with decimal point",
    "Relations are: =  #  <  >  <=  >=, instead of # you can use <> or ><",
    "Logical operators:  NOT  AND  OR     instead you can use  ~  &  !   ",
    "You can use brackets. To edit use cursor keys Left, Right, Home, End",
    "Del and Bksp delete one character, Ctrl/Bksp deletes entire line    ",
};

// Rows of the editor: the frame's top edge, and the help and error line.
int frameTop() { return LINEND(4); }
int helpRow() { return LINEND(0); }

constexpr int kF1 = 0x3B * 256, kF8 = 0x42 * 256, kF9 = 0x43 * 256, kF10 = 0x44 * 256;

void showVariableWindow() {
  ListWindow window = setListWindow(nullptr);
  setListWindow(window);
  if (window) window();
}

}  // namespace

const char* expHelpLine(int p) { return kHelp[((p % kHelpLines) + kHelpLines) % kHelpLines]; }

void EXPKEY(const char* text, int n, int w) {
  int top = frameTop();
  NORMAL();
  CADREB(top, 1, 80, 4, 1);
  WRIMPS(top + 3, 3, 2, 17, "F8 - (in/exclude)");
  WRIMPS(top + 3, 23, 2, 9, "F9 - help");
  WRIMPS(top + 3, 35, 3, 22, "F10 - review var.names");
  NORMAL();
  VIDELN(text, n, w, 1, STRLEN(text, n), top + 1, 3);
}

void EXPLIN(bool include) {
  REVERS();
  CUPST(frameTop(), 3, 13, include ? " INCLUDE if: " : " exclude IF: ");
  NORMAL();
}

void EXPTTL(int& p) {
  int row = helpRow();
  NORMAL();
  CLEARX(row, 1, 80);
  if (p >= 0) {
    CUPST(row, 1, 68, expHelpLine(p));
    CUPST(row, 69, 12, "   [F1-more]");
    p = (p + 1) % kHelpLines;
    return;
  }
  CUPCH(row, 2, CHARAC[0][7]);
  REVERS();
  CUPST(row, 3, 30, expErrorText(-p).data());
  NORMAL();
  CUPCH(row, 33, CHARAC[0][6]);
  CUPST(row, 47, 34, "edit logical expression or ESCape  ");
}

int EXPSCR(bool& include, int mode, char* text, int n, int& help, int& cursor, int w) {
  int top = frameTop();
  for (;;) {
    int key = 0, end = 0;
    EDITLM(mode, key, top + 1, 3, text, n, w, cursor, end);
    switch (key) {
      case 13: return 1;
      case 27: return 0;
      case kF8:
        include = !include;
        EXPLIN(include);
        break;
      case kF1:
      case kF9:
        EXPTTL(help);
        break;
      case kF10:
        showVariableWindow();
        break;
      default:
        break;
    }
    mode = 0;
  }
}

int editCondition(int nvars, const ExprContext& context, INCLUD& block) {
  int top = frameTop();
  PUSHSC(top, 1, 80, helpRow() - top + 1);
  char text[kExprTextLen];
  std::memcpy(text, block.rec.text, sizeof text);
  bool include = block.rec.include != 0;
  int help = 0;
  EXPKEY(text, kExprTextLen, kWidth);
  EXPLIN(include);
  EXPTTL(help);
  int mode = -1, cursor = 1;
  for (;;) {
    if (EXPSCR(include, mode, text, kExprTextLen, help, cursor, kWidth) == 0) {
      RETRSC();
      return 1;
    }
    mode = 0;
    ExprCompiled compiled = compileCondition(std::string_view(text, kExprTextLen), nvars,
                                             context.width, context.textValues);
    if (compiled.error != kExprOk) {
      int shown = -compiled.error;
      EXPTTL(shown);
      cursor = compiled.cursor;
      continue;
    }
    if (ASKOK(helpRow()) == 0) {
      std::memcpy(block.rec.text, text, sizeof text);
      block.rec.include = include ? 1 : 0;
      storeCompiled(compiled, context.width, block.rec);
      block.rec.changed = 1;
      block.error = 0;
      block.errorCursor = 0;
      RETRSC();
      return 0;
    }
    int again = help > 0 ? help - 1 : kHelpLines - 1;  // the help line shown before
    EXPTTL(again);
    cursor = 1;
  }
}

}  // namespace zor
