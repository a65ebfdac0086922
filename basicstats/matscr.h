// The result-matrix screen MATSCR of correlation and dependent t-test matrices: one layer at a
// time through the result-table browser (coefficients with their significance marks, missing
// data, means, p-values, standard deviations), F-keys between the views, F7 the level, F8 the
// layout, F10 the cell window, G the cell graph. And the extended report format EXTMAT: every
// correlation with its p-value and its count in one cell block.
#pragma once
#include <cstdint>
#include <string>

#include "basicstats/celdet.h"
#include "basicstats/core/engine.h"
#include "basicstats/resbrw.h"
#include "basicstats/core/square.h"

namespace zor::basic {

// One computed matrix as the screens read it. The layers are rows x columns, cell (a, b) at
// a * columns + b (row variable a, column variable b, 0-based). For t-tests the column-mean
// layer holds p, the row-mean layer D and the row-SD layer the SD of the differences.
struct MatrixJob {
  const Engine* engine = nullptr;
  bool tTests = false;
  bool square = true;        // one list: the y values of a pair are those of the mirror cell
  bool largeMatrix = false;  // shown in blocks by the large-matrix procedure
  int block = 0;             // its current block
  int cursorColumn = 1;      // the block's current column (the extended matrix starts at its part)
  int rows = 0, columns = 0;
  const char* rowNames = nullptr;     // 8 characters a variable
  const char* columnNames = nullptr;
  const float *coef = nullptr, *colMean = nullptr, *rowMean = nullptr, *colSD = nullptr,
              *rowSD = nullptr;
  const std::int32_t* count = nullptr;
  float* alpha = nullptr;             // the module's alpha level (F7)
  CellWindow window = nullptr;        // CELCRW or CELTTW
  GraphRoutine graph = nullptr;       // the procedure's cell graph
  // For the cell graphs: the file variables (from 1) of the rows and columns, and for t-tests the
  // two variables' means and SDs of each cell (layers like the others; x is the column variable).
  const std::int16_t* rowVars = nullptr;
  const std::int16_t* colVars = nullptr;
  const float *ttMeanRow = nullptr, *ttMeanCol = nullptr, *ttSDRow = nullptr, *ttSDCol = nullptr;
  int endKey = 0;                     // out: an ending key kept for the large-matrix procedure
  int endRow = 0, endColumn = 0;      // out: the browser's cursor with that key
};

// Views of the matrix screen; kLayoutSwitch asks for the other layout.
enum MatrixView : int { kViewCoef = 1, kViewMissing, kViewMean, kViewMean2, kViewSD, kViewSD2, kLayoutSwitch = 8 };

// The views and layout kept between calls (and the cursor of the browser).
struct MatrixScreenState {
  int view = kViewCoef;
  int width = 0;  // 4 compressed, 8 spread; 0 chooses by the title and the columns
};
MatrixScreenState& matrixScreenState();

// Shows the matrix; returns 1 (back to the results panel).
int MATSCR(MatrixJob& m);
// One browse of the current view: 1 the view changed, 2 leave the screen, 0 anything else.
int MATBRW(MatrixJob& m, char* texts, const char* title);
// True when the view is offered for this matrix in this layout.
bool viewExists(const MatrixJob& m, int view, bool spread);
// The hint line: built into `hint` (80 characters) by MSHLIN, shown by MSHINT.
void MSHLIN(const MatrixJob& m, bool spread);
void MSHINT(bool show);
const std::string& hintLine();
// One format per row (byRows) or column of a layer: width and decimals in two bytes each.
void MSFMT(bool byRows, const float* layer, int rows, int columns, int width, int decimals,
           std::uint8_t* formats);
// Cell texts (column-major, `width` characters each) of a layer with the line formats;
// decimals 255 stands for width - 2.
void MSTXT(bool byRows, const float* layer, int rows, int columns, int width, char* texts,
           const std::uint8_t* formats);
// The missing-data share (cases read - count) * 100 / total weight of every cell; MSMD2 puts
// `text` in place of the number where the share equals `value`.
void MSMD(const MatrixJob& m, int width, char* texts);
void MSMD2(const MatrixJob& m, float value, int width, char* texts, const char* text);

// The extended correlation matrix, in two parts when it has more pairs than `capacity`.
void EXTMAT(MatrixJob& m, int capacity);
// Which edge of a split matrix the key that left the block crossed towards the other part
// (1 up, 2 down, 3 left, 4 right, 5 page up, 6 page down), 0 when it leads nowhere.
int EXTEDG(int key, bool splitRows, int part);

// The job that the square-matrix driver's screens below read their names, options and
// routines from; the dispatch fills it before SQRMAT.
MatrixJob& MATJOB();
// The square layers into MATJOB; the column names are the row names.
MatrixJob& squareJob(bool tTests, const SquareLayers& l);
// The driver's screen hooks: the layers into MATJOB, then MATSCR or EXTMAT.
void squareMatrixScreen(SquareKind kind, const SquareLayers& l);
void squareExtended(const SquareLayers& l);

}  // namespace zor::basic
