// Frames and the window save stack. Every window is a framed rectangle drawn over the screen;
// the cells it covers are kept on the save stack of MEMPAR (library/mempar.h) and given back,
// last in first out, when it closes. The last screen line, used by prompts, is saved apart.
#pragma once
#include <cstdint>
#include <string_view>

namespace zor {

// Frame characters in CP437 by style 1..6: top-left, horizontal, top-right, vertical,
// bottom-left, bottom-right, left tee, right tee, top tee, bottom tee.
inline constexpr std::uint8_t CHARAC[6][10] = {
    {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9, 0xC3, 0xB4, 0xC2, 0xC1},  // single
    {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC, 0xCC, 0xB9, 0xCB, 0xCA},  // double
    {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE, 0xC6, 0xB5, 0xD1, 0xCF},  // double horizontal
    {0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD, 0xC7, 0xB6, 0xD2, 0xD0},  // double vertical
    {0xC5, 0xC4, 0xC5, 0xB3, 0xC5, 0xC5, 0xC5, 0xC5, 0xC2, 0xC1},  // crossings
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},             // blank
};

// Frames (the frame fills the whole rectangle).
void CADRE(int row, int column, int width, int height, int style);   // current attr; normal after
void CADREB(int row, int column, int width, int height, int style);  // filled, entry 5 current after
void CADREC(int row, int column, int width, int height, int style);  // PUSHSC, then CADREB
void CADRED(int row, int column, int width, int height, int style);  // PUSHSC, blank, frame in entry 4
void HLINE(int left, int middle, int right, int row, int column, int length);
void VLINE(int top, int middle, int bottom, int row, int column, int length);
void AHLINE(int left, int middle, int right, int row, int column, int length, int attr);

// Save stack.
void INIMEM();  // registers the 16,000-byte save area when none is registered
// Saves the rectangle and blanks it in the current attribute. Without room, or past eight
// nested saves, it beeps and shows message 19 and takes an empty entry, so that the
// matching RETRSC gives back nothing.
void PUSHSC(int row, int column, int width, int height);
void PUSHSL(int row, int column, int width);
void PUSSCR(int row);  // rows row..25
void RETRSC();
// Forgets the last saved rectangle, leaving the screen as it is (a window that stays as the
// backdrop of the next ones).
void DROPSC();
void REMLST();  // saves the last line and blanks it in the inverse hot-letter attribute
void RETLST();
void CLRLST();
// Saved rectangles on the stack (empty entries included).
int saveDepth();

// Callable wrappers.
void cvline(int top, int middle, int bottom, int row, int column, int length);
void chline(int left, int middle, int right, int row, int column, int length);
void cahline(int left, int middle, int right, int row, int column, int length, int attr);
void ccadre(int row, int column, int width, int height, int style);
void ccadred(int row, int column, int width, int height, int style);
void ccadreb(int row, int column, int width, int height, int style);
void ccadrec(int row, int column, int width, int height, int style);
void cpushsc(int row, int column, int width, int height);
// The text in the reverse attribute (saving the row under it first when save is set).
void ShowRevMsg(int row, int column, std::string_view text, int save);

}  // namespace zor
