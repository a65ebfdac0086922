// AUTOEXEC.BAT of a first installation: the suite's lines at the top, the old ones after.
// The files live in the program directory, never in a system location. Lines are read
// whole, with CR LF or LF, and written with CR LF.
#include <cctype>

#include "companions/install/install.h"
#include "library/msgs.h"
#include "library/scrutil.h"
#include "platform/dos.h"

namespace zor::install {
namespace {

bool startsWithNoCase(const std::string& line, const char* prefix) {
  std::size_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= line.size() || std::toupper(static_cast<unsigned char>(line[i])) != prefix[i]) return false;
  return true;
}

// "PATH" as a command, not the start of a longer word such as PATHFIX.
bool isPathLine(const std::string& line) {
  if (startsWithNoCase(line, "SET PATH=")) return true;
  if (!startsWithNoCase(line, "PATH")) return false;
  return line.size() == 4 || line[4] == ' ' || line[4] == '=' || line[4] == ';' || line[4] == '\t';
}

int readLines(const std::string& name, std::vector<std::string>& lines) {
  std::string text;
  const int read = readWhole(name, text);
  if (read != 1) return read;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!(end == std::string::npos && line == "\x1A")) lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return 1;
}

bool writeLines(const std::string& name, const std::vector<std::string>& lines) {
  int error = 0;
  int h = platform::dos::create(name, error);
  if (h < 0) return false;
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  std::uint32_t n = platform::dos::write(h, text.data(), static_cast<std::uint32_t>(text.size()), error);
  bool good = n == text.size() && error == 0;
  platform::dos::close(h, error);
  return good && error == 0;
}

}  // namespace

std::vector<std::string> autoexecLines(const std::vector<std::string>* old, const std::string& program,
                                       const std::string& fonts, unsigned options,
                                       const std::function<void()>& tooLong) {
  std::string p = program;
  RemoveSlash(p);
  const std::string drivers = joinPath(p, "DRIVERS");
  std::vector<std::string> out;
  if (options & 1) {
    out.push_back("SET ZOR=" + p);
    if (!old) out.push_back("SET PATH=" + p);
  }
  out.push_back("SET CGIPATH=" + p);
  out.push_back("SET FONTS=" + fonts);
  out.push_back(drivers);
  if (!old) return out;
  for (const auto& line : *old) {
    if ((options & 1) && isPathLine(line)) {
      // The line end counts as one character; the new line keeps at most 127 before it.
      if (line.size() + 1 > 127 - p.size()) {
        tooLong();
        out.push_back(line);
      } else {
        out.push_back(line + ";" + p);
      }
      continue;
    }
    if (startsWithNoCase(line, "SET ZOR=") || startsWithNoCase(line, "SET CGIPATH=") ||
        startsWithNoCase(line, "DRIVERS") || line.compare(0, drivers.size(), drivers) == 0)
      continue;
    out.push_back(line);
  }
  return out;
}

int ChangeAuto() {
  auto& s = inst();
  s.finalOptions |= 2;
  std::string p = s.programDir;
  RemoveSlash(p);
  const std::string bat = joinPath(p, "AUTOEXEC.BAT");
  const std::string tmp = joinPath(p, "AUTO$$$$.TMP");
  const std::string bak = joinPath(p, "AUTOEXEC.BAK");
  auto failed = [&]() {
    platform::dos::remove(tmp);
    BELL();
    DspTxt(" Changing autoexec.bat failed", 0, 0);
    return 1;
  };
  std::vector<std::string> old;
  const int read = readLines(bat, old);
  if (read < 0) return failed();
  const bool hadOld = read == 1;
  auto lines = autoexecLines(hadOld ? &old : nullptr, p, joinPath(p, "FONTS"), s.finalOptions, [] {
    DspTxt(" PATH statement in autoexec.bat too long - cannot append path to ZOR.", 0, 0);
  });
  if (!writeLines(tmp, lines)) return failed();
  // The old AUTOEXEC.BAT becomes AUTOEXEC.BAK as the new one takes its name; the older
  // backup goes only then.
  if (platform::dos::replaceKeeping(tmp, bat, hadOld ? bak : std::string()) != 0) return failed();
  return 0;
}

}  // namespace zor::install
