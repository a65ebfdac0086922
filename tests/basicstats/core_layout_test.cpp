// The numeric core under basicstats/core/ includes no screen header: only its own headers and
// the library's number conversion.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(NumericCore, IncludesOnlyItsOwnHeadersAndNumberConversion) {
  const std::filesystem::path core = std::filesystem::path(ZOR_SOURCE_DIR) / "basicstats" / "core";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(core)) {
    std::ifstream in(entry.path());
    ++files;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("#include \"", 0) != 0) continue;
      const std::string header = line.substr(10, line.find('"', 10) - 10);
      EXPECT_TRUE(header.rfind("basicstats/core/", 0) == 0 || header == "library/conv.h")
          << entry.path().filename() << " includes " << header;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
