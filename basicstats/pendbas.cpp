// Least forms of the module's pieces built elsewhere (see pendbas.h).
#include "basicstats/pendbas.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "basicstats/resbrw.h"
#include "basicstats/selrec.h"
#include "basicstats/specsc.h"
#include "library/editln.h"
#include "library/expcmp.h"
#include "library/msgs.h"
#include "library/noecho.h"
#include "library/scrutil.h"
#include "library/windows.h"
#include "library/zorblk.h"
#include "library/zorfil.h"

namespace zor::basic {
namespace {

// The module's tables extend the library's: its 24 messages and 10 questions come first.
constexpr const char* kMessagesFrom25[9] = {
    " 25",
    " Max no. of variables is 250; select single precision. ",
    " First select an independent variable.",
    " Select two different codes. ",
    " WARNING: Independent variable in dependent variable list.",
    " Select at least 2 variables. ",
    " No valid cases in this subset. ",
    " Zero variance; for more info repeat analysis in single precision.",
    " There are no valid cases in the file.",
};
constexpr const char* kQuestion11 = " Will you save correlation matrix";

zorfil::DataFile& openFile() {
  static zorfil::DataFile file;
  return file;
}

std::string fileName() {
  const char* n = ZOR().dataFileName;
  return std::string(n, static_cast<std::size_t>(LastChar(n, 41)));
}

// Reads the named data file into the panel's facts: true when it is a usable raw data file.
bool checkNamedFile() {
  auto& pf = panelFile();
  auto& file = openFile();
  pf = PanelFile{};
  file = zorfil::DataFile{};
  std::string name = fileName();
  if (name.empty()) return false;
  if (auto error = zorfil::readFile(name, file)) {
    msgs21(error.fault == zorfil::Fault::Io ? 2 : 3);
    return false;
  }
  if (file.kind != zorfil::Kind::RAWDAT) {
    msgs21(3);
    return false;
  }
  pf.checked = true;
  pf.variables = static_cast<int>(file.variables.size());
  pf.width = file.width;
  pf.cases = file.cases;
  pf.headerText = zorfil::padded(file.headerText, 80);
  for (int i = 0; i < pf.variables; ++i) {
    const auto& var = file.variables[static_cast<std::size_t>(i)];
    pf.names.push_back(zorfil::padded(var.name, 8));
    pf.longLabels.push_back(var.longLabel);
    pf.missing.emplace_back(var.missing.bytes(), var.missing.bytes() + file.width);
    const auto& table = var.sharedTable > 0
                            ? file.variables[static_cast<std::size_t>(var.sharedTable - 1)].textValues
                            : var.textValues;
    std::vector<std::pair<std::uint32_t, std::string>> texts;
    for (const auto& t : table)
      texts.emplace_back(static_cast<std::uint32_t>(t.code.bits()), zorfil::padded(t.text, 8));
    pf.textValues.push_back(std::move(texts));
  }
  return true;
}

void dropFile() {
  panelFile() = PanelFile{};
  openFile() = zorfil::DataFile{};
  ZOR().dataFileState = 1;
  WGHT().on[0] = WGHT().on[1] = 0;
}

ExprContext conditionContext() {
  ExprContext context;
  context.width = panelFile().width;
  context.textValues = [](int variable, std::vector<TextValue>& out) {
    const auto& pf = panelFile();
    if (variable < 1 || variable > pf.variables) return 1;
    const auto& table = pf.textValues[static_cast<std::size_t>(variable - 1)];
    if (table.empty()) return 1;
    out.clear();
    for (const auto& [bits, text] : table) {
      TextValue t{bits, {}};
      std::memcpy(t.text, text.data(), 8);
      out.push_back(t);
    }
    return 0;
  };
  return context;
}

// F8: switches a condition off, or edits one and switches it on.
void caseSelection() {
  auto& z = ZOR();
  if (!panelFile().checked) {
    BEEP(1);
    msgs21(7);
    return;
  }
  if (z.selectionState == 3) {
    z.selectionState = 2;
    return;
  }
  INCLUD& block = includ();
  block.mode = kExprEdit;
  if (EDEXPR(panelFile().variables, conditionContext(), block) == 0) z.selectionState = 3;
}

class MemoryCases : public CaseSource {
 public:
  int width() const override { return openFile().width; }
  std::int32_t caseCount() const override { return openFile().cases; }
  void DATRWD() override {}
  int RDCASE(std::int32_t caseno, CaseRecord& rec) override {
    const auto& file = openFile();
    int w = file.width;
    int v = static_cast<int>(file.variables.size());
    buffer_.assign(static_cast<std::size_t>((v + 1) * w), 0);
    if (w == 8) {
      double n = caseno;
      std::memcpy(buffer_.data(), &n, 8);
    } else {
      float n = static_cast<float>(caseno);
      std::memcpy(buffer_.data(), &n, 4);
    }
    for (int j = 0; j < v; ++j) {
      zorfil::Value x = file.value(caseno, j + 1);
      std::memcpy(buffer_.data() + (j + 1) * w, x.bytes(), static_cast<std::size_t>(w));
    }
    rec.values = buffer_.data() + w;
    rec.w4 = 1.0f;
    rec.w8 = 1.0;
    if (ZOR().selectionState == 3 && SELEVL(includ().rec, w, buffer_) != 0) return 1;
    const auto& g = WGHT();
    if (g.on[0] && g.variable >= 1 && g.variable <= v) {
      zorfil::Value x = file.value(caseno, g.variable);
      if (x.specialCode() != 0 || x.isInvalid()) return 1;
      double weight = x.toDouble();
      if (!(weight > 0)) return 1;
      rec.w8 = weight;
      rec.w4 = static_cast<float>(weight);
    }
    return 0;
  }

 private:
  std::vector<std::uint8_t> buffer_;
};

}  // namespace

const char* panelMessage(int n) {
  if (n >= 1 && n <= 24) return messageText(n);
  return n >= 25 && n <= 33 ? kMessagesFrom25[n - 25] : "";
}
const char* panelQuestion(int n) {
  if (n >= 1 && n <= 10) return questionText(n);
  return n == 11 ? kQuestion11 : "";
}

void installPanelMessages() {
  MessageRoute route;
  route.message = [](int n) {
    const char* text = panelMessage(n);
    DSPL21(text, static_cast<int>(std::strlen(text)));
  };
  route.question = [](int n) {
    char question[90];
    std::snprintf(question, sizeof question, "%s? (Y/N)", panelQuestion(n));
    return ASKYES(question, static_cast<int>(std::strlen(question)));
  };
  setMessageRoute(route);
}

void showStrip() {
  auto& z = ZOR();
  NORMAL();
  CLEARX(20, 2, 78);
  std::string name = fileName();
  if (name.empty()) name = "(none)";
  name.resize(std::min<std::size_t>(name.size(), 22));
  SETTT2();
  CUPST(20, 3, static_cast<int>(name.size()), name.c_str());
  WGTITM(20, 27, false);
  SETTT2();
  const char* out = z.outputDest == 2 ? "DISK" : z.outputDest == 3 ? "ON  " : "OFF ";
  CUPST(20, 45, 4, out);
  CUPST(20, 62, 3, z.selectionState == 3 ? "ON " : "OFF");
  NORMAL();
}

int DATFIL(std::uint16_t key) {
  auto& z = ZOR();
  int changed = 0;
  if (key == 0) {
    if (z.dataFileState == 2) {
      if (checkNamedFile()) z.dataFileState = 3;
      else dropFile();
    }
  } else {
    switch (fkeyItem(key, 0x83)) {
      case 1: {
        char field[41];
        std::memcpy(field, z.dataFileName, 41);
        PUSHSC(22, 1, 80, 3);
        int result = INPLIN(23, 19, 40, 40, 23, 3, 14, "Data file name", field, 0, 0, 0, "");
        RETRSC();
        if (result == 0) {
          std::memcpy(z.dataFileName, field, 41);
          z.dataFileState = 2;
          if (checkNamedFile()) z.dataFileState = 3;
          else dropFile();
          changed = 1;
        }
        break;
      }
      case 2:
        VARNUM(20, 27);
        break;
      case 4:
        z.outputDest = static_cast<std::int16_t>(z.outputDest >= 3 ? 1 : z.outputDest + 1);
        break;
      case 6:
        caseSelection();
        break;
      default:
        break;
    }
  }
  showStrip();
  return changed;
}

CaseSource& dataCases() {
  static MemoryCases cases;
  return cases;
}

void PRNOPN() {}
void RPTHDR(int) {}
void BEGPRG() {}

void showSquareResults(const SquareLayers& layers, const VarList& list, const char* const* names,
                       SquareKind kind) {
  int n = list.size();
  std::vector<char> heads, blanks(static_cast<std::size_t>(n * 8), ' ');
  for (int i = 0; i < n; ++i) heads.insert(heads.end(), names[i], names[i] + 8);
  std::vector<char> cells(static_cast<std::size_t>(n * n * 8), ' ');
  char titles[3 * 62];
  std::memset(titles, ' ', sizeof titles);
  const char* title = kind == SquareKind::Correlations ? "Correlations" : "T-tests for dependent samples";
  std::memcpy(titles, title, std::strlen(title));
  ResTable t;
  t.values = layers.coef.data();
  t.cells = cells.data();
  t.upperHeads = heads.data();
  t.lowerHeads = blanks.data();
  t.rowHeads = heads.data();
  t.titles = titles;
  t.ld = t.rows = n;
  t.ld2 = t.columns = n;
  t.rowHeadWidth = 10;
  t.cellWidth = 9;
  t.titleWidth = 40;
  t.options = TabOption::NoGraph;
  t.row = t.column = 1;
  PUSHSC(1, 1, 80, LINEND(0));
  while (RESBRW(t) != 1) {
  }
  RETRSC();
}

}  // namespace zor::basic
