#include "datamgmt/lineed.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "library/conv.h"
#include "library/editln.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/windows.h"

namespace zor::datmgmt {

namespace {
constexpr int kCtrlLeft = 0x73, kCtrlRight = 0x74;

std::string trimmed(const std::string& text) {
  std::size_t a = text.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  std::size_t b = text.find_last_not_of(std::string(" \0", 2));
  return text.substr(a, b + 1 - a);
}

void show(int row, int column, const char* buffer, int length) {
  std::string text(buffer, static_cast<std::size_t>(length));
  std::replace(text.begin(), text.end(), '\0', ' ');
  CUPST(row, column, length, text.c_str());
}

// Position behind the last character that is neither blank nor NUL.
int usedLength(const char* buffer, int length) {
  while (length > 0 && (buffer[length - 1] == ' ' || buffer[length - 1] == '\0')) --length;
  return length;
}

// One key on the buffer: 0 when it edited, else the key, which ends the edit.
int editKey(int k, bool& newEdit, int& cursor, char* buffer, int length) {
  bool first = newEdit;
  newEdit = false;
  auto at = static_cast<std::size_t>(cursor);
  auto n = static_cast<std::size_t>(length);
  if (k >= ' ' && k < 127) {
    if (first && std::isgraph(k)) {
      std::memset(buffer, 0, n);
      cursor = 0;
      at = 0;
    }
    if (cursor >= length) return 0;
    if (insertMode()) std::memmove(buffer + at + 1, buffer + at, n - at - 1);
    buffer[at] = static_cast<char>(k);
    ++cursor;
    return 0;
  }
  switch (k) {
    case 8:
      if (cursor > 0) {
        std::memmove(buffer + at - 1, buffer + at, n - at);
        buffer[n - 1] = '\0';
        --cursor;
      }
      return 0;
    case 127:
      std::memset(buffer, 0, n);
      cursor = 0;
      return 0;
    case scan::Delete * kExtended:
      if (cursor < length) {
        std::memmove(buffer + at, buffer + at + 1, n - at - 1);
        buffer[n - 1] = '\0';
      }
      return 0;
    case scan::Insert * kExtended: insertMode() = !insertMode(); return 0;
    case scan::Home * kExtended:
    case kCtrlLeft * kExtended: cursor = 0; return 0;
    case scan::Left * kExtended: cursor = std::max(cursor - 1, 0); return 0;
    case scan::Right * kExtended:
      if (cursor < std::min(usedLength(buffer, length), length - 1)) ++cursor;
      return 0;
    case scan::End * kExtended:
    case kCtrlRight * kExtended: {
      int used = usedLength(buffer, length);
      cursor = used == 0 ? length - 1 : std::min(used, length - 1);
      return 0;
    }
    default: return k;
  }
}

void place(int row, int column, const char* buffer, int length, int cursor) {
  show(row, column, buffer, length);
  SSSCUR(insertMode());
  JUMPXY(column + std::min(cursor, length - 1), row);
}

// The editing loop of LineEdit; the cursor (from 0) is kept for the caller.
int editLoop(bool newEdit, int key, int& cursor, int row, int column, char* buffer, int length) {
  for (;;) {
    place(row, column, buffer, length, cursor);
    if (key == 0) key = ReadKey();
    int end = editKey(key, newEdit, cursor, buffer, length);
    key = 0;
    if (end) return end;
  }
}

// The text in the field's editor until Enter or Esc; the cursor starts behind the text.
int editText(int row, int column, int firstKey, std::string& text, int length, bool newEdit) {
  std::string copy = text.substr(0, static_cast<std::size_t>(length));
  copy.resize(static_cast<std::size_t>(length), '\0');
  int cursor = newEdit ? 0 : usedLength(copy.data(), length);
  int key = firstKey;
  for (;;) {
    key = editLoop(newEdit, key, cursor, row, column, copy.data(), length);
    newEdit = false;
    if (key == 27) return 0;
    if (key == 13) break;
    key = 0;
  }
  text = trimmed(copy);
  return 1;
}
}  // namespace

int ReadKey() {
  int key = 0;
  int kind = KEYCLS(key);
  if (kind == 2) return 27;
  return kind == 1 ? key * kExtended : key;
}

int LineEdit(bool newEdit, int firstKey, int start, int row, int column, char* buffer, int length) {
  int cursor = 0;
  if (start > 0) {
    cursor = start % length;
    newEdit = false;
  }
  return editLoop(newEdit, firstKey, cursor, row, column, buffer, length);
}

int FieldEdit(int row, int column, int firstKey, std::string& text, int length) {
  return editText(row, column, firstKey, text, length, firstKey != 0);
}

int NameEdit(int row, int column, int firstKey, std::string& name) {
  std::string text = trimmed(name);
  for (;;) {
    if (!editText(row, column, firstKey, text, 8, firstKey != 0)) return 0;
    firstKey = 0;
    std::string accepted;
    if (NameFromText(text, accepted) == 0) {
      std::string core = trimmed(accepted);
      name = std::string(8 - core.size(), ' ') + core;
      return 1;
    }
    ErrMsg(33);
  }
}

int NumberEdit(int row, int column, int firstKey, int length, double& value) {
  std::string text = trimmed(formatFree(value, length, 14));
  for (;;) {
    if (!editText(row, column, firstKey, text, length, firstKey != 0)) return 0;
    firstKey = 0;
    auto x = parseReal(text);
    if (!x) {
      ErrMsg(54);
    } else if (std::fabs(*x) > 1e15) {
      ErrMsg(95);
    } else {
      value = *x;
      return 1;
    }
  }
}

int FormatEdit(int row, int column, int firstKey, int& width, int& decimals, int fieldLength, int point) {
  // The width ends at the point position, the decimals follow it.
  int left = std::clamp(point, 1, fieldLength - 1);
  auto shown = [&](int w, int d) {
    std::string t = std::to_string(w);
    t = std::string(static_cast<std::size_t>(std::max(left - static_cast<int>(t.size()), 0)), ' ') + t + "." + std::to_string(d);
    return t;
  };
  std::string text = shown(width, decimals);
  text.resize(static_cast<std::size_t>(fieldLength), ' ');
  int cursor = 0;
  bool fresh = true, newEdit = false;
  int key = firstKey;
  // Digits, the point and the editing keys only.
  for (;;) {
    place(row, column, text.data(), fieldLength, cursor);
    if (key == 0) key = ReadKey();
    int k = key;
    key = 0;
    if (k == 27) return 0;
    if (k == 13) {
      std::size_t dot = text.find('.');
      auto w = parseInt(text.substr(0, dot));
      auto d = dot == std::string::npos ? std::optional<std::int32_t>(0) : parseInt(text.substr(dot + 1));
      if (w && d && *w >= 1 && *w <= 30 && *d >= 0 && *d <= *w) {
        width = *w;
        decimals = *d;
        CUPST(row, column + fieldLength + 1, 12, "            ");
        return 1;
      }
      CUPST(row, column + fieldLength + 1, 12, "WRONG FORMAT");
      continue;
    }
    if (k == '.') {
      std::size_t dot = text.find('.');
      if (dot == std::string::npos) {
        std::size_t used = std::min(text.find_last_not_of(' ') + 1, text.size() - 1);
        text[used] = '.';
        dot = used;
      }
      cursor = static_cast<int>(std::min(dot + 1, text.size() - 1));
      fresh = false;
      continue;
    }
    bool digit = k >= '0' && k <= '9';
    if (digit && fresh) {
      text.assign(static_cast<std::size_t>(fieldLength), ' ');
      cursor = 0;
    }
    fresh = false;
    if (k >= ' ' && k < 127 && !digit) continue;
    editKey(k, newEdit, cursor, text.data(), fieldLength);
    std::replace(text.begin(), text.end(), '\0', ' ');
  }
}

int SameName(const std::string& a, const std::string& b, int length) {
  auto rest = [length](const std::string& s) {
    std::string t = s.substr(0, static_cast<std::size_t>(std::max(length, 0)));
    std::size_t at = t.find_first_not_of(' ');
    return at == std::string::npos ? std::string() : t.substr(at);
  };
  std::string x = rest(a), y = rest(b);
  std::size_t n = std::min(x.size(), y.size());
  if (n == 0) return 1;
  return x.compare(0, n, y, 0, n) != 0;
}

void ToggleBit(int& word, int bit) { word ^= bit; }

void VariableLabel(int row, int column, int number, const std::string& name) {
  std::string text = number == 0 ? std::string("CASE NAME") : std::to_string(number) + " - " + trimmed(name);
  CUPST(row, column, static_cast<int>(text.size()), text.c_str());
}

void RangeShow(int row, int column, std::int32_t first, std::int32_t last) {
  std::string text = " from " + zorfil::padded(std::to_string(first), 10) + " to " + zorfil::padded(std::to_string(last), 10);
  CUPST(row, column, static_cast<int>(text.size()), text.c_str());
}

int RangeEdit(int row, int column, std::int32_t& first, std::int32_t& last, std::int32_t low, std::int32_t high) {
  const std::int32_t kept = first;
  std::int32_t* fields[] = {&first, &last};
  const int at[] = {column + 6, column + 20};
  RangeShow(row, column, first, last);
  for (int k = 0; k < 2;) {
    std::string text = std::to_string(*fields[k]);
    if (!editText(row, at[k], 0, text, 10, false)) {
      first = kept;
      RangeShow(row, column, first, last);
      return -1;
    }
    auto n = parseInt(text);
    if (!n) {
      ErrMsg(54);
    } else if (*n < low || *n > high || (k == 1 && *n < first)) {
      ErrMsg(12);
    } else {
      *fields[k] = *n;
      ++k;
    }
    RangeShow(row, column, first, last);
  }
  return 0;
}

void FileLine(int variables, std::int32_t cases, int valueWidth) {
  std::string text = "File: " + currentName() + "  " + std::to_string(variables) + "v * " + std::to_string(cases) + "c /" +
                     (valueWidth == 4 ? "N" : "E");
  text = zorfil::padded(text, 70);
  CUPST(2, 3, 70, text.c_str());
}

int HeaderLineEdit(int row, const char* title, std::string& text, int length, int firstKey) {
  constexpr int kShown = 78;
  int lines = (length + kShown - 1) / kShown;
  CADREC(row - 1, 1, 80, lines + 2, 1);
  CUPST(row - 1, 3, static_cast<int>(std::strlen(title)), title);
  std::vector<char> field(static_cast<std::size_t>(length), ' ');
  std::memcpy(field.data(), text.data(), std::min(text.size(), field.size()));
  int mode = -1, key = 0, c = 1, e = length;
  if (firstKey > ' ' && firstKey < 127) {  // the key that opened the edit starts a new text
    std::fill(field.begin(), field.end(), ' ');
    field[0] = static_cast<char>(firstKey);
    mode = 0;
    c = 2;
  }
  for (;;) {
    EDITLM(mode, key, row, 2, field.data(), length, kShown, c, e);
    mode = 0;
    if (key == 13 || key == 27) break;
  }
  RETRSC();
  if (key == 27) return 0;
  text.assign(field.data(), field.size());
  return 1;
}

namespace {
// The names of the loaded file in a list window; the variable chosen with Enter, or 0.
int reviewNames(int current) {
  const auto& f = DM().file;
  const int v = static_cast<int>(f.variables.size());
  constexpr int kTop = 4, kLeft = 50, kWidth = 24, kRows = 15;
  if (v == 0) return 0;
  CADREC(kTop, kLeft, kWidth, kRows + 2, 1);
  CUPST(kTop, kLeft + 2, 11, " Variables ");
  int at = std::clamp(current, 1, v), first = 1;
  int chosen = 0;
  for (;;) {
    first = std::clamp(first, std::max(at - kRows + 1, 1), at);
    for (int r = 0; r < kRows; ++r) {
      int j = first + r;
      std::string line = j <= v ? std::to_string(j) + " - " + trimmed(f.variables[static_cast<std::size_t>(j - 1)].name) : "";
      line = zorfil::padded(line, kWidth - 2);
      if (j == at) REVERS(); else NORMAL();
      CUPST(kTop + 1 + r, kLeft + 1, kWidth - 2, line.c_str());
    }
    NORMAL();
    HideCursor();
    int key = ReadKey();
    if (key == 27) break;
    if (key == 13) {
      chosen = at;
      break;
    }
    if (key == scan::Up * kExtended) --at;
    if (key == scan::Down * kExtended) ++at;
    if (key == scan::PgUp * kExtended) at -= kRows;
    if (key == scan::PgDn * kExtended) at += kRows;
    if (key == scan::Home * kExtended) at = 1;
    if (key == scan::End * kExtended) at = v;
    at = std::clamp(at, 1, v);
  }
  RETRSC();
  return chosen;
}
}  // namespace

int VariablePicker(int row, int column, int& number, int options) {
  const auto& f = DM().file;
  const int v = static_cast<int>(f.variables.size());
  const int low = options & kPickerAllowsNone ? 0 : 1;
  static const char kHint[] = " F10: review names ";
  std::string text = number >= low && number <= v ? std::to_string(number) : std::string();
  for (;;) {
    NORMAL();
    CUPST(row, column + 4, sizeof kHint - 1, kHint);
    char field[3];
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field));
    REVERS();
    int key = LineEdit(true, 0, 0, row, column, field, static_cast<int>(sizeof field));
    NORMAL();
    text = trimmed(std::string(field, strnlen(field, sizeof field)));
    if (key == 27) {
      if (options & kPickerNegatesOnEsc) number = -number;
      return 0;
    }
    if (key == scan::F10 * kExtended) {
      auto typed = parseInt(text);
      if (int picked = reviewNames(typed ? static_cast<int>(*typed) : std::max(number, 1))) text = std::to_string(picked);
      continue;
    }
    if (key != 13) continue;
    auto n = parseInt(text);
    if (!n) {
      ErrMsg(54);
    } else if (*n < low || *n > v) {
      ErrMsg(12);
    } else {
      number = static_cast<int>(*n);
      CUPST(row, column + 4, sizeof kHint - 1, std::string(sizeof kHint - 1, ' ').c_str());
      std::string name = number == 0 ? std::string("NONE") : trimmed(f.variables[static_cast<std::size_t>(number - 1)].name);
      CUPST(row, column + 4, static_cast<int>(name.size()), name.c_str());
      return 1;
    }
  }
}

void SetBit(std::vector<std::uint8_t>& map, std::int32_t n) {
  if (n < 1) return;
  auto byte = static_cast<std::size_t>((n - 1) / 8);
  if (map.size() <= byte) map.resize(byte + 1, 0);
  map[byte] = static_cast<std::uint8_t>(map[byte] | 1u << ((n - 1) % 8));
}

void ClearBit(std::vector<std::uint8_t>& map, std::int32_t n) {
  if (n < 1) return;
  auto byte = static_cast<std::size_t>((n - 1) / 8);
  if (byte < map.size()) map[byte] = static_cast<std::uint8_t>(map[byte] & ~(1u << ((n - 1) % 8)));
}

bool TestBit(const std::vector<std::uint8_t>& map, std::int32_t n) {
  auto byte = static_cast<std::size_t>((n - 1) / 8);
  return n >= 1 && byte < map.size() && (map[byte] >> ((n - 1) % 8) & 1) != 0;
}

std::int32_t CaseNumberSet::find(std::int32_t c) const {
  auto it = cases_.lower_bound(c);
  return it == cases_.end() ? -1 : *it;
}

}  // namespace zor::datmgmt
