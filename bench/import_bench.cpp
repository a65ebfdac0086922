// The data manager's imports of large inputs: a dBase table and a separated-field text file,
// each read into the interchange file and converted into a data file, with the time and the
// peak memory of the process. bench/import.sh runs it beside R's read.dbf and read.csv.
//   import_bench write DIR RECORDS LINES   makes big.dbf and big.fre
//   import_bench time DIR dbf|fre          imports one, prints seconds and peak RSS in MB
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datamgmt/asctxt.h"
#include "datamgmt/dbfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/vqdfil.h"
#include "library/filmem.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "platform/console.h"

namespace {

void put(std::vector<unsigned char>& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void writeDbf(const std::string& path, int records) {
  struct Field {
    const char* name;
    char type;
    int width, decimals;
  };
  const Field fields[] = {{"ID", 'N', 8, 0}, {"X", 'N', 12, 4}, {"Y", 'N', 10, 2}, {"GROUP", 'C', 8, 0}, {"DAY", 'D', 8, 0}};
  int recordLength = 1;
  for (const auto& f : fields) recordLength += f.width;
  std::vector<unsigned char> b = {3, 124, 1, 1};
  put(b, static_cast<std::uint32_t>(records), 4);
  put(b, 32 + 32 * 5 + 1, 2);
  put(b, static_cast<std::uint32_t>(recordLength), 2);
  b.resize(32, 0);
  for (const auto& f : fields) {
    std::size_t at = b.size();
    b.resize(at + 32, 0);
    std::memcpy(&b[at], f.name, std::strlen(f.name));
    b[at + 11] = static_cast<unsigned char>(f.type);
    b[at + 16] = static_cast<unsigned char>(f.width);
    b[at + 17] = static_cast<unsigned char>(f.decimals);
  }
  b.push_back(0x0D);
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), out);
  static const char* const groups[] = {"alpha", "beta", "gamma", "delta"};
  char line[128];
  for (int r = 0; r < records; ++r) {
    std::snprintf(line, sizeof line, " %8d%12.4f%10.2f%-8s%04d%02d%02d", r + 1, r * 0.37 - 5000.0, (r % 1000) / 7.0,
                  groups[r % 4], 1990 + r % 30, 1 + r % 12, 1 + r % 28);
    std::fwrite(line, 1, static_cast<std::size_t>(recordLength), out);
  }
  std::fputc(0x1A, out);
  std::fclose(out);
}

void writeFre(const std::string& path, long lines) {
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fputs("\"id\",\"x\",\"y\",\"z\",\"group\"\n", out);
  static const char* const groups[] = {"alpha", "beta", "gamma", "delta"};
  for (long r = 0; r < lines; ++r)
    std::fprintf(out, "%ld,%.6f,%.3f,%ld,\"%s\"\n", r + 1, static_cast<double>(r) * 0.000123 - 7.5, static_cast<double>(r % 997) / 3.0, r % 50, groups[r % 4]);
  std::fclose(out);
}

double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

int importOne(const std::string& kind) {
  using namespace zor::datmgmt;
  std::string source = kind == "dbf" ? "big.dbf" : "big.fre";
  int handle = zor::YOPEN(source.c_str());
  if (handle < 0) return 1;
  int vqd = -1;
  int failed = kind == "dbf" ? ImportDbf(handle, "~ZOR.C", vqd) : ImportFree(handle, {}, Separators{}, "~ZOR.C", vqd);
  zor::FCLOSE(handle);
  if (failed) return 1;
  failed = ImportConvert(kImpTextColumns, ImportRanges{}, vqd, "~ZOR.L");
  DropScratch(vqd, "~ZOR.C");
  zor::YDELET("~ZOR.L");
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s write DIR RECORDS LINES | time DIR dbf|fre\n", argv[0]);
    return 2;
  }
  const std::string cmd = argv[1], dir = argv[2];
  zor::platform::setConsole(std::make_unique<zor::platform::HeadlessConsole>());
  zor::INIMEM();
  zor::datmgmt::installDataMessages();
  zor::ZOR().workDirMode = 3;
  if (chdir(dir.c_str()) != 0) return 1;
  if (cmd == "write" && argc > 4) {
    writeDbf("big.dbf", std::atoi(argv[3]));
    writeFre("big.fre", std::atol(argv[4]));
    return 0;
  }
  if (cmd != "time") return 2;
  auto start = std::chrono::steady_clock::now();
  double before = peakMegabytes();
  if (importOne(argv[3])) {
    std::fprintf(stderr, "import failed\n");
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.3f %.0f %.0f\n", seconds, before, peakMegabytes());
  return 0;
}
