// Test helpers for report output: the clock of the golden report pages and a disk report
// file on unit 6 with the report settings at their start.
#pragma once
#include <cstring>
#include <functional>

#include "library/coutprn.h"
#include "library/filmem.h"
#include "library/prtlin.h"
#include "library/zorblk.h"
#include "platform/clock.h"

namespace zor::testing {

// The clock the golden pages show: 12-06-26 09:05:07.
inline std::function<platform::ClockReading()> reportClock() {
  return [] {
    platform::ClockReading r;
    r.year = 2026, r.month = 12, r.day = 6, r.hour = 9, r.minute = 5, r.second = 7;
    return r;
  };
}

// The statistics module's title and a job header, as the report page header shows them.
inline void setReportTitles(const char* jobHeader) {
  auto& z = ZOR();
  std::memset(z.programTitle, ' ', 50);
  std::memcpy(z.programTitle, "ZOR/3:  BASIC STATISTICS", 24);
  z.programTitleLength = 24;
  std::memset(z.jobHeader, ' ', sizeof z.jobHeader);
  std::memcpy(z.jobHeader, jobHeader, std::strlen(jobHeader));
}

// Output to a new disk report file `name` on unit 6, a first page not yet begun; true when
// the file was created.
inline bool openDiskReport(int linesPerPage, int charStyle = 2, const char* name = "report.d") {
  ZOR().outputDest = 2;
  auto& b = B();
  b.lineWidth = 79;
  b.linesUsed = 1;
  b.pageNumber = 1;
  b.pageEject = 0x0C0D;
  b.charStyle = static_cast<std::int16_t>(charStyle);
  b.linesPerPage = static_cast<std::int16_t>(linesPerPage);
  b.outputUnit = 6;
  resetEject();
  char field[40];
  std::memset(field, ' ', 40);
  std::memcpy(field, name, std::strlen(name));
  CREATF(6, field);
  return DISK().handle(6) != -1;
}

}  // namespace zor::testing
