// The case reader of the statistics module and its small helpers: one case record at a time
// from the data unit into a case buffer (through a read-ahead buffer), with the break poll,
// the progress display, the selection condition and the weight; values taken from, compared
// in and copied between buffers; the text-value tables of a variable; the module's work files
// "~zor.<unit>".
#pragma once
#include <cstdint>
#include <vector>

#include "basicstats/core/casesource.h"
#include "platform/arena.h"

namespace zor::basic {

// Reads case caseno into casbuf (8-byte lead slot, then the values as stored): 0 use it,
// 1 skip it (selection, weight not above 0, special or missing), 2 stop (break, read error).
int RDCASE(std::int32_t caseno, std::uint8_t* casbuf);
// Back to the first case record of the data unit.
void DATRWD();
// Puts the case reader of `unit` at byte `at` of its file (64-bit: records may lie past 2 GiB).
void setCasePosition(int unit, std::int64_t at);
// Slot n (from 1) of the buffer, w bytes, into dest.
void GETVAL(std::uint8_t* dest, const std::uint8_t* buffer, int n);
// The value equals the code: 4 bytes, all 8 for 8-byte files.
bool ISMISS(const std::uint8_t* value, const std::uint8_t* code);
// Value j of `values` equals code k of `codes` (both from 1).
bool MISVAL(const std::uint8_t* codes, int k, const std::uint8_t* values, int j);
// Value j of src into value k of dst.
void CPYVAL(const std::uint8_t* src, int j, std::uint8_t* dst, int k);
// The nearest integer to x, halves away from zero.
std::int32_t RNDINT(float x);
// Straight line of a scattergram; the intercept is 0 in the cross-products mode.
void REGLIN(double& b, double& a, double sxx, double f1, double mx, double my, double f2, bool standard);
// The progress display for the cases of the data file.
void BEGPRG();
// True at most every 50 ms: when long work polls the break key and redraws its progress.
bool pollDue();

// One entry of a text-value table as the file holds it.
struct TxtEntry {
  std::uint8_t code[4];
  char text[8];
  std::uint16_t labelOffset;
};
// The text-value table of variable var (a borrowed table followed once): 0 read, 1 none,
// 2 read failure or a damaged table. `labels` is the variable's long-value-label offset, or
// -1 when the file has none.
int readTextValues(int var, std::vector<TxtEntry>& entries, std::int32_t& labels);
// LDTXTV: the table in far memory (14 bytes an entry): 1 loaded, 0 not.
int LDTXTV(int var, int& count, platform::Linear& table);

// (Re)creates the work file of the unit with `size` bytes of real space: 0 ready at
// position 0, 1 failed (message 13 or 23 shown).
int NEWWRK(int unit, std::int32_t size);
// Length + 1 of the directory part of a 40-character name.
int DIRLEN(const char* name40);
// Deletes the module's work files: the end hook of the module.
void WRKEND();

// The data file through RDCASE, as the computing kernels read it.
class DataFileCases : public CaseSource {
 public:
  int width() const override;
  std::int32_t caseCount() const override;
  void DATRWD() override;
  void BEGPRG() override;
  int RDCASE(std::int32_t caseno, CaseRecord& rec) override;
  std::size_t recordBytes() const override;
  // In bulk when no selection condition is in force (it is evaluated on one thread).
  bool readsInBulk() const override;
  int readRun(CaseRun& run) override;
  bool poll(std::int32_t caseno) override;
  void runFailed() override;
};

}  // namespace zor::basic
