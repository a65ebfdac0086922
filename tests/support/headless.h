// Test fixture: installs the headless backend (arena screen, keys from a queue).
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "platform/console.h"

namespace zor::testing {

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<platform::HeadlessConsole>(rows(), 80, mono());
    screen = backend.get();
    previous_ = platform::setConsole(std::move(backend));
  }
  void TearDown() override { platform::setConsole(std::move(previous_)); }
  virtual int rows() const { return 25; }
  virtual bool mono() const { return false; }

  platform::HeadlessConsole* screen = nullptr;

 private:
  std::unique_ptr<platform::Console> previous_;
};

}  // namespace zor::testing
