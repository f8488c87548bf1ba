// The hint after a one-shot check, against real files in a temporary
// folder that is the working directory of the test, with the command tail
// made from the arguments as the program makes it.

#include "app/shell_hint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/command_tail.h"
#include "errors/run_time_error.h"
#include "host/posix/posix_files.h"
#include "host/testing/fake_clock.h"
#include "host/testing/faulty_files.h"
#include "host/testing/posix_test_support.h"
#include "host/testing/scoped_temp_dir.h"
#include "host/testing/scoped_working_dir.h"

namespace lapscope {
namespace {

namespace fs = std::filesystem;

class NoListing : public ListingOutput {
 public:
  void PrintText(std::string_view) override {}
  void PrintLine(std::string_view) override {}
  int Column() const override { return 1; }
  int Width() const override { return 80; }
};

struct HintCase {
  std::vector<std::string> arguments;
  bool utf8;
  const char* hint;  // after "lapscope: ", with @ for the working directory's DOS form; "": none
};

class ShellHintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    dos_dir_ = testing::DosFormBelowTmp(dir_);
    fs::create_directory("Downloads");
    fs::create_directory("HELP");
    fs::create_directory("Downloads/sub");
    fs::create_directory_symlink("Downloads/sub", "link");
    for (const char* name :
         {"V105.TRK", "my track.trk", "Monza.TRK", "monza.trk", "Downloads/V105.TRK", "help",
          "\x1b[31mred.trk", "\xc3\xa9 long.trk", "\302\233c1.trk", ".secret.trk", "Downloads/.secret.trk"}) {
      testing::WriteFile(name, "\x05");
    }
  }

  static std::string TailOf(const std::vector<std::string>& arguments, bool utf8) {
    return NormaliseCommandTail(CommandTailText(JoinArguments(arguments), utf8));
  }

  std::string HintOf(const HintCase& c) { return HintOn(posix_, c); }
  std::string HintOn(HostFiles& host, const HintCase& c) {
    FileLayer files(host, clock_, out_, c.utf8);
    return ShellHint(files, JoinArguments(c.arguments), TailOf(c.arguments, c.utf8), c.utf8).value_or("");
  }

  std::string Expected(const HintCase& c) const {
    if (*c.hint == '\0') return "";
    std::string text = c.hint;
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dos_dir_);
    return "lapscope: " + text + "\n";
  }

  // Right below /tmp, so that its DOS form is known.
  testing::ScopedWorkingDir here_{"sh", "/tmp"};
  fs::path dir_ = here_.path();
  std::string dos_dir_;
  PosixFiles posix_;
  FakeClock clock_;
  NoListing out_;
};

TEST_F(ShellHintTest, NamesTheDosPathWhereTheCheckedNameMissedTheFile) {
  const std::string absolute = (dir_ / "Downloads/V105.TRK").string();
  const HintCase cases[] = {
      {{"my track.trk"}, true, "my track.trk is @\\MYTRAC~1.TRK"},
      {{"my", "track.trk"}, true, "my track.trk is @\\MYTRAC~1.TRK"},  // joined as the tail is
      {{"monza.trk"}, true, "monza.trk is @\\MONZA~1.TRK"},            // Monza.TRK owns MONZA.TRK
      {{"Downloads/V105.TRK"}, true, "Downloads/V105.TRK is @\\DOWNLO~1\\V105.TRK"},
      {{absolute}, true, "@\\DOWNLO~1\\V105.TRK"},
      // Shown as the terminal can show them: no byte a control byte, the
      // DOS name's code page 437 bytes as their glyphs under UTF-8.
      {{"\x1b[31mred.trk"}, true, "?[31mred.trk is @\\__31MR~1.TRK"},
      {{"\302\233c1.trk"}, true, "??c1.trk is @\\_C1~1.TRK"},  // a C1 control, CSI
      {{"\xc3\xa9 long.trk"}, true, "\xc3\xa9 long.trk is @\\\xc3\xa9LONG~1.TRK"},
      // Where the DOS path cannot be shown as it is ("?" is a wildcard),
      // none: typed back, it would not be the path.
      {{"\xc3\xa9 long.trk"}, false, ""},
      // A hidden file, which no search lists: no DOS path reaches it.
      {{".secret.trk"}, true, ".secret.trk is hidden: lapscope finds no file whose name begins with a dot"},
      {{"Downloads/.secret.trk"},
       false,
       "Downloads/.secret.trk is hidden: lapscope finds no file whose name begins with a dot"},
      // ".." after a linked folder leads up from where the link leads.
      {{"link/../V105.TRK"}, true, "link/../V105.TRK is @\\DOWNLO~1\\V105.TRK"},
      {{"Downloads/../link/../V105.TRK"}, true, "Downloads/../link/../V105.TRK is @\\DOWNLO~1\\V105.TRK"},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    std::string expected = Expected(c);
    if (c.arguments.front() == absolute) expected.insert(10, absolute + " is ");
    EXPECT_EQ(HintOf(c), expected);
  }
}

// A file system that keeps marks, as Windows' do: every entry comes with
// them, and the names given are marked hidden or system; those read_hidden
// in its directory reads alone (as Wine marks a dot name there, and not in
// a stat).
class MarksFiles : public FaultyFiles {
 public:
  MarksFiles(HostFiles& base, std::set<std::string> hidden, std::set<std::string> system,
             std::set<std::string> read_hidden)
      : FaultyFiles(base),
        hidden_(std::move(hidden)),
        system_(std::move(system)),
        read_hidden_(std::move(read_hidden)) {}
  HostStatus Stat(int fd, HostStat& st) override {
    return Marked("", FaultyFiles::Stat(fd, st), st.attributes);
  }
  HostStatus StatAt(int dir, std::string_view name, HostStat& st) override {
    return Marked(name, FaultyFiles::StatAt(dir, name, st), st.attributes);
  }
  HostStatus StatPath(std::string_view path, HostStat& st) override {
    return Marked(path, FaultyFiles::StatPath(path, st), st.attributes);
  }
  HostStatus EntryAt(int dir, std::string_view name, HostStat& st) override {
    return Marked(name, FaultyFiles::EntryAt(dir, name, st), st.attributes);
  }
  HostStatus ReadDir(int dir, std::vector<HostDirEntry>& entries,
                     std::vector<HostShortName>& short_names) override {
    HostStatus r = FaultyFiles::ReadDir(dir, entries, short_names);
    for (HostDirEntry& e : entries) {
      Marked(e.name, r, e.attributes);
      if (read_hidden_.count(e.name) != 0) e.attributes.bits |= HostAttributes::kHidden;
    }
    return r;
  }

 private:
  HostStatus Marked(std::string_view path, HostStatus r, HostAttributes& attributes) const {
    const std::string last(path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1));
    attributes = {true, HostAttributes::kArchive};
    if (hidden_.count(last) != 0) attributes.bits |= HostAttributes::kHidden;
    if (system_.count(last) != 0) attributes.bits |= HostAttributes::kSystem;
    return r;
  }
  std::set<std::string> hidden_;
  std::set<std::string> system_;
  std::set<std::string> read_hidden_;
};

// Where the file system keeps marks, a file is hidden by its mark, not by
// its name: the hint says so in the words of that host's users, and a dot
// name left unmarked is found by its DOS name as any other. The mark is the
// one that the searches see, in the folder's read.
TEST_F(ShellHintTest, WhereTheFileSystemKeepsMarksAHiddenFileIsOneMarkedSo) {
  for (const char* name : {"secret.trk", "sys.trk", "Downloads/secret.trk", ".marked.trk", ".wine.trk"}) {
    testing::WriteFile(name, "\x05");
  }
  MarksFiles marks(posix_, {"secret.trk", ".marked.trk"}, {"sys.trk"}, {".wine.trk"});
  const char* marked = "is hidden: lapscope finds no file with the hidden or system attribute";
  const HintCase cases[] = {
      {{"secret.trk"}, true, marked},
      {{"sys.trk"}, true, marked},
      {{"Downloads/secret.trk"}, true, marked},
      {{".marked.trk"}, true, marked},
      {{".wine.trk"}, true, marked},
      {{".secret.trk"}, true, ".secret.trk is @\\SECRET~1.TRK"},
      {{"Downloads/.secret.trk"}, true, "Downloads/.secret.trk is @\\DOWNLO~1\\SECRET~1.TRK"},
      {{"V105.TRK"}, true, ""},
      {{"my track.trk"}, true, "my track.trk is @\\MYTRAC~1.TRK"},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    std::string expected = Expected(c);
    if (c.hint == marked) expected.insert(10, c.arguments.front() + " ");
    EXPECT_EQ(HintOn(marks, c), expected);
  }
}

// A folder that may be searched but not read: no way down to the file, whose
// own marks and name then tell, by the same rule.
class UnreadableFolders : public FaultyFiles {
 public:
  using FaultyFiles::FaultyFiles;
  HostStatus ReadDir(int, std::vector<HostDirEntry>&, std::vector<HostShortName>&) override {
    return {HostFailure::Refused, "open O_RDONLY"};
  }
};

TEST_F(ShellHintTest, WhereNoFolderCanBeReadTheFilesOwnMarksTell) {
  testing::WriteFile("secret.trk", "\x05");
  UnreadableFolders unreadable(posix_);
  MarksFiles marks(unreadable, {"secret.trk"}, {}, {});
  const std::string dot = "is hidden: lapscope finds no file whose name begins with a dot";
  const std::string marked = "is hidden: lapscope finds no file with the hidden or system attribute";
  const struct {
    HostFiles& host;
    const char* name;
    std::string hint;
  } cases[] = {
      {unreadable, ".secret.trk", ".secret.trk " + dot},
      {unreadable, "Downloads/.secret.trk", "Downloads/.secret.trk " + dot},
      {marks, "secret.trk", "secret.trk " + marked},
      {marks, ".secret.trk", ""},  // unmarked: and no DOS path can be told
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HintOn(c.host, {{c.name}, true, ""}), c.hint.empty() ? "" : "lapscope: " + c.hint + "\n");
  }
}

TEST_F(ShellHintTest, NoneWhereTheCheckedNameIsTheFileOrNoFileIsNamed) {
  // Among them the alias itself, a directory, the syntax screen (no track
  // was looked for) and the interactive mode.
  const std::vector<std::vector<std::string>> cases = {
      {"V105.TRK"},  {"v105.trk"}, {"Monza.TRK"}, {"MYTRAC~1.TRK"}, {"missing.trk"},
      {"Downloads"}, {"*.TRK"},    {"help"},      {"/?"},           {},
      {"  "},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments.front());
    EXPECT_EQ(HintOf({arguments, true, ""}), "");
  }
}

// The loop that app/host_wiring_posix.cc gives.
constexpr std::string_view kPosixLoop = "for f in *.TRK; do lapscope \"$f\"; done";

TEST_F(ShellHintTest, SeveralFilesWhereEachArgumentNamesAFile) {
  const std::string loop =
      "lapscope: 2 files were named, and lapscope checks one track at a time: for f in *.TRK; do lapscope "
      "\"$f\"; done\n";
  const struct {
    std::vector<std::string> arguments;
    std::string hint;
  } cases[] = {
      {{"V105.TRK", "Monza.TRK"}, loop},
      {{"V105.TRK", "missing.trk"}, ""},
      {{"V105.TRK", "Downloads"}, ""},
      {{"my", "track.trk"}, ""},  // one name, whose hint is the other line
      {{"V105.TRK"}, ""},
      {{"/?", "V105.TRK"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    FileLayer files(posix_, clock_, out_, true);
    EXPECT_EQ(SeveralFilesHint(files, c.arguments, TailOf(c.arguments, true), kPosixLoop).value_or(""), c.hint);
  }
}

TEST_F(ShellHintTest, SeveralFilesGivesTheLoopOfTheHostsShell) {
  FileLayer files(posix_, clock_, out_, true);
  const std::vector<std::string> arguments = {"V105.TRK", "Monza.TRK"};
  EXPECT_EQ(
      SeveralFilesHint(files, arguments, TailOf(arguments, true), "for %f in (*.TRK) do lapscope %f").value_or(""),
      "lapscope: 2 files were named, and lapscope checks one track at a time: for %f in (*.TRK) do "
      "lapscope %f\n");
}

// On a host that takes typed paths as Windows does (backslashes, another
// drive's letter), the command tail is the raw command line, quotes and
// all, and the arguments are the C runtime's: the line names the DOS path
// on the drive the file is on.
TEST_F(ShellHintTest, TheFileMeantOnAHostWithDrives) {
  testing::ScopedTempDir d_temp{"dv", "/tmp"};
  fs::create_directory(d_temp.path() / "GAMES");
  testing::WriteFile((d_temp.path() / "GAMES" / "my track.trk").string(), "\x05");
  FaultyFiles typed(posix_);
  typed.MapDrive('D', d_temp.path().string() + "/", (d_temp.path() / "GAMES").string());
  typed.windows_typing = true;
  const struct {
    const char* raw_tail;
    const char* meant;
    std::string hint;
  } cases[] = {
      {"\"D:my track.trk\"", "D:my track.trk", "lapscope: D:my track.trk is D:\\GAMES\\MYTRAC~1.TRK\n"},
      {"\"my track.trk\"", "my track.trk", "lapscope: my track.trk is " + dos_dir_ + "\\MYTRAC~1.TRK\n"},
      {"Downloads\\V105.TRK", "Downloads\\V105.TRK",
       "lapscope: Downloads\\V105.TRK is " + dos_dir_ + "\\DOWNLO~1\\V105.TRK\n"},
      {"V105.TRK", "V105.TRK", ""},  // the tail reaches it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw_tail);
    FileLayer files(typed, clock_, out_, true);
    EXPECT_EQ(
        ShellHint(files, c.meant, NormaliseCommandTail(CommandTailText(c.raw_tail, true)), true).value_or(""),
        c.hint);
  }
}

// A host that shows its paths in a form of its own, as Windows shows
// C:\Users\x with backslashes.
class ShownByTheHost : public FaultyFiles {
 public:
  using FaultyFiles::FaultyFiles;
  std::string ShownPath(std::string_view path) override { return "<" + std::string(path) + ">"; }
};

TEST_F(ShellHintTest, TheLogIsNamedAsTheHostShowsAPath) {
  fs::create_directory("RESULTS.TXT");
  ShownByTheHost shown(posix_);
  FileLayer files(shown, clock_, out_, true);
  EXPECT_THROW(files.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend), RunTimeError);
  EXPECT_EQ(LogHint(files, "V105.TRK", true).value_or(""), "lapscope: the results log <" +
                                                               (dir_ / "RESULTS.TXT").string() +
                                                               "> could not be written: Is a directory\n");
}

TEST_F(ShellHintTest, TheLogThatFailedWithTheHostsReason) {
  fs::create_directory("RESULTS.TXT");
  FileLayer files(posix_, clock_, out_, true);
  EXPECT_EQ(LogHint(files, "V105.TRK", true).value_or(""), "");
  EXPECT_THROW(files.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend), RunTimeError);
  EXPECT_EQ(LogHint(files, "V105.TRK", true).value_or(""), "lapscope: the results log " +
                                                               (dir_ / "RESULTS.TXT").string() +
                                                               " could not be written: Is a directory\n");
  // Not after the interactive mode or the syntax screen, nor for another
  // channel's failure.
  EXPECT_EQ(LogHint(files, "", true).value_or(""), "");
  EXPECT_EQ(LogHint(files, "/?", true).value_or(""), "");
  FileLayer other(posix_, clock_, out_, true);
  EXPECT_THROW(other.OpenFile("RESULTS.TXT", 1, OpenMode::ByteRead), RunTimeError);
  EXPECT_EQ(LogHint(other, "V105.TRK", true).value_or(""), "");
}

}  // namespace
}  // namespace lapscope
