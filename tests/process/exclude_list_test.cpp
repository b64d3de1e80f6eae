// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/exclude_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::string>;

// A little-endian int32 followed by the name's bytes.
void AppendInt(Bytes& bytes, int32_t value) {
  // Writes the low byte first: 5 becomes 05 00 00 00, and -1, cast to unsigned, becomes FF FF FF
  // FF.
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
  }
}
// Takes the length apart from the name so a test can write one that disagrees with the bytes that
// follow.
Bytes Entry(const std::string& name, int32_t length) {
  Bytes bytes;
  AppendInt(bytes, length);
  bytes.insert(bytes.end(), name.begin(), name.end());
  return bytes;
}
// The count is written as given, whatever the number of entries, so damaged files can be built.
Bytes File(int32_t count, std::initializer_list<Bytes> entries) {
  Bytes bytes;
  AppendInt(bytes, count);
  for (const Bytes& entry : entries) bytes.insert(bytes.end(), entry.begin(), entry.end());
  return bytes;
}
Bytes Entry(const std::string& name) {
  return Entry(name, static_cast<int32_t>(name.size()));
}

TEST(ExcludeListTest, ReadsTheEntriesBeforeAnyDamage) {
  const std::string longest(259, 'a');
  struct Case {
    const char* what;
    Bytes bytes;
    Names names;
  };
  // Reading keeps every entry before the first damaged one and drops that one and all after it; a
  // negative count or fewer than four bytes gives nothing, trailing bytes are ignored, and a count
  // above the entries ends at the data. 259 is the longest length accepted; 260 counts as damage.
  const Case cases[] = {
      {"empty file", {}, {}},
      {"count only, zero", {0, 0, 0, 0}, {}},
      {"cut inside the count", {1, 0}, {}},
      {"two entries",
       File(2, {Entry("game.exe"), Entry("notepad.exe")}),
       {"game.exe", "notepad.exe"}},
      {"empty name and the longest", File(2, {Entry(""), Entry(longest)}), {"", longest}},
      {"bytes after the last entry", File(1, {Entry("a.exe"), Entry("b.exe")}), {"a.exe"}},
      {"negative count", File(-1, {Entry("a.exe")}), {}},
      {"count larger than the entries", File(3, {Entry("a.exe")}), {"a.exe"}},
      {"negative length", File(2, {Entry("a.exe"), Entry("b.exe", -1)}), {"a.exe"}},
      {"length over 259", File(2, {Entry("a.exe"), Entry(longest + "b", 260)}), {"a.exe"}},
      {"name cut short", File(2, {Entry("a.exe"), Entry("b.exe", 40)}), {"a.exe"}},
      {"length cut short", File(2, {Entry("a.exe"), {5, 0}}), {"a.exe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CExcludeList::FromBytes(c.bytes).Names(), c.names);
  }
}

TEST(ExcludeListTest, WritesCountThenLengthAndBytesOfEachName) {
  CExcludeList list;
  // An empty list is just a zero count.
  EXPECT_EQ(list.ToBytes(), (Bytes{0, 0, 0, 0}));
  list.Add("game.exe");
  list.Add("");
  EXPECT_EQ(list.ToBytes(), File(2, {Entry("game.exe"), Entry("")}));
  EXPECT_EQ(CExcludeList::FromBytes(list.ToBytes()).Names(), list.Names());
}

// Duplicates are found case-sensitively; the 300-byte name is stored cut to 259 bytes, so the
// 259-byte name added after it is a duplicate. RemoveAt past the end must not fail the test; only
// RemoveAt(0) changes the front.
TEST(ExcludeListTest, AddKeepsNamesUniqueAndCutsThemTo259Bytes) {
  CExcludeList list;
  EXPECT_TRUE(list.Add("game.exe"));
  EXPECT_FALSE(list.Add("game.exe"));
  EXPECT_TRUE(list.Add("GAME.EXE"));
  EXPECT_TRUE(list.Add(std::string(300, 'x')));
  EXPECT_FALSE(list.Add(std::string(259, 'x')));
  EXPECT_EQ(list.Names(), (Names{"game.exe", "GAME.EXE", std::string(259, 'x')}));
  list.RemoveAt(0);
  list.RemoveAt(7);
  EXPECT_EQ(list.Names().front(), "GAME.EXE");
}

TEST(ExcludeListTest, HidesEveryProcessOfExactlyAnExcludedName) {
  CExcludeList list;
  list.Add("game.exe");
  const std::vector<ProcessEntry> processes = {
      {1, "game.exe"}, {2, "Game.exe"}, {3, "game.exe"}, {4, "game.exe2"}, {5, "bash"}};
  std::vector<uint32_t> visible;
  for (const ProcessEntry& entry : list.Visible(processes)) visible.push_back(entry.pid);
  EXPECT_EQ(visible, (std::vector<uint32_t>{2, 4, 5}));
}

class ExcludeListFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // One folder per test process so parallel runs share no file; TearDown removes it with
    // everything inside.
    folder_ =
        std::filesystem::temp_directory_path() / ("tavrel-exclude-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Path() const { return (folder_ / "process.dat").string(); }
  Bytes FileBytes() const {
    std::ifstream in(Path(), std::ios::binary);
    // Reads the whole file as raw bytes; a missing file yields an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path folder_;
};

TEST_F(ExcludeListFileTest, MissingFileGivesAnEmptyList) {
  EXPECT_TRUE(CExcludeList::Load(Path()).Names().empty());
}

// The old 100-byte file is longer than the new contents, so a save that only overwrote from the
// start would leave old bytes at the end; the folder must also hold only the one file afterwards.
TEST_F(ExcludeListFileTest, SaveReplacesTheWholeFileAndLoadReadsItBack) {
  {
    std::ofstream old(Path(), std::ios::binary);
    old << std::string(100, 'z');
  }
  CExcludeList list;
  list.Add("game.exe");
  ASSERT_TRUE(list.Save(Path()));
  EXPECT_EQ(FileBytes(), File(1, {Entry("game.exe")})) << "nothing of the longer old file stays";
  EXPECT_EQ(CExcludeList::Load(Path()).Names(), list.Names());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1)
      << "no temporary file is left";
}

// Save must create .config and tavrel, which do not exist yet.
TEST_F(ExcludeListFileTest, SaveCreatesTheFoldersAboveTheFile) {
  CExcludeList list;
  list.Add("game.exe");
  const std::filesystem::path path = folder_ / ".config" / "tavrel" / "process.dat";
  ASSERT_TRUE(list.Save(path.string()));
  EXPECT_EQ(CExcludeList::Load(path.string()).Names(), list.Names());
}

TEST_F(ExcludeListFileTest, FailedSaveReportsFailure) {
  // A regular file stands where a folder is needed, so Save cannot create the path and must return
  // false.
  std::ofstream(folder_ / "plain") << "not a folder";
  CExcludeList list;
  EXPECT_FALSE(list.Save((folder_ / "plain" / "process.dat").string()));
}

}  // namespace
