// Report pages: the report line of B1 printed through PRTLIN with page headers, rules and
// the page count.
#pragma once
#include <cstdint>

namespace zor {

void CLRBUF();                        // blanks the report line and the area after it
void BLNKLN();                        // CR LF when output is on
void SKIPLN(int n);
void PRTLIN();
void PAGCHK();
void RULELN(int n);
void HDRRUL(int kind);                // 1 top, 2 bottom
void COLRUL(int separator, int w, int n);
void TITLLN();
void DATTIM(char date[8], char time[8]);
void NEWPAG();
// The module's description flags for the variable list at the head of a report.
struct VarFlags {
  bool longLabels = false;
  bool textValues = false;
  bool missingCodes = false;
};
// The variable list at the head of a report, by report style: variables numbers[0..count-1]
// of the open data file; names (8 characters) and missing-data codes (9-character texts) are
// indexed by variable number from 1. 1 when a header read failed, else 0.
int VARHDR(int count, const std::int16_t* numbers, const char* names, const char* missing, VarFlags flags);
// The full descriptions: the boxed variable lines with each variable's text values.
int VARDSC(int count, const std::int16_t* numbers, const char* names, const char* missing);
// Plain-ASCII form of a CP437 byte, as report style 1 prints it.
std::uint8_t XLTCHR(std::uint8_t ch);
// The eject pair goes back to CR LF for the next report's first page.
void resetEject();

}  // namespace zor
