// Parallel passes over the cases. The cases are cut into runs of fixed length (chunks) by case
// number; worker threads (std::thread) each take the next chunk, read it themselves when the
// source reads in bulk (else the calling thread reads the chunks one case at a time through
// RDCASE and hands them over), and accumulate it into a partial result of its own. The calling
// thread merges the partial results strictly in chunk order, polls the break and shows the
// progress. Neither the cuts nor the merge order depend on the thread count or on timing, so
// a result does not either. Memory: a few chunks a thread, bounded by the record length.
#pragma once

#include <cstdint>
#include <functional>

#include "basicstats/core/casesource.h"

namespace zor::basic {

// Threads the kernels use: ZOR_THREADS when it is a number from 1 to 256, else the machine's.
int kernelThreads();
// Cases a chunk holds; 0 (the start) gives about 1 MiB of records. Tests set small chunks to
// reach many blocks and chunks with few cases.
void setKernelBatchCases(int cases);
// The cases of a chunk of this source's records.
int chunkCases(const CaseSource& src);

// The partial results of a pass: slots of them, the chunk k in slot k % slots; workers numbered
// below threads (per-worker scratch).
struct PassShape {
  int slots = 1;
  int threads = 1;
};
PassShape passShape();

// Runs work(slot, worker, run) for every chunk of the source's cases and merge(slot) on the
// calling thread in chunk order after the chunk's work; a slot is not reused before its merge.
// False when the source stopped (read error, with its report, or a break).
bool forEachChunk(CaseSource& src, const PassShape& shape,
                  const std::function<void(int slot, int worker, const CaseRun& run)>& work,
                  const std::function<void(int slot)>& merge);

}  // namespace zor::basic
