// A test fixture for the parallel passes: small chunks (many of them with few cases) and a
// thread count of the test's choosing through ZOR_THREADS, both put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "basicstats/core/casepass.h"

namespace zor::basic::test {

// Within 1e-12 of the reference, relative.
inline ::testing::AssertionResult near12(long double ref, double got) {
  if (std::fabs(got - ref) <= 1e-12L * std::fabs(ref)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " vs " << static_cast<double>(ref);
}

class KernelSettings : public ::testing::Test {
 protected:
  explicit KernelSettings(int chunkCases) : chunkCases_(chunkCases) {}
  void SetUp() override {
    if (const char* t = std::getenv("ZOR_THREADS")) saved_ = t, hadThreads_ = true;
    setKernelBatchCases(chunkCases_);
  }
  void TearDown() override {
    setKernelBatchCases(0);
    if (hadThreads_)
      setenv("ZOR_THREADS", saved_.c_str(), 1);
    else
      unsetenv("ZOR_THREADS");
  }
  static void threads(int n) { setenv("ZOR_THREADS", std::to_string(n).c_str(), 1); }

 private:
  int chunkCases_;
  std::string saved_;
  bool hadThreads_ = false;
};

}  // namespace zor::basic::test
