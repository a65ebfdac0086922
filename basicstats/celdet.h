// The cell windows of the matrix screen: everything known about one cell of a correlation
// matrix (CELCRW) or of a dependent t-test matrix (CELTTW), in a small box over the table
// that can be printed to the report with w.
#pragma once
#include <cstdint>

namespace zor::basic {

// Both windows take the same ten arguments (see CELCRW and CELTTW); the reals may be the
// missing-result marker.
using CellWindow = void (*)(int top, int left, const float& a3, const float& a4, const float& a5,
                            const float& a6, const float& a7, const std::int32_t& n,
                            const char* name9, const char* name10);

// Correlation of the pair: mean, SD of y and x, r, n, the y name and the x name (8 characters).
void CELCRW(int top, int left, const float& meanY, const float& meanX, const float& sdY,
            const float& sdX, const float& r, const std::int32_t& n, const char* yName,
            const char* xName);
// Dependent t-test of the pair: two-tailed p, mean difference E(X-Y), (not read), SD of the
// differences, t, n, the x name and the y name.
void CELTTW(int top, int left, const float& p, const float& diff, const float& unused,
            const float& sdDiff, const float& t, const std::int32_t& n, const char* xName,
            const char* yName);

// Two-tailed p of a correlation r over n cases (n > 2), 0 when |r| >= 1.
float correlationP(float r, std::int32_t n);

// The window's pieces: the frame and head line, a mean and SD line, a regression line, a
// name into the line, the line to the screen or the report, and the window's keys (1 print).
void CWHEAD(bool print, int top, int left, const char* xName, const char* yName, std::int32_t n);
void CWMEAN(char letter, float mean, float sd, bool print, int line, int column);
void CWREGL(const char* label, const char* text, float r, float mx, float my, float sx, float sy,
            bool print, int line, int column);
void CWNAME(const char* name, char letter);
void CWLINE(int line, int column, bool print);
int CWKEYS(bool& print, int top, int left);

}  // namespace zor::basic
