// zor_stub: a stand-in for a module of the suite in end-to-end tests. Started under a module's
// name (a link "zor_bas" to it), it notes the keep-screen and item words of the conf_zor it was
// handed, starts like a module, shows its name and those words, and ends through SZORX: "q"
// with its own item number, Ctrl-C with 0 (as after a confirmed break).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/scrutil.h"
#include "library/szorqj.h"
#include "library/szorx.h"
#include "library/zorblk.h"

using namespace zor;

int main(int, char** argv) {
  std::string name = argv[0];
  name = name.substr(name.rfind('/') + 1);
  std::int16_t item = 0;
  for (int i = 1; i <= kMenuItems; ++i)
    if (name + ".exe" == ProgramFile(i)) item = static_cast<std::int16_t>(i);
  int keep = -1, word = -1;
  if (FILE* conf = std::fopen("conf_zor", "rb")) {
    char record[82] = {};
    for (int k = 0; k < 5; ++k)
      if (std::fread(record, 1, 81, conf) != 81) record[0] = 0;
    std::fclose(conf);
    if (record[0]) {
      keep = std::atoi(std::string(record + 45, 5).c_str());
      word = std::atoi(std::string(record + 60, 5).c_str());
    }
  }
  INISWI(0x37F);
  INPRI();
  char line[80];
  std::snprintf(line, sizeof line, "STUB %s item %d; handed keep %d word %d", name.c_str(), item, keep, word);
  if (FILE* log = std::fopen("stub.log", "a")) {
    std::fprintf(log, "%s\n", line);
    std::fclose(log);
  }
  CLSSUB(1, 1, 80, 25);
  ccupst(5, 10, line);
  for (;;) {
    std::uint16_t key = I16A0();
    if ((key & 0xFF) == 'q') SZORX(item);
    if (key == 0x2E03 || key == 0) SZORX(0);
  }
}
