// Test helper: a fixture data file in a temporary directory, named in ZOR and checked as the
// module's data file, on the headless screen.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "basicstats/hdrchk.h"
#include "basicstats/modblk.h"
#include "library/filmem.h"
#include "library/zorblk.h"
#include "tests/library/screen_support.h"
#include "tests/support/tempdir.h"
#include "tests/support/zorfil_fixture.h"

namespace zor::basic::test {

using zor::testing::FixCase;
using zor::testing::FixValue;
using zor::testing::FixVar;
using zor::testing::TempDir;
using zor::testing::ZorFixture;

// A 41-character blank-padded name field.
inline void setField(char* field, const std::string& name, std::size_t n = 41) {
  std::memset(field, ' ', n);
  std::memcpy(field, name.data(), std::min(n, name.size()));
}

// The scripted console of the screen tests: keys arrive only when waited for, unless
// typedAhead says how many are already in the buffer, and the screen is recorded at each wait.
class DataFileTest : public zor::testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    FERROR() = 0;
    for (int u = 1; u <= 7; ++u) ENDFIL(u);
    auto& z = ZOR();
    z.outputDest = kOutNone;
    z.selectionState = kSelNone;
    BAS().selectionSwitch = 0;
    WGHT().on[0] = WGHT().on[1] = 0;
    WGHT().variable = 1;
    ZOR88() = Zor88Block{};
  }
  void TearDown() override {
    for (int u = 1; u <= 7; ++u) ENDFIL(u);
    FERROR() = 0;
    ScriptedTest::TearDown();
  }
  // Writes the fixture as `name` and checks it as the module's data file: 0 checked.
  int open(zor::testing::ZorFixture& f, const std::string& name = "f.zor") {
    bytes = f.build();
    zor::testing::TempDir::write(name, bytes);
    setField(ZOR().dataFileName, name);
    ZOR().dataFileState = kDataNamed;
    return checkDataFile(21);
  }
  std::string row(int r) const { return zor::testing::rowText(screen, r); }

  zor::testing::TempDir dir;
  std::string bytes;
};

}  // namespace zor::basic::test
