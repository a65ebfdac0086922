#include "datamgmt/sheethelp.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <string>

#include "datamgmt/lineed.h"
#include "library/editln.h"
#include "library/menuh0.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor::datmgmt {

namespace {

constexpr int kF9 = scan::F9;
constexpr int kNarrow = 40;

constexpr const char* kDataEdit[] = {
    "OPERATION       CASE-<Alt> VAR-<Ctrl>", "Jump to ...            J       J",
    "Delete/Undelete       D/U     D/U",      "Add                    A       A",
    "mOve/cOpy/del (shifT)  O       O (T)",   "BLOCK: select ON/OFF         <Alt> B",
    "BLOCK: Clear                 <Alt> C",   "BLOCK: move/copy/del/transp  <Alt> X",
    "alPha-numerics ON/OFF  F1 or <Alt> P",   "alpha-numerics manager       <Alt> Q",
    "edit value             F2 or <space>",   "Search                       <Alt> S",
    "search and Replace     F3 or <Alt> R",   "casE name ON/OFF       F4 or <Alt> E",
    "case name manaGer            <Alt> G",   "43/50 Lines ON/OFF     F5 or <Alt> L",
    "splIt names ON/OFF     F7 or <Alt> I",   "Full names ON/OFF      F8 or <Alt> F",
    "edit Variable specs   F10 or <Alt> V",   "enter \"Missing\"              <Alt> M",
    "auto move directioN          <Alt> N"};

constexpr const char* kSpecs[] = {
    "define deFaults            <Alt> F", "enter variable deFaults   <Ctrl> F", "enter fieLd default       <Ctrl> L",
    "Jump to variable          <Ctrl> J", "Delete variable           <Ctrl> D", "Undelete variable         <Ctrl> U",
    "Add variable(s)           <Ctrl> A", "Insert variable(s)        <Ctrl> I", "mOve/copy/del var(s)      <Ctrl> O",
    "auto move directioN        <Alt> N", "edit cell            F2 or <space>", "43/50 Lines ON/OFF   F5 or <Alt> L",
    "recalculate Var/aLL           V/L", "",
    "Formulas must start with = ;  e.g:   =(v1+v2)/4", "a relation gives 1 or 0: =(v1=0)*v5+(v1<>0)*v6"};

constexpr const char* kTextValues[] = {
    "edit cell         <F2> or <space>", "sort by Numeric (incr)    <Alt> N", "sort by Numeric (decr)   <Ctrl> N",
    "sort by Alphanum (incr)   <Alt> A", "sort by Alphanum (decr)  <Ctrl> A", "delete row                  <del>",
    "view cell         <F2> or <space>", "Delete all                <Alt> D", "Copy alphanumerics from...<Alt> C",
    "add new alPhanumeric      <Alt> P", "Get case name             <Alt> G"};

// The browse sheet reads like the edit sheet but for the lines of the editing commands.
const char* browseLine(const char* line) {
  if (std::strcmp(line, "edit value             F2 or <space>") == 0) return "review full cell       F2 or <space>";
  if (std::strcmp(line, "edit Variable specs   F10 or <Alt> V") == 0) return "review Variable specs F10 or <Alt> V";
  return line;
}

std::span<const char* const> linesOf(HelpSheet sheet) {
  switch (sheet) {
    case HelpSheet::Specs: return kSpecs;
    case HelpSheet::TextValues: return kTextValues;
    default: return kDataEdit;
  }
}

// Writes a text over its length and the rest of the window's inner width in blanks.
void line(int row, int column, int width, const char* text) {
  std::string padded(static_cast<std::size_t>(width - 2), ' ');
  padded.replace(1, std::min(std::strlen(text), padded.size() - 1), text, std::min(std::strlen(text), padded.size() - 1));
  CUPST(row, column + 1, static_cast<int>(padded.size()), padded.c_str());
}

}  // namespace

void SheetHelp(HelpSheet sheet) {
  auto lines = linesOf(sheet);
  int count = static_cast<int>(lines.size());
  int height = count + 3;  // frame, the lines, the bottom line, frame
  int top = std::max(1, (LINEND(0) - 1 - height) / 2 + 1);
  // The window is 40 columns wide, wider where a line needs it, centred on the screen.
  int width = kNarrow;
  for (const char* text : lines) width = std::max(width, static_cast<int>(std::strlen(text)) + 4);
  const int column = (80 - width) / 2 + 1;
  CADREC(top, column, width, height, 1);
  NORMAL();
  for (int i = 0; i < count; ++i) {
    const char* text = lines[static_cast<std::size_t>(i)];
    line(top + 1 + i, column, width, sheet == HelpSheet::DataBrowse ? browseLine(text) : text);
  }
  static const char kMore[] = " F9 - more help ";
  REVERS();
  CUPST(top + 1 + count, column + (width - static_cast<int>(sizeof kMore - 1)) / 2, sizeof kMore - 1, kMore);
  NORMAL();
  HideCursor();
  int key = ReadKey();
  RETRSC();
  if (key == kF9 * kExtended) MENUH0();
}

SheetKeys::SheetKeys(int helpPage) : hotKeyService_(FNOECH().services[8]), helpPage_(HLPPAG()) {
  FNOECH().services[8] = 0;
  if (helpPage_ >= 0) HLPPAG() = static_cast<std::int16_t>(helpPage);
}

SheetKeys::~SheetKeys() {
  FNOECH().services[8] = hotKeyService_;
  HLPPAG() = helpPage_;
}

}  // namespace zor::datmgmt
