// Test helper: a fixture data file in a temporary directory, named in ZOR and checked as the
// module's data file, on the headless screen.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "basicstats/hdrchk.h"
#include "basicstats/modblk.h"
#include "library/filmem.h"
#include "library/zorblk.h"
#include "platform/console.h"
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

// Keys arrive only when waited for, unless typedAhead says how many are already in the buffer;
// so the flush before a question leaves the script alone.
class ScriptConsole : public platform::HeadlessConsole {
 public:
  using HeadlessConsole::HeadlessConsole;
  int peekKey() override { return typedAhead > 0 ? HeadlessConsole::peekKey() : -1; }
  std::uint16_t waitKey() override {
    if (typedAhead > 0) --typedAhead;
    return HeadlessConsole::waitKey();
  }
  int typedAhead = 0;
};

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<ScriptConsole>(25, 80, false);
    screen = backend.get();
    previous_ = platform::setConsole(std::move(backend));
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
    platform::setConsole(std::move(previous_));
  }
  // Writes the fixture as `name` and checks it as the module's data file: 0 checked.
  int open(zor::testing::ZorFixture& f, const std::string& name = "f.zor") {
    bytes = f.build();
    zor::testing::TempDir::write(name, bytes);
    setField(ZOR().dataFileName, name);
    ZOR().dataFileState = kDataNamed;
    return checkDataFile(21);
  }
  std::string row(int r) const {
    std::string t = screen->text(r, r);
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }

  ScriptConsole* screen = nullptr;
  zor::testing::TempDir dir;
  std::string bytes;

 private:
  std::unique_ptr<platform::Console> previous_;
};

}  // namespace zor::basic::test
