#include "basicstats/core/casepass.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace zor::basic {

namespace {
int chunkOverride = 0;
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr int kChunkUnit = 256;  // the kernels' block of cases
}  // namespace

int kernelThreads() {
  if (const char* s = std::getenv("ZOR_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(s, &end, 10);
    if (end != s && *end == '\0' && n >= 1 && n <= 256) return static_cast<int>(n);
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : static_cast<int>(std::min(hw, 256u));
}

void setKernelBatchCases(int cases) { chunkOverride = std::max(cases, 0); }

int chunkCases(const CaseSource& src) {
  if (chunkOverride > 0) return chunkOverride;
  const std::size_t record = std::max<std::size_t>(src.recordBytes(), 1);
  const std::size_t units = std::max<std::size_t>(1, kChunkBytes / record / kChunkUnit);
  return static_cast<int>(std::min<std::size_t>(units * kChunkUnit, 1 << 20));
}

PassShape passShape() {
  const int t = kernelThreads();
  return {2 * t + 2, t};
}

namespace {

// What the calling thread and the workers share.
struct Shared {
  std::mutex m;
  std::condition_variable toWorkers, toCaller;
  std::int32_t chunks = 0;
  std::int32_t claimed = 0;  // chunks taken by workers
  std::int32_t ready = 0;    // chunks the workers may take (read by the caller, or in the window)
  std::int32_t merged = 0;
  std::vector<std::int32_t> doneIn;  // per slot: the chunk whose work is done there, or -1
  bool stop = false;
  bool failed = false;
};

void fillSerial(CaseSource& src, CaseRun& run, int& rc) {
  const std::size_t bytes = src.recordBytes();
  const auto n = static_cast<std::size_t>(run.n);
  run.bytes.resize(std::max<std::size_t>(bytes * n, 1));
  run.w8.resize(n);
  run.w4.resize(n);
  run.use.resize(n);
  run.values = run.bytes.data();
  run.stride = bytes;
  CaseRecord rec;
  rc = 0;
  for (int r = 0; r < run.n; ++r) {
    const int got = src.RDCASE(run.first + r, rec);
    if (got == 2) {
      rc = 2;
      return;
    }
    run.use[static_cast<std::size_t>(r)] = got == 0;
    run.w8[static_cast<std::size_t>(r)] = rec.w8;
    run.w4[static_cast<std::size_t>(r)] = rec.w4;
    if (bytes) std::copy_n(rec.values, bytes, run.bytes.data() + static_cast<std::size_t>(r) * bytes);
  }
}

}  // namespace

bool forEachChunk(CaseSource& src, const PassShape& shape,
                  const std::function<void(int, int, const CaseRun&)>& work,
                  const std::function<void(int)>& merge) {
  const std::int32_t cases = std::max<std::int32_t>(src.caseCount(), 0);
  const int per = chunkCases(src);
  const int slots = std::max(shape.slots, 1), threads = std::max(shape.threads, 1);
  const bool bulk = src.readsInBulk();
  Shared sh;
  sh.chunks = static_cast<std::int32_t>((std::int64_t{cases} + per - 1) / per);
  sh.doneIn.assign(static_cast<std::size_t>(slots), -1);
  auto runOf = [&](std::int32_t k, CaseRun& run) {
    run.first = k * per + 1;
    run.n = static_cast<int>(std::min<std::int64_t>(per, std::int64_t{cases} - std::int64_t{k} * per));
  };
  std::vector<CaseRun> serialRuns(bulk ? 0 : static_cast<std::size_t>(slots));
  auto worker = [&](int id) {
    CaseRun own;
    std::unique_lock lk(sh.m);
    for (;;) {
      sh.toWorkers.wait(lk, [&] { return sh.stop || sh.claimed < sh.ready; });
      if (sh.stop) return;
      const std::int32_t k = sh.claimed++;
      const int slot = static_cast<int>(k % slots);
      lk.unlock();
      bool ok = true;
      if (bulk) {
        runOf(k, own);
        ok = src.readRun(own) == 0;
        if (ok) work(slot, id, own);
      } else {
        work(slot, id, serialRuns[static_cast<std::size_t>(slot)]);
      }
      lk.lock();
      if (!ok) sh.failed = sh.stop = true;
      else sh.doneIn[static_cast<std::size_t>(slot)] = k;
      sh.toCaller.notify_all();
      if (!ok) sh.toWorkers.notify_all();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker, t);
  auto halt = [&] {
    {
      std::lock_guard lk(sh.m);
      sh.stop = true;
    }
    sh.toWorkers.notify_all();
    for (auto& t : pool) t.join();
    pool.clear();
  };
  using clock = std::chrono::steady_clock;
  auto lastPoll = clock::now();
  // Waits for the work of the next chunk in order and merges it; false when the pass stops.
  auto mergeNext = [&]() {
    const int slot = static_cast<int>(sh.merged % slots);
    std::unique_lock lk(sh.m);
    while (!sh.stop && sh.doneIn[static_cast<std::size_t>(slot)] != sh.merged) {
      sh.toCaller.wait_for(lk, std::chrono::milliseconds(50));
      if (bulk && clock::now() - lastPoll >= std::chrono::milliseconds(50)) {
        lk.unlock();
        lastPoll = clock::now();
        const bool go = src.poll(std::min<std::int32_t>(cases, sh.merged * per + 1));
        lk.lock();
        if (!go) return false;
      }
    }
    if (sh.stop) return false;
    lk.unlock();
    merge(slot);
    lk.lock();
    sh.doneIn[static_cast<std::size_t>(slot)] = -1;
    ++sh.merged;
    if (bulk) {
      sh.ready = std::min(sh.chunks, sh.merged + slots);
      sh.toWorkers.notify_all();
    }
    return true;
  };
  bool ok = true;
  if (bulk) {
    if (cases > 0 && !src.poll(1)) {
      halt();
      return false;
    }
    {
      std::lock_guard lk(sh.m);
      sh.ready = std::min(sh.chunks, slots);
    }
    sh.toWorkers.notify_all();
    while (ok && sh.merged < sh.chunks) ok = mergeNext();
    if (ok && cases > 0) ok = src.poll(cases);
  } else {
    for (std::int32_t k = 0; ok && k < sh.chunks; ++k) {
      while (ok && k >= sh.merged + slots) ok = mergeNext();
      if (!ok) break;
      CaseRun& run = serialRuns[static_cast<std::size_t>(k % slots)];
      runOf(k, run);
      int rc = 0;
      fillSerial(src, run, rc);
      if (rc == 2) {
        ok = false;
        break;
      }
      {
        std::lock_guard lk(sh.m);
        sh.ready = k + 1;
      }
      sh.toWorkers.notify_all();
    }
    while (ok && sh.merged < sh.chunks) ok = mergeNext();
  }
  const bool failed = [&] {
    std::lock_guard lk(sh.m);
    return sh.failed;
  }();
  halt();
  if (failed) src.runFailed();
  return ok && !failed;
}

}  // namespace zor::basic
