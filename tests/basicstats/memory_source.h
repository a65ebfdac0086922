// A case source in memory for the kernel tests: rows of values written in 4 or 8 little-endian
// bytes, an optional weight per case (not above 0: the case is skipped, as the reader does).
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "basicstats/core/casesource.h"

namespace zor::basic::test {

inline constexpr double kMissing = -99.0;  // the fixtures' missing-data code

inline void putValue(std::uint8_t* p, double v, int width) {
  std::uint64_t u;
  if (width == 8) {
    std::memcpy(&u, &v, 8);
  } else {
    const float f = static_cast<float>(v);
    std::uint32_t u32;
    std::memcpy(&u32, &f, 4);
    u = u32;
  }
  for (int b = 0; b < width; ++b) p[b] = static_cast<std::uint8_t>(u >> (8 * b));
}

class MemorySource : public CaseSource {
 public:
  MemorySource(int width, std::vector<std::vector<double>> rows, std::vector<double> weights = {})
      : width_(width), rows_(std::move(rows)), weights_(std::move(weights)) {
    nv_ = rows_.empty() ? 0 : static_cast<int>(rows_[0].size());
    bytes_.resize(rows_.size() * static_cast<std::size_t>(nv_ * width_));
    for (std::size_t r = 0; r < rows_.size(); ++r)
      for (int v = 0; v < nv_; ++v)
        putValue(&bytes_[(r * static_cast<std::size_t>(nv_) + static_cast<std::size_t>(v)) * width_],
                 rows_[r][v], width_);
  }
  int width() const override { return width_; }
  std::int32_t caseCount() const override { return static_cast<std::int32_t>(rows_.size()); }
  void DATRWD() override { ++rewinds; }
  int RDCASE(std::int32_t caseno, CaseRecord& rec) override {
    const auto r = static_cast<std::size_t>(caseno - 1);
    rec.values = &bytes_[r * static_cast<std::size_t>(nv_ * width_)];
    const double w = weights_.empty() ? 1.0 : weights_[r];
    if (!(w > 0.0)) return 1;
    rec.w8 = width_ == 8 ? w : static_cast<float>(w);
    rec.w4 = static_cast<float>(w);
    return 0;
  }
  std::size_t recordBytes() const override { return static_cast<std::size_t>(nv_ * width_); }
  // In bulk (bulk set): runs read at once as a data file reads them, on any thread; the run
  // that holds case failRunAt fails, and poll number breakAtPoll (from 1) reports a break.
  bool readsInBulk() const override { return bulk; }
  int readRun(CaseRun& run) override {
    if (failRunAt >= run.first && failRunAt < run.first + run.n) return 2;
    const auto n = static_cast<std::size_t>(run.n), stride = recordBytes();
    run.values = bytes_.data() + static_cast<std::size_t>(run.first - 1) * stride;
    run.stride = stride;
    run.w8.resize(n);
    run.w4.resize(n);
    run.use.resize(n);
    for (std::size_t r = 0; r < n; ++r) {
      const double w = weights_.empty() ? 1.0 : weights_[static_cast<std::size_t>(run.first - 1) + r];
      run.use[r] = w > 0.0;
      run.w8[r] = width_ == 8 ? w : static_cast<float>(w);
      run.w4[r] = static_cast<float>(w);
    }
    return 0;
  }
  bool poll(std::int32_t) override { return ++polls != breakAtPoll; }
  void runFailed() override { ++failures; }
  bool bulk = false;
  std::int32_t failRunAt = 0;
  int breakAtPoll = 0;
  int polls = 0, failures = 0;
  // The list of all variables with the fixtures' missing-data code.
  VarList allVariables() const {
    VarList l;
    for (int v = 0; v < nv_; ++v) {
      l.slot.push_back(v);
      std::array<std::uint8_t, 8> code{};
      putValue(code.data(), kMissing, width_);
      l.mdcode.push_back(code);
    }
    return l;
  }
  // The value as the kernels see it (rounded to the file's width).
  double stored(std::size_t r, int v) const {
    return width_ == 8 ? rows_[r][v] : static_cast<double>(static_cast<float>(rows_[r][v]));
  }
  bool missing(std::size_t r, int v) const { return rows_[r][v] == kMissing; }
  double weight(std::size_t r) const {
    const double w = weights_.empty() ? 1.0 : weights_[r];
    return width_ == 8 ? w : static_cast<float>(w);
  }
  std::size_t rows() const { return rows_.size(); }
  int rewinds = 0;

 private:
  int width_;
  int nv_ = 0;
  std::vector<std::vector<double>> rows_;
  std::vector<double> weights_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace zor::basic::test
