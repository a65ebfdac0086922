// Library files, units and far memory.
#include "library/filmem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "library/coutprn.h"
#include "library/brkcap.h"
#include "library/msgs.h"
#include "library/newm89.h"
#include "library/noecho.h"
#include "library/windows.h"
#include "platform/dos.h"

namespace zor {

namespace dos = platform::dos;
using platform::arena;

namespace {

// Stores a DOS failure in FERROR; success leaves it as it was.
void record(int error) {
  if (error) FERROR() = static_cast<std::int16_t>(error);
}

constexpr std::uint32_t kChunk = 32000;

// Seeks, then transfers only when the seek succeeded; a failed seek is recorded and moves
// nothing (so callers see a short count and take their error roads).
template <class Transfer>
std::uint32_t positioned(int handle, std::int64_t position, std::uint32_t count, Transfer transfer) {
  int err = 0;
  dos::seek(handle, position, 0, err);
  if (err) {
    record(err);
    return 0;
  }
  std::uint32_t moved = transfer(err);
  if (err) {
    record(err);
    return static_cast<std::uint32_t>(err);
  }
  (void)count;
  return moved;
}

}  // namespace

std::int32_t MSIZE(std::int32_t) { return static_cast<std::int32_t>(arena().largestFree()); }

Linear MALLOC(std::int32_t paragraphs) {
  int err = 0;
  Linear a = arena().allocate(static_cast<std::uint32_t>(std::max(paragraphs, 0)), &err);
  record(err);
  return a;
}

void MFREE(Linear linear) { record(arena().release(linear)); }

void MBLSET(Linear linear, std::int32_t paragraphs) {
  record(arena().resize(linear, static_cast<std::uint32_t>(std::max(paragraphs, 0))));
}

int YOPEN(const char* name) {
  int err = 0;
  int h = dos::open(name, 0, err);
  record(err);
  return h;
}

int YCREAT(const char* name) {
  int err = 0;
  int h = dos::create(name, err);
  record(err);
  return h;
}

void YDELET(const char* name) { record(dos::remove(name)); }

void FRENAM(const char* oldName, const char* newName) { record(dos::rename(oldName, newName)); }

void FCLOSE(int handle) {
  int err = 0;
  dos::close(handle, err);
  record(err);
}

std::uint32_t freadHost(int handle, std::int64_t position, void* data, std::uint32_t count) {
  return positioned(handle, position, count, [&](int& err) { return dos::read(handle, data, count, err); });
}

std::uint32_t fwriteHost(int handle, std::int64_t position, const void* data, std::uint32_t count) {
  return positioned(handle, position, count, [&](int& err) { return dos::write(handle, data, count, err); });
}

std::uint32_t FREAD(int handle, std::int32_t position, Linear linear, std::uint16_t count) {
  if (linear >= platform::kArenaSize || count > platform::kArenaSize - linear) {
    record(dos::kInvalidBlock);
    return 0;
  }
  return freadHost(handle, position, count ? arena().at(linear, count) : nullptr, count);
}

std::uint32_t FWRITE(int handle, std::int32_t position, Linear linear, std::uint16_t count) {
  if (linear >= platform::kArenaSize || count > platform::kArenaSize - linear) {
    record(dos::kInvalidBlock);
    return 0;
  }
  return fwriteHost(handle, position, count ? arena().at(linear, count) : nullptr, count);
}

void MGET(void* variable, Linear linear, std::uint16_t n) { arena().copyOut(variable, linear, n); }
void MPUT(const void* variable, Linear linear, std::uint16_t n) { arena().copyIn(linear, variable, n); }

void MCOPYB(Linear source, Linear destination, std::uint16_t n) {
  if (!n) return;
  auto* s = arena().at(source, n);
  auto* d = arena().at(destination, n);
  for (std::uint32_t i = 0; i < n; ++i) d[i] = s[i];
}

void MCOPYE(Linear source, Linear destination, std::uint16_t n) {
  if (!n) return;
  auto* s = arena().at(source, n);
  auto* d = arena().at(destination, n);
  for (std::uint32_t i = n; i-- > 0;) d[i] = s[i];
}

void MXCHGV(Linear a, Linear b, std::uint16_t n) {
  if (!n) return;
  auto* p = arena().at(a, n);
  auto* q = arena().at(b, n);
  for (std::uint32_t i = 0; i < n; ++i) std::swap(p[i], q[i]);
}

void MXCHGF(void* variable, Linear linear, std::uint16_t n) {
  if (!n) return;
  auto* p = static_cast<std::uint8_t*>(variable);
  auto* q = arena().at(linear, n);
  for (std::uint32_t i = 0; i < n; ++i) std::swap(p[i], q[i]);
}

void FXCHG(void* a, void* b, std::uint16_t n) {
  auto* p = static_cast<std::uint8_t*>(a);
  auto* q = static_cast<std::uint8_t*>(b);
  for (std::uint32_t i = 0; i < n; ++i) std::swap(p[i], q[i]);
}

void FCOPYB(const void* source, void* destination, std::uint16_t n) {
  auto* s = static_cast<const std::uint8_t*>(source);
  auto* d = static_cast<std::uint8_t*>(destination);
  for (std::uint32_t i = 0; i < n; ++i) d[i] = s[i];
}

void FCOPYE(const void* source, void* destination, std::uint16_t n) {
  auto* s = static_cast<const std::uint8_t*>(source);
  auto* d = static_cast<std::uint8_t*>(destination);
  for (std::uint32_t i = n; i-- > 0;) d[i] = s[i];
}

void FCLOSX(std::int16_t& handle) {
  if (handle != -1) FCLOSE(handle);
  FERROR() = 0;
  handle = -1;
}

bool IU19(int unit) { return unit < 1 || unit > 9; }

void FNAME(const char* field40, char* name41) {
  std::memcpy(name41, field40, 40);
  name41[40] = '\0';
}

std::string fieldName(const char* field40) {
  std::string s(field40, strnlen(field40, 40));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

namespace {
template <class Opener>
void openUnit(int unit, const char* field40, Opener opener) {
  if (IU19(unit)) return;
  ENDFIL(unit);
  FERROR() = 0;
  int h = opener(fieldName(field40).c_str());
  DISK().setHandle(unit, FERROR() ? std::int16_t{-1} : static_cast<std::int16_t>(h));
  DISK().setPosition(unit, 0);
}
}  // namespace

void ENDOPN(int unit, const char* field40) { openUnit(unit, field40, YOPEN); }
// The report file (6) and the key stream (9) are written as they go and stay open across
// the suite's programs, so they are made in place; every other unit's file is a whole file.
void CREATF(int unit, const char* field40) {
  if (unit != 6 && unit != 9) return openUnit(unit, field40, YCREAT);
  openUnit(unit, field40, [](const char* name) {
    int err = 0;
    int h = dos::createStream(name, err);
    record(err);
    return h;
  });
}

void ENDFIL(int unit) {
  if (IU19(unit)) return;
  std::int16_t h = DISK().handle(unit);
  if (h != -1) {
    FCLOSE(h);
    DISK().setHandle(unit, -1);
    FERROR() = 0;
  }
}

namespace {
// The chunk loop shared by READFL and WRTXXX. Returns 0 done, 1 failed, 2 broken off.
template <class Move>
int unitTransfer(int unit, bool breakCheck, Move move) {
  auto& disk = DISK();
  std::int32_t signedCount = disk.count();
  std::uint32_t remaining = static_cast<std::uint32_t>(signedCount < 0 ? -static_cast<std::int64_t>(signedCount) : signedCount);
  disk.setWorkPosition(disk.position(unit));
  std::uint32_t offset = 0;
  while (remaining > 0) {
    std::uint32_t chunk = std::min(remaining, kChunk);
    if (breakCheck && LOOKBR()) return 2;
    std::uint32_t moved = move(disk.handle(unit), disk.workPosition(), offset, chunk);
    if (moved != chunk || FERROR()) {
      FERROR() = 0;
      return 1;
    }
    offset += chunk;
    disk.setWorkPosition(disk.workPosition() + static_cast<std::int32_t>(chunk));
    remaining -= chunk;
  }
  disk.setPosition(unit, disk.position(unit) + signedCount);
  return 0;
}
}  // namespace

int READFL(int unit, void* data) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  int r = unitTransfer(unit, true, [&](int h, std::int32_t pos, std::uint32_t off, std::uint32_t n) {
    return freadHost(h, pos, bytes + off, n);
  });
  if (r == 1) ERRORR();
  return r ? 1 : 0;
}

int WRTXXX(int unit, const void* data) {
  auto* bytes = static_cast<const std::uint8_t*>(data);
  int r = unitTransfer(unit, false, [&](int h, std::int32_t pos, std::uint32_t off, std::uint32_t n) {
    return fwriteHost(h, pos, bytes + off, n);
  });
  if (r == 1 && unit != 7) ERRORW();
  return r ? 1 : 0;
}

int WRTFIL(int unit, const void* data) {
  if (LOOKBR()) {
    if (unit == 6 || unit == 7) {
      static const char crlf[] = "\r\n";
      static const char text[] = "Terminated by user";
      DISK().setCount(2);
      if (WRTXXX(unit, crlf)) {
        ENDOUT(unit);
      } else {
        BRK__P() = 1;
        DISK().setCount(18);
        if (WRTXXX(unit, text)) ENDOUT(unit);
      }
    }
    return 1;
  }
  for (;;) {
    if (WRTXXX(unit, data) == 0) return 0;
    if (unit != 6 && unit != 7) return 1;
    if (OUTERR(unit) == 1) {
      ENDOUT(unit);
      return 1;
    }
  }
}

namespace {
template <class Move>
int blockTransfer(std::int16_t count, Move move, void (*message)()) {
  if (count < 1) return 0;
  if (LOOKBR()) return 1;
  std::uint32_t moved = move(static_cast<std::uint16_t>(count));
  if (moved == static_cast<std::uint32_t>(count) && FERROR() == 0) return 0;
  message();
  return 1;
}
}  // namespace

int EDREAD(int handle, std::int32_t position, Linear linear, std::int16_t count) {
  return blockTransfer(count, [&](std::uint16_t n) { return FREAD(handle, position, linear, n); }, ERRORR);
}

int EDWRIT(int handle, std::int32_t position, Linear linear, std::int16_t count) {
  return blockTransfer(count, [&](std::uint16_t n) { return FWRITE(handle, position, linear, n); }, ERRORW);
}

void DELTRM() {
  for (int unit : {2, 4}) {
    if (DISK().handle(unit) == -1) continue;
    ENDFIL(unit);
    char name[41];
    FNAME(FILNAM().name[unit - 1], name);
    YDELET(fieldName(name).c_str());
  }
  FERROR() = 0;
}

int ASGMEM(std::int32_t size, std::int32_t& linear) {
  auto& slots = MEMPAR().workBlock;
  for (auto& slot : slots) {
    if (slot != 0) continue;
    std::int64_t room = static_cast<std::int64_t>(MSIZE(0)) * 16;
    if (TESMEM(room < size ? 1 : 0)) return 1;
    std::int32_t paragraphs = size <= 0 ? 1 : (size - 1) / 16 + 1;
    Linear a = MALLOC(paragraphs);
    linear = static_cast<std::int32_t>(a);
    slot = static_cast<std::int32_t>(a);
    return 0;
  }
  return 1;
}

void MEMFRE(std::uint8_t lastOnly) {
  auto& slots = MEMPAR().workBlock;
  for (int i = 9; i >= 0; --i) {
    if (slots[i] == 0) continue;
    MFREE(static_cast<Linear>(slots[i]));
    slots[i] = 0;
    if (lastOnly) break;
  }
  FERROR() = 0;
}

void FREMEM() { MEMFRE(0); }

void FREWDW() {
  auto& m = MEMPAR();
  if (m.saveAreaBlock > 0) MFREE(static_cast<Linear>(m.saveAreaBlock));
  m.saveAreaBlock = 0;
  m.areaSize = 0;  // a later push must not write into the freed area
  m.areaStart = 0;
  FERROR() = 0;
}

int AllocMem(void*& pointer, std::uint16_t size) {
  pointer = std::malloc(size ? size : 1);
  return pointer ? 0 : 1;
}

int ReAllocMem(void*& pointer, std::uint16_t size) {
  void* grown = std::realloc(pointer, size ? size : 1);
  if (!grown) {
    std::free(pointer);  // the old block is released, not lost
    pointer = nullptr;
    return 1;
  }
  pointer = grown;
  return 0;
}

void FreeMem(void* pointer) {
  if (pointer) std::free(pointer);
}

std::int32_t LenFile(int handle) {
  int err = 0;
  std::int64_t end = dos::seek(handle, 0, 2, err);
  record(err);
  return end < 0 || end > INT32_MAX ? -1 : static_cast<std::int32_t>(end);  // never a wrapped length
}

std::int64_t LenFil8(int handle) {
  int err = 0;
  const std::int64_t end = dos::seek(handle, 0, 2, err);
  record(err);
  return end < 0 ? -1 : end;
}

}  // namespace zor
