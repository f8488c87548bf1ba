/*
 * Runs ResolvePath over two tables: names with the exact text and wildcard flag they must give,
 * and names with the error they must raise. The current directory comes from one of two small
 * functions, picked per row by at_root, so no host file system is involved. A last test looks at
 * the caller's own string.
 */
#include "files/resolve_path.h"

#include <gtest/gtest.h>

#include "errors/run_time_error.h"

namespace lapscope {
namespace {

// Only C has a directory here, so "d:" raises DeviceUnavailable, while "d:\x" resolves: a name
// that starts at the root never asks for one.
std::optional<std::string_view> InGames(char drive) {
  if (drive == 'C') return "\\GAMES";
  return std::nullopt;
}

// At the root the text already ends in a backslash and must not get a second: "" gives "C:\".
std::optional<std::string_view> AtRoot(char drive) {
  if (drive == 'C') return "\\";
  return std::nullopt;
}

struct Accepted {
  const char* name;
  bool at_root;
  const char* resolved;
  bool wildcard;
};

TEST(ResolvePathTest, AcceptedNames) {
  const std::string long_name(120, 'A');  // shaped to components, still short enough
  // Without a typed dot the ninth character starts the extension: ABCDEFGHIJKL gives ABCDEFGH.IJK
  // and the L is dropped. A dropped "." or ".." leaves the separator before it, so in "*.trk\."
  // nothing follows the last separator and wildcard is false.
  const Accepted cases[] = {
      {"mytrack.trk", false, "C:\\GAMES\\MYTRACK.TRK", false},
      {"MYTRACK.TRK", false, "C:\\GAMES\\MYTRACK.TRK", false},
      {"", false, "C:\\GAMES\\", false},
      {"c:", false, "C:\\GAMES\\", false},
      {"", true, "C:\\", false},
      {"\\tracks\\*.trk", false, "C:\\TRACKS\\*.TRK", true},
      {"tracks/a?.trk", false, "C:\\GAMES\\TRACKS/A?.TRK", true},
      {"t*\\a.trk", false, "C:\\GAMES\\T*\\A.TRK", false},
      {"ABCDEFGHIJKL", false, "C:\\GAMES\\ABCDEFGH.IJK", false},
      {"ABCDEFGHIJ", false, "C:\\GAMES\\ABCDEFGH.IJ", false},
      {"track.trkx", false, "C:\\GAMES\\TRACK.TRK", false},
      {"A.", false, "C:\\GAMES\\A.", false},
      {".", false, "C:\\GAMES\\", false},
      {"..", false, "C:\\", false},
      {"..\\x.trk", false, "C:\\X.TRK", false},
      {".\\x.trk", false, "C:\\GAMES\\X.TRK", false},
      {"a\\..\\b", false, "C:\\GAMES\\B", false},
      {"a\\.", false, "C:\\GAMES\\A\\", false},
      {"a\\b\\..", false, "C:\\GAMES\\A\\", false},
      {"\\", false, "C:\\", false},
      {"d:\\x", false, "D:\\X", false},
      {"a b.t", false, "C:\\GAMES\\A B.T", false},
      {"\x82t.trk", false, "C:\\GAMES\\\x82T.TRK", false},
      {"x\\..\\*.trk", false, "C:\\GAMES\\*.TRK", true},
      {"*.trk\\.", false, "C:\\GAMES\\*.TRK\\", false},
      {"a?\\b\\..", false, "C:\\GAMES\\A?\\", false},
      {"\\*", false, "C:\\*", true},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.name);
    ResolvedPath r = ResolvePath(c.name, c.at_root ? CurrentDirectoryOf(AtRoot) : CurrentDirectoryOf(InGames));
    EXPECT_EQ(r.text, c.resolved);
    EXPECT_EQ(r.wildcard, c.wildcard);
  }
}

struct Rejected {
  // A std::string, since one row holds a NUL byte: as a C string it would end there and be the
  // good name "a".
  std::string name;
  bool at_root;
  ErrorCode error;
};

TEST(ResolvePathTest, RejectedNames) {
  // 125 characters after "C:\": exactly 129; one more is too long.
  std::string fits = "\\";
  std::string too_long = "\\";
  // Components of seven get no inserted dot, so the length is plain addition: 2 for "C:", 1 for
  // the first separator, 15 * 8 and 6 make 129. The added G still fits its component, which leaves
  // the total length as the sole reason to reject too_long.
  for (int i = 0; i < 15; ++i) fits += "ABCDEFG\\";
  fits += "ABCDEF";
  too_long = fits + "G";
  ASSERT_EQ(ResolvePath(fits, InGames).text.size(), kMaxResolvedPath);

  // In MYLONGTRACK.TRK the ninth letter has already started an extension (MYLONGTR.ACK), so the
  // typed dot is a second one.
  const Rejected cases[] = {
      {"MYLONGTRACK.TRK", false, ErrorCode::BadFileName},
      {".TRK", false, ErrorCode::BadFileName},
      {"...", false, ErrorCode::BadFileName},
      {"..X", false, ErrorCode::BadFileName},
      {"a<b", false, ErrorCode::BadFileName},
      {"a|b", false, ErrorCode::BadFileName},
      {"a\"b", false, ErrorCode::BadFileName},
      {"a+b", false, ErrorCode::BadFileName},
      {"a,b", false, ErrorCode::BadFileName},
      {"a;b", false, ErrorCode::BadFileName},
      {"a=b", false, ErrorCode::BadFileName},
      {"a[b", false, ErrorCode::BadFileName},
      {"a]b", false, ErrorCode::BadFileName},
      {"a>b", false, ErrorCode::BadFileName},
      {"ab:c", false, ErrorCode::BadFileName},
      {"c:x:y", false, ErrorCode::BadFileName},
      {std::string("a\x1F"
                   "b"),
       false, ErrorCode::BadFileName},
      {std::string("a\0b", 3), false, ErrorCode::BadFileName},
      {"a.b.c", false, ErrorCode::BadFileName},
      {"..", true, ErrorCode::BadFileName},
      {"\\..", false, ErrorCode::BadFileName},
      {"..\\..", false, ErrorCode::BadFileName},
      {too_long, false, ErrorCode::BadFileName},
      {"a:x", false, ErrorCode::DeviceUnavailable},
      {"d:", false, ErrorCode::DeviceUnavailable},
      {"q:track.trk", false, ErrorCode::DeviceUnavailable},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ResolvePath(c.name, c.at_root ? CurrentDirectoryOf(AtRoot) : CurrentDirectoryOf(InGames));
      // Reached when the name resolved without raising; the failure is recorded and the loop goes
      // on to the next row.
      ADD_FAILURE() << "accepted";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), Number(c.error));
    }
  }
}

TEST(ResolvePathTest, CallerTextIsUnchanged) {
  std::string name = "mytrack.trk";
  ResolvePath(name, InGames);
  EXPECT_EQ(name, "mytrack.trk");
}

}  // namespace
}  // namespace lapscope
