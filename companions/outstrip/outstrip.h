// outstrip, the report-file cleaner: a program of its own, without the shared library. It
// blanks the rule and frame characters and other non-printing characters of a disk report
// file, or keeps only its numbers and the lines that hold one, for a worksheet import.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zor::outstrip {

// Cleans one line in place; true when the line is to be written.
bool CleanLine(std::string& line, bool numbersOnly);

// Rewrites the number in mantissa-e-exponent form around the 1-based position of its "e" as
// the value's number text; length becomes the new line's length. A value beyond single
// precision leaves the text as it was.
std::string ExpandExponent(const std::string& line, int position, int& length);

// The run-time error number of a DOS error code of a file call.
int RunTimeError(int dosError);
// The message line(s) of a run-time error; which is "In" or "Out".
std::vector<std::string> ErrorText(int number, std::string_view which);

// The whole program: title screen and the file dialogue until the user leaves it.
void MainProgram();

}  // namespace zor::outstrip
