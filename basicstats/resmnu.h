// The results panel that follows every correlation or t-test computation (RESMNU with its
// header RESHDR and its menu RESMEN), the alpha-level editor ALPHED, the "Means and Standard
// Deviations" table MSDTAB and the title lines NCSLIN and MDLINE of result tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "basicstats/core/engine.h"

namespace zor::basic {

// The procedure that shows the panel.
enum class ResLayout { Square, TwoLists, Pairs };

// What the panel shows besides the engine's options and run totals.
struct ResPanel {
  Engine* engine = nullptr;
  bool tTests = false;
  ResLayout layout = ResLayout::Square;
  bool maySave = false;           // the procedure can save its correlation matrix
  std::string fileName;           // the data file
  std::int32_t fileCases = 0;     // case records in the data file
  bool selection = false;         // selection conditions in force
  bool include = true;            // INCLUDE (else EXCLUDE) the cases that meet them
  std::string condition;          // the condition text, up to 152 characters
  bool weighted = false;          // a weight variable is in force
  float* alpha = nullptr;         // the module's alpha level
};

// The menu items for this procedure and run, in order.
std::vector<std::string> RESMEN(const ResPanel& p);

// Frame, title and header of the panel (the caller saves the screen under it).
void RESHDR(const ResPanel& p, const char* title, int length);

// The results header into the report: the title line, then the header's lines as the panel
// shows them.
void RESHDO(const ResPanel& p, const std::string& title);

// Shows the panel and returns the action code: 1 means table, 2 matrix screen, 3 extended report
// or the t-test screen, 4 back to the job panel (Esc, or after message 31 or 32), 0 save the
// matrix. In the square and two-list procedures the alpha-level item is handled here.
int RESMNU(ResPanel& p, const char* title, int length);

// Forgets the panel's last chosen item (a new module run).
void resetResultsPanel();

// Edits the alpha level in a field five rows below `row`; Esc leaves it unchanged. 0 when a level
// was entered, 1 after Esc.
int ALPHED(int row, float& alpha);

// "N. of Cases =" line (or "N. of (w) Cases =") with the valid cases and, when the cases read
// differ, " [from " the cases read "]". Widens `width` to fit.
std::string NCSLIN(const Engine& e, bool weighted, int& width);
// The NCSLIN line followed by "(MD casewise deleted)" or "(MD pairwise deleted)".
std::string MDLINE(const Engine& e, bool weighted, int& width);

// The table MSDTAB hands to the result-table browser (column-major values, 3 columns).
struct MsdTable {
  int rows = 0;
  bool values8 = false;
  const void* values = nullptr;   // Mean, SD and N columns of `rows` each
  std::string rowHeads;           // 8 characters a row
  std::string upperHeads, lowerHeads;  // 8 characters a column
  std::string titles;             // 3 lines of 62
  int titleWidth = 62;            // characters of the titles in use
  std::int8_t formats[3] = {};
  int cellWidth = 8;
  int options = 0;
};
// The browser behind MSDTAB (RESBRW; tests put their own): returns the key that ended the
// browse (66 for F8).
using MsdBrowser = int (*)(MsdTable& t);
MsdBrowser& msdBrowser();

// "Means and Standard Deviations" of nv variables: the means, SDs and counts (4-byte, or 8-byte
// when `eightByte` is set, as `mean`/`sd` then point at doubles). F8 switches the cell width and
// the N column's format and shows the table again.
void MSDTAB(const ResPanel& p, bool eightByte, int nv, const void* mean, const void* sd,
            const std::int32_t* counts, const char* names, int nameLength);

}  // namespace zor::basic
