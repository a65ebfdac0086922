// Program start-up and the one program end.
#pragma once
#include <cstdint>

#include "platform/arena.h"

namespace zor {

// Ends the program in order: conf_zor written, units closed, memory freed, the screen
// blanked unless the keep-screen flag was set; exit code 211. Never returns.
[[noreturn]] void SZORX(std::int16_t status);
void OUTPRI();                      // the orderly end without the exit
[[noreturn]] void EXITIS(std::int16_t code);

// The program's end hook (the installer deletes its scratch files); empty by default.
void setEndHook(void (*hook)());

// Start-up.
void INISWI(std::int16_t switches);
int INPRI();                        // 0 when conf_zor was read, 1 when the defaults stand
void INIFOR();                      // the installer's start-up
void CLARKB();                      // resets the mouse and empties the keyboard buffer

// Linear addresses INPRI computes for the far-memory routines.
struct StartupAddresses {
  platform::Linear outputLine;
  platform::Linear headerBuffer;
  platform::Linear vlgetBuffer;
};
StartupAddresses& startupAddresses();

}  // namespace zor
