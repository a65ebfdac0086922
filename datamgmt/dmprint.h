// Printing the data sheet and the variable specifications of the work file as report lines.
#pragma once
#include <string>
#include <vector>

#include "library/zorfil.h"

namespace zor::datmgmt {

struct PrintSettings {
  std::vector<int> variables;  // from 1; empty: every variable
  bool caseNames = false;      // case names in the first column
  bool alphanumeric = false;   // codes as their text values
  bool minWidth8 = true;       // every column at least 8 wide, else the variable's format
  std::vector<bool> cases;     // cases[c - 1] false leaves case c out; empty: every case
};

// The weight and case-selection lines of a report head; none while both are off.
std::vector<std::string> SelectionLines(const zorfil::DataFile& file);

// The head of every data-manager report: a new page, the file's name, counts and header text.
// 1 when the output failed.
int ReportHead(const zorfil::DataFile& file, const std::string& name);
// The data-sheet lines: the column heading, then one line per case; variables that do not fit
// the line width go on to a further block of lines with its own heading.
std::vector<std::string> DataLines(const zorfil::DataFile& file, const PrintSettings& settings, int lineWidth);
// The specification table: a heading and one line per variable.
std::vector<std::string> SpecLines(const zorfil::DataFile& file, const std::vector<int>& variables, int lineWidth);
// The features of the Other pull-down: the settings window, " O.K.?", the report; 0 printed,
// 1 refused, given up or failed.
int PrintData();
int PrintSpecs();

}  // namespace zor::datmgmt
