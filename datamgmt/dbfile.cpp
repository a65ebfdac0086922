#include "datamgmt/dbfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/fldcnv.h"
#include "datamgmt/vqdfil.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "platform/clock.h"

namespace zor::datmgmt {

namespace {

constexpr int kMostRecord = 4000;
constexpr int kMostFields = 255;
constexpr int kMostNumberWidth = 20;
constexpr std::size_t kBlock = 64000;

std::uint32_t le(const std::uint8_t* p, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= std::uint32_t{p[i]} << (8 * i);
  return v;
}
void putLe(std::uint8_t* p, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct DbfField {
  char type = 0;
  int width = 0, decimals = 0, offset = 0;  // offset in the record (after the deletion byte)
  FieldDesc vqd;                             // the interchange field it becomes
};

// The interchange field of a dBase field, false for a type that is skipped.
bool mapField(DbfField& f) {
  FieldDesc& d = f.vqd;
  d.width = f.width;
  d.decimals = f.decimals;
  switch (f.type) {
    case 'N':
      d.type = f.decimals == 0 && f.width <= 9 ? kInteger : kReal;
      // Wider numbers keep their digits in 8 bytes.
      d.size = f.decimals == 0 ? (f.width <= 4 ? 2 : f.width <= 9 ? 4 : 8) : (f.width <= 7 ? 4 : 8);
      return true;
    case 'F': d.type = kReal; d.size = 8; return true;
    case 'L':  // the table's width 1 is its storage: shown with the logicals' own width
      d.type = kLogical;
      d.size = 1;
      d.width = 0;
      d.decimals = 0;
      return true;
    case 'C': d.type = kText; d.size = std::clamp(f.width, 1, kMostText); d.width = d.size; d.decimals = 0; return true;
    case 'D': d.type = kText; d.size = 10; d.width = 10; d.decimals = 0; return true;
    default: return false;
  }
}

std::int64_t lengthOf(int handle) {
  const std::int64_t n = LenFil8(handle);
  FERROR() = 0;
  return n;
}

}  // namespace

int ImportDbf(int table, const std::string& vqdName, int& vqdHandle) {
  vqdHandle = -1;
  std::int64_t length = lengthOf(table);
  std::uint8_t head[32];
  if (length < 32 + 32 + 1 || freadHost(table, 0, head, 32) != 32 || (head[0] & 3) != 3) {
    FERROR() = 0;
    ErrMsg(78);
    return 1;
  }
  std::uint32_t records = le(head + 4, 4);
  int headerLength = static_cast<int>(le(head + 8, 2));
  int recordLength = static_cast<int>(le(head + 10, 2));
  int count = (headerLength - 33) / 32;
  if (records == 0 || recordLength > kMostRecord || recordLength < 2 || count >= 256 || count < 1 ||
      headerLength > length || headerLength + std::int64_t{records} * recordLength > length) {
    ErrMsg(78);
    return 1;
  }
  std::vector<std::uint8_t> descriptors(static_cast<std::size_t>(count) * 32);
  if (ReadBlock(table, descriptors.data(), 32, static_cast<std::uint32_t>(descriptors.size()))) return 1;
  std::vector<DbfField> fields;
  std::vector<FieldDesc> vqdFields;
  int offset = 1;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* d = descriptors.data() + static_cast<std::size_t>(i) * 32;
    if (d[0] == 0x0D) break;  // the terminator of a header with room to spare
    DbfField f;
    f.type = static_cast<char>(d[11]);
    f.width = d[16];
    f.decimals = d[17];
    if (f.type == 'C') f.width += 256 * d[17];  // long character fields keep the high byte here
    f.offset = offset;
    offset += f.width;
    if (offset > recordLength || f.width == 0) {
      ErrMsg(78);
      return 1;
    }
    std::size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    f.vqd.setName(std::string(reinterpret_cast<const char*>(d), std::min<std::size_t>(n, 8)));
    if (!mapField(f)) continue;
    fields.push_back(f);
    vqdFields.push_back(f.vqd);
  }
  VqdWriter writer;
  if (writer.open(vqdName, vqdFields, std::string())) return 1;
  const auto& placed = writer.fields();
  std::vector<std::uint8_t> record(static_cast<std::size_t>(writer.header().recordLength));
  const std::size_t perRead = std::max<std::size_t>(1, kBlock / static_cast<std::size_t>(recordLength));
  std::vector<std::uint8_t> block(perRead * static_cast<std::size_t>(recordLength));
  PROGRS(static_cast<std::int32_t>(records));
  std::uint32_t done = 0;
  for (std::uint32_t r = 0; r < records;) {
    auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(perRead, records - r));
    if (ReadBlock(table, block.data(), headerLength + std::int64_t{r} * recordLength, n * static_cast<std::uint32_t>(recordLength))) {
      DSTOP();
      return 1;
    }
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint8_t* rec = block.data() + std::size_t{k} * static_cast<std::size_t>(recordLength);
      TERMOM(static_cast<std::int32_t>(++done));
      if (rec[0] == '*') continue;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const DbfField& f = fields[i];
        const FieldDesc& d = placed[i];
        std::uint8_t* dst = record.data() + d.offset;
        const char* text = reinterpret_cast<const char*>(rec + f.offset);
        if (f.type == 'D') {
          std::memset(dst, 0, 10);
          bool digits = std::all_of(text, text + 8, [](char c) { return c >= '0' && c <= '9'; });
          if (digits && f.width == 8 && std::string(text, 8) != "00000000") {
            std::string date = std::string(text, 4) + "/" + std::string(text + 4, 2) + "/" + std::string(text + 6, 2);
            std::memcpy(dst, date.data(), 10);
          }
          continue;
        }
        if (f.type == 'C') {
          std::memset(dst, 0, static_cast<std::size_t>(d.size));
          int w = std::min(f.width, d.size);
          while (w > 0 && (text[w - 1] == ' ' || text[w - 1] == 0)) --w;
          std::memcpy(dst, text, static_cast<std::size_t>(w));
          continue;
        }
        if (ParseField(text, f.width, -1, dst, d.type, d.size)) MissingMarker(dst, d.type, d.size);
      }
      if (writer.append(record.data())) {
        DSTOP();
        return 1;
      }
    }
    r += n;
  }
  DSTOP();
  if (writer.finish()) return 1;
  if (writer.header().cases == 0) {  // every record deleted
    ErrMsg(78);
    return 1;
  }
  vqdHandle = writer.release();
  return 0;
}

namespace {

struct OutField {
  FieldDesc vqd;
  char type = 'C';
  int width = 0, decimals = 0;
  std::string name;
};

// The smallest width that shows the value with the decimals.
int widthNeeded(double x, int decimals) {
  if (!std::isfinite(x)) return 0;
  char text[400];
  int n = std::snprintf(text, sizeof text, "%.*f", decimals, x);
  return n;
}

}  // namespace

int ExportDbf(int vqd, const std::string& name) {
  VqdHeader h;
  if (ReadVqdHeader(vqd, h)) return 1;
  if (h.fields > kMostFields) {
    ErrMsg(75);
    return 1;
  }
  std::vector<FieldDesc> all;
  if (ReadAllDescriptors(vqd, h, all)) return 1;
  std::vector<OutField> out(static_cast<std::size_t>(h.fields));
  std::set<std::string> names;
  for (int i = 0; i < h.fields; ++i) {
    OutField& o = out[static_cast<std::size_t>(i)];
    o.vqd = all[static_cast<std::size_t>(i)];
    std::string n = o.vqd.nameText();
    for (char& ch : n) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    bool writable = !n.empty() && n.size() <= 10 &&
                    std::all_of(n.begin(), n.end(), [](char ch) { return ch > ' ' && ch < 0x7F; });
    if (!writable) {
      ErrMsg(71);
      return 1;
    }
    if (!names.insert(n).second) {
      ErrMsg(72);
      return 1;
    }
    o.name = n;
    const FieldDesc& d = o.vqd;
    if (d.type == kLogical) {
      o.type = 'L';
      o.width = 1;
    } else if (d.type == kInteger || d.type == kReal) {
      o.type = 'N';
      o.decimals = d.type == kInteger ? 0 : std::min(d.decimals, 15);
      o.width = std::clamp(d.width, o.decimals + (o.decimals ? 2 : 1), kMostNumberWidth);
    } else {
      o.type = d.size == 10 ? 'D' : 'C';  // a date until a value says otherwise
      o.width = std::clamp(d.width, 1, kMostText);
    }
  }
  std::vector<std::uint8_t> missing(static_cast<std::size_t>(h.recordLength));
  if (ReadBlock(vqd, missing.data(), h.missingOffset, static_cast<std::uint32_t>(missing.size()))) return 1;
  auto isMissing = [&](const std::uint8_t* rec, const FieldDesc& d) { return IsMissingField(rec, missing, d); };

  // First pass: dates stay dates only when every value is one; number fields grow to their
  // widest value, so no value is lost for want of room.
  if (ForEachRecord(vqd, h, [&](const std::uint8_t* rec, std::int32_t) {
        for (OutField& o : out) {
          const FieldDesc& d = o.vqd;
          if (o.type == 'D') {
            const std::uint8_t* t = rec + d.offset;
            bool empty = std::all_of(t, t + 10, [](std::uint8_t ch) { return ch == 0 || ch == ' '; });
            if (!empty && (t[4] != '/' || t[7] != '/')) o.type = 'C';
          } else if (o.type == 'N' && !isMissing(rec, d)) {
            double x = 0;
            if (fieldAsReal(rec + d.offset, d.type, d.size, x))
              o.width = std::clamp(widthNeeded(x, o.decimals), o.width, kMostNumberWidth);
          }
        }
        return 0;
      }))
    return 1;
  int recordLength = 1;
  for (OutField& o : out) {
    if (o.type == 'D') o.width = 8;
    recordLength += o.width;
  }
  if (recordLength > kMostRecord) {
    ErrMsg(73);
    return 1;
  }

  int file = CreateScratch(name);
  if (file < 0) return 1;
  const int headerLength = 32 + 32 * h.fields + 1;
  std::vector<std::uint8_t> head(static_cast<std::size_t>(headerLength), 0);
  head[0] = 3;
  platform::ClockReading now = platform::readClock();
  head[1] = static_cast<std::uint8_t>(std::clamp(now.year - 1900, 0, 255));
  head[2] = static_cast<std::uint8_t>(now.month);
  head[3] = static_cast<std::uint8_t>(now.day);
  putLe(head.data() + 4, static_cast<std::uint32_t>(h.cases), 4);
  putLe(head.data() + 8, static_cast<std::uint32_t>(headerLength), 2);
  putLe(head.data() + 10, static_cast<std::uint32_t>(recordLength), 2);
  int offset = 1;
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint8_t* d = head.data() + 32 + 32 * i;
    std::memcpy(d, out[i].name.data(), out[i].name.size());
    d[11] = static_cast<std::uint8_t>(out[i].type);
    putLe(d + 12, static_cast<std::uint32_t>(offset), 4);
    d[16] = static_cast<std::uint8_t>(out[i].width);
    d[17] = static_cast<std::uint8_t>(out[i].type == 'N' ? out[i].decimals : 0);
    offset += out[i].width;
  }
  head[static_cast<std::size_t>(headerLength) - 1] = 0x0D;
  bool failed = WriteBlock(file, head.data(), 0, static_cast<std::uint32_t>(head.size())) != 0;
  std::vector<std::uint8_t> buffer;
  std::int64_t at = headerLength;
  std::vector<char> text(static_cast<std::size_t>(kMostText) + 1);
  PROGRS(h.cases);
  failed = failed || ForEachRecord(vqd, h, [&](const std::uint8_t* rec, std::int32_t c) {
             buffer.push_back(' ');
             for (const OutField& o : out) {
               const FieldDesc& d = o.vqd;
               std::fill(text.begin(), text.end(), ' ');
               const std::uint8_t* src = rec + d.offset;
               if (o.type == 'D') {
                 if (src[0] != 0 && src[0] != ' ') {
                   std::memcpy(text.data(), src, 4);
                   std::memcpy(text.data() + 4, src + 5, 2);
                   std::memcpy(text.data() + 6, src + 8, 2);
                 }
               } else if (o.type == 'C') {
                 FormatField(src, kText, d.size, text.data(), o.width, 0, kFmtNoNul);
               } else if (!isMissing(rec, d)) {
                 if (FormatField(src, d.type, d.size, text.data(), o.width, o.decimals, kFmtNoNul))
                   std::fill(text.begin(), text.end(), ' ');
               }
               for (int i = 0; i < o.width; ++i) buffer.push_back(static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)] == 0 ? ' ' : text[static_cast<std::size_t>(i)]));
             }
             if (buffer.size() >= kBlock || c == h.cases) {
               if (WriteBlock(file, buffer.data(), at, static_cast<std::uint32_t>(buffer.size()))) return 1;
               at += static_cast<std::int64_t>(buffer.size());
               buffer.clear();
             }
             TERMOM(c);
             return 0;
           }) != 0;
  DSTOP();
  std::uint8_t end = 0x1A;
  return FinishScratch(file, name, failed || WriteBlock(file, &end, at, 1));
}

}  // namespace zor::datmgmt
