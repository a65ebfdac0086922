// The command stream's two services: the settings record at program start and the batch
// error exit. The stream is the file on unit 9 that conf_zor line 8 reopened; the key reader
// plays its other bytes as keys.
#include "library/zclstr.h"

#include <cstring>

#include "library/filmem.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/szorx.h"
#include "library/zorblk.h"

namespace zor {

namespace {

constexpr std::uint8_t kRecordMarker = 0xFF;
constexpr int kBodyMax = 40;
constexpr std::uint16_t kPiece = 32766;

bool underStream() { return NOECHC().playing && (ZOR().zclFlags & 1); }

// The stream cannot be followed: the keyboard takes over, and the user is told.
void streamFailed() {
  stopStream();
  int attribute = IGETAT();
  SETIN3();
  CUPST(1, 1, 80, kZclErrorText);
  SETATT(attribute);
}

// The byte that marks the stream file for its driver.
struct MarkBlock {
  char mark = '4';
};

}  // namespace

int ZclRead(int handle, void* buffer, std::int32_t position, int count) {
  if (count == 0) return 0;
  if (count < 0) return 1;
  FERROR() = 0;
  std::uint32_t moved = freadHost(handle, position, buffer, static_cast<std::uint32_t>(count));
  bool failed = FERROR() != 0 || moved != static_cast<std::uint32_t>(count);
  FERROR() = 0;
  return failed ? 1 : 0;
}

int WriteBig(int handle, platform::Linear buffer, std::int32_t position, std::uint16_t count) {
  auto piece = [&](platform::Linear from, std::int32_t at, std::uint16_t n) {
    FERROR() = 0;
    std::uint32_t moved = FWRITE(handle, at, from, n);
    if (FERROR() != 0 || (moved & 0xFFFF) < n) {
      FERROR() = 0;
      return 1;
    }
    return 0;
  };
  if (count <= kPiece) return piece(buffer, position, count);
  if (piece(buffer, position, kPiece)) return 1;
  return piece(buffer + kPiece, position + kPiece, static_cast<std::uint16_t>(count - kPiece));
}

int SaveScreen() {
  int rows = ScreenLines();
  auto size = static_cast<std::uint16_t>(rows * 160);
  platform::Linear buffer = MALLOC((size + 15) / 16);
  if (buffer == 0) {
    FERROR() = 0;
    return 1;
  }
  XWDPUS(buffer, 1, 1, 80, rows);
  XWDPOP(buffer, 1, 1, 80, rows);
  FERROR() = 0;
  int h = YCREAT("~zor.scr");
  if (FERROR() != 0 || h < 0) {
    FERROR() = 0;
    MFREE(buffer);
    return 1;
  }
  int result = WriteBig(h, buffer, 0, size);
  FCLOSE(h);
  MFREE(buffer);
  FERROR() = 0;
  return result;
}

void ONERR() {
  if (!underStream()) return;
  auto& z = ZOR();
  z.zclFlags = static_cast<std::int16_t>(z.zclFlags | 2);
  if (SaveScreen() == 0) {
    auto& n = NOECHC();
    n.playing = 1;
    n.commentEntry = n.scanNext = 0;
    n.freshKey = 1;
    DISK().setPosition(9, 0);
    int h = DISK().handle(9);
    platform::Linear mark = linearOf(arenaBlock<MarkBlock>());
    // The stream ends up as the one byte "4"; the handle that line 8 reopened can write.
    if (WriteBig(h, mark, 0, 1) == 0 && WriteBig(h, mark, 1, 0) == 0) SZORX(1);
  }
  streamFailed();
}

void ZclNext() {
  if (!underStream()) return;
  int h = DISK().handle(9);
  std::int32_t position = DISK().position(9);
  std::uint8_t head[2];
  if (ZclRead(h, head, position, 2)) return;
  if (head[0] != kRecordMarker) return;
  // A length outside 2..40, or a text running past the record, is as unreadable as a body
  // cut short: the record is never read past its buffer.
  int length = static_cast<std::int8_t>(head[1]);
  std::uint8_t body[kBodyMax];
  if (length < 2 || length > kBodyMax || ZclRead(h, body, position + 2, length) || body[1] > length - 2) {
    streamFailed();
    return;
  }
  auto& z = ZOR();
  if (body[0] != 0) z.reportStyle = static_cast<std::int8_t>(body[0]);
  if (body[1] != 0) {
    std::memset(z.jobHeader, ' ', sizeof z.jobHeader);
    std::memcpy(z.jobHeader, body + 2, body[1]);
  }
  DISK().setPosition(9, position + length + 2);
}

bool UnderCommandStream() { return underStream(); }

}  // namespace zor
