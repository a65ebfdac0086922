// The hand-off of a graph block to the graphing programs outside the suite. The children road
// runs zog_see, zog_lay, zog_grhe and zog_util in turn as the block's state says, each given
// the block's address "%x:%x" (segment:offset); the arena is shared with the child (see
// platform/arena.h), so the child edits the block in place. The low-memory road writes the graph
// to "LASTPLOT.ZOG" with the profile "config.gra" and starts view_n on it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/zogfil.h"

namespace zor::basic {

// Chooses the road by the spawn mode and free memory, and runs it.
void GrfHandOff(std::uint8_t* block);
// Initialises the fixed fields and runs the state machine: 0 after the end state, 1 when the
// set-up failed.
int GrfStart(std::uint8_t* block);
// The low-memory road.
void GrfViewer(std::uint8_t* block);
// Beeps and shows " ZOR:PLOTWEAVER ERROR: " and the text on the last line.
void GrfError(const char* text);
// " Enter path to CGI.CFG: ": 0 with the path, -1 after Esc.
int CGIPTH(std::string& path);

// The program that runs next for a state, "" for the end (and for states that name none), and
// "reset" for state 22.
std::string programForState(int state);
// The next free metafile name "meta%04d.cgm" from the counter kept across calls.
std::string nextMetafileName();
void resetMetafileCounter();

// The profile's fixed default image (440 bytes).
const std::vector<std::uint8_t>& defaultProfile();
// Loads a profile image into the block's unset fields: 0, or 603 (short), 604 (signature).
int loadProfile(const std::vector<std::uint8_t>& image, std::uint8_t* block);
// The graph in the block as a graph-data file, and that file's bytes.
zogfil::Graph graphOfBlock(const std::uint8_t* block);
std::vector<std::uint8_t> graphFileImage(const std::uint8_t* block);

}  // namespace zor::basic
