// The statistics module's main program BASMAI and its fixed pieces: the start-up, the loop
// of job panel and procedures, the dispatch of a job code to its procedure, the graph title,
// the graph-output switch, the graph defaults, the graph viewer and the F3 graph hook.
#pragma once
#include <cstdint>

namespace zor::basic {

struct LargeBlock;
struct BlockCursor;

inline constexpr std::int16_t kModuleSwitches = 0x37F;
inline constexpr std::int32_t kModuleSaveArea = 16640;
inline constexpr std::int32_t kWorkBlockBytes = 131072;

// GTITLE: the graph title of the job, 12 characters.
const char* GTITLE();
// Graph defaults (1, 10, 3).
struct GraphDefaults {
  std::uint8_t value[3] = {1, 10, 3};
};
GraphDefaults& graphDefaults();
void GRFDEF();
// 1 screen, 2 printer, 3 disk: the output of the graph hand-off.
std::int16_t GRFOUT();
void ENDHOK();
void RunView();
void CALGRA(int unused);
// CALGRA as the hot-key window's F3 graph service.
void installGraphHook();

// The start-up of the module: switches, the save area, help page, graph defaults, INPRI.
void startModule();
// A block of the large correlation matrix on the matrix screen, or in the extended report
// format: the scan code x 256 of the edge key that left it, or 27 for Esc.
int largeMatrixScreen(const LargeBlock& b, BlockCursor& c);
int largeExtended(const LargeBlock& b, BlockCursor& c);
// Starts the procedure of the job; every procedure returns 1 (back to the panel).
int dispatchJob(std::int16_t job);

[[noreturn]] void BASMAI();

}  // namespace zor::basic
