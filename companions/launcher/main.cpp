// zor: the suite launcher. Runs the menu shell, then the program that the menu's exit code
// names (211 + item), the menu again when a program ends with 211, and stops on 0. Any other
// end stops the suite with one line on stderr.
#include <cstdio>

#include "library/szorqj.h"
#include "platform/launch.h"

int main() {
  zor::platform::prepareEnvironment(zor::platform::ownDirectory());
  zor::platform::SuiteEnd end =
      zor::platform::runSuite("zor_zor.exe", [](int item) { return std::string(zor::ProgramFile(item)); });
  if (!end.message.empty()) std::fprintf(stderr, "%s\n", end.message.c_str());
  return end.code;
}
