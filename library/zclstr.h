// The command stream of the suite's command-language driver: at program start ZclNext takes
// one settings record (FFh, length, report style, job-header text) from the stream on unit 9,
// whose remaining bytes the key reader plays as keys; and ONERR, the batch error exit, which
// ends a program that would have to wait for the user: the screen goes to "~zor.scr", the
// stream file is cut down to "4" and the program ends with status 1.
#pragma once
#include <cstdint>

#include "platform/arena.h"

namespace zor {

// Reads count bytes at the byte position of the file into the buffer; 0 done (also for a
// count of 0), 1 when the move fails or fewer bytes arrive.
int ZclRead(int handle, void* buffer, std::int32_t position, int count);
// Writes count bytes from the linear address at the position, in pieces of at most 32,766
// bytes; a count of 0 ends the file at the position. 1 on failure (FERROR cleared).
int WriteBig(int handle, platform::Linear buffer, std::int32_t position, std::uint16_t count);
// The whole text screen, character and attribute a cell, to "~zor.scr"; 0 when all went.
int SaveScreen();
// The batch error exit; returns only when no stream runs or when it fails.
void ONERR();
// True while a command stream plays the keys: nothing may wait for the user.
bool UnderCommandStream();
// The next record of the stream, if one stands at the unit-9 position.
void ZclNext();

// The text shown when the stream cannot be followed any further.
inline constexpr char kZclErrorText[] =
    " ZCL: an error has occurred in ZOR module          press any key to continue... ";
static_assert(sizeof kZclErrorText - 1 == 80);

}  // namespace zor
