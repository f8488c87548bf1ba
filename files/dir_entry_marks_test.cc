// What a directory's entries are in searches and listings by the marks that
// the file system keeps: hidden and system entries are left out where it
// keeps marks, dot names where it keeps none, and any mark shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/dir_index.h"

namespace lapscope {
namespace {

constexpr std::uint8_t kReadOnly = HostAttributes::kReadOnly;
constexpr std::uint8_t kHidden = HostAttributes::kHidden;
constexpr std::uint8_t kSystem = HostAttributes::kSystem;
constexpr std::uint8_t kArchive = HostAttributes::kArchive;
constexpr HostAttributes kNone = {};  // a host that keeps no marks

TEST(DirEntryMarksTest, HiddenAndSystemEntriesAreLeftOutWhereTheFileSystemMarksThem) {
  struct Case {
    const char* name;
    HostFileType type;
    HostAttributes attributes;
    HiddenBy hidden;
    bool marked;
  };
  const Case cases[] = {
      {"PLAIN.TRK", HostFileType::Regular, kNone, HiddenBy::None, false},
      {".profile", HostFileType::Regular, kNone, HiddenBy::DotName, false},
      {".", HostFileType::Directory, kNone, HiddenBy::None, false},
      {"..", HostFileType::Directory, kNone, HiddenBy::None, false},
      {"PLAIN.TRK", HostFileType::Regular, {true, 0}, HiddenBy::None, false},
      {".dotted", HostFileType::Regular, {true, 0}, HiddenBy::None, false},
      {"ARCH.TRK", HostFileType::Regular, {true, kArchive}, HiddenBy::None, true},
      {"RO.TRK", HostFileType::Regular, {true, kReadOnly}, HiddenBy::None, true},
      {"HID.TRK", HostFileType::Regular, {true, kHidden}, HiddenBy::Mark, true},
      {"SYS.TRK", HostFileType::Regular, {true, kSystem}, HiddenBy::Mark, true},
      {"BOTH.TRK", HostFileType::Regular, {true, kHidden | kSystem | kArchive}, HiddenBy::Mark, true},
      {"DIR", HostFileType::Directory, {true, 0}, HiddenBy::None, false},
      {"RODIR", HostFileType::Directory, {true, kReadOnly}, HiddenBy::None, true},
      {"HIDDIR", HostFileType::Directory, {true, kHidden}, HiddenBy::Mark, true},
      {"..", HostFileType::Directory, {true, kHidden}, HiddenBy::None, false},
  };
  for (const Case& c : cases) {
    std::vector<HostDirEntry> entries;
    entries.push_back(HostDirEntry{c.name, c.type, c.attributes});
    const DirIndex index(std::move(entries), false);
    ASSERT_EQ(index.entries().size(), 1u);
    const DirEntry& e = index.entries()[0];
    EXPECT_EQ(e.hidden, c.hidden) << c.name << " " << int{c.attributes.bits};
    EXPECT_EQ(e.marked, c.marked) << c.name << " " << int{c.attributes.bits};
    EXPECT_EQ(WhyHidden(c.name, c.attributes), c.hidden) << c.name;
  }
}

}  // namespace
}  // namespace lapscope
