// The module's open-and-check of container files (HDRCHK) and its writer of new ones
// (FILCRT), with the section layout of a new file, the data start, the width peek of the
// data file and the header box of the F-key strip.
//
// HDRCHK refuses what it cannot hold: a section larger than the caller's buffer, a section
// count outside 1 to 9, a width other than 0, 1, 4 and 8, a case-name length above 20 and a
// raw data file shorter than its records are all "not a standard" file, checked before
// anything is read into the caller's buffers.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace zor::basic {

inline constexpr int kMaxSections = 9;

// The caller's section buffers: section s is read into sec[s] (an empty span reads nothing).
struct Sections {
  std::array<std::span<std::uint8_t>, kMaxSections> sec{};
};

// Kinds of the container format.
inline constexpr int kKindRaw = -9876;
inline constexpr int kKindMatrix = -9875;
inline constexpr int kKindSelect = -9874;
inline constexpr int kKindTrans = -9873;

// 0 open and checked (the unit positioned at the data start), 2 refused (the unit closed, the
// reason shown at row, col and a key awaited). nsect in: sections to read (0 all); out: the
// file's section count.
int HDRCHK(bool hdronly, int row, int col, int unit, int kind, std::int32_t& cases, std::int16_t& nvars,
           const char* name41, int& namelen, int& nsect, std::int16_t (&secsizes)[kMaxSections],
           const Sections& sections);

// Creates a new file on the unit: header, size table and sections. status in: 999 replaces an
// existing file; out: 0 written, 1 a file of that name exists, 3 create or write error.
// Result 0 written, 1 not. With titlelen above 0 and report output open, a report line
// "<title> saved in: <name>" and the header text follow.
int FILCRT(int unit, int kind, std::int32_t cases, std::int16_t nvars, const char* name40, const char* title,
           int titlelen, int width, int& nsect, std::int16_t (&secsizes)[kMaxSections],
           const Sections& sections, std::int16_t& status);

// Section sizes of a new file of v variables and width w (text values: 7 sections, long value
// labels as well: 8, when nsect asks for them on entry).
void SECTAB(int kind, int nvars, int width, int& nsect, std::int16_t (&secsizes)[kMaxSections]);
// A zeroed SIZBLK and n display formats of width 6 with 3 decimals.
void EMPSEC(int n, std::uint8_t* formats, std::uint8_t* sizblk);
// Data start of a file whose records follow its sections: rounded up to a multiple of 512.
std::int32_t DATSTR(const std::int16_t* secsizes, int nsect);
// Takes the value width of the named data file into ZOR88; 1 when there is no data file or it
// cannot be read.
int SELPEK();
// "header of <label> file: " and the name at row, the header text below it.
void HDRBOX(int row, const char* label, const char* name40, const char* text79);
// The strip's key hint at (row, 50).
void KEYHNT(int row, bool inside);

// The data-file check of the F-key strip: the named file (state 2) checked on the data unit
// into the module's blocks. 0 checked (state 3), 2 refused (state 1).
int checkDataFile(int row);
// Drops the checked data file: unit closed, state 1, weighting off, the names view off.
void dropDataFile();

}  // namespace zor::basic
