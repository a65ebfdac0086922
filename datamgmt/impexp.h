// The File pull-down's Import and Export: the format menus, the options windows, the name
// boxes, and the road from a foreign file to a loaded data file and back.
#pragma once
#include <string>

namespace zor::datmgmt {

struct Workbook;
struct Worksheet;

// The foreign formats, numbered as their menu items.
enum ForeignFormat : int { kZog = 1, kVqd, kExcel, kLotus, kDbase, kSpss, kAsciiFix, kAsciiFree };

// The format an extension names for a Load (".VQD", ".DBF", ...), 0 for none.
int FormatOfExtension(const std::string& name);
// Import: format 0 asks it from the " Import from: " menu; a name skips the name box. 0 when
// the imported file was saved and loaded.
int ImportFile(int format = 0, const std::string& source = std::string());
// Export of the loaded data file; 0 when a file was written and kept.
int ExportFile();
// A Load of a foreign name: -1 when the name is no foreign format or cannot be opened (the
// load goes on as for a data file), else the import's result.
int LoadByExt(const std::string& name);

// The options, ranges and menu choices as at the program's start.
void ResetImportExportSettings();

// The worksheet readers and writers the dialogs call (the Excel and Lotus ones unless a test
// puts its own in place).
struct SheetIo {
  int (*readXls)(const std::string& path, Workbook& book);
  int (*readWks)(const std::string& path, Workbook& book);
  int (*writeXls)(const Worksheet& sheet, const std::string& name);
  int (*writeWks)(const Worksheet& sheet, int variant, const std::string& name);
};
SheetIo& sheetIo();

}  // namespace zor::datmgmt
