#include "files/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace lapscope {
namespace {

struct NameCase {
  std::vector<std::string> host;
  std::vector<std::string> dos;
  bool utf8;
};

TEST(DosNamesTest, Table) {
  const NameCase cases[] = {
      {{"track1.trk"}, {"TRACK1.TRK"}, true},
      {{"TRACK1.TRK"}, {"TRACK1.TRK"}, true},
      {{"sprint tracks"}, {"SPRINT~1"}, true},
      {{"My Long Track.trk"}, {"MYLONG~1.TRK"}, true},
      {{"archive.tar.gz"}, {"ARCHIV~1.GZ"}, true},
      {{"a+b.txt"}, {"A_B~1.TXT"}, true},
      {{"x[1];y=2,z.trkk"}, {"X_1__Y~1.TRK"}, true},
      {{".bashrc"}, {"BASHRC~1"}, true},
      {{"..."}, {"_~1"}, true},
      {{"   "}, {"_~1"}, true},
      {{"abc."}, {"ABC~1"}, true},
      {{".", ".."}, {".", ".."}, true},
      // track.trk and TRACK.TRK: TRACK.TRK is first in byte order.
      {{"track.trk", "TRACK.TRK"}, {"TRACK~1.TRK", "TRACK.TRK"}, true},
      // Three that give one DOS name: the first in byte order keeps it, however late it is read.
      {{"track.trk", "Track.trk", "TRACK.TRK"}, {"TRACK~2.TRK", "TRACK~1.TRK", "TRACK.TRK"}, true},
      // A valid name that is the alias a colliding name would get keeps it.
      {{"track.trk", "TRACK.TRK", "TRACK~1.TRK"}, {"TRACK~2.TRK", "TRACK.TRK", "TRACK~1.TRK"}, true},
      // Numbers follow byte order, whatever the directory order.
      {{"longname2.txt", "longname1.txt", "longname3.txt"},
       {"LONGNA~2.TXT", "LONGNA~1.TXT", "LONGNA~3.TXT"},
       true},
      // A real file holds the alias a name would get: the next number.
      {{"sprint~1", "sprint tracks"}, {"SPRINT~1", "SPRINT~2"}, true},
      // UTF-8 to code page 437: é is 0x82, not upper-cased.
      {{"caf\xC3\xA9.trk"}, {"CAF\x82.TRK"}, true},
      // Byte for byte without a UTF-8 locale.
      {{"caf\xC3\xA9.trk"}, {"CAF\xC3\xA9.TRK"}, false},
      // No code page 437 glyph (a CJK character), a broken sequence, a control byte.
      {{"\xE4\xB8\xAD.trk"}, {"_~1.TRK"}, true},
      {{"a\xFFz.trk"}, {"A_Z~1.TRK"}, true},
      {{"a\x01z"}, {"A_Z~1"}, false},
      // ☺ is the glyph of 0x01: a control byte in a name.
      {{"\xE2\x98\xBA"}, {"_~1"}, true},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.host[0]);
    EXPECT_EQ(AssignDosNames(c.host, c.utf8), c.dos);
  }
}

// The short names a file system keeps (FAT, NTFS): an entry whose own name
// is no short name is known by its kept one, the aliases of the others are
// numbered past it, and an entry's own valid name is never replaced.
TEST(DosNamesTest, AKeptShortNameIsTheEntrysDosName) {
  struct KeptCase {
    std::vector<std::string_view> host;
    std::vector<std::string_view> kept;
    std::vector<std::string> dos;
  };
  const KeptCase cases[] = {
      {{"my track.trk"}, {"MYTRAC~3.TRK"}, {"MYTRAC~3.TRK"}},
      {{"my track.trk", "my trackbis.trk"}, {"MYTRAC~1.TRK", ""}, {"MYTRAC~1.TRK", "MYTRAC~2.TRK"}},
      {{"A long name.trk"}, {"A_LO~RCW.TRK"}, {"A_LO~RCW.TRK"}},
      {{"one.trk"}, {"ONE~1.TRK"}, {"ONE.TRK"}},
      {{"lower case.trk"}, {"lower~1.trk"}, {"LOWER~1.TRK"}},
      {{"bad kept.trk"}, {"BAD KEPT.TRK"}, {"BADKEP~1.TRK"}},
      {{".", "..", "long entry name"}, {"", "", "LONGEN~1"}, {".", "..", "LONGEN~1"}},
  };
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(std::string(c.host.back()));
    EXPECT_EQ(AssignDosNames(c.host, true, &c.kept), c.dos);
  }
}

TEST(DosNamesTest, TenthAliasShortensThePrefix) {
  std::vector<std::string> host;
  for (int i = 0; i < 12; ++i)
    host.push_back("longname" + std::string(1, static_cast<char>('a' + i)) + ".txt");
  std::vector<std::string> dos = AssignDosNames(host, true);
  EXPECT_EQ(dos[0], "LONGNA~1.TXT");
  EXPECT_EQ(dos[8], "LONGNA~9.TXT");
  EXPECT_EQ(dos[9], "LONGN~10.TXT");
  EXPECT_EQ(dos[11], "LONGN~12.TXT");
}

TEST(DosNamesTest, SameNamesWhateverTheReadOrder) {
  std::vector<std::string> host = {"b c", "b  c", "bc", "BC", "b.c.d", "b c.d", "x", "bcdefghij"};
  std::vector<std::string> first = AssignDosNames(host, true);
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::size_t> perm(host.size());
    for (std::size_t i = 0; i < perm.size(); ++i) perm[i] = i;
    std::shuffle(perm.begin(), perm.end(), rng);
    std::vector<std::string> shuffled;
    for (std::size_t i : perm) shuffled.push_back(host[i]);
    std::vector<std::string> dos = AssignDosNames(shuffled, true);
    for (std::size_t k = 0; k < perm.size(); ++k) EXPECT_EQ(dos[k], first[perm[k]]) << host[perm[k]];
  }
  std::vector<std::string> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two entries share a DOS name";
}

TEST(DosNamesTest, ValidShortNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"a", "A"},        {"abcdefgh.ijk", "ABCDEFGH.IJK"},
      {"abcdefghi", ""}, {"a.bcde", ""},
      {"a.", ""},        {".a", ""},
      {"a.b.c", ""},     {"a b", ""},
      {"a~1", "A~1"},    {"", ""},
  };
  for (const auto& [name, dos] : cases) EXPECT_EQ(ValidShortName(name), dos) << name;
}

TEST(DosNamesTest, DosNameToHostUndoesTheCodePage) {
  EXPECT_EQ(DosNameToHost("CAF\x82.TRK", true), "CAF\xC3\xA9.TRK");
  EXPECT_EQ(DosNameToHost("CAF\x82.TRK", false), "CAF\x82.TRK");
  EXPECT_EQ(HostNameToCp437(DosNameToHost("\x82\xE1\xFE", true), true), "\x82\xE1\xFE");
}

}  // namespace
}  // namespace lapscope
