// The four kernels of a procedure (single or double precision, casewise or pairwise) as test
// parameters, each named by its kernel.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace zor::basic::test {

struct KernelCase {
  const char* name;
  bool doublePrecision, pairwise;
  double tol;  // relative: the 4-byte results, or the 8-byte sums
};

// Casewise single and double, then pairwise single and double.
inline auto fourKernels(const char* case4, const char* case8, const char* pair4,
                        const char* pair8, double tol4, double tol8) {
  return ::testing::Values(KernelCase{case4, false, false, tol4},
                           KernelCase{case8, true, false, tol8},
                           KernelCase{pair4, false, true, tol4},
                           KernelCase{pair8, true, true, tol8});
}

struct KernelName {
  std::string operator()(const ::testing::TestParamInfo<KernelCase>& c) const {
    return c.param.name;
  }
};

}  // namespace zor::basic::test
