// The graphics step's screens: the selection screen, the device lists, the choice of a
// class's default device and the printer and plotter settings.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "companions/install/graphics.h"
#include "companions/install/install.h"
#include "library/scrutil.h"
#include "library/viewsvc.h"
#include "library/windows.h"
#include "library/zorblk.h"

namespace zor::install {

namespace {

// Runs the dialogue in which the user picks devices, a default for each class, printer and plotter
// settings and the two kit directories. SelectHrdw is the main loop: it repaints the screen, reads
// a key and hands over to SelectDevice or ExtSettings. SelectDevice marks devices and then calls
// ChooseMain, which may ask for the default through SelectItem. The results live in the shared
// state behind graphics() and inst(), which is edited in place as keys arrive. Each box saves the
// screen beneath it when it opens and must be closed by one RETRSC on every way out.
constexpr int kCheck = 251;
// GetKey gives these keys as negative numbers, so they cannot collide with characters, which are
// positive.
constexpr int kUp = -72, kDown = -80, kLeft = -75, kRight = -77;

// Indexed by screen: 0 the selection screen, 1 a device list, 2 the choice of a default, 3 the
// settings box.
const char* const kHints[4] = {" <space>-edit/enter  <cr>-accept  <esc>-abort ",
                               " <space>-select/deselect  <cr>-accept  <esc>-abandon ",
                               " <cr>-accept  <esc>-return ",
                               " <space>-toggle  <cr>-accept  <esc>-abandon "};
// Indexed by device class, so the order here and in kDefaultTitles must match the class numbers.
const char* const kSelectTitles[4] = {" SELECT VIDEO CARD(S) ", " SELECT PRINTER(S) ", " SELECT PLOTTER(S) ",
                                      " SELECT METAFILE(S) "};
const char* const kDefaultTitles[4] = {" SELECT DEFAULT CARD ", " SELECT DEFAULT PRINTER ", " SELECT DEFAULT PLOTTER ",
                                       " SELECT DEFAULT METAFILE "};

// The result is in table order, and the lists on screen show it in that order.
std::vector<int> devicesOf(int deviceClass) {
  std::vector<int> list;
  for (int d = 0; d < kDevices; ++d)
    if (deviceClassOf(d) == deviceClass) list.push_back(d);
  return list;
}

std::vector<int> selectedOf(int deviceClass) {
  std::vector<int> list;
  for (int d : devicesOf(deviceClass))
    if (graphics().selected[static_cast<std::size_t>(d)]) list.push_back(d);
  return list;
}

// Pads or cuts to exactly the width, so that a shorter text wipes out what a longer one left on
// the screen.
std::string fitted(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// A framed box whose title stands in reverse in its top border; the screen under it is saved.
void boxTitle(int row, int column, int width, const std::string& title) {
  // Two cells are kept back for the corners. The lower bound of 0 matters because a negative width
  // would turn into a huge unsigned length.
  std::string shown = title.substr(0, static_cast<std::size_t>(std::max(width - 2, 0)));
  reverseText(row, column + (width - static_cast<int>(shown.size())) / 2, shown);
}

void openBox(int row, int column, int width, int height, const std::string& title) {
  // The save must come before the area is cleared, or RETRSC would bring back a blank patch.
  PUSHSC(row, column, width, height);
  SETATT(ATTRIB()[1]);
  CLSSUB(row, column, width, height);
  CADRE(row, column, width, height, 1);
  boxTitle(row, column, width, title);
}

// Screen columns count from 1: a box of width 40 starts at 40 / 2 + 1 = 21.
int centred(int width) { return (80 - width) / 2 + 1; }

// A list of names in a box on row 2: the index chosen with Enter, or -1 after Esc.
int SelectItem(const std::vector<std::string>& names, const std::string& title) {
  // Starting from the title's length keeps the title whole when all the names are shorter. The
  // list must hold at least one name; ChooseMain calls this only with two or more.
  std::size_t longest = title.size();
  for (const auto& n : names) longest = std::max(longest, n.size());
  const int count = static_cast<int>(names.size());
  const int width = static_cast<int>(longest) + 4;
  const int height = std::min(count + 2, LINEND(0) - 2);
  const int visible = height - 2, column = centred(width);
  openBox(2, column, width, height, title);
  DrawBottomLn(kHints[2]);
  int current = 0, first = 0;
  for (;;) {
    // Scrolls only as far as needed to keep the current line in view. With 10 visible lines and
    // current moving from 9 to 10, the lower bound becomes 1 and the list moves up by one.
    first = std::clamp(first, std::max(current - visible + 1, 0), current);
    for (int r = 0; r < visible; ++r) {
      int i = first + r;
      std::string text = fitted(i < count ? " " + names[static_cast<std::size_t>(i)] : "", longest + 2);
      if (i == current) reverseText(3 + r, column + 1, text);
      else writeText(3 + r, column + 1, text);
    }
    int key = GetKey();
    if (key == kUp) current = std::max(current - 1, 0);
    else if (key == kDown) current = std::min(current + 1, count - 1);
    else if (key == 13 || key == 27) {
      RETRSC();
      return key == 13 ? current : -1;
    }
  }
}

// One device's settings: a column per setting group, Space steps the current one.
void SetOptions(int d) {
  // The driver must have at least one setting group, since the arrow keys take a remainder by the
  // number of groups. ExtSettings sees to that.
  const Driver& drv = driver(device(d).driver);
  // A reference into the shared state: each Space takes effect at once, which is why Esc needs the
  // copy made next.
  auto& values = graphics().settings[static_cast<std::size_t>(d)];
  const auto kept = values;
  const int groups = static_cast<int>(drv.settings.size());
  std::vector<int> starts;
  // Each column takes its label plus 3 cells, after one cell for the left frame. For HPGLPLTR the
  // labels of 11, 9 and 8 letters give starts of 1, 15 and 27 and a width of 38.
  int width = 1;
  for (const SettingGroup* g : drv.settings) {
    starts.push_back(width);
    width += static_cast<int>(std::strlen(g->label)) + 3;
  }
  const int column = centred(width);
  openBox(10, column, width, 5, std::string(" ") + device(d).name + " ");
  HLINE(195, 196, 180, 12, column, width);
  for (int k = 1; k < groups; ++k) {
    const int at = column + starts[static_cast<std::size_t>(k)] - 1;
    // One glyph for each of the five rows: a tee in the top border, a bar beside the label, a
    // cross on the middle rule, a bar beside the value and a tee in the bottom border.
    const int glyphs[5] = {194, 179, 197, 179, 193};
    for (int r = 0; r < 5; ++r) CUPCH(10 + r, at, glyphs[r]);
  }
  // Drawn a second time because the column dividers have just written over the top border, where
  // the title stands.
  boxTitle(10, column, width, std::string(" ") + device(d).name + " ");
  DrawBottomLn(kHints[3]);
  int current = 0;
  for (;;) {
    for (int k = 0; k < groups; ++k) {
      const SettingGroup& g = *drv.settings[static_cast<std::size_t>(k)];
      const int at = column + starts[static_cast<std::size_t>(k)] + 1;
      const std::size_t room = std::strlen(g.label) + 1;
      writeText(11, at, g.label);
      std::string value = fitted(g.values[static_cast<std::size_t>(values[static_cast<std::size_t>(k)])], room);
      if (k == current) reverseText(13, at, value);
      else writeText(13, at, value);
    }
    int key = GetKey();
    if (key == kRight) current = (current + 1) % groups;
    else if (key == kLeft) current = (current + groups - 1) % groups;
    else if (key == ' ') {
      auto& v = values[static_cast<std::size_t>(current)];
      // Wraps to the first value after the last: with 150, 300, 75 the index runs 0, 1, 2 and back
      // to 0.
      v = (v + 1) % static_cast<int>(drv.settings[static_cast<std::size_t>(current)]->values.size());
    } else if (key == 13 || key == 27) {
      if (key == 27) values = kept;
      RETRSC();
      return;
    }
  }
}

std::string defaultName(int deviceClass) {
  int d = inst().graphicsDefaults[deviceClass];
  return d >= 0 ? device(d).name : "not selected";
}

bool anySelected(int deviceClass) { return !selectedOf(deviceClass).empty(); }

}  // namespace

void DsplHrdwFrame() {
  DsplGenFrame(14, " ZOR:GRAPHICS DRIVERS SELECTION ", 24);
  DrawBottomLn(kHints[0]);
  static const char* const kText[12] = {
      "ZOR draws its graphs through the graphics kit: its drivers go into the",
      "drivers directory and its fonts into the fonts directory below; the file",
      "cgi.cfg in the ZOR program directory tells the kit which devices you use.",
      "",
      "Choose your video card, and your printers, plotters and metafile types:",
      "<space> marks or unmarks a device in its list, <enter> accepts the list.",
      "When you mark more than one device of a kind, you are asked which one is",
      "the default; the others stay in cgi.cfg as comment lines to switch to.",
      "e and x set the paper, resolution and port of the chosen printers and",
      "plotters.  Without a printer, output goes to the file output.dat.",
      "For devices that are not in the lists, ask your dealer for a driver of",
      "the graphics kit.",
  };
  // Twelve lines from row 2 end on row 13, right above the separator on row 14.
  for (int i = 0; i < 12; ++i) writeText(2 + i, 4, kText[i]);
}

// Returns 0 once a default is set and 1 after Esc. Esc does not bring back the earlier marks: it
// clears the whole class and its default.
int SelectDevice(int deviceClass) {
  auto& g = graphics();
  const std::vector<int> list = devicesOf(deviceClass);
  const int count = static_cast<int>(list.size());
  std::size_t longest = 0;
  for (int d : list) longest = std::max(longest, std::strlen(device(d).name));
  // The 7 extra cells are two for the frame, three for blank, tick and cursor, and two of padding
  // after the longest name.
  const int width = static_cast<int>(longest) + 7;
  const int height = std::min(count + 3, LINEND(0) - 2);
  const int visible = height - 3, column = centred(width);
  // Kept outside the outer loop, so that the list reopens at the same place when the user backs
  // out of choosing a default.
  int current = 0, first = 0;
  for (;;) {
    openBox(2, column, width, height, kSelectTitles[deviceClass]);
    DrawBottomLn(kHints[1]);
    for (;;) {
      first = std::clamp(first, std::max(current - visible + 1, 0), current);
      for (int r = 0; r < visible; ++r) {
        const int i = first + r;
        const int row = 3 + r;
        if (i >= count) {
          writeText(row, column + 1, std::string(static_cast<std::size_t>(width - 2), ' '));
          continue;
        }
        const int d = list[static_cast<std::size_t>(i)];
        writeText(row, column + 1, " ");
        CUPCH(row, column + 2, g.selected[static_cast<std::size_t>(d)] ? kCheck : ' ');
        // Only this one cell is shown in reverse as the cursor; the name itself keeps its normal
        // colours.
        if (i == current) CLSATT(row, column + 3, 1, 1, INVERS(ATTRIB()[1]));
        else CUPCH(row, column + 3, ' ');
        writeText(row, column + 4, fitted(device(d).name, static_cast<std::size_t>(width - 5)));
      }
      int key = GetKey();
      if (key == kUp) current = std::max(current - 1, 0);
      else if (key == kDown) current = std::min(current + 1, count - 1);
      else if (key == ' ') g.selected[static_cast<std::size_t>(list[static_cast<std::size_t>(current)])] ^= true;
      else if (key == 27) {
        for (int d : list) g.selected[static_cast<std::size_t>(d)] = false;
        inst().graphicsDefaults[deviceClass] = -1;
        RETRSC();
        return 1;
      } else if (key == 13) {
        std::vector<int> picked = selectedOf(deviceClass);
        // The check waits for Enter, so more may be marked meanwhile. The box is still open here,
        // so continue goes back to the key loop without reopening it.
        if (static_cast<int>(picked.size()) > kMaxSelected) {
          message(" You may select at most 5 devices.");
          continue;
        }
        // Enter with nothing marked takes the device under the cursor, so ChooseMain below does
        // not get an empty list.
        if (picked.empty()) g.selected[static_cast<std::size_t>(list[static_cast<std::size_t>(current)])] = true;
        break;
      }
    }
    RETRSC();
    // The marks are read again because picked may be out of date after the line that marks the
    // current device. A result of 1 means Esc in the default list, and the device list then opens
    // again with its marks intact.
    if (ChooseMain(selectedOf(deviceClass), deviceClass) == 0) return 0;
  }
}

int ChooseMain(const std::vector<int>& devices, int deviceClass) {
  if (devices.empty()) return 1;
  // A single device becomes the default without a question.
  int pick = 0;
  if (devices.size() > 1) {
    std::vector<std::string> names;
    for (int d : devices) names.emplace_back(device(d).name);
    pick = SelectItem(names, kDefaultTitles[deviceClass]);
    if (pick < 0) return 1;
  }
  // The name chosen, looked up among the devices of the class.
  const char* name = device(devices[static_cast<std::size_t>(pick)]).name;
  for (int d : devicesOf(deviceClass))
    if (std::strcmp(device(d).name, name) == 0) {
      inst().graphicsDefaults[deviceClass] = static_cast<std::int16_t>(d);
      break;
    }
  return 0;
}

void ExtSettings(int deviceClass) {
  // Goes by the marks and not by the class default, one box after another. Devices whose driver
  // has no groups, such as the QMS Colorgrafix 100, are passed over. Esc in one box undoes that
  // device only and the next box still opens.
  for (int d : selectedOf(deviceClass))
    if (!driver(device(d).driver).settings.empty()) SetOptions(d);
}

// Returns 0 when the choices are accepted and the directories exist, or 1 when the user confirms
// leaving the installer.
int SelectHrdw() {
  auto& g = graphics();
  static const char* const kOptions[8] = {"d - Drivers directory:", "f - Fonts directory:", "v - Video card:",
                                          "p - Printer:", "t - ploTTer:", "m - Metafile:",
                                          "e - Extended printer settings", "x - eXtended plotter settings"};
  // The place of a letter is the number of its option, so this must keep the order of kOptions.
  const char letters[] = "dfvptmex";
  int current = 0;
  for (;;) {
    DsplHrdwFrame();
    const std::string values[6] = {g.driversDir, g.fontsDir, defaultName(kVideo), defaultName(kPrinter),
                                   defaultName(kPlotter), defaultName(kMetafile)};
    for (int i = 0; i < 8; ++i) {
      if (i == current) reverseText(16 + i, 4, kOptions[i]);
      else writeText(16 + i, 4, kOptions[i]);
      if (i < 6) writeText(16 + i, 28, fitted(values[i], 50));
    }
    int key = GetKey();
    int act = -1;
    if (key == ' ') act = current;
    else if (key == kUp) current = (current + 7) % 8;
    else if (key == kDown) current = (current + 1) % 8;
    else if (key == 27) {
      if (ExitInstall() == 1) return 1;
    } else if (key == 13) {
      // The checks run in order and each failure returns to the screen with the choices kept. The
      // directories are made only after the user has confirmed.
      if (!anySelected(kVideo)) {
        message(" Select at least one video card.");
        continue;
      }
      if (askYesNo(" O.K.?") != 1) continue;
      // Changes the stored path itself, so later users of the directories also see it without the
      // trailing slash.
      RemoveSlash(g.driversDir);
      RemoveSlash(g.fontsDir);
      if (MakeDirec(g.driversDir)) {
        message(" Cannot create GSS drivers directory.");
        continue;
      }
      if (MakeDirec(g.fontsDir)) {
        message(" Cannot create GSS fonts directory.");
        continue;
      }
      if (inst().graphicsDefaults[kPrinter] < 0) SelectFakePrinter();
      return 0;
    } else if (key > 0 && key < 256) {
      // A letter both moves the cursor and starts its option, while the arrows only move. The
      // lower bound on key keeps 0 out, which strchr would match at the end of the string.
      const char* hit = std::strchr(letters, std::tolower(key));
      if (hit && *hit) act = current = static_cast<int>(hit - letters);
    }
    switch (act) {
      case 0:
      case 1: {
        std::string& dir = act == 0 ? g.driversDir : g.fontsDir;
        std::string text = fitted(dir, 40);
        // Ending the edit with anything but Enter leaves the old directory as it was.
        if (ToolEditLine(true, 16 + act, 28, 40, text) != 13) break;
        // For a text of blanks only, the search gives npos, and npos + 1 wraps to 0, so everything
        // is erased. The test for an empty text then keeps the old directory.
        text.erase(text.find_last_not_of(' ') + 1);
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!text.empty()) dir = text;
        break;
      }
      // Options 2 to 5 stand in the order of the device classes, so subtracting 2 gives the class:
      // 3, the printer, becomes 1.
      case 2: case 3: case 4: case 5: SelectDevice(act - 2); break;
      case 6: ExtSettings(kPrinter); break;
      case 7: ExtSettings(kPlotter); break;
      default: break;
    }
  }
}

}  // namespace zor::install
