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
// Plain-ASCII form of a CP437 byte, as report style 1 prints it.
std::uint8_t XLTCHR(std::uint8_t ch);
// The eject pair goes back to CR LF for the next report's first page.
void resetEject();
// The variable list at the head of a report, in its compact form: entries of 26 columns with
// the number, the name and the missing-data code; `numbers` are 1-based, `names` 8
// characters, `formats` 2 bytes (width, decimals) and `codes` w bytes a variable of the file.
void VARHDR(int count, const std::int16_t* numbers, const char* names, const std::uint8_t* formats,
            const std::uint8_t* codes, int width);

}  // namespace zor
