// Library files, units and far memory: DOS primitives that record their error in FERROR,
// the file units 1 to 9 of DISK, far-memory copies at linear addresses, and the work-memory
// blocks of MEMPAR.
#pragma once
#include <cstdint>
#include <string>

#include "library/block.h"
#include "library/mempar.h"

namespace zor {

using platform::Linear;

struct FerrorBlock {
  std::int16_t code;              // last DOS error of a library call (0 none); sticky
  std::uint8_t spare[14];
};
static_assert(sizeof(FerrorBlock) == 16);

// DISK: the units' handles and positions at the byte offsets other programs rely on
// (positions at 26 + 4(u - 1) are off their natural alignment, so they are bytes).
struct DiskBlock {
  std::uint8_t raw[80];

  std::int32_t workPosition() const { return get32(0); }
  void setWorkPosition(std::int32_t v) { put32(0, v); }
  std::int32_t count() const { return get32(4); }
  void setCount(std::int32_t v) { put32(4, v); }
  std::int16_t handle(int unit) const {
    return static_cast<std::int16_t>(raw[8 + 2 * (unit - 1)] | raw[9 + 2 * (unit - 1)] << 8);
  }
  void setHandle(int unit, std::int16_t h) {
    raw[8 + 2 * (unit - 1)] = static_cast<std::uint8_t>(h);
    raw[9 + 2 * (unit - 1)] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(h) >> 8);
  }
  std::int32_t position(int unit) const { return get32(26 + 4 * (unit - 1)); }
  void setPosition(int unit, std::int32_t v) { put32(26 + 4 * (unit - 1), v); }

  DiskBlock() {
    for (auto& b : raw) b = 0;
    for (int u = 1; u <= 9; ++u) setHandle(u, -1);
  }

 private:
  std::int32_t get32(int at) const {
    return static_cast<std::int32_t>(raw[at] | raw[at + 1] << 8 | raw[at + 2] << 16 |
                                     static_cast<std::uint32_t>(raw[at + 3]) << 24);
  }
  void put32(int at, std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) raw[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
  }
};

struct FilnamBlock {
  char name[5][40];               // 40-character blank-padded names of units 1 to 5
};

inline FerrorBlock& FERRORB() { return arenaBlock<FerrorBlock>(); }
inline std::int16_t& FERROR() { return FERRORB().code; }
inline DiskBlock& DISK() { return arenaBlock<DiskBlock>(); }
inline FilnamBlock& FILNAM() { return arenaBlock<FilnamBlock>(); }

// --- filmem primitives -------------------------------------------------------------------

// Linear address of a variable that lives in the arena.
template <class T>
Linear MLOC(const T& variable) {
  return platform::arena().linearOf(&variable, sizeof(T));
}
// Host view of a far-memory block, to use it as if it were a variable of type T.
template <class T>
T* MKHPTR(Linear linear) {
  return reinterpret_cast<T*>(platform::arena().at(linear, sizeof(T)));
}

std::int32_t MSIZE(std::int32_t dummy = 0);          // largest free block, paragraphs
Linear MALLOC(std::int32_t paragraphs);              // 0 on failure (FERROR 8)
void MFREE(Linear linear);
void MBLSET(Linear linear, std::int32_t paragraphs);
int YOPEN(const char* name);                         // read-only, deny write; -1 on failure
int YCREAT(const char* name);
void YDELET(const char* name);
void FRENAM(const char* oldName, const char* newName);
void FCLOSE(int handle);
// Positioned transfers: low word the bytes moved, or the DOS error when the transfer failed.
std::uint32_t FREAD(int handle, std::int32_t position, Linear linear, std::uint16_t count);
std::uint32_t FWRITE(int handle, std::int32_t position, Linear linear, std::uint16_t count);
void MGET(void* variable, Linear linear, std::uint16_t n);
void MPUT(const void* variable, Linear linear, std::uint16_t n);
void MCOPYB(Linear source, Linear destination, std::uint16_t n);
void MCOPYE(Linear source, Linear destination, std::uint16_t n);
void MXCHGV(Linear a, Linear b, std::uint16_t n);
void MXCHGF(void* variable, Linear linear, std::uint16_t n);
void FXCHG(void* a, void* b, std::uint16_t n);
void FCOPYB(const void* source, void* destination, std::uint16_t n);
void FCOPYE(const void* source, void* destination, std::uint16_t n);
void FCLOSX(std::int16_t& handle);

// Host-memory forms of the positioned transfers (same rules, FERROR recorded).
// Positions are 64-bit here: a data file's records may lie past 2 GiB.
std::uint32_t freadHost(int handle, std::int64_t position, void* data, std::uint32_t count);
std::uint32_t fwriteHost(int handle, std::int64_t position, const void* data, std::uint32_t count);

// --- file units ---------------------------------------------------------------------------

bool IU19(int unit);                                  // true outside 1..9
void FNAME(const char* field40, char* name41);
std::string fieldName(const char* field40);          // the name without its padding
void ENDOPN(int unit, const char* field40);
void CREATF(int unit, const char* field40);
void ENDFIL(int unit);
int READFL(int unit, void* data);                     // DISK count bytes at the unit's position
int WRTXXX(int unit, const void* data);
int WRTFIL(int unit, const void* data);
int EDREAD(int handle, std::int32_t position, Linear linear, std::int16_t count);
int EDWRIT(int handle, std::int32_t position, Linear linear, std::int16_t count);
void DELTRM();

// --- work memory -------------------------------------------------------------------------

int ASGMEM(std::int32_t size, std::int32_t& linear);
void MEMFRE(std::uint8_t lastOnly);
void FREMEM();
void FREWDW();
int AllocMem(void*& pointer, std::uint16_t size);
int ReAllocMem(void*& pointer, std::uint16_t size);
void FreeMem(void* pointer);
// The file's length; -1 on failure and for a file past 2 GiB - 1, whose length 32 bits cannot hold.
std::int32_t LenFile(int handle);
// The file's length in 64 bits (-1 on failure), for files past 2 GiB.
std::int64_t LenFil8(int handle);

}  // namespace zor
