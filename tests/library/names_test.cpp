// File and directory names: the name checks and completion, the extension point of the
// last component, path normalisation, directory tests and the search of ZOR and PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "library/names.h"
#include "tests/support/headless.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tempdir.h"

using namespace zor;
using zor::testing::TempDir;

namespace {

// Pads a name with blanks to the 41 characters of a name field. The name may not be longer: the
// unsigned subtraction would wrap and the string constructor would throw.
std::string field41(const std::string& s) { return s + std::string(41 - s.size(), ' '); }

using Env = zor::testing::ScopedEnv;

}  // namespace

TEST(Names, TesnnnChecksAndCompletes) {
  struct Case {
    std::string typed;
    int result;
    // Compared only when result is 0; the empty strings in the failing rows are no expectation.
    std::string completed;  // the field after a good test
  };
  // The two sides of the length limit: 34 characters plus ".ZOR" make 38 and are completed, while
  // 35 characters are accepted but get no extension.
  const std::string n34(34, 'a'), n35(35, 'a');
  // Leading blanks go, an extension is cut to three characters, and a closing point keeps ".ZOR"
  // away. A colon is accepted only as the second character, and a leading digit, an inner blank or
  // an empty field fails.
  const Case cases[] = {
      {"  data", 0, "data.ZOR"},
      {"data.txt", 0, "data.txt"},
      {"data.text", 0, "data.tex"},
      {"data.", 0, "data."},
      {n34, 0, n34 + ".ZOR"},
      {n35, 0, n35},
      {"a:data", 0, "a:data.ZOR"},
      {"ab:c", 1, ""},
      {"12345", 1, ""},
      {"12.45", 1, ""},
      {"my data", 1, ""},
      {"~zor", 1, ""},
      {"", 1, ""},
      {"a..b", 0, "a..b.ZOR"},
      {"..\\data", 0, "..\\data.ZOR"},
      // The point of a directory is no extension point.
      {"./data", 0, "./data.ZOR"},
      {"proj.v2/data", 0, "proj.v2/data.ZOR"},
      {"proj.v2/data.txt", 0, "proj.v2/data.txt"},
      {"dir\\sub.dir\\x.abcd", 0, "dir\\sub.dir\\x.abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // TESNNN completes the name in place, so it needs a writable copy of the full field width.
    std::string f = field41(c.typed);
    EXPECT_EQ(TESNNN(f.data()), c.result);
    if (c.result == 0) {
      EXPECT_EQ(f, field41(c.completed));
    }
  }
}

TEST(Names, TstnxxMeasuresAndFindsThePoint) {
  struct Case {
    std::string typed;
    // length is one more than the characters without leading blanks: "data.zor" has 8 and gives 9.
    // point is the position, counted from 1, of the last extension point, or 0 for none: 4 in
    // "a.b.c".
    int length, point;
  };
  const Case cases[] = {
      {"data.zor", 9, 5}, {"   x", 2, 0}, {"..data", 7, 0}, {"a.b.c", 6, 4}, {"proj.v2/data", 13, 0}, {"c:x.y", 6, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string f = field41(c.typed);
    // Starting at -1 shows that a 0 for "no point" was really stored by the call.
    int length = 0, point = -1;
    EXPECT_EQ(TSTNXX(f.data(), length, point), 0);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(point, c.point);
  }
}

class NamesOnScreen : public zor::testing::HeadlessTest {};

TEST_F(NamesOnScreen, TesnamShowsTheBadName) {
  // Seen while it waits for the key.
  std::string f = field41("my data");
  // With no key queued the wait throws, which leaves the message on the screen for the next check.
  // The same field is then tested again with a key to answer it.
  EXPECT_THROW(TESNAM(f.data()), platform::KeysExhausted);
  EXPECT_EQ(screen->text(25, 25).substr(0, 27), " invalid file name: my data");
  screen->pushKeys({0x1C0D});
  EXPECT_EQ(TESNAM(f.data()), 1);
  // The bad name used up its key. The good name below runs with an empty queue, so a wait there
  // would throw.
  EXPECT_TRUE(screen->keys.empty());
  std::string good = field41("data");
  EXPECT_EQ(TESNAM(good.data()), 0);
  EXPECT_EQ(good, field41("data.ZOR"));
}

TEST(Names, StrpktGivesTheNameAPoint) {
  struct Case {
    std::string name, after;
    // The position just after the point, counted from 1, where an extension would begin: the point
    // of "mydata.zor" is at 7, giving 8. An extension already there stays in the field and does
    // not count.
    int length;
  };
  const Case cases[] = {
      {"mydata.zor", "mydata.zor", 8},
      {"mydata", "mydata.", 8},
      {"a.b", "a.b", 3},
      {"proj.v2/data", "proj.v2/data.", 14},
      {"a/b.c/d", "a/b.c/d.", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string f = field41(c.name);
    int length = 0;
    STRPKT(f.data(), 40, length);
    EXPECT_EQ(f, field41(c.after));
    EXPECT_EQ(length, c.length);
  }
}

TEST(Names, FlnormResolvesWithoutCuttingOrFolding) {
  TempDir dir;
  // Maps drive C to the temporary directory; the results still keep the "c:" prefix and do not
  // show the mapped path.
  Env drive("ZOR_DRIVE_C", dir.path());
  // A relative name is resolved against the current directory, so the expected result has to be
  // built from it.
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    std::string typed;
    int result;
    std::string out;
    // Index of the last component, counted from 0: in "c:/a/b" the b is at 5.
    int nameStart;
  };
  // On failure out holds what was resolved before the bad component: "c:\\a\\\\b" stops at "c:/a",
  // and climbing above the root leaves "c:/". The overlong name is instead cut to 74 characters
  // with its backslash unchanged.
  const Case cases[] = {
      {"C:\\DATA\\..\\Work\\Report.Text", 0, "c:/Work/Report.Text", 8},
      {"c:/a/./b/", 0, "c:/a/b", 5},
      {"c:\\x\\name.", 0, "c:/x/name", 5},
      {"sub/./x.zor", 0, cwd + "/sub/x.zor", static_cast<int>(cwd.size()) + 5},
      {"c:\\..\\x", 1, "c:/", 0},
      {"c:\\a\\\\b", 1, "c:/a", 0},
      {"c:\\a\\.profile", 1, "c:/a", 0},
      {"c:\\a+b", 1, "c:/", 0},
      {"", 1, "", 0},
      {"c:\\" + std::string(80, 'a'), 1, "c:\\" + std::string(71, 'a'), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string out;
    int start = -1;
    EXPECT_EQ(flnorm(c.typed.c_str(), out, start), c.result);
    EXPECT_EQ(out, c.out);
    if (c.result == 0) {
      EXPECT_EQ(start, c.nameStart);
    }
  }
}

TEST(Names, IsdirTestsDrivesAndDirectories) {
  TempDir dir;
  std::filesystem::create_directories("sub");
  std::filesystem::create_directories("DATA");
  TempDir::write("file.txt", "x");
  Env drive("ZOR_DRIVE_C", dir.path());
  // Makes sure Q has no directory behind it, whatever the environment of the test run contains.
  Env noDrive("ZOR_DRIVE_Q", std::nullopt);
  struct Case {
    std::string path;
    int result;
    std::string field;  // rewritten, NUL-padded to 40
  };
  // A directory is found in either case, but the field keeps the typed spelling: "SUB" becomes
  // "SUB/". The added separator follows the style of the path, and a bare "c:" gets none.
  const Case cases[] = {
      {"sub", 0, "sub/"},
      {"sub/", 0, "sub/"},
      {"sub\\", 0, "sub\\"},
      {"SUB", 0, "SUB/"},
      {"c:", 0, "c:"},
      {"c:\\", 0, "c:\\"},
      {"c:\\data", 0, "c:\\data\\"},
      {"q:", 1, ""},
      {"nodir", 1, ""},
      {"file.txt", 1, ""},
      {"", 1, ""},
      {"sub other", 0, "sub/"},  // up to the first blank
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string f = c.path + std::string(40 - c.path.size(), ' ');
    EXPECT_EQ(ISDIR(f.data()), c.result);
    if (c.result == 0) {
      // Comparing strings of 40 characters includes the NULs, so blanks left behind the name would
      // fail here.
      EXPECT_EQ(f, c.field + std::string(40 - c.field.size(), '\0'));
    }
  }
}

TEST(Names, DirhlpPutsTheInstallationDirectoryFirst) {
  struct Case {
    std::optional<std::string> zor;
    std::string want;
  };
  // The separator matches the one used in the directory and is not doubled. 31 characters are too
  // many for DIRHLP, which then returns the bare file name.
  const Case cases[] = {
      {"C:\\STATS", "C:\\STATS\\help.txt"},
      {"/opt/zor/", "/opt/zor/help.txt"},
      {"/opt/zor", "/opt/zor/help.txt"},
      {std::nullopt, "help.txt"},
      {std::string(31, 'z'), "help.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zor.value_or("(unset)"));
    Env zor("ZOR", c.zor);
    std::string out;
    DIRHLP(out, "help.txt");
    EXPECT_EQ(out, c.want);
    // An unset variable must return 0 and leave this text untouched. The 31 characters that DIRHLP
    // turns down are still returned here in full.
    std::string home = "kept";
    EXPECT_EQ(GetHomeEnv(home), c.zor ? static_cast<int>(c.zor->size()) : 0);
    EXPECT_EQ(home, c.zor.value_or("kept"));
  }
}

TEST(Names, FindOnPathLooksHereThenZorThenPath) {
  TempDir dir;
  std::filesystem::create_directories("home");
  std::filesystem::create_directories("bin");
  std::filesystem::create_directories("zor_sv");  // a directory is no program
  TempDir::write("home/zor.hlp", "help");
  TempDir::write("bin/zor_tv", "#!/bin/sh\n");
  TempDir::write("bin/view", "#!/bin/sh\n");
  ::chmod("bin/zor_tv", 0755);
  ::chmod("bin/view", 0755);
  TempDir::write("bin/BAS.HLP", "help");
  TempDir::write("here.txt", "x");
  Env zor("ZOR", dir.path() + "/home");
  // The first entry does not exist, so the search has to pass over it to reach bin.
  Env path("PATH", "/nonexistent:" + dir.path() + "/bin");
  struct Case {
    std::string name;
    int result;
    std::string found;
  };
  // A data file is found in either case and returned as typed: home/zor.hlp comes back as
  // "ZOR.HLP". A program is looked up in lower case without ".EXE", so ZOR_TV.EXE gives
  // bin/zor_tv.
  const Case cases[] = {
      {"here.txt", 1, "here.txt"},
      {"ZOR.HLP", 1, dir.path() + "/home/ZOR.HLP"},
      {"BAS.HLP", 1, dir.path() + "/bin/BAS.HLP"},
      {"ZOR_TV.EXE", 1, dir.path() + "/bin/zor_tv"},
      {"VIEW.EXE", 0, ""},  // along PATH only the suite's own programs
      {"ZOR_SV.EXE", 0, ""},
      {"none.txt", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string found;
    EXPECT_EQ(FindOnPath(c.name.c_str(), found), c.result);
    if (c.result) {
      EXPECT_EQ(found, c.found);
    }
  }
  // zor_tv is still in bin, but without PATH nothing leads there, so the lookup that worked above
  // now gives 0.
  Env noPath("PATH", std::nullopt);
  std::string found;
  EXPECT_EQ(FindOnPath("ZOR_TV.EXE", found), 0);
}

TEST(Names, PathPiecesAndLengths) {
  struct Case {
    const char* path;
    const char* name;
    const char* ext;
  };
  // The name starts after the last slash, backslash or drive colon. The extension is taken from
  // that name alone, after its last point and in upper case: "b.tar.gz" gives "GZ", and the point
  // in "proj.v2" does not count.
  const Case cases[] = {
      {"c:\\dir\\x.zor", "x.zor", "ZOR"}, {"a/b/c", "c", ""},       {"c:x.Sel", "x.Sel", "SEL"},
      {"plain", "plain", ""},             {"proj.v2/data", "data", ""}, {"a/b.tar.gz", "b.tar.gz", "GZ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string name, ext;
    NameOfPath(c.path, name);
    FileExt(c.path, ext);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(ext, c.ext);
  }
  EXPECT_EQ(TrimLen("abc  ", 5), 3);
  EXPECT_EQ(TrimLen("     ", 5), 0);
  // Trailing NULs are padding just like blanks, so only "ab" counts.
  EXPECT_EQ(TrimLen("ab\0\0 ", 5), 2);
  // The given length is the limit: "ef" lies beyond it and is not measured.
  EXPECT_EQ(TrimLen("abcdef", 4), 4);
  // The first element is written as std::pair to fix the type of the list; the bare braces after
  // it could not be deduced. An empty string becomes "/", and an existing slash is not doubled.
  for (auto [in, out] : {std::pair{"dir", "dir/"}, {"c:\\dir", "c:\\dir\\"}, {"d/", "d/"}, {"", "/"}}) {
    std::string s = in;
    AddSlash(s);
    EXPECT_EQ(s, out);
  }
  TempDir dir;
  TempDir::write("f.txt", "x");
  std::filesystem::create_directories("d");
  EXPECT_EQ(IsFile("f.txt"), 1);
  EXPECT_EQ(IsFile("F.TXT"), 1);
  // A directory counts as well, so a result of 1 means only that the name exists.
  EXPECT_EQ(IsFile("d"), 1);
  EXPECT_EQ(IsFile("none"), 0);
}
