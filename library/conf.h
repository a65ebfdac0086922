// conf_zor: the settings, names and exit status that travel from program to program.
// Records of 79 characters and CR LF, built and read in the output line of B1 on unit 8.
#pragma once
#include <cstdint>
#include <string>

namespace zor {

void OUT498();                      // writes the whole file "conf_zor" in the current directory
// OUT498's body: `path` is the file to write; the installer's copy writes an empty user
// menu and the exit status 1.
void writeConfiguration(const std::string& path, bool installer);
// Reads conf_zor lines 1 to 8 over the blocks; 0 when lines 1 to 6 were read, else 1 and
// nothing of the file taken.
int readConfiguration();

int WRIT81();                       // the output line as one record on unit 8; 1 on failure
int READ81();                       // the next record of unit 8 into the output line
int PUT_FL(int unit, const char* name);  // 40-character name and the unit's position
int GET_FL(int unit);               // reopens the file of the next record at its position
void CHKDFN();                      // checks a data file carried as opened (state 3)
// A name that is blank or fails the name test, or whose state is 1, gives state 1 and the
// data directory in its place.
void CHKNAM(char* name, int length, std::int16_t& state);

}  // namespace zor
