// outstrip: the report-file cleaner; no command line, no configuration; exit code 0.
#include "companions/outstrip/outstrip.h"
#include "platform/console.h"

int main() {
  zor::outstrip::MainProgram();
  zor::platform::console().shutdown();
  return 0;
}
