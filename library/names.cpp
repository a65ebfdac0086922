// File and directory names.
#include "library/names.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "library/msgs.h"
#include "platform/dos.h"
#include "platform/launch.h"

namespace zor {

namespace dos = platform::dos;

namespace {

constexpr int kField = 41;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The separator a text already uses (its last one), "/" when it has none.
char separatorOf(const std::string& text) {
  for (auto it = text.rbegin(); it != text.rend(); ++it)
    if (isSeparator(*it)) return *it;
  return '/';
}

// Position just past the last separator or drive colon: where the file name begins.
std::size_t nameStartOf(const std::string& path) {
  std::size_t at = path.find_last_of("/\\:");
  return at == std::string::npos ? 0 : at + 1;
}

}  // namespace

int TrimLen(const char* text, int n) {
  for (int i = n; i > 0; --i)
    if (text[i - 1] != ' ' && text[i - 1] != '\0') return i;
  return 0;
}

int TSTNXX(char* field, int& length, int& point) {
  int first = 0;
  while (first < kField && field[first] == ' ') ++first;
  if (first > 0 && first < kField) {
    std::memmove(field, field + first, static_cast<std::size_t>(kField - first));
    std::memset(field + kField - first, ' ', static_cast<std::size_t>(first));
  }
  length = TrimLen(field, 40) + 1;
  point = 0;
  bool bad = false, letter = false;
  for (int pos = 1; pos < length; ++pos) {
    char c = field[pos - 1];
    if (c == '~' || c == ' ' || c == '\0' || (c == ':' && pos != 2)) bad = true;
    if (static_cast<unsigned char>(c) > 0x40) letter = true;
    if (c == '.') point = (pos > 1 && field[pos - 2] == '.') ? 0 : pos;
    // The extension point belongs to the file name, not to a directory before it.
    if (isSeparator(c) || c == ':') point = 0;
  }
  return (length == 1 || bad || !letter) ? 1 : 0;
}

int TESNNN(char* field) {
  int length = 0, point = 0;
  if (TSTNXX(field, length, point)) return 1;
  int end = length - 1;  // last position of the name
  if (point == 0 && length < 36) {
    std::memcpy(field + length - 1, ".ZOR", 4);
    end += 4;
  } else if (point != 0) {
    end = std::min(end, point + 3);
  }
  std::memset(field + end, ' ', static_cast<std::size_t>(kField - end));
  return 0;
}

int TESNAM(char* field) {
  if (TESNNN(field) == 0) return 0;
  std::string text = " invalid file name: ";
  text.append(field, static_cast<std::size_t>(TrimLen(field, 40)));
  DSPL21(text.c_str(), static_cast<int>(text.size()));
  return 1;
}

void STRPKT(char* field, int n, int& length) {
  int last = TrimLen(field, n);
  for (int pos = last; pos > 0 && pos > last - 4; --pos) {
    char c = field[pos - 1];
    if (isSeparator(c) || c == ':') break;  // a point before it belongs to a directory
    if (c == '.') {
      length = pos + 1;
      return;
    }
  }
  if (last < n) field[last] = '.';
  length = last + 2;
}

int flnorm(const char* typed, std::string& normalised, int& nameStart) {
  normalised.clear();
  nameStart = 0;
  std::string in = typed ? typed : "";
  if (in.empty()) return 1;
  std::string prefix;
  std::string rest = in;
  if (in.size() >= 2 && std::isalpha(static_cast<unsigned char>(in[0])) && in[1] == ':') {
    prefix = {static_cast<char>(std::tolower(static_cast<unsigned char>(in[0]))), ':'};
    rest = in.substr(2);
  }
  std::string body;
  if (!rest.empty() && isSeparator(rest[0])) {
    body = rest;
  } else {
    // A drive's current directory is its root; without a drive, the program's own.
    std::error_code error;
    std::string base = prefix.empty() ? std::filesystem::current_path(error).string() : std::string();
    if (error) return 1;
    if (prefix.size() + base.size() + 1 > 74) {
      normalised = prefix + base.substr(0, 74 - prefix.size());
      return 1;
    }
    body = base + "/" + rest;
  }
  if (prefix.size() + body.size() >= 75) {
    normalised = (prefix + body).substr(0, 74);
    return 1;
  }
  std::vector<std::string> parts;
  auto output = [&] {
    std::string s = prefix + "/";
    for (std::size_t i = 0; i < parts.size(); ++i) s += (i ? "/" : "") + parts[i];
    return s;
  };
  static const char kAllowed[] = "$&#@!%`'()-_^~.";
  std::size_t pos = 1;  // body[0] is a separator
  while (pos <= body.size()) {
    std::size_t sep = body.find_first_of("/\\", pos);
    std::string part = body.substr(pos, sep == std::string::npos ? std::string::npos : sep - pos);
    bool lastPart = sep == std::string::npos;
    pos = lastPart ? body.size() + 1 : sep + 1;
    if (part.empty()) {
      if (lastPart) break;  // a final separator is dropped
      normalised = output();
      return 1;
    }
    if (part == ".") continue;
    if (part == "..") {
      if (parts.empty()) {
        normalised = output();
        return 1;
      }
      parts.pop_back();
      continue;
    }
    bool ok = part[0] != '.';
    for (char c : part) {
      auto u = static_cast<unsigned char>(c);
      if (!(std::isalnum(u) || u >= 128 || std::strchr(kAllowed, c))) ok = false;
    }
    if (!ok) {
      normalised = output();
      return 1;
    }
    if (part.back() == '.') part.pop_back();  // an empty extension loses its point
    parts.push_back(part);
  }
  normalised = output();
  nameStart = static_cast<int>(normalised.rfind('/') + 1);
  return 0;
}

int GetHomeEnv(std::string& buffer) {
  const char* home = std::getenv("ZOR");
  if (!home) return 0;
  buffer = home;
  return static_cast<int>(buffer.size());
}

void AddSlash(std::string& directory) {
  if (directory.empty() || !isSeparator(directory.back())) directory += separatorOf(directory);
}

void DIRHLP(std::string& destination, const char* name) {
  std::string home;
  if (GetHomeEnv(home) > 0 && home.size() <= 30) {
    AddSlash(home);
    destination = home + name;
  } else {
    destination = name;
  }
}

int ISDIR(char* field) {
  std::size_t n = 0;
  while (n < 40 && field[n] != ' ' && field[n] != '\0') ++n;
  std::string path(field, n);
  auto writeBack = [&] {
    std::memset(field, '\0', 40);
    std::memcpy(field, path.data(), std::min<std::size_t>(path.size(), 40));
  };
  if (path.empty()) return 1;
  bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  if (drive && (path.size() == 2 || (path.size() == 3 && isSeparator(path[2])))) {
    if (!dos::isDirectory(path.substr(0, 2))) return 1;
    writeBack();
    return 0;
  }
  const char separator = separatorOf(path);
  if (path.size() > 1 && isSeparator(path.back())) path.pop_back();
  if (!dos::isDirectory(path)) return 1;
  if (path.size() < 40 && !isSeparator(path.back())) path += separator;
  writeBack();
  return 0;
}

void NameOfPath(const char* path, std::string& buffer) {
  std::string p = path;
  buffer = p.substr(nameStartOf(p));
}

void FileExt(const char* path, std::string& buffer) {
  std::string name;
  NameOfPath(path, name);
  std::size_t dot = name.rfind('.');
  buffer = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  for (auto& c : buffer) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

int IsFile(const char* path) { return dos::exists(path) ? 1 : 0; }

int FindOnPath(const char* name, std::string& result) {
  std::string ext;
  FileExt(name, ext);
  if (ext == "EXE" || ext == "COM") {
    std::string program = platform::findProgram(name);
    if (program.empty()) return 0;
    result = program;
    return 1;
  }
  auto tryIn = [&](const std::string& dir) {
    std::string candidate = name;
    if (!dir.empty()) {
      std::string d = dir;
      AddSlash(d);
      candidate = d + name;
    }
    if (!dos::exists(candidate) || dos::isDirectory(candidate)) return false;
    result = candidate;
    return true;
  };
  if (tryIn("")) return 1;
  std::string home;
  if (GetHomeEnv(home) > 0 && tryIn(home)) return 1;
  const char* path = std::getenv("PATH");
  if (!path) return 0;
  std::string list(path, strnlen(path, 255));
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t colon = list.find(':', pos);
    std::string dir = list.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    if (!dir.empty() && tryIn(dir)) return 1;
    if (colon == std::string::npos) break;
    pos = colon + 1;
  }
  return 0;
}

}  // namespace zor
