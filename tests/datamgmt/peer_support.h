// Helpers of the import and export tests: the fixtures other programs wrote, a file's bytes,
// and a peer program's output.
#pragma once
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace zor::testing {

inline std::string fixture(const std::string& name) {
  return std::string(ZOR_SOURCE_DIR) + "/tests/datamgmt/data/" + name;
}

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A peer program's standard output and error.
inline std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

}  // namespace zor::testing
