#include "datamgmt/vqdfil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>

#include "datamgmt/create.h"
#include "datamgmt/dmfile.h"
#include "datamgmt/dmmsg.h"
#include "datamgmt/fldcnv.h"
#include "datamgmt/sort.h"
#include "library/conv.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "library/zorfil.h"
#include "platform/dos.h"

namespace zor::datmgmt {

namespace dos = platform::dos;

namespace {

constexpr int kDescriptorRun = 250;            // 4,000 bytes of descriptors
constexpr std::int32_t kMissingPiece = 32000;
constexpr std::size_t kRecordBuffer = 64000;
constexpr int kMostLongLabels = 720;
constexpr double kTooLarge = 1e15;

void put32(std::uint8_t* at, std::int64_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
}
std::int32_t get32(const std::uint8_t* at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{at[i]} << (8 * i);
  return static_cast<std::int32_t>(v);
}
void put16(std::uint8_t* at, int v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
int get16(const std::uint8_t* at) { return at[0] | at[1] << 8; }

std::string trimmedText(const std::string& text) {
  std::size_t a = text.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  std::size_t b = text.find_last_not_of(' ');
  return text.substr(a, b - a + 1);
}

void defaultDisplay(FieldDesc& d) {
  if (d.width != 0 || d.decimals != 0) return;
  switch (d.type) {
    case kLogical: d.width = 5; break;
    case kInteger: d.width = d.size == 1 ? 4 : d.size == 2 || d.size == kUnsigned16 ? 6 : 12; break;
    case kReal:
      d.width = d.size == 4 ? 10 : 15;
      d.decimals = d.size == 4 ? 3 : 5;
      break;
    default: d.width = std::min(d.size, 255); break;
  }
}

std::int64_t fileLength(int handle) {
  int error = 0;
  std::int64_t here = dos::seek(handle, 0, 1, error);
  std::int64_t end = dos::seek(handle, 0, 2, error);
  dos::seek(handle, here, 0, error);
  return error ? -1 : end;
}

}  // namespace

// ---- Header and descriptors ---------------------------------------------------------------

void VqdHeader::encode(std::uint8_t* b) const {
  std::memcpy(b, "ZOR4", 4);
  const std::int64_t words[12] = {kVqdKind,       cases,       fields,         recordLength,
                                  indexOffset,    indexLength, kVqdHeaderBytes, kVqdTitleAt,
                                  kVqdReservedAt, kVqdDescriptorsAt, missingOffset, dataOffset};
  for (int i = 0; i < 12; ++i) put32(b + 4 + 4 * i, words[i]);
}

bool VqdHeader::decode(const std::uint8_t* b) {
  if (std::memcmp(b, "ZOR4", 4) != 0 || get32(b + 4) != kVqdKind) return false;
  cases = get32(b + 8);
  fields = get32(b + 12);
  recordLength = get32(b + 16);
  indexOffset = static_cast<std::uint32_t>(get32(b + 20));
  indexLength = get32(b + 24);
  missingOffset = static_cast<std::uint32_t>(get32(b + 44));
  dataOffset = static_cast<std::uint32_t>(get32(b + 48));
  if (cases < 0 || fields < 0 || recordLength < 0 || indexLength < 0) return false;
  std::int64_t missing = kVqdDescriptorsAt + std::int64_t{kDescriptorBytes} * fields;
  return get32(b + 40) == kVqdDescriptorsAt && missingOffset == missing && dataOffset == missing + recordLength;
}

std::string FieldDesc::nameText() const {
  std::size_t n = 0;
  while (n < name.size() && name[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(name.data()), n);
}

void FieldDesc::setName(const std::string& text) {
  name.fill(0);
  std::memcpy(name.data(), text.data(), std::min<std::size_t>(text.size(), name.size()));
}

void FieldDesc::encode(std::uint8_t* b) const {
  std::memcpy(b, name.data(), 8);
  b[8] = static_cast<std::uint8_t>(size);
  b[9] = static_cast<std::uint8_t>(type);
  put32(b + 10, offset);
  b[14] = static_cast<std::uint8_t>(decimals);
  b[15] = static_cast<std::uint8_t>(width);
}

void FieldDesc::decode(const std::uint8_t* b) {
  std::memcpy(name.data(), b, 8);
  size = b[8];
  type = b[9];
  offset = static_cast<std::uint32_t>(get32(b + 10));
  decimals = b[14];
  width = b[15];
}

void NewVqdHeader(VqdHeader& h) {
  h.missingOffset = kVqdDescriptorsAt + std::int64_t{kDescriptorBytes} * h.fields;
  h.dataOffset = h.missingOffset + h.recordLength;
  h.indexOffset = h.dataOffset + std::int64_t{h.recordLength} * h.cases;
}

bool VqdHolds(std::int64_t fields, std::int64_t recordLength, std::int64_t cases) {
  if (fields < 0 || recordLength < 0 || cases < 0 || cases > INT32_MAX || recordLength > INT32_MAX) return false;
  const std::int64_t data = kVqdDescriptorsAt + std::int64_t{kDescriptorBytes} * fields + recordLength;
  return data + recordLength * cases <= kVqdMostEnd;
}

int WriteVqdHeader(int file, const VqdHeader& header) {
  std::uint8_t bytes[kVqdHeaderBytes];
  header.encode(bytes);
  return WriteBlock(file, bytes, 0, sizeof bytes);
}

int WriteVqdHead(int file, const VqdHeader& header, const std::string& title) {
  std::vector<std::uint8_t> head(kVqdDescriptorsAt, 0);
  header.encode(head.data());
  std::memcpy(head.data() + kVqdTitleAt, title.data(), std::min<std::size_t>(title.size(), kVqdTitleBytes));
  return WriteBlock(file, head.data(), 0, static_cast<std::uint32_t>(head.size()));
}

int AddFieldDescriptors(int file, VqdHeader& header, std::vector<FieldDesc>& run, const std::string& prefix,
                        bool nameAll) {
  std::vector<std::uint8_t> bytes(run.size() * kDescriptorBytes);
  for (std::size_t i = 0; i < run.size(); ++i) {
    FieldDesc& d = run[i];
    int number = header.fields + static_cast<int>(i) + 1;
    if (nameAll || d.name[0] == 0) d.setName(prefix.substr(0, 3) + std::to_string(number));
    if (d.type == 0) {
      d.type = kText;
      d.size = 1;
    }
    d.offset = static_cast<std::uint32_t>(header.recordLength);
    header.recordLength += fieldBytes(d.type, d.size);
    defaultDisplay(d);
    d.encode(bytes.data() + i * kDescriptorBytes);
  }
  std::int64_t at = kVqdDescriptorsAt + std::int64_t{kDescriptorBytes} * header.fields;
  header.fields += static_cast<std::int32_t>(run.size());
  NewVqdHeader(header);
  return WriteBlock(file, bytes.data(), at, static_cast<std::uint32_t>(bytes.size()));
}

int WriteMissingRecord(int file, VqdHeader& header, const std::vector<FieldDesc>& fields,
                       const std::vector<std::vector<std::uint8_t>>& markers) {
  std::vector<std::uint8_t> piece;
  std::int64_t at = header.missingOffset;
  for (std::size_t i = 0; i <= fields.size(); ++i) {
    bool last = i == fields.size();
    int size = last ? 0 : fieldBytes(fields[i].type, fields[i].size);
    if (last || static_cast<std::int32_t>(piece.size()) + size > kMissingPiece) {
      if (WriteBlock(file, piece.data(), at, static_cast<std::uint32_t>(piece.size()))) return 1;
      at += static_cast<std::int64_t>(piece.size());
      piece.clear();
    }
    if (last) break;
    std::size_t start = piece.size();
    piece.resize(start + static_cast<std::size_t>(size));
    if (i < markers.size() && static_cast<int>(markers[i].size()) == size) {
      std::memcpy(piece.data() + start, markers[i].data(), markers[i].size());
    } else {
      MissingMarker(piece.data() + start, fields[i].type, fields[i].size);
    }
  }
  return WriteVqdHeader(file, header);
}

int ReadFieldRun(int file, const VqdHeader& header, int first, int most, std::int32_t size,
                 std::vector<FieldDesc>& run, int& last, std::int32_t& span) {
  run.clear();
  span = 0;
  last = first - 1;
  int count = std::min(most, header.fields - first + 1);
  if (count <= 0) return 0;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * kDescriptorBytes);
  if (ReadBlock(file, bytes.data(), kVqdDescriptorsAt + std::int64_t{kDescriptorBytes} * (first - 1),
                static_cast<std::uint32_t>(bytes.size())))
    return 1;
  for (int i = 0; i < count; ++i) {
    FieldDesc d;
    d.decode(bytes.data() + static_cast<std::size_t>(i) * kDescriptorBytes);
    int bytesOf = fieldBytes(d.type, d.size);
    if (!run.empty() && span + bytesOf > size) break;
    run.push_back(d);
    span += bytesOf;
    last = first + i;
  }
  return 0;
}

int ReadFieldDescriptor(int file, const VqdHeader& header, int number, FieldDesc& result) {
  if (number < 1 || number > header.fields) {
    ErrMsg(0);
    return 1;
  }
  std::uint8_t bytes[kDescriptorBytes];
  if (ReadBlock(file, bytes, kVqdDescriptorsAt + std::int64_t{kDescriptorBytes} * (number - 1), sizeof bytes)) return 1;
  result.decode(bytes);
  return 0;
}

void UnpackFields(const FieldDesc* fields, int count, const std::uint8_t* record, std::uint8_t (*slots)[8]) {
  for (int i = 0; i < count; ++i) {
    const FieldDesc& d = fields[i];
    std::memset(slots[i], 0, 8);
    if (d.type == kInteger || d.type == kReal) {
      std::memcpy(slots[i], record + d.offset, static_cast<std::size_t>(fieldBytes(d.type, d.size)));
    } else {
      std::uint8_t marker[kMostText];
      MissingMarker(marker, d.type, d.size);
      std::memcpy(slots[i], marker, static_cast<std::size_t>(std::min(d.size, 8)));
    }
  }
}

int FindLabelEntry(int file, const VqdHeader& header, int key, LabelEntry& entry, std::int64_t& position) {
  if (header.indexLength < 4) return 2;
  std::uint8_t count4[4];
  if (ReadBlock(file, count4, header.indexOffset, 4)) return 1;
  std::int32_t k = get32(count4);
  if (k <= 0 || std::int64_t{k} * 8 + 4 > header.indexLength) return 2;
  std::int32_t lo = 0, hi = k - 1;
  while (lo <= hi) {
    std::int32_t mid = lo + (hi - lo) / 2;
    std::uint8_t bytes[8];
    position = header.indexOffset + 4 + std::int64_t{mid} * 8;
    if (ReadBlock(file, bytes, position, 8)) return 1;
    entry.key = static_cast<std::int16_t>(get16(bytes));
    entry.length = static_cast<std::uint16_t>(get16(bytes + 2));
    entry.offset = static_cast<std::uint32_t>(get32(bytes + 4));
    if (entry.key == key) return 0;
    if (entry.key < key) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return 2;
}

int ReadFieldLabel(int file, const VqdHeader& header, int field, std::string& label) {
  label.clear();
  LabelEntry entry;
  std::int64_t position = 0;
  int found = FindLabelEntry(file, header, field, entry, position);
  if (found != 0) return found == 1 ? 1 : 0;
  if (std::int64_t{entry.offset} + entry.length > header.indexLength) return 0;  // a damaged entry is no label
  label.resize(entry.length);
  return ReadBlock(file, label.data(), header.indexOffset + entry.offset, entry.length);
}

int RewriteLabelIndex(int file, VqdHeader& header, std::vector<LabelEntry>& entries,
                      const std::vector<std::string>& texts) {
  std::sort(entries.begin(), entries.end(), [](const LabelEntry& a, const LabelEntry& b) { return a.key < b.key; });
  if (entries.empty()) {
    header.indexLength = 0;
    return WriteVqdHeader(file, header);
  }
  std::vector<std::uint8_t> bytes(4 + entries.size() * 8);
  put32(bytes.data(), static_cast<std::int64_t>(entries.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(bytes.size());
  std::vector<std::uint8_t> tail;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    LabelEntry& e = entries[i];
    const std::string& text = texts[static_cast<std::size_t>(e.offset)];  // the caller's text index
    e.length = static_cast<std::uint16_t>(text.size());
    e.offset = offset;
    offset += e.length;
    put16(bytes.data() + 4 + i * 8, e.key);
    put16(bytes.data() + 6 + i * 8, e.length);
    put32(bytes.data() + 8 + i * 8, e.offset);
    tail.insert(tail.end(), text.begin(), text.end());
  }
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  header.indexLength = static_cast<std::int32_t>(bytes.size());
  if (WriteBlock(file, bytes.data(), header.indexOffset, static_cast<std::uint32_t>(bytes.size()))) return 1;
  return WriteVqdHeader(file, header);
}

int MoveFileBlock(int file, std::int64_t from, std::int64_t to, std::int64_t length) {
  if (from == to || length <= 0) return 0;
  return MoveRange(file, from, to, length);
}

int ReadVqdHeader(int file, VqdHeader& header) {
  std::uint8_t bytes[kVqdHeaderBytes];
  std::int64_t length = fileLength(file);
  if (length < kVqdDescriptorsAt || freadHost(file, 0, bytes, sizeof bytes) != sizeof bytes || !header.decode(bytes)) {
    FERROR() = 0;
    ErrMsg(78);
    return 1;
  }
  std::int64_t end = header.dataOffset + std::int64_t{header.recordLength} * header.cases;
  bool indexFits = header.indexLength == 0 ||
                   (header.indexOffset >= end && header.indexOffset + header.indexLength <= length);
  if (end > length || !indexFits) {
    ErrMsg(78);
    return 1;
  }
  return 0;
}

int ReadAllDescriptors(int file, const VqdHeader& header, std::vector<FieldDesc>& fields) {
  fields.clear();
  std::uint32_t expected = 0;
  for (int first = 1; first <= header.fields;) {
    std::vector<FieldDesc> run;
    int last = 0;
    std::int32_t span = 0;
    if (ReadFieldRun(file, header, first, kDescriptorRun, 0x7FFFFFFF, run, last, span)) return 1;
    for (const FieldDesc& d : run) {
      if (!validField(d.type, d.size) || d.offset != expected) {
        ErrMsg(78);
        return 1;
      }
      expected += static_cast<std::uint32_t>(fieldBytes(d.type, d.size));
      fields.push_back(d);
    }
    first = last + 1;
  }
  if (static_cast<std::int32_t>(expected) != header.recordLength) {
    ErrMsg(78);
    return 1;
  }
  return 0;
}

int ForEachRecord(int file, const VqdHeader& h, const std::function<int(const std::uint8_t*, std::int32_t)>& visit) {
  const auto L = static_cast<std::size_t>(std::max(h.recordLength, 1));
  const std::size_t perRead = std::max<std::size_t>(1, kRecordBuffer / L);
  std::vector<std::uint8_t> block(perRead * L);
  for (std::int32_t c = 0; c < h.cases;) {
    auto n = static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(perRead), h.cases - c));
    if (ReadBlock(file, block.data(), h.dataOffset + std::int64_t{c} * h.recordLength,
                  static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(h.recordLength)))
      return 1;
    for (std::int32_t k = 0; k < n; ++k)
      if (visit(block.data() + static_cast<std::size_t>(k) * L, c + k + 1)) return 1;
    c += n;
  }
  return 0;
}

bool IsMissingField(const std::uint8_t* record, const std::vector<std::uint8_t>& missing, const FieldDesc& d) {
  return std::memcmp(record + d.offset, missing.data() + d.offset, static_cast<std::size_t>(fieldBytes(d.type, d.size))) == 0;
}

// ---- The scratch writer -------------------------------------------------------------------

namespace {

// A file already under a scratch name (a user's file, a link, a killed run's scratch) goes
// aside whole under a numbered name, never deleted, so that the scratch can take the name.
void moveAside(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  const std::size_t cut = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name.size() : dot;
  for (int n = 1; n <= 99; ++n) {
    const std::string aside = name.substr(0, cut) + std::to_string(n) + name.substr(cut);
    const int r = dos::rename(name, aside);
    if (r != dos::kAccessDenied) return;  // moved, or nothing was there
  }
}

}  // namespace

int CreateScratch(const std::string& name) {
  moveAside(name);
  int error = 0;
  int handle = dos::createNew(name, error);
  if (handle < 0) {
    ErrMsg(6);
    return -1;
  }
  return handle;
}

void DropScratch(int& handle, const std::string& name) {
  if (handle >= 0) {
    FCLOSE(handle);
    FERROR() = 0;
    DeleteFile(name);
  }
  handle = -1;
}

int FinishScratch(int& handle, const std::string& name, bool failed) {
  if (failed || FlushFile(handle)) {
    DropScratch(handle, name);
    return 1;
  }
  FCLOSE(handle);
  FERROR() = 0;
  handle = -1;
  return 0;
}

int FlushFile(int handle) {
  if (dos::flush(handle) != 0) {
    ErrMsg(8);
    return 1;
  }
  return 0;
}

VqdWriter::~VqdWriter() { discard(); }

int VqdWriter::open(const std::string& name, std::vector<FieldDesc> fields, const std::string& title,
                    const std::string& prefix, bool nameAll) {
  name_ = name;
  handle_ = CreateScratch(name);
  if (handle_ < 0) return 1;
  header_ = VqdHeader{};
  NewVqdHeader(header_);
  fields_ = std::move(fields);
  if (WriteVqdHead(handle_, header_, title) || AddFieldDescriptors(handle_, header_, fields_, prefix, nameAll) ||
      WriteMissingRecord(handle_, header_, fields_)) {
    discard();
    return 1;
  }
  written_ = header_.dataOffset;
  return 0;
}

int VqdWriter::flushBuffer() {
  if (buffer_.empty()) return 0;
  int failed = WriteBlock(handle_, buffer_.data(), written_, static_cast<std::uint32_t>(buffer_.size()));
  written_ += static_cast<std::int64_t>(buffer_.size());
  buffer_.clear();
  return failed;
}

int VqdWriter::append(const std::uint8_t* record) {
  if (!VqdHolds(header_.fields, header_.recordLength, std::int64_t{header_.cases} + 1)) {
    ErrMsg(78);  // a source larger than the interchange file can hold
    return 1;
  }
  buffer_.insert(buffer_.end(), record, record + header_.recordLength);
  ++header_.cases;
  return buffer_.size() >= kRecordBuffer ? flushBuffer() : 0;
}

int VqdWriter::finish() {
  if (flushBuffer()) return 1;
  NewVqdHeader(header_);
  header_.indexLength = 0;
  return WriteVqdHeader(handle_, header_);
}

void VqdWriter::discard() {
  DropScratch(handle_, name_);
  buffer_.clear();
}

// ---- Names with marks ---------------------------------------------------------------------

bool hasMark(const std::string& a, const std::string& b, char mark) {
  if (a.empty()) return false;
  if (a.size() < 8) return b == a + mark;
  if (a.size() != 8 || b.size() != 8) return false;
  std::string m = a;
  m[1] = mark;
  return b == m;
}

std::string withMark(const std::string& name, char mark) {
  if (name.size() < 8) return name + mark;
  std::string m = name.substr(0, 8);
  m[1] = mark;
  return m;
}

// ---- Import conversion ----------------------------------------------------------------------

namespace {

struct Chosen {
  FieldDesc field;
  int fieldNumber = 0;
  int pair1 = -1, pair2 = -1;  // indexes into the run of paired text descriptors
  FieldDesc text1, text2;
  bool textVariable = false;
};

// A variable's text values while the import builds them.
struct TextTable {
  std::map<std::uint32_t, std::string> byCode;   // 4-byte code bits → text
  std::map<std::string, std::uint32_t> byText;
  std::map<std::uint32_t, double> codeValue;
  int labels = 0;
  double largest = 0;
  bool dates = false;  // some texts were dates, taken as numbers
};

std::string textOfField(const std::uint8_t* at, int size) {
  int n = size;
  while (n > 0 && (at[n - 1] == 0 || at[n - 1] == ' ')) --n;
  return std::string(reinterpret_cast<const char*>(at), static_cast<std::size_t>(n));
}

// A text read as a number by the library's reader; false when it is none.
bool textAsNumber(const std::string& text, double& x) {
  std::string t = trimmedText(text);
  if (t.empty()) return false;
  std::uint8_t out[8];
  if (ParseField(t.data(), static_cast<int>(t.size()), -1, out, kReal, 8)) return false;
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= std::uint64_t{out[i]} << (8 * i);
  x = real8FromBits(bits);
  return true;
}

// A date "YYYY/MM/DD" (a dBase date) as the number YYYYMMDD: it fits no 8-character text.
bool dateAsNumber(const std::string& text, double& x) {
  if (text.size() != 10 || text[4] != '/' || text[7] != '/') return false;
  std::string digits = text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
  if (!std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) return false;
  x = std::stod(digits);
  return true;
}

}  // namespace

int ImportConvert(int options, const ImportRanges& ranges, int source, const std::string& target) {
  VqdHeader h;
  if (ReadVqdHeader(source, h)) return 1;
  ImportRanges r = ranges;
  if (!(options & kImpRanges)) r = ImportRanges{};
  r.firstField = std::max(r.firstField, 1);
  r.lastField = std::min(r.lastField, h.fields);
  r.firstCase = std::max(r.firstCase, 1);
  r.lastCase = std::min(r.lastCase, h.cases);
  const bool caseNames = (options & kImpCaseNames) && h.fields >= 1;
  if (caseNames && r.firstField == 1) r.firstField = 2;

  zorfil::DataFile file;
  file.kind = zorfil::Kind::RAWDAT;
  file.width = 8;
  std::vector<std::uint8_t> title(kVqdTitleBytes);
  if (ReadBlock(source, title.data(), kVqdTitleAt, kVqdTitleBytes)) return 1;
  std::string titleText(reinterpret_cast<const char*>(title.data()), title.size());
  for (char& ch : titleText)
    if (ch == 0) ch = ' ';
  file.headerText = zorfil::padded(titleText, zorfil::kHeaderText);

  FieldDesc caseField;
  int caseLength = 0;
  if (caseNames) {
    if (ReadFieldDescriptor(source, h, 1, caseField)) return 1;
    caseLength = caseField.type == kText ? std::min(caseField.size, zorfil::kMaxCaseName) : zorfil::kMaxCaseName;
    if (!validField(caseField.type, caseField.size)) {
      ErrMsg(78);
      return 1;
    }
  }
  file.caseNameLength = caseLength;

  // The variables, from the descriptors read in runs; the record layout is checked on the way.
  std::vector<Chosen> chosen;
  std::uint32_t expected = 0;
  std::vector<FieldDesc> pending;  // the last numeric field, waiting for its paired texts
  const bool alpha = (options & kImpAlphaMatch) && !(options & kImpPortable);
  for (int first = 1; first <= h.fields;) {
    std::vector<FieldDesc> run;
    int last = 0;
    std::int32_t span = 0;
    if (ReadFieldRun(source, h, first, kDescriptorRun, 0x7FFFFFFF, run, last, span)) return 1;
    for (std::size_t i = 0; i < run.size(); ++i) {
      const FieldDesc& d = run[i];
      int number = first + static_cast<int>(i);
      if (!validField(d.type, d.size) || d.offset != expected) {
        ErrMsg(78);
        return 1;
      }
      expected += static_cast<std::uint32_t>(fieldBytes(d.type, d.size));
      if (number < r.firstField || number > r.lastField) continue;
      if (d.type == kText && alpha && !chosen.empty() && !chosen.back().textVariable &&
          chosen.back().fieldNumber >= number - 2) {
        Chosen& c = chosen.back();
        std::string a = c.field.nameText(), b = d.nameText();
        if (c.pair1 < 0 && c.fieldNumber == number - 1 && hasMark(a, b, '$')) {
          c.pair1 = number;
          c.text1 = d;
          continue;
        }
        if (c.pair1 >= 0 && c.pair2 < 0 && c.pair1 == number - 1 && hasMark(a, b, '@')) {
          c.pair2 = number;
          c.text2 = d;
          continue;
        }
      }
      if (d.type == kText && !(options & kImpTextColumns)) continue;
      if (static_cast<int>(chosen.size()) >= zorfil::kMaxVariables) {
        ErrMsg(77);
        return 1;
      }
      Chosen c;
      c.field = d;
      c.fieldNumber = number;
      c.textVariable = d.type == kText;
      chosen.push_back(c);
    }
    first = last + 1;
  }
  if (static_cast<std::int32_t>(expected) != h.recordLength) {
    ErrMsg(78);
    return 1;
  }

  // Missing-data codes from the missing record, names and formats.
  std::vector<std::uint8_t> missing(static_cast<std::size_t>(h.recordLength));
  if (ReadBlock(source, missing.data(), h.missingOffset, static_cast<std::uint32_t>(missing.size()))) return 1;
  std::vector<double> missingCode;
  for (std::size_t j = 0; j < chosen.size(); ++j) {
    const Chosen& c = chosen[j];
    zorfil::Variable var;
    double code = -9999.0;
    if (c.textVariable) {
      var.columnWidth = 8;
      var.decimals = 3;
    } else {
      var.columnWidth = static_cast<std::uint8_t>(std::max(c.field.width, 1));
      var.decimals = static_cast<std::uint8_t>(std::min(c.field.decimals, std::max(c.field.width - 1, 0)));
      double x = 0;
      if (fieldAsReal(missing.data() + c.field.offset, c.field.type, c.field.size, x) && std::isfinite(x)) code = x;
    }
    var.missing = zorfil::Value::ofDouble(code, 8);
    missingCode.push_back(code);
    std::string name;
    if (NameFromText(c.field.nameText(), name) == 0) {
      std::string bare = trimmedText(name);
      var.name = std::string(8 - bare.size(), ' ') + bare;
    } else {
      var.name = newVariableName("VAR", static_cast<int>(j) + 1);
    }
    std::string label;
    if (ReadFieldLabel(source, h, c.fieldNumber, label)) return 1;
    var.longLabel = label.substr(0, 255);
    file.variables.push_back(std::move(var));
  }

  // The cases.
  std::vector<TextTable> tables(chosen.size());
  bool consistent = true;
  const std::int32_t L = std::max(h.recordLength, 1);
  const std::size_t perRead = std::max<std::size_t>(1, kRecordBuffer / static_cast<std::size_t>(L));
  std::vector<std::uint8_t> block(perRead * static_cast<std::size_t>(L));
  std::int32_t total = std::max(0, r.lastCase - r.firstCase + 1);
  // The converted cases go to a work file, so memory does not grow with the source.
  std::string casesName;
  WorkFileName(22, casesName);
  int casesFile = CreateScratch(casesName);
  if (casesFile < 0) return 1;
  std::vector<std::uint8_t> converted;
  std::int64_t convertedAt = 0;
  std::int32_t convertedCases = 0;
  auto flushCases = [&]() {
    int failed = WriteBlock(casesFile, converted.data(), convertedAt, static_cast<std::uint32_t>(converted.size()));
    convertedAt += static_cast<std::int64_t>(converted.size());
    converted.clear();
    return failed;
  };
  const std::size_t caseBytes = static_cast<std::size_t>(caseLength) + 8 * chosen.size();
  PROGRS(total);
  auto addPair = [&](std::size_t j, double x, const std::string& text, const std::string* label) {
    TextTable& t = tables[j];
    std::string name;
    if (NameFromText(text, name)) return;
    zorfil::Value code = CodeOfCell(zorfil::Value::ofDouble(x, 8));
    auto bits = static_cast<std::uint32_t>(code.bits());
    auto byCode = t.byCode.find(bits);
    auto byText = t.byText.find(name);
    if (byCode != t.byCode.end() || byText != t.byText.end()) {
      if (byCode == t.byCode.end() || byText == t.byText.end() || byCode->second != name) consistent = false;
      return;
    }
    auto& var = file.variables[j];
    if (var.textValues.size() >= static_cast<std::size_t>(zorfil::kMaxTextValues)) {
      consistent = false;
      return;
    }
    std::optional<std::string> kept;
    if (label && !label->empty()) {
      if (t.labels >= kMostLongLabels) {
        consistent = false;
      } else {
        ++t.labels;
        kept = label->substr(0, zorfil::kLabelKept);
      }
    }
    t.byCode[bits] = name;
    t.byText[name] = bits;
    var.textValues.push_back({code, name, kept});
  };
  std::int32_t done = 0;
  for (std::int32_t c0 = r.firstCase; c0 <= r.lastCase;) {
    auto n = static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(perRead), r.lastCase - c0 + 1));
    if (ReadBlock(source, block.data(), h.dataOffset + std::int64_t{c0 - 1} * h.recordLength,
                  static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(h.recordLength)) ||
        (converted.size() >= kRecordBuffer && flushCases())) {
      DSTOP();
      DropScratch(casesFile, casesName);
      return 1;
    }
    for (std::int32_t k = 0; k < n; ++k) {
      const std::uint8_t* rec = block.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(h.recordLength);
      std::string caseName;
      if (caseNames) {
        if (caseField.type == kText) {
          caseName = textOfField(rec + caseField.offset, caseField.size);
        } else {
          std::vector<std::uint8_t> text(static_cast<std::size_t>(caseLength));
          ConvertField(rec + caseField.offset, caseField.type, caseField.size, text.data(), kText, caseLength);
          caseName = textOfField(text.data(), caseLength);
        }
      }
      std::string padded = zorfil::padded(caseName, static_cast<std::size_t>(caseLength));
      converted.insert(converted.end(), padded.begin(), padded.end());
      ++convertedCases;
      for (std::size_t j = 0; j < chosen.size(); ++j) {
        const Chosen& c = chosen[j];
        double x = missingCode[j];
        const std::uint8_t* at = rec + c.field.offset;
        if (!c.textVariable) {
          double v = 0;
          bool isMissing = std::memcmp(at, missing.data() + c.field.offset,
                                       static_cast<std::size_t>(fieldBytes(c.field.type, c.field.size))) == 0;
          if (!isMissing && fieldAsReal(at, c.field.type, c.field.size, v) && std::isfinite(v) && v <= kTooLarge) {
            x = v;
            if (c.pair1 >= 0) {
              std::string label = c.pair2 >= 0 && rec[c.text2.offset] != 0 ? textOfField(rec + c.text2.offset, c.text2.size)
                                                                          : std::string();
              addPair(j, x, textOfField(rec + c.text1.offset, c.text1.size), c.pair2 >= 0 ? &label : nullptr);
            }
          }
        } else {
          std::string text = textOfField(at, c.field.size);
          std::string name;
          TextTable& t = tables[j];
          if (double day = 0; dateAsNumber(text, day)) {
            x = day;
            t.dates = true;
          } else if (NameFromText(text, name) == 0) {
            auto found = t.byText.find(name);
            if (found != t.byText.end()) {
              x = t.codeValue[found->second];
            } else {
              double next = t.byText.empty() ? 100.0 : t.largest + 1;
              x = next;
              auto& var = file.variables[j];
              if (var.textValues.size() >= static_cast<std::size_t>(zorfil::kMaxTextValues)) {
                consistent = false;
              } else {
                zorfil::Value code = zorfil::Value::ofDouble(next, 4);
                auto bits = static_cast<std::uint32_t>(code.bits());
                t.byText[name] = bits;
                t.byCode[bits] = name;
                t.codeValue[bits] = next;
                t.largest = next;
                var.textValues.push_back({code, name, std::nullopt});
              }
            }
          } else {
            double v = 0;
            x = textAsNumber(text, v) && v <= kTooLarge ? v : -9999.0;
          }
        }
        zorfil::Value value = zorfil::Value::ofDouble(x, 8);
        converted.insert(converted.end(), value.bytes(), value.bytes() + 8);
      }
      TERMOM(++done);
    }
    c0 += n;
  }
  DSTOP();

  // A text column of dates only shows its numbers whole.
  for (std::size_t j = 0; j < chosen.size(); ++j) {
    if (!chosen[j].textVariable || !tables[j].dates || !tables[j].byText.empty()) continue;
    file.variables[j].columnWidth = 9;
    file.variables[j].decimals = 0;
  }
  // The head of the new file (every section and area), then the cases behind its data start.
  std::vector<std::uint8_t> bytes;
  bool written = flushCases() == 0;
  if (written && zorfil::write(file, bytes)) {
    ErrMsg(0);
    written = false;
  }
  if (!written || convertedAt != static_cast<std::int64_t>(caseBytes) * convertedCases) {
    DropScratch(casesFile, casesName);
    return 1;
  }
  put32(bytes.data() + 8, convertedCases);
  int out = CreateScratch(target);
  if (out < 0) {
    DropScratch(casesFile, casesName);
    return 1;
  }
  bool failed = WriteBlock(out, bytes.data(), 0, static_cast<std::uint32_t>(bytes.size())) != 0 ||
                CopyRange(casesFile, 0, convertedAt, out, static_cast<std::int64_t>(bytes.size())) != 0;
  DropScratch(casesFile, casesName);
  if (FinishScratch(out, target, failed)) return 1;
  if (!consistent) ErrMsg(79);
  return 0;
}

int WriteScratchFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  int out = CreateScratch(name);
  if (out < 0) return 1;
  return FinishScratch(out, name, WriteBlock(out, bytes.data(), 0, static_cast<std::uint32_t>(bytes.size())) != 0);
}

// ---- Export conversion ----------------------------------------------------------------------

int ExportConvert(int options, const std::string& name) {
  const zorfil::DataFile& f = DM().file;
  struct Source {
    int kind;  // 0 case name, 1 number, 2 text, 3 label
    int variable;
  };
  std::vector<FieldDesc> fields;
  std::vector<Source> sources;
  std::vector<std::vector<std::uint8_t>> markers;
  auto add = [&](const std::string& fieldName, int type, int size, int width, int decimals, Source s,
                 std::vector<std::uint8_t> marker) {
    FieldDesc d;
    d.setName(fieldName);
    d.type = type;
    d.size = size;
    d.width = width;
    d.decimals = decimals;
    fields.push_back(d);
    sources.push_back(s);
    markers.push_back(std::move(marker));
  };
  if ((options & kExpCaseNames) && f.caseNameLength > 0)
    add("CASENAME", kText, f.caseNameLength, f.caseNameLength, 0, {0, 0}, {});
  const int v = static_cast<int>(f.variables.size());
  for (int j = 1; j <= v; ++j) {
    const auto& var = f.variables[static_cast<std::size_t>(j - 1)];
    const auto& table = textTableOf(f, j);
    bool hasTexts = !table.empty();
    bool hasLabels = std::any_of(table.begin(), table.end(), [](const zorfil::TextValue& t) { return t.label.has_value(); });
    std::string bare = trimmedText(var.name);
    bool numeric = !hasTexts || (options & kExpNumerical);
    bool alpha = hasTexts && (options & kExpAlpha);
    if (numeric)
      add(bare, kReal, f.width, var.columnWidth, var.decimals, {1, j},
          std::vector<std::uint8_t>(var.missing.bytes(), var.missing.bytes() + f.width));
    if (alpha) add(numeric ? withMark(bare, '$') : bare, kText, 8, 8, 0, {2, j}, {});
    if (hasLabels && (options & kExpLabels))
      add(numeric || alpha ? withMark(bare, '@') : bare, kText, zorfil::kLabelKept, zorfil::kLabelKept, 0, {3, j}, {});
  }

  std::int64_t recordLength = 0;
  for (const FieldDesc& d : fields) recordLength += fieldBytes(d.type, d.size);
  if (!VqdHolds(static_cast<std::int64_t>(fields.size()), recordLength, f.cases)) {
    ErrMsg(73);  // the interchange file's 32-bit offsets cannot reach past 4 GiB
    return 1;
  }
  int out = CreateScratch(name);
  if (out < 0) return 1;
  VqdHeader h;
  NewVqdHeader(h);
  std::string title = zorfil::padded(f.headerText, kVqdTitleBytes);
  bool failed = WriteVqdHead(out, h, title) || AddFieldDescriptors(out, h, fields, "VAR", false);
  h.cases = f.cases;
  NewVqdHeader(h);
  failed = failed || WriteMissingRecord(out, h, fields, markers);

  std::vector<std::uint8_t> buffer;
  std::vector<std::uint8_t> record(static_cast<std::size_t>(h.recordLength));
  std::int64_t at = h.dataOffset;
  PROGRS(f.cases);
  for (std::int32_t c = 1; c <= f.cases && !failed; ++c) {
    std::fill(record.begin(), record.end(), 0);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const FieldDesc& d = fields[i];
      std::uint8_t* dst = record.data() + d.offset;
      const Source& s = sources[i];
      if (s.kind == 0) {
        std::string text = f.caseName(c).substr(0, static_cast<std::size_t>(d.size));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::memcpy(dst, text.data(), text.size());
        continue;
      }
      zorfil::Value value = f.value(c, s.variable);
      if (s.kind == 1) {
        std::memcpy(dst, value.bytes(), static_cast<std::size_t>(f.width));
        continue;
      }
      const auto& var = f.variables[static_cast<std::size_t>(s.variable - 1)];
      std::string text;
      zorfil::Value code = CodeOfCell(value);
      int got = s.kind == 2 ? TextOfValue(s.variable, code, text) : LabelOfValue(s.variable, code, text);
      if (got == 2) {
        text = text.substr(0, static_cast<std::size_t>(d.size));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::memcpy(dst, text.data(), text.size());
      } else if (s.kind == 2 && !(options & kExpNumerical) && !zorfil::isMissing(value, var.missing) &&
                 value.specialCode() == 0 && !value.isInvalid()) {
        char field[9];
        std::uint8_t real8[8];
        double x = value.toDouble();
        std::uint64_t bits = bits8(x);
        for (int b = 0; b < 8; ++b) real8[b] = static_cast<std::uint8_t>(bits >> (8 * b));
        if (FormatField(real8, kReal, 8, field, 8, var.decimals, 0) == 0) {
          std::string t = trimmedText(std::string(field, 8));
          std::memcpy(dst, t.data(), t.size());
        }
      }
    }
    buffer.insert(buffer.end(), record.begin(), record.end());
    if (buffer.size() >= kRecordBuffer || c == f.cases) {
      failed = WriteBlock(out, buffer.data(), at, static_cast<std::uint32_t>(buffer.size())) != 0;
      at += static_cast<std::int64_t>(buffer.size());
      buffer.clear();
    }
    TERMOM(c);
  }
  DSTOP();

  // Labels of the fields made from labelled variables.
  std::vector<LabelEntry> entries;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < fields.size() && !failed; ++i) {
    if (sources[i].kind == 0) continue;
    const auto& var = f.variables[static_cast<std::size_t>(sources[i].variable - 1)];
    if (var.longLabel.empty()) continue;
    LabelEntry e;
    e.key = static_cast<std::int16_t>(i + 1);
    e.offset = static_cast<std::uint32_t>(texts.size());
    texts.push_back(var.longLabel.substr(0, 255));
    entries.push_back(e);
  }
  return FinishScratch(out, name, failed || RewriteLabelIndex(out, h, entries, texts));
}

int ReadWholeSource(const std::string& path, std::int64_t largest, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  const int handle = YOPEN(path.c_str());
  if (handle < 0) {
    FERROR() = 0;
    return 7;
  }
  const std::int64_t length = LenFil8(handle);
  int result = length < 0 ? 7 : length > largest ? 78 : 0;
  if (result == 0) {
    try {
      bytes.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
      result = 10;
    }
  }
  if (result == 0) {
    constexpr std::int64_t kPiece = std::int64_t{1} << 30;
    for (std::int64_t at = 0; at < length && result == 0; at += kPiece) {
      const auto count = static_cast<std::uint32_t>(std::min(kPiece, length - at));
      if (freadHost(handle, at, bytes.data() + at, count) != count) result = 7;
    }
  }
  FCLOSE(handle);
  FERROR() = 0;
  if (result) bytes.clear();
  return result;
}

}  // namespace zor::datmgmt
