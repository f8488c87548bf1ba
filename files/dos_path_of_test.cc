// The DOS path of a host path, against real files in a temporary folder
// that is the working directory of the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/file_layer.h"
#include "host/posix/posix_files.h"
#include "host/testing/fake_clock.h"
#include "host/testing/faulty_files.h"
#include "host/testing/posix_test_support.h"
#include "host/testing/scoped_temp_dir.h"
#include "host/testing/scoped_working_dir.h"

namespace lapscope {
namespace {

namespace fs = std::filesystem;
using testing::WriteFile;

class NoListing : public ListingOutput {
 public:
  void PrintText(std::string_view) override {}
  void PrintLine(std::string_view) override {}
  int Column() const override { return 1; }
  int Width() const override { return 80; }
};

class DosPathOfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    // A name of two letters and six letters or digits, right below /tmp:
    // its DOS form is its own name in upper case.
    dos_dir_ = testing::DosFormBelowTmp(dir_);
    // One folder of every kind a path meets: a short name, a long one, a
    // long one inside it, and a link to a folder elsewhere.
    fs::create_directories("Downloads/Old Tracks");
    fs::create_directories("SUB/DEEP");
    fs::create_directory_symlink(dir_ / "SUB", "Link");
    fs::create_directory_symlink(dir_ / "SUB/DEEP", "Deep");
    for (const char* name :
         {"V105.TRK", "my track.trk", "Monza.TRK", "monza.trk", "Downloads/V105.TRK",
          "Downloads/Old Tracks/Spa.trk", "SUB/INNER.TRK", "SUB/INNER", "INNER.TRK", ".hidden.trk"}) {
      WriteFile(name, "\x05");
    }
  }

  // Right below /tmp, so that its DOS form is known.
  testing::ScopedWorkingDir here_{"dp", "/tmp"};
  fs::path dir_ = here_.path();
  std::string dos_dir_;
  PosixFiles posix_;
  FakeClock clock_;
  NoListing out_;
  FileLayer files_{posix_, clock_, out_, true};
};

struct PathCase {
  const char* host_path;  // from the working directory, or absolute below it ("/" + the path)
  const char* dos;        // after the working directory's DOS form; nullptr: none
};

TEST_F(DosPathOfTest, NamesTheFileByTheDosNamesOfEveryComponent) {
  const PathCase cases[] = {
      {"V105.TRK", "\\V105.TRK"},
      {"my track.trk", "\\MYTRAC~1.TRK"},
      {"Monza.TRK", "\\MONZA.TRK"},  // capitals sort first: it keeps the name
      {"monza.trk", "\\MONZA~1.TRK"},
      {"Downloads/V105.TRK", "\\DOWNLO~1\\V105.TRK"},
      {"Downloads//Old Tracks/Spa.trk", "\\DOWNLO~1\\OLDTRA~1\\SPA.TRK"},
      {"./Downloads/../my track.trk", "\\MYTRAC~1.TRK"},
      {"Link/INNER.TRK", "\\LINK\\INNER.TRK"},
      {".hidden.trk", nullptr},  // HIDDEN~1.TRK, which no search lists
      {"/V105.TRK", "\\V105.TRK"},
      {"/Downloads/Old Tracks/Spa.trk", "\\DOWNLO~1\\OLDTRA~1\\SPA.TRK"},
      // The host takes ".." after a link in the folder the link leads to:
      // SUB/INNER.TRK, which the words' INNER.TRK is not.
      {"Deep/../INNER.TRK", "\\SUB\\INNER.TRK"},
      {"Deep/../../INNER.TRK", "\\INNER.TRK"},
      {"Link/../Deep/../INNER.TRK", "\\SUB\\INNER.TRK"},
      {"missing.trk", nullptr},
      {"Downloads", nullptr},  // a directory is no track
      {"Downloads/", nullptr},
      {"", nullptr},
  };
  for (const PathCase& c : cases) {
    std::string host_path = c.host_path;
    if (host_path.rfind('/', 0) == 0) host_path = dir_.string() + host_path;
    SCOPED_TRACE(host_path);
    const std::optional<std::string> dos = files_.DosPathOf(host_path);
    if (c.dos == nullptr) {
      EXPECT_EQ(dos, std::nullopt);
    } else {
      EXPECT_EQ(dos, dos_dir_ + c.dos);
      if (dos) {
        EXPECT_TRUE(files_.Reaches(*dos, host_path));
      }
    }
  }
}

struct ReachCase {
  const char* name;  // a DOS name, as the command tail holds it
  const char* host_path;
  bool reaches;
};

TEST_F(DosPathOfTest, ReachesOnlyTheFileTheHostPathNames) {
  const ReachCase cases[] = {
      {"V105.TRK", "V105.TRK", true},
      {"SUB\\INNER.", "SUB/INNER", true},  // read in fields, as the open reads it
      {"MONZA.TRK", "Monza.TRK", true},
      {"MONZA.TRK", "monza.trk", false},  // the case variant owns the name
      {"MONZA~1.TRK", "monza.trk", true},
      {"MY TRACK.TRK", "my track.trk", false},
      {"MYTRAC~1.TRK", "my track.trk", true},
      {"DOWNLOADS/V105.TRK", "Downloads/V105.TRK", false},
      {"DOWNLO~1/V105.TRK", "Downloads/V105.TRK", true},
      {"LINK\\INNER.TRK", "SUB/INNER.TRK", true},  // the same file by another way
      {"*.TRK", "V105.TRK", false},
      {"D:V105.TRK", "V105.TRK", false},
      {"MISSING.TRK", "missing.trk", false},
      {"DOWNLO~1", "Downloads", false},
      {"HIDDEN~1.TRK", ".hidden.trk", false},  // the search lists no hidden file
  };
  for (const ReachCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.host_path);
    EXPECT_EQ(files_.Reaches(c.name, c.host_path), c.reaches);
  }
}

// Deeper than the longest DOS form of a current directory, C: is rooted at
// the working directory: a file above it has no DOS path.
TEST_F(DosPathOfTest, AFileAboveTheRootOfTheDriveHasNone) {
  fs::path deep = dir_;
  for (int i = 0; i < 8; ++i) deep /= "FOLDER0" + std::to_string(i);
  fs::create_directories(deep);
  WriteFile((deep / "long name.trk").string(), "\x05");
  fs::current_path(deep);
  EXPECT_EQ(files_.DosPathOf("long name.trk"), "C:\\LONGNA~1.TRK");
  EXPECT_EQ(files_.DosPathOf((dir_ / "V105.TRK").string()), std::nullopt);
  EXPECT_EQ(files_.DosPathOf("../V105.TRK"), std::nullopt);
}

// Paths as a Windows user types them, on a host that takes them so
// (FaultyFiles' windows_typing): backslashes, a drive's letter (the case
// that Windows folds needs its file system: the Wine end-to-end cases). Another drive, D:, is rooted at a
// folder of the test's with its current directory GAMES below it; the working directory stays on C:.
class TypedOnWindowsTest : public DosPathOfTest {
 protected:
  void SetUp() override {
    DosPathOfTest::SetUp();
    fs::create_directories(d_root_ / "GAMES");
    fs::create_directories(d_root_ / "SUB");
    WriteFile((d_root_ / "GAMES" / "long name.trk").string(), "\x05");
    WriteFile((d_root_ / "SUB" / "X.TRK").string(), "\x07");
    typed_.MapDrive('D', d_root_.string() + "/", (d_root_ / "GAMES").string());
    typed_.windows_typing = true;
  }

  testing::ScopedTempDir d_temp_{"dv", "/tmp"};
  fs::path d_root_ = d_temp_.path();
  FaultyFiles typed_{posix_};
  FileLayer windows_{typed_, clock_, out_, true};
};

TEST_F(TypedOnWindowsTest, TheWayStartsAtTheDriveTheFileIsOn) {
  const struct {
    const char* typed;
    std::optional<std::string> dos;
  } cases[] = {
      {"D:long name.trk", "D:\\GAMES\\LONGNA~1.TRK"},
      {"D:\\GAMES\\long name.trk", "D:\\GAMES\\LONGNA~1.TRK"},
      {"D:..\\SUB\\X.TRK", "D:\\SUB\\X.TRK"},
      {"D:\\SUB\\X.TRK", "D:\\SUB\\X.TRK"},
      {"D:missing.trk", std::nullopt},
      {"E:long name.trk", std::nullopt},  // no drive E:
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(windows_.DosPathOf(c.typed), c.dos);
    if (c.dos) {
      EXPECT_TRUE(windows_.Reaches(*c.dos, c.typed));
      EXPECT_FALSE(windows_.Reaches("D:LONG NAME.TRK", c.typed));
    }
  }
}

TEST_F(TypedOnWindowsTest, BackslashesPartFoldersOnTheCurrentDrive) {
  EXPECT_EQ(windows_.DosPathOf("Downloads\\Old Tracks\\Spa.trk"), dos_dir_ + "\\DOWNLO~1\\OLDTRA~1\\SPA.TRK");
  EXPECT_TRUE(windows_.NamesHostFile("SUB\\INNER.TRK"));
}

// On POSIX a backslash is a plain byte and "D:" a plain name: a folder of
// the working directory may be named so, and no drive is meant.
TEST_F(DosPathOfTest, ALetterAndAColonAreAFolderOnPosix) {
  fs::create_directory("D:");
  WriteFile("D:/long name.trk", "\x05");
  WriteFile("a\\b.trk", "\x05");
  const std::optional<std::string> dos = files_.DosPathOf("D:/long name.trk");
  ASSERT_TRUE(dos.has_value());
  EXPECT_TRUE(dos->starts_with(dos_dir_ + "\\")) << *dos;
  EXPECT_TRUE(dos->ends_with("\\LONGNA~1.TRK")) << *dos;
  EXPECT_EQ(files_.DosPathOf("D:long name.trk"), std::nullopt);
  EXPECT_TRUE(files_.NamesHostFile("a\\b.trk"));
  EXPECT_FALSE(files_.NamesHostFile("a/b.trk"));
}

}  // namespace
}  // namespace lapscope
