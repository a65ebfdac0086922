// VQDFIL, the interchange file of every import and export: a 52-byte header, a title, reserved
// bytes, 16-byte field descriptors, the missing-data record, fixed-length records and an
// index of field labels. Each format's reader writes one; ImportConvert turns it into a data
// file. ExportConvert writes one from the loaded data file; each format's writer reads it.
// Services return 0 for success and 1 for failure (the failure's message already shown).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zor::datmgmt {

inline constexpr std::int32_t kVqdKind = -9910;
inline constexpr std::int32_t kVqdHeaderBytes = 52, kVqdTitleAt = 52, kVqdTitleBytes = 78;
inline constexpr std::int32_t kVqdReservedAt = 130, kVqdReservedBytes = 1970, kVqdDescriptorsAt = 2100;
inline constexpr int kDescriptorBytes = 16;

struct VqdHeader {
  std::int32_t cases = 0, fields = 0, recordLength = 0;
  std::int64_t indexOffset = 0;
  std::int32_t indexLength = 0;
  std::int64_t missingOffset = 0, dataOffset = 0;

  void encode(std::uint8_t* bytes52) const;
  // false when the magic, the kind or the fixed offsets are wrong, or a count is negative.
  bool decode(const std::uint8_t* bytes52);
};

// The interchange header's offsets are 32 bits, read unsigned: its records must end (where the
// label index starts) at 4 GiB - 1 at the most, and its case count is a signed 32-bit count.
inline constexpr std::int64_t kVqdMostEnd = 0xFFFFFFFF;
// True when a header made by NewVqdHeader for these counts holds the file, so nothing wraps.
bool VqdHolds(std::int64_t fields, std::int64_t recordLength, std::int64_t cases);

struct FieldDesc {
  std::array<std::uint8_t, 8> name{};  // zero-padded
  int size = 0;                        // storage bytes
  int type = 0;                        // 1 logical, 2 integer, 3 real, 4 text
  std::uint32_t offset = 0;            // within the record
  int decimals = 0, width = 0;         // display

  std::string nameText() const;        // up to the first zero byte
  void setName(const std::string& text);
  void encode(std::uint8_t* bytes16) const;
  void decode(const std::uint8_t* bytes16);
};

struct LabelEntry {
  std::int16_t key = 0;
  std::uint16_t length = 0;
  std::uint32_t offset = 0;
};

// Fills a header whose cases, fields and record length are set: the derived offsets.
void NewVqdHeader(VqdHeader& header);
int WriteVqdHeader(int file, const VqdHeader& header);
// Header, the 78-byte title and the reserved zero bytes.
int WriteVqdHead(int file, const VqdHeader& header, const std::string& title);
// Completes the run (names from the prefix and the field number when nameless or when every
// field is to be named, a nameless type a 1-character text, offsets, default display) and
// writes it behind the header's fields; the header's counts and offsets follow.
int AddFieldDescriptors(int file, VqdHeader& header, std::vector<FieldDesc>& run, const std::string& prefix,
                        bool nameAll);
// The missing-data record from the descriptors (a field's entry in `markers`, when given and
// not empty, in place of its type's marker), then the header.
int WriteMissingRecord(int file, VqdHeader& header, const std::vector<FieldDesc>& fields,
                       const std::vector<std::vector<std::uint8_t>>& markers = {});
// Descriptors from `first` on, as many as fit `most` and span at most `size` record bytes;
// `last` the number of the last one read, `span` their bytes.
int ReadFieldRun(int file, const VqdHeader& header, int first, int most, std::int32_t size,
                 std::vector<FieldDesc>& run, int& last, std::int32_t& span);
int ReadFieldDescriptor(int file, const VqdHeader& header, int number, FieldDesc& result);
// One 8-byte slot a field: numbers their stored bytes, logicals and texts their marker.
void UnpackFields(const FieldDesc* fields, int count, const std::uint8_t* record, std::uint8_t (*slots)[8]);
// Binary search of the label index: 0 and the entry when found, 2 not found, 1 failure.
int FindLabelEntry(int file, const VqdHeader& header, int key, LabelEntry& entry, std::int64_t& position);
// Writes the count, the entries (offsets recomputed) and the texts at the index offset.
int RewriteLabelIndex(int file, VqdHeader& header, std::vector<LabelEntry>& entries,
                      const std::vector<std::string>& texts);
int MoveFileBlock(int file, std::int64_t from, std::int64_t to, std::int64_t length);
// A header read from an open file and checked against the file's length (message 78).
int ReadVqdHeader(int file, VqdHeader& header);
// Every descriptor of the file (message 78 for one that is no typed field).
int ReadAllDescriptors(int file, const VqdHeader& header, std::vector<FieldDesc>& fields);
// visit(record, case number) for each record in order, read in blocks; 1 on a read failure or
// when visit returns 1.
int ForEachRecord(int file, const VqdHeader& header, const std::function<int(const std::uint8_t*, std::int32_t)>& visit);
// The field holds its missing-data marker.
bool IsMissingField(const std::uint8_t* record, const std::vector<std::uint8_t>& missing, const FieldDesc& field);
// The label of a field (empty when none).
int ReadFieldLabel(int file, const VqdHeader& header, int field, std::string& label);

// A new interchange file in a scratch file, record by record, for the format readers.
class VqdWriter {
 public:
  ~VqdWriter();
  // Creates the scratch file (exclusively) with the descriptors and the missing record.
  int open(const std::string& name, std::vector<FieldDesc> fields, const std::string& title,
           const std::string& prefix = "VAR", bool nameAll = false);
  int append(const std::uint8_t* record);
  // Writes the final counts; the file stays open through handle().
  int finish();
  void discard();  // closes and deletes it
  // Hands the open file to the caller, who closes and deletes it.
  int release() {
    int h = handle_;
    handle_ = -1;
    return h;
  }
  int handle() const { return handle_; }
  const std::vector<FieldDesc>& fields() const { return fields_; }
  const VqdHeader& header() const { return header_; }

 private:
  int flushBuffer();
  int handle_ = -1;
  std::string name_;
  VqdHeader header_;
  std::vector<FieldDesc> fields_;
  std::vector<std::uint8_t> buffer_;
  std::int64_t written_ = 0;
};

// Options of ImportConvert and ExportConvert.
enum : int { kImpCaseNames = 1, kImpRanges = 2, kImpAlphaMatch = 4, kImpTextColumns = 8, kImpPortable = 16 };
enum : int { kExpCaseNames = 1, kExpNumerical = 2, kExpAlpha = 4, kExpLabels = 8 };

struct ImportRanges {
  std::int32_t firstField = 1, lastField = 0x7FFFFFFF, firstCase = 1, lastCase = 0x7FFFFFFF;
};

// B is A with the mark when A is shorter than 8 and B is A followed by the mark, or A has 8
// characters and B is A with its second character replaced by the mark.
bool hasMark(const std::string& a, const std::string& b, char mark);
std::string withMark(const std::string& name, char mark);

// The new data file from the interchange file open on `source`, written as `target`.
int ImportConvert(int options, const ImportRanges& ranges, int source, const std::string& target);
// The loaded data file as an interchange file named `file`.
int ExportConvert(int options, const std::string& file);

// Creates a scratch file exclusively; a file already under the name is moved aside whole
// ("~ZOR.C" to "~ZOR1.C"), never deleted. Message 6 on failure.
int CreateScratch(const std::string& name);
// Closes and deletes a scratch file.
void DropScratch(int& handle, const std::string& name);
// Ends a scratch file that was written whole: on the disk and closed, or (a failure before or
// in the flush) deleted; 1 for a failure.
int FinishScratch(int& handle, const std::string& name, bool failed);
// A scratch file written whole from the bytes: 0, or 1 after its message.
int WriteScratchFile(const std::string& name, const std::vector<std::uint8_t>& bytes);
// The whole source file `path` read into `bytes`: 0, 7 when it cannot be read (a folder
// included), 78 when it is larger than `largest`, 10 when memory cannot hold it. Nothing is
// shown.
int ReadWholeSource(const std::string& path, std::int64_t largest, std::vector<std::uint8_t>& bytes);
// Writes the file's data to the disk (message 8 on failure).
int FlushFile(int handle);

}  // namespace zor::datmgmt
