// The sheets' command help: F9 on a sheet lists its commands; F9 there goes on to the
// hot-key window.
#pragma once

#include <cstdint>

namespace zor::datmgmt {

enum class HelpSheet { DataEdit, DataBrowse, Specs, TextValues };

// Pages of the data manager's help file that the hot-key window opens from each place.
inline constexpr int kMenuHelpPage = 1, kDataHelpPage = 4, kSpecsHelpPage = 7, kTextValuesHelpPage = 8;

// Shows the command lines of a sheet in a framed window until a key; F9 there opens the
// hot-key window.
void SheetHelp(HelpSheet sheet);

// While a sheet runs: F9 reaches the sheet instead of opening the hot-key window, and the
// help page word names the sheet's page. Both come back when the sheet ends.
class SheetKeys {
 public:
  explicit SheetKeys(int helpPage);
  ~SheetKeys();
  SheetKeys(const SheetKeys&) = delete;
  SheetKeys& operator=(const SheetKeys&) = delete;

 private:
  std::uint8_t hotKeyService_;
  std::int16_t helpPage_;
};

}  // namespace zor::datmgmt
