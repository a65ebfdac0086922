// The graph hand-off (see grfoff.h).
#include "basicstats/grfoff.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "basicstats/grfblk.h"
#include "library/child.h"
#include "library/coutprn.h"
#include "library/editln.h"
#include "library/filmem.h"
#include "library/msgs.h"
#include "library/names.h"
#include "library/zogfil.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "platform/arena.h"
#include "platform/dos.h"
#include "platform/gsscgi.h"

namespace zor::basic {

using platform::Linear;

namespace {

// Free bytes at or below which mode 0 takes the viewer road in GrfHandOff.
constexpr std::uint32_t kLowMemory = 150000;
constexpr int kBufferBytes = 2048;
constexpr char kGraphFile[] = "LASTPLOT.ZOG";
constexpr char kProfile[] = "config.gra";
constexpr std::uint8_t kProfileSignature[4] = {0x05, 0x05, 0x03, 0x03};
constexpr std::uint8_t kGraphSignature[4] = {0x05, 0x04, 0x03, 0x06};

// Shared by nextMetafileName and resetMetafileCounter; it runs on from graph to graph, so a new
// search starts after the last name handed out.
int metafileCounter = 0;

// n bytes of the arena at the far pointer stored at p, or null when it points nowhere.
std::uint8_t* farRecord(const std::uint8_t* p, std::uint32_t n) {
  const Linear at = getFar(p);
  // The size is compared with what is left after the address, since adding the two first could
  // wrap. Callers must expect null and skip that record.
  if (at == 0 || at >= platform::kArenaSize || n > platform::kArenaSize - at) return nullptr;
  return platform::arena().at(at, n);
}

// Unset means every byte is 0xFF. One other byte makes the whole field count as set, so a 4-byte
// real is kept or filled as a unit.
bool unset(const std::uint8_t* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != 0xFF) return false;
  return true;
}

// Copies n bytes of the profile into the field only where the field is still unset.
struct ProfileReader {
  // Only a reference is held, so the image must outlive the reader.
  const std::vector<std::uint8_t>& image;
  std::size_t at = 0;
  bool shortRead = false;
  void into(std::uint8_t* field, int n) {
    // A field running past the end moves the cursor to the end, so later reads fail too and
    // shortRead stays true. Nothing is copied in part.
    if (at + static_cast<std::size_t>(n) > image.size()) {
      shortRead = true;
      at = image.size();
      return;
    }
    if (field && unset(field, n)) std::memcpy(field, image.data() + at, static_cast<std::size_t>(n));
    // The cursor moves on even when the field is null or already set; otherwise every later field
    // would be read from the wrong place.
    at += static_cast<std::size_t>(n);
  }
};

// Writes the bytes as the whole file: a new file beside it, renamed over the name.
int writeWholeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  // The bytes go to a side file first, so a failed write leaves the file under the real name as it
  // was. Returns 600 when the side file cannot be created, 601 when writing, closing or renaming
  // fails, and 0 on success.
  const std::string temp = name + ".~tm";
  int error = 0;
  const int h = platform::dos::create(temp, error);
  if (h < 0) return 600;
  const auto n = static_cast<std::uint32_t>(bytes.size());
  const bool written = platform::dos::write(h, bytes.data(), n, error) == n && error == 0;
  platform::dos::close(h, error);
  // The error is tested again after the close, because a close can fail although the write
  // succeeded. The side file is then removed.
  if (!written || error != 0 || platform::dos::replace(temp, name) != 0) {
    platform::dos::remove(temp);
    return 601;
  }
  return 0;
}

// Sets the fixed fields of the block and points it at the records of GRFAREA. Both roads call it
// first. withBuffer leaves the buffer pointer and size alone, as GrfStart fills them itself; the
// viewer road zeroes them.
void initialiseBlock(std::uint8_t* b, bool withBuffer) {
  auto& g = GRFAREA();
  b[0] = 0;
  b[1] = 'G';
  b[70] = b[71] = 0xFF;
  putFar(b + 72, g.fileName);
  // Set back to unset so that loadProfile can fill the option record from the profile.
  std::memset(g.option, 0xFF, sizeof g.option);
  putFar(b + 84, g.option);
  b[89] = 0;
  put16(b + 94, 0);
  b[97] = MONOCH() == 3 ? 0 : 1;
  putFar(b + 112, g.nameArea);
  b[125] = b[126] = 0;
  b[128] = 0;
  b[129] = 4;
  b[134] = 10;
  b[136] = 39;
  b[137] = 82;
  // Clears bytes 140 to 145, so it must come before the line that sets byte 145 to 1.
  std::memset(b + 140, 0, 6);
  b[144] = 0;
  b[145] = 1;
  b[146] = 2;
  b[147] = 0;
  if (!withBuffer) {
    put32(b + 148, 0);
    put16(b + 152, 0);
  }
  put16(b + 158, 0);
  for (int i = 0; i < kRec62Count; ++i) putFar(b + 168 + 4 * i, g.rec62[i]);
  for (int i = 0; i < kRec46Count; ++i) putFar(b + 216 + 4 * i, g.rec46[i]);
  for (int k = 0; k < kSeriesCount; ++k)
    if (std::uint8_t* s = farRecord(b + 264 + 4 * k, kSeriesBytes)) s[60] = s[61] = 0;
  // A state already chosen by the builder, such as kStateDraw, is kept; only an unset one becomes
  // kStatePrepared.
  if (b[92] == 0xFF) b[92] = kStatePrepared;
}

// The graph-file name of the block (80 characters at its pointer).
void setGraphFileName(std::uint8_t* b, const char* name) {
  // The name must be shorter than 80 characters, as its closing zero goes inside the blank-filled
  // field.
  if (std::uint8_t* f = farRecord(b + 72, 80)) {
    std::memset(f, ' ', 80);
    std::memcpy(f, name, std::strlen(name));
    f[std::strlen(name)] = 0;
  }
}

const char* spawnErrorText(int code) {
  switch (code) {
    case 2: return "File not found";
    case 7: return "Too big environment";
    case 8: return "Not executable file";
    case 12: return "Not enough memory";
    default: return "Insufficient DOS work space";
  }
}

// Runs a graphing program with the block's address: false when it ran and ended with 0, else
// true with the error code for the child-error step.
bool runGraphProgram(const std::string& program, const std::string& argument, std::uint8_t* b, int& code) {
  // The share has to span both the child's run and the reading of word 94, where the child leaves
  // its error code. Start failures are given codes 2 and 8 instead.
  platform::ArenaShare share;
  const int r = RunChild(program, argument);
  code = r == kChildNotFound ? 2 : r == kChildNotStarted ? 8 : get16(b + 94) & 0xFFFF;
  return r != 0;
}

// The child-error step: the state the road goes on with.
void childError(int code, const std::string& argument, std::uint8_t* b) {
  // These codes are reported here and end the loop in GrfStart, since kStateEnd has no program.
  // Other codes go through zog_err1.exe.
  if (code == 2 || code == 7 || code == 8 || code == 12) {
    GrfError(spawnErrorText(code));
    b[92] = kStateEnd;
    return;
  }
  // The next state is set before the error program runs: 600 to 699 lead to state 23
  // (zog_util.exe), the rest to state 9 (zog_lay.exe). For example, 65534 from a failed buffer
  // request gives 9.
  b[92] = code >= 600 && code <= 699 ? 23 : 9;
  platform::ArenaShare share;
  if (RunChild("zog_err1.exe", argument) < 0) {
    GrfError("Insufficient DOS work space");
    b[92] = kStateEnd;
  }
}

// Finds cgi.cfg for the device kit: its directory from CGIPATH, else asked. False after Esc.
bool findDeviceConfig(std::string& path) {
  const char* env = std::getenv("CGIPATH");
  std::string dir = env ? env : "";
  for (;;) {
    // An empty directory means the bare name, looked up in the current directory. Each failed try
    // asks again through CGIPTH, which replaces dir, until the file is found or the entry is given
    // up.
    std::string candidate = dir;
    if (!candidate.empty()) AddSlash(candidate);
    candidate += "cgi.cfg";
    if ((dir.empty() || platform::dos::isDirectory(dir)) && IsFile(candidate.c_str())) {
      path = candidate;
      return true;
    }
    if (CGIPTH(dir) != 0) return false;
  }
}

void writeName(std::uint8_t* area, const std::string& text) {
  std::memset(area, 0, 80);
  // At most 79 characters are copied, so the cleared area always keeps a closing zero.
  std::memcpy(area, text.data(), std::min<std::size_t>(text.size(), 79));
}

}  // namespace

// An empty result ends the loop in GrfStart; kStateEnd (4) gets it through the default. "reset" is
// no program but a mark that GrfStart handles itself.
std::string programForState(int state) {
  switch (state) {
    case 1: case 2: case 28: return "zog_see.exe";
    case 9: case 10: case 11: return "zog_lay.exe";
    case 22: return "reset";
    case 13: case 14: case 15: case 16: return "zog_grhe.exe";
    case 3: case 5: case 6: case 7: case 8: case 12: case 19: case 20: case 23: case 25:
    case 29: case 30:
      return "zog_util.exe";
    default: return "";
  }
}

// Tries each number once, starting at the counter and wrapping from 9999 to 0, and skips names
// already on disk. If all 10000 are taken, meta0000.cgm is returned although it exists.
std::string nextMetafileName() {
  for (int tries = 0; tries < 10000; ++tries) {
    char name[16];
    std::snprintf(name, sizeof name, "meta%04d.cgm", metafileCounter);
    metafileCounter = (metafileCounter + 1) % 10000;
    if (!platform::dos::exists(name)) return name;
  }
  return "meta0000.cgm";
}

void resetMetafileCounter() { metafileCounter = 0; }

void GrfError(const char* text) {
  BEEP(1);
  const std::string line = std::string(" ZOR:PLOTWEAVER ERROR: ") + text;
  DSPL21(line.c_str(), static_cast<int>(line.size()));
}

// Edits the path in a blank-filled field of 40 characters; a longer path is cut. On a non-zero
// result from the input line it returns -1 and leaves path unchanged.
int CGIPTH(std::string& path) {
  char field[41];
  std::memset(field, ' ', 40);
  field[40] = 0;
  std::memcpy(field, path.data(), std::min<std::size_t>(path.size(), 40));
  const int r = INPLIN(23, 5 + 24, 40, 40, 23, 5, 22, " Enter path to CGI.CFG", field, 0, 0, 0, "");
  if (r != 0) return -1;
  path = fieldName(field);
  return 0;
}

// Runs the graphing programs as a state machine: byte 92 names the next program, and each child
// changes it through the shared block. Returns 1 when the device or the buffer cannot be had,
// otherwise 0, also when the search for cgi.cfg is given up.
int GrfStart(std::uint8_t* b) {
  initialiseBlock(b, true);
  const Linear at = platform::arena().linearOf(b);
  char argument[16];
  // The children get the block's address as hexadecimal segment:offset with an offset below 16;
  // linear 0x12345 becomes "1234:5".
  std::snprintf(argument, sizeof argument, "%x:%x", at >> 4, at & 0xF);
  std::string config;
  if (platform::gsscgi::needsConfig()) {
    if (!findDeviceConfig(config)) {
      b[92] = kStateEnd;
      return 0;
    }
  }
  if (!platform::gsscgi::openDevice(config)) {
    GrfError("Insufficient DOS work space");
    return 1;
  }
  // MALLOC is asked in units of 16 bytes, so 2048 bytes are 128 units.
  const Linear buffer = MALLOC(kBufferBytes / 16);
  if (buffer == 0) {
    // The device is already open here, so this early return has to close it.
    platform::gsscgi::closeDevice();
    childError(-2 & 0xFFFF, argument, b);
    return 1;
  }
  putFar(b + 148, buffer);
  put16(b + 152, kBufferBytes);
  for (;;) {
    const int state = b[92];
    std::string program = programForState(state);
    // State 22 clears all ten series and goes on as state 10 in the same pass, without starting a
    // child for the reset.
    if (program == "reset") {
      for (int k = 1; k <= kSeriesCount; ++k) SERRST(k);
      b[92] = 10;
      program = "zog_lay.exe";
    }
    if (program.empty()) break;
    if (program == "zog_see.exe") {
      // Each drawing run gets a fresh metafile name, which must be in the name area before the
      // child starts.
      writeName(GRFAREA().nameArea, nextMetafileName());
      platform::gsscgi::prepareOutput();
    }
    // Read after the reset step, so that the comparison below uses the state the child was really
    // given.
    const int before = b[92];
    int code = 0;
    const bool failed = runGraphProgram(program, argument, b, code);
    // Undoes prepareOutput whether or not the child failed, before any error program runs.
    if (program == "zog_see.exe") platform::gsscgi::restoreState();
    if (failed) {
      // childError has set the state to go on with, so the unchanged-state test is not applied
      // after a failure.
      childError(code, argument, b);
    } else if (b[92] == before) {
      break;  // a child that leaves its own state would run for ever
    }
  }
  platform::gsscgi::closeDevice();
  platform::arena().release(buffer);
  // The buffer has been released, so the block must not keep its address.
  put32(b + 148, 0);
  return 0;
}

// Built once, on the first call, and 400 bytes long. The fields stand without tags, so their order
// and widths must match the reads in loadProfile exactly; change both together.
const std::vector<std::uint8_t>& defaultProfile() {
  static const std::vector<std::uint8_t> image = [] {
    std::vector<std::uint8_t> v;
    auto bytes = [&](std::initializer_list<int> list) {
      for (int x : list) v.push_back(static_cast<std::uint8_t>(x));
    };
    auto real = [&](float x) {
      std::uint8_t p[4];
      putF4(p, x);
      v.insert(v.end(), p, p + 4);
    };
    bytes({0x05, 0x05, 0x03, 0x03, 'G'});  // signature and block kind
    bytes({1, 1, 0, 0});                    // block 22-25: frame on, legend on, two spare flags
    real(1.0f);                             // block 130-133: the character scale
    for (int r = 0; r < kTextRecords; ++r) {
      bytes({1, r < 3 ? 15 : 7, 1});        // text font, colour (titles bright), shown
      real(r < 3 ? 1.2f : 1.0f);            // text size
    }
    bytes({0, 0});                          // options: screen output, spare
    for (float x : {0.0f, 0.0f, 1.0f, 1.0f}) real(x);  // the plot window: left, bottom, right, top
    bytes({1, 1});                          // axis record 0-1: both axes drawn
    bytes({7, 7});                          // axis record 2-3: axis colours
    for (int g = 0; g < 4; ++g) bytes({1, 1, 7, 0, 0, 1, 1, 1});  // tick marks, labels, colour, grid off
    bytes({0, 0, 0, 2});                    // axis record 230-233: label placement
    bytes({kSeriesCount});                  // series count
    for (int k = 0; k < kSeriesCount; ++k) {
      real(1.0f);                           // series 22: line width
      // Styles run 1 to 6 and start over: series index 5 gets 6, index 6 gets 1.
      real(static_cast<float>(k % 6 + 1));  // series 52: marker style
      bytes({k % 15 + 1});                  // series 67: colour
      real(1.0f);                           // series 68: marker size
      real(0.0f);                           // series 72: line style
      real(static_cast<float>(k % 8));      // series 76: fill pattern
      real(0.0f);                           // series 80: spare
      bytes({0, 0, 0, 0});                  // series 84: spare
    }
    bytes({'0'});                           // the closing byte
    return v;
  }();
  return image;
}

// Fills only what the graph left unset, so the builder's values win over the profile. Returns 603
// for an image that is too short, 604 for a wrong signature or block kind, else 0. Fields read
// before a short end stay filled.
int loadProfile(const std::vector<std::uint8_t>& image, std::uint8_t* b) {
  if (image.size() < 5) return 603;
  if (std::memcmp(image.data(), kProfileSignature, 4) != 0 || image[4] != 'G') return 604;
  ProfileReader r{image, 5};
  for (int i = 22; i <= 25; ++i) r.into(b + i, 1);
  r.into(b + 130, 4);
  for (int t = 0; t < kTextRecords; ++t) {
    std::uint8_t* rec = farRecord(b + 26 + 4 * t, kTextBytes);
    // The file order is offsets 0, 1, 6 and then the real at 2, not the order within the record.
    r.into(rec ? rec + 0 : nullptr, 1);
    r.into(rec ? rec + 1 : nullptr, 1);
    r.into(rec ? rec + 6 : nullptr, 1);
    r.into(rec ? rec + 2 : nullptr, 4);
  }
  std::uint8_t* option = farRecord(b + 84, kOptionBytes);
  r.into(option, 1);
  // A null field skips the spare byte and keeps the cursor in step.
  r.into(nullptr, 1);
  for (int i = 0; i < 4; ++i) r.into(option ? option + 2 + 4 * i : nullptr, 4);
  std::uint8_t* axis = farRecord(b + 164, kAxisBytes);
  auto field = [&](int offset) { return axis ? axis + offset : nullptr; };
  r.into(field(0), 1);
  r.into(field(1), 1);
  r.into(field(2), 1);
  r.into(field(3), 1);
  // Four groups of eight flags lie 14 bytes apart: offset 4 becomes 18, 32 and 46.
  for (int g = 0; g < 4; ++g)
    for (int offset : {4, 5, 6, 10, 11, 14, 15, 16}) r.into(field(offset + 14 * g), 1);
  for (int i = 230; i <= 233; ++i) r.into(field(i), 1);
  r.into(b + 124, 1);
  // The count is the profile's only if the graph set none. With a count of 3, three blocks of 25
  // bytes are read and the remaining ones ignored.
  const int series = std::min<int>(b[124], kSeriesCount);
  for (int k = 0; k < series; ++k) {
    std::uint8_t* s = farRecord(b + 264 + 4 * k, kSeriesBytes);
    auto at = [&](int offset) { return s ? s + offset : nullptr; };
    r.into(at(22), 4);
    r.into(at(52), 4);
    r.into(at(67), 1);
    for (int offset : {68, 72, 76, 80, 84}) r.into(at(offset), 4);
  }
  r.into(nullptr, 1);
  return r.shortRead ? 603 : 0;
}

// Gathers the scattered records into one value for the file writer. A record whose pointer leads
// nowhere is skipped, and its part of the Graph stays as constructed.
zogfil::Graph graphOfBlock(const std::uint8_t* b) {
  zogfil::Graph g;
  auto copy = [](auto& to, const std::uint8_t* from) {
    if (from) std::memcpy(to.data(), from, to.size());
  };
  g.kind = b[1];
  copy(g.head, b);
  for (int t = 0; t < kTextRecords; ++t) copy(g.text[static_cast<std::size_t>(t)], farRecord(b + 26 + 4 * t, kTextBytes));
  copy(g.option, farRecord(b + 84, kOptionBytes));
  copy(g.seriesWord, b + 124);
  g.byte129 = b[129];
  copy(g.word130, b + 130);
  g.byte134 = b[134];
  g.byte135 = b[135];
  g.byte156 = b[156];
  // The mask keeps the count between 0 and 65535. initialiseBlock sets this word to 0, so on the
  // viewer road no such records are copied.
  const int records20 = get16(b + 158) & 0xFFFF;
  const std::uint8_t* twenty = farRecord(b + 160, static_cast<std::uint32_t>(20 * records20));
  for (int i = 0; twenty && i < records20; ++i) {
    std::array<std::uint8_t, 20> rec{};
    std::memcpy(rec.data(), twenty + 20 * i, 20);
    g.records20.push_back(rec);
  }
  const std::uint8_t* axis = farRecord(b + 164, kAxisBytes);
  copy(g.axis, axis);
  const int groups[3] = {172, 176, 184};
  for (int i = 0; i < 3; ++i)
    copy(g.axisGroups[static_cast<std::size_t>(i)], axis ? farRecord(axis + groups[i], kAxisGroupBytes) : nullptr);
  const int series = std::min<int>(b[124], kSeriesCount);
  for (int k = 0; k < series; ++k) {
    zogfil::Series out;
    const std::uint8_t* s = farRecord(b + 264 + 4 * k, kSeriesBytes);
    if (s) std::memcpy(out.record.data(), s, kSeriesBytes);
    // The points from the chain of point lists and chunks (link, counts, pairs).
    int left = s ? get16(s + 28) & 0xFFFF : 0;
    // The series record holds the total at 28 and the first link at 34. With 25 points in chunks
    // of 10, the loop takes 10, 10 and 5.
    const std::uint8_t* link = s ? s + 34 : nullptr;
    while (link && left > 0) {
      const std::uint8_t* head = farRecord(link, 8);
      if (!head) break;
      // The 8-byte head is checked first, because its count is needed to size the check of the
      // pairs. An empty list stops the walk, and since left shrinks each round, even a circular
      // chain ends.
      const int take = std::min(left, get16(head + 4) & 0xFFFF);
      const std::uint8_t* pairs = farRecord(link, static_cast<std::uint32_t>(8 + 8 * take));
      if (!pairs || take <= 0) break;
      for (int i = 0; i < 2 * take; ++i) out.points.push_back(getF4(pairs + 8 + 4 * i));
      left -= take;
      link = head;  // a list's first 4 bytes point to the next one
    }
    g.series.push_back(std::move(out));
  }
  return g;
}

std::vector<std::uint8_t> graphFileImage(const std::uint8_t* b) { return zogfil::write(graphOfBlock(b)); }

// The road without resident graphing programs: completes the block from the profile, writes it as
// a graph file and starts the viewer on it. A missing profile is first created from
// defaultProfile.
void GrfViewer(std::uint8_t* b) {
  initialiseBlock(b, false);
  if (!platform::dos::exists(kProfile)) {
    if (writeWholeFile(kProfile, defaultProfile()) != 0) {
      GrfError(" profile create ");
      return;
    }
  }
  std::vector<std::uint8_t> image;
  int error = 0;
  const int h = platform::dos::open(kProfile, 0, error);
  if (h >= 0) {
    std::uint8_t chunk[512];
    for (;;) {
      const std::uint32_t n = platform::dos::read(h, chunk, sizeof chunk, error);
      image.insert(image.end(), chunk, chunk + n);
      // A short read marks the end of the file. Reading also stops once more than 4096 bytes are
      // held, far above the 400 of the default profile.
      if (n < sizeof chunk || error != 0 || image.size() > 4096) break;
    }
    platform::dos::close(h, error);
  }
  if (h < 0 || loadProfile(image, b) != 0) {
    GrfError(" profiler load ");
    return;
  }
  setGraphFileName(b, kGraphFile);
  // State and file name are set before graphFileImage reads the block.
  b[92] = kStateDraw;
  if (writeWholeFile(kGraphFile, graphFileImage(b)) != 0) {
    GrfError(" load impossible ");
    return;
  }
  const int mode = get16(b + 106);
  // Word 106 chooses the viewer's switch: 1 gives /8, 3 gives /9, and any other value /7.
  const char* option = mode == 1 ? "/8" : mode == 3 ? "/9" : "/7";
  SetSwapDir();
  if (RunChildWith("view_n.exe", {kGraphFile, option}) < 0) GrfError(" load impossible ");
  // The graph file only carries the data to the viewer, so it is removed even when the viewer did
  // not start.
  platform::dos::remove(kGraphFile);
}

// Mode 1 forces the viewer and mode 2 the graphing programs; mode 0 decides by free memory. At 16
// bytes a unit, 9375 units are exactly 150000 bytes and still go to the viewer, 9376 do not. Other
// modes draw nothing.
void GrfHandOff(std::uint8_t* b) {
  const int mode = JULPRN().spawnMode;
  const std::uint32_t free = MSIZE(0) * 16u;
  if (mode == 1 || (mode == 0 && free <= kLowMemory))
    GrfViewer(b);
  else if (mode == 2 || mode == 0)
    GrfStart(b);
}

}  // namespace zor::basic
