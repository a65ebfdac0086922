// conf_zor: the settings, names and exit status that travel from program to program.
#pragma once

namespace zor {

void OUT498();                      // writes the whole file

}  // namespace zor
