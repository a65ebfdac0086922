// The compound document (OLE2 structured storage) that holds the later Excel workbooks: its
// header, sector allocation table, mini-stream table and directory, read from a whole file in
// memory; one stream of the root storage taken out by name. Every sector number, chain and
// length is checked against the file, so a damaged document never reads past its bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zor::datmgmt {

enum class CfbResult { kFound, kNotCompound, kNoStream, kDamaged };

// The file begins with the compound document's signature.
bool IsCompoundDocument(const std::uint8_t* data, std::size_t size);

// Copies into `stream` the first stream of the root storage whose name is one of `names`
// (compared without regard to case, in the order of `names`).
CfbResult ReadCfbStream(const std::uint8_t* data, std::size_t size, const std::vector<std::string>& names,
                        std::vector<std::uint8_t>& stream);

}  // namespace zor::datmgmt
