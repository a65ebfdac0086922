// The printer ports LPT1 to LPT4 (PRN is LPT1). ZOR_LPTn names either "|command args" (the
// command is started without a shell and fed the printed bytes) or a file that the bytes are
// appended to. LPT1 defaults to "|lp" when lp is on PATH; otherwise the port is not ready.
#pragma once
#include <cstdint>
#include <string>

namespace zor::platform::printer {

// BIOS-style status byte: 90h (not busy, selected) when ready, 08h|10h (I/O error) when not.
std::uint8_t status(int port);
// Sends bytes; false when the port failed.
bool send(int port, const char* data, std::size_t n);
// Opens the port if it can be; false when it is not available.
bool open(int port);
// Closes every open port (the print command gets its end of input and is waited for).
void closeAll();
// Port number (0 = LPT1) of a DOS device name ("prn", "lpt1" .. "lpt4"), or -1.
int portOfDevice(const std::string& name);

}  // namespace zor::platform::printer
