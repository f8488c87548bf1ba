// The hint after a one-shot check, against real files in a temporary
// folder that is the working directory of the test, with the command tail
// made from the arguments as the program makes it.

#include "app/shell_hint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/command_tail.h"
#include "errors/run_time_error.h"
#include "host/posix/posix_files.h"
#include "host/testing/fake_clock.h"
#include "host/testing/faulty_files.h"
#include "host/testing/posix_test_support.h"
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
    std::vector<const char*> argv = {"lapscope"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    const std::string joined = JoinArguments(static_cast<int>(argv.size()), argv.data());
    return NormaliseCommandTail(CommandTailText(joined, utf8));
  }

  std::string HintOf(const HintCase& c) {
    std::vector<const char*> argv = {"lapscope"};
    for (const std::string& argument : c.arguments) argv.push_back(argument.c_str());
    const std::string joined = JoinArguments(static_cast<int>(argv.size()), argv.data());
    FileLayer files(posix_, clock_, out_, c.utf8);
    return ShellHint(files, joined, TailOf(c.arguments, c.utf8), c.utf8).value_or("");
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
    EXPECT_EQ(SeveralFilesHint(files, c.arguments, TailOf(c.arguments, true)).value_or(""), c.hint);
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
