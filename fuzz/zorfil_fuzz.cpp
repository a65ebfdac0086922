// Fuzz target of the shared data-file reader: any bytes are read as every kind of file, the
// header alone and the whole file, and a file that reads is written back and read again.
// Built with clang's libFuzzer and the sanitizers by fuzz/run.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "library/zorfil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  zor::zorfil::DataFile head;
  (void)zor::zorfil::readHeader(bytes, static_cast<std::int64_t>(size), head);
  zor::zorfil::DataFile file;
  if (zor::zorfil::read(bytes, file)) return 0;
  std::vector<std::uint8_t> again;
  if (zor::zorfil::write(file, again)) return 0;
  zor::zorfil::DataFile back;
  // What the writer made from a sound file must read again.
  if (zor::zorfil::read(again, back)) std::abort();
  return 0;
}
