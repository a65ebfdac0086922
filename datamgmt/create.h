// Create new file: a raw data file made from a few choices, or as an all-missing copy of the
// specification of another data file, then loaded as the current one.
#pragma once
#include <cstdint>
#include <string>

#include "library/zorfil.h"

namespace zor::datmgmt {

// The dialog's choices, kept for the next Create of the run.
struct CreateSettings {
  std::string name = "Noname.ZOR";
  int variables = 10;
  std::int32_t cases = 10;
  int caseNameLength = 0;
  bool extended = true;           // 8-byte values, else 4
  int formatWidth = 8;
  int formatDecimals = 3;
  double missing = -9999.0;
  std::string prefix = "     VAR";  // right-aligned in 8
  int startNumber = 1;
  std::string header;             // empty at every Create
  std::string specsFrom;          // "" for NONE
};
CreateSettings& createSettings();

// Variable i (from 0): the prefix without its leading blanks and the number start + i,
// right-aligned in 8; the prefix loses characters so that the number always fits.
std::string newVariableName(const std::string& prefix, int number);
// The new file from the choices.
zorfil::DataFile newDataFile(const CreateSettings& settings);
// The new file from a source file's specification: its header, variables, text values and
// labels, and as many all-missing cases as the source has.
zorfil::DataFile newFromSpecs(const zorfil::DataFile& source);

// The whole feature: 0 made and loaded (or given up before any change), 1 failed.
int CreateFile();

}  // namespace zor::datmgmt
