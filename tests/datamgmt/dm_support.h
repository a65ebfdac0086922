// Shared set-up of the data manager's tests: a scripted screen in a fresh directory, the
// data manager's message tables, no file loaded.
#pragma once
#include <string>

#include "datamgmt/create.h"
#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/dmsel.h"
#include "datamgmt/grid.h"
#include "library/msgs.h"
#include "library/zorblk.h"
#include "tests/library/screen_support.h"
#include "tests/support/tempdir.h"

namespace zor::testing {

class DataManagerTest : public ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    previous_ = setMessageRoute({});
    datmgmt::installDataMessages();
    datmgmt::CloseWorkFile();
    datmgmt::setCurrentName("");
    datmgmt::resetGridView();
    datmgmt::specDefaults() = {};
    datmgmt::DM().selectionChanged = false;  // no condition held at start
    datmgmt::selectionActive() = false;
    datmgmt::createSettings() = {};
    ZOR().workDirMode = 3;
    ZOR().outputDest = 1;
    ZOR().selectionState = 1;
    datmgmt::DM().selectionChanged = false;  // kept outside the arena: no test inherits it
  }
  void TearDown() override {
    datmgmt::CloseWorkFile();
    setMessageRoute(previous_);
    ScriptedTest::TearDown();
  }
  // Loads the file as the user would, without the name box.
  bool load(const std::string& name) {
    int handle = -1;
    return datmgmt::OpenCheck(handle, name, zorfil::Kind::RAWDAT) == 0 && datmgmt::ReadHeader(1, handle, name) == 0;
  }
  // True when some recorded screen showed the text.
  bool shown(const std::string& text) const {
    for (const auto& shot : console->shots)
      if (shot.text.find(text) != std::string::npos) return true;
    return false;
  }
  void type(const std::string& text) { console->typeText(text); }
  void keys(std::initializer_list<std::uint16_t> words) { console->pushKeys(words); }

  TempDir dir;

 private:
  MessageRoute previous_;
};

// BIOS words of the keys the tests use.
inline constexpr std::uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00,
                                kRight = 0x4D00, kAltF = 0x2100, kAltH = 0x2300, kAltE = 0x1200, kF7 = 0x4100;

}  // namespace zor::testing
