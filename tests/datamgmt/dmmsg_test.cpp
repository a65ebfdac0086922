// The library's numbered messages and questions inside the data manager: shown from its own
// tables where they hold the same text, in the library's words otherwise.
#include <gtest/gtest.h>

#include "datamgmt/dmmsg.h"
#include "library/msgs.h"
#include "tests/datamgmt/dm_support.h"

namespace zor::testing {
namespace {

using namespace zor::datmgmt;

class LibraryMessages : public DataManagerTest {};

TEST_F(LibraryMessages, ShowTheirOwnMeaning) {
  installDataMessages();
  const std::pair<int, const char*> cases[] = {
      {9, " This option is not available now."},  // the hot-key window with its services off
      {5, " Internal read error."},
      {22, " Disk full."},
      {4, " Empty file "},  // not in the data manager's table: the library's words
  };
  for (const auto& [n, text] : cases) {
    keys({0x011B});
    msgs21(n);
    EXPECT_TRUE(shown(text)) << n;
  }
  keys({'y'});
  EXPECT_EQ(ask21(6), 1);
  EXPECT_TRUE(shown("Disk output file full, redirect output"));
}

}  // namespace
}  // namespace zor::testing
