// Compound document reader (see cfbfile.h): a 512-byte header with the first 109 entries of the
// table of allocation sectors, further such entries in a chain of its own, the allocation table
// that chains sectors, a directory of 128-byte entries (a red-black tree of names under the
// root), and small streams kept in 64-byte sectors of the root's mini stream.
#include "datamgmt/cfbfile.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "library/lebytes.h"

namespace zor::datmgmt {
namespace {

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE, kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
constexpr std::size_t kHeaderEntries = 109;
constexpr std::size_t kEntryBytes = 128;

using lebytes::u16;
using lebytes::u32;

struct Damaged {};

class Compound {
 public:
  Compound(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  void open() {
    if (u16(data_ + 28) != 0xFFFE) throw Damaged{};
    const std::uint32_t shift = u16(data_ + 30), miniShift = u16(data_ + 32);
    if ((shift != 9 && shift != 12) || miniShift != 6) throw Damaged{};
    sectorBytes_ = std::size_t{1} << shift;
    miniBytes_ = std::size_t{1} << miniShift;
    miniCutoff_ = u32(data_ + 56);
    version4_ = u16(data_ + 26) == 4;
    if (size_ < sectorBytes_) throw Damaged{};
    sectors_ = (size_ - sectorBytes_ + sectorBytes_ - 1) / sectorBytes_;
    readAllocationTable();
    directory_ = readChain(u32(data_ + 48), fat_, std::nullopt);
    if (directory_.size() < kEntryBytes) throw Damaged{};
    const std::uint8_t* root = entry(0);
    if (root[66] != 5) throw Damaged{};
    const std::uint32_t miniFatStart = u32(data_ + 60);
    if (miniFatStart != kEndOfChain && miniFatStart != kFreeSector) {
      std::vector<std::uint8_t> table = readChain(miniFatStart, fat_, std::nullopt);
      miniFat_.resize(table.size() / 4);
      for (std::size_t i = 0; i < miniFat_.size(); ++i) miniFat_[i] = u32(table.data() + 4 * i);
    }
    const std::uint64_t miniSize = streamSize(root);
    if (miniSize > 0) miniStream_ = readChain(u32(root + 116), fat_, miniSize);
  }

  // The entry number of the first stream under the root named one of `names`, or kNoEntry.
  std::uint32_t find(const std::vector<std::string>& names) const {
    std::uint32_t best = kNoEntry;
    std::size_t bestRank = names.size();
    std::vector<bool> seen(entries(), false);
    std::vector<std::uint32_t> stack{u32(entry(0) + 76)};
    while (!stack.empty()) {
      const std::uint32_t id = stack.back();
      stack.pop_back();
      if (id == kNoEntry) continue;
      if (id >= entries() || seen[id]) throw Damaged{};
      seen[id] = true;
      const std::uint8_t* e = entry(id);
      if (e[66] == 2) {
        const std::string name = entryName(e);
        for (std::size_t r = 0; r < bestRank; ++r)
          if (sameName(name, names[r])) {
            best = id;
            bestRank = r;
            break;
          }
      }
      stack.push_back(u32(e + 68));
      stack.push_back(u32(e + 72));
    }
    return best;
  }

  std::vector<std::uint8_t> stream(std::uint32_t id) const {
    const std::uint8_t* e = entry(id);
    const std::uint64_t length = streamSize(e);
    if (length == 0) return {};
    if (length >= miniCutoff_) return readChain(u32(e + 116), fat_, length);
    // A small stream: mini sectors of the root's mini stream, chained by the mini table.
    std::vector<std::uint8_t> out;
    std::vector<bool> seen(miniFat_.size(), false);
    std::uint32_t sector = u32(e + 116);
    while (out.size() < length) {
      if (sector >= miniFat_.size() || seen[sector]) throw Damaged{};
      seen[sector] = true;
      const std::size_t at = static_cast<std::size_t>(sector) * miniBytes_;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(miniBytes_, length - out.size()));
      if (at + take > miniStream_.size()) throw Damaged{};
      out.insert(out.end(), miniStream_.begin() + static_cast<std::ptrdiff_t>(at),
                 miniStream_.begin() + static_cast<std::ptrdiff_t>(at + take));
      sector = miniFat_[sector];
    }
    return out;
  }

 private:
  // The allocation table, from the sectors the header and the chain of further entries name.
  void readAllocationTable() {
    const std::uint32_t count = u32(data_ + 44);
    if (count > sectors_) throw Damaged{};
    std::vector<std::uint32_t> tableSectors;
    for (std::size_t i = 0; i < kHeaderEntries && tableSectors.size() < count; ++i)
      tableSectors.push_back(u32(data_ + 76 + 4 * i));
    std::uint32_t next = u32(data_ + 68);
    const std::size_t perSector = sectorBytes_ / 4 - 1;
    std::vector<bool> seen(sectors_, false);
    while (tableSectors.size() < count) {
      if (next >= sectors_ || seen[next]) throw Damaged{};
      seen[next] = true;
      const std::uint8_t* s = sector(next, sectorBytes_);
      for (std::size_t i = 0; i < perSector && tableSectors.size() < count; ++i) tableSectors.push_back(u32(s + 4 * i));
      next = u32(s + 4 * perSector);
    }
    fat_.reserve(tableSectors.size() * (sectorBytes_ / 4));
    for (std::uint32_t t : tableSectors) {
      if (t >= sectors_) throw Damaged{};
      const std::uint8_t* s = sector(t, sectorBytes_);
      for (std::size_t i = 0; i < sectorBytes_ / 4; ++i) fat_.push_back(u32(s + 4 * i));
    }
  }

  // The bytes of sector `n`, of which `need` must lie in the file.
  const std::uint8_t* sector(std::uint32_t n, std::size_t need) const {
    const std::size_t at = (std::size_t{n} + 1) * sectorBytes_;
    if (n >= sectors_ || at > size_ || size_ - at < need) throw Damaged{};
    return data_ + at;
  }

  // The chain from `start`, `length` bytes of it (all its sectors when not given).
  std::vector<std::uint8_t> readChain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                      std::optional<std::uint64_t> length) const {
    if (length && *length > static_cast<std::uint64_t>(table.size()) * sectorBytes_) throw Damaged{};
    std::vector<std::uint8_t> out;
    std::vector<bool> seen(sectors_, false);
    std::uint32_t n = start;
    for (;;) {
      if (length ? out.size() >= *length : n == kEndOfChain) break;
      if (n >= table.size() || n >= sectors_ || seen[n]) throw Damaged{};
      seen[n] = true;
      const std::size_t take = length ? static_cast<std::size_t>(std::min<std::uint64_t>(sectorBytes_, *length - out.size()))
                                      : sectorBytes_;
      const std::uint8_t* s = sector(n, take);
      out.insert(out.end(), s, s + take);
      n = table[n];
    }
    return out;
  }

  std::size_t entries() const { return directory_.size() / kEntryBytes; }
  const std::uint8_t* entry(std::uint32_t id) const { return directory_.data() + std::size_t{id} * kEntryBytes; }
  // Version 3 files keep only the low 32 bits of a stream's size.
  std::uint64_t streamSize(const std::uint8_t* e) const {
    return version4_ ? (std::uint64_t{u32(e + 124)} << 32 | u32(e + 120)) : u32(e + 120);
  }
  static std::string entryName(const std::uint8_t* e) {
    const std::size_t bytes = std::min<std::size_t>(u16(e + 64), 64);
    std::string name;
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
      const std::uint32_t c = u16(e + i);
      if (c == 0) break;
      name += c < 128 ? static_cast<char>(c) : '?';
    }
    return name;
  }
  static bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t sectorBytes_ = 512, miniBytes_ = 64, sectors_ = 0;
  std::uint64_t miniCutoff_ = 4096;
  bool version4_ = false;
  std::vector<std::uint32_t> fat_, miniFat_;
  std::vector<std::uint8_t> directory_, miniStream_;
};

}  // namespace

bool IsCompoundDocument(const std::uint8_t* data, std::size_t size) {
  return size >= sizeof kSignature && std::equal(kSignature, kSignature + sizeof kSignature, data);
}

CfbResult ReadCfbStream(const std::uint8_t* data, std::size_t size, const std::vector<std::string>& names,
                        std::vector<std::uint8_t>& stream) {
  if (!IsCompoundDocument(data, size)) return CfbResult::kNotCompound;
  if (size < 512) return CfbResult::kDamaged;
  try {
    Compound doc(data, size);
    doc.open();
    const std::uint32_t id = doc.find(names);
    if (id == kNoEntry) return CfbResult::kNoStream;
    stream = doc.stream(id);
    return CfbResult::kFound;
  } catch (const Damaged&) {
    return CfbResult::kDamaged;
  }
}

}  // namespace zor::datmgmt
