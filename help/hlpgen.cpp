// Builds a help file from its plain-text source: every line padded with blanks to 80
// characters and ended by CR LF. A line that begins with "HELP" starts a page; a page holds
// at most 24 lines. With "--pages N" every page is filled out to 24 lines and the file must
// have exactly N pages (the general help, whose pages stand at fixed places); otherwise only
// the last page is filled out, so that its end is found like the others'.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kWidth = 80, kPageLines = 24;

bool startsPage(const std::string& line) { return line.compare(0, 4, "HELP") == 0; }

int fail(const std::string& source, std::size_t number, const std::string& why) {
  std::cerr << source << ":" << number << ": " << why << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--pages")) {
    std::cerr << "usage: zor_hlpgen source target [--pages N]\n";
    return 2;
  }
  const std::string source = argv[1], target = argv[2];
  const long fixedPages = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 0;
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::cerr << source << ": cannot be read\n";
    return 1;
  }
  std::vector<std::vector<std::string>> pages;
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (unsigned char c : line)
      if (c < 0x20 || c > 0x7E) return fail(source, number, "only printable ASCII characters");
    if (line.size() > kWidth) return fail(source, number, "longer than 80 characters");
    if (pages.empty() && !startsPage(line)) return fail(source, number, "the first line must begin with HELP");
    if (startsPage(line)) pages.emplace_back();
    if (pages.back().size() == kPageLines) return fail(source, number, "a page holds at most 24 lines");
    pages.back().push_back(line);
  }
  if (pages.empty()) return fail(source, number, "no pages");
  if (fixedPages > 0 && static_cast<long>(pages.size()) != fixedPages)
    return fail(source, number, "the file must have exactly " + std::to_string(fixedPages) + " pages");
  for (std::size_t p = 0; p < pages.size(); ++p)
    if (fixedPages > 0 || p + 1 == pages.size()) pages[p].resize(kPageLines);
  std::string out;
  for (const auto& page : pages)
    for (const auto& text : page) out += text + std::string(kWidth - text.size(), ' ') + "\r\n";
  // Written beside the target and renamed over it, so a failed build leaves no half file.
  const std::string temporary = target + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file.flush()) {
      std::cerr << temporary << ": cannot be written\n";
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::cerr << target << ": cannot be replaced\n";
    return 1;
  }
  return 0;
}
