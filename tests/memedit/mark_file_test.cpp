// SPDX-License-Identifier: GPL-3.0-or-later
// Mark list files through the shared state: the exact bytes written, the
// name rule, and what a refused or damaged file leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "memedit/mark_file.h"
#include "memedit/mem_edit_state.h"
#include "tests/codefile/layout_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own CTempFolder, so tests can reuse file names such as "m.mrk"; PathOf gives
// the full path of a name inside that folder.
class MarkFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return folder_.PathOf(name); }

  CTempFolder folder_{"tavrel-marks"};
};

// The header is the four bytes "MARK", then the version and the record count as signed 32-bit
// values, 12 bytes in all.
LayoutBytes Header(int32_t version, int32_t count) {
  LayoutBytes bytes;
  bytes.Raw("MARK").I32(version).I32(count);
  return bytes;
}

// A record is tag 1, address length 4, the address, tag 2, and then the name as a 32-bit length
// followed by its bytes with no terminator. The buffer is returned so that callers can chain
// further fields, as the cut-short case does.
LayoutBytes& Record(LayoutBytes& bytes, uint32_t address, std::string_view name) {
  return bytes.U32(1).U32(4).U32(address).U32(2).Str(name);
}

TEST_F(MarkFileTest, TwoMarksAreWrittenAsTheFiftyFourBytesOfTheLayout) {
  CMemEditState state;
  // The second mark's empty name is written as a zero length with no name bytes after it.
  state.marks = {{0x00401000, "HP"}, {0x00401010, ""}};
  state.markListModified = true;

  ASSERT_TRUE(state.WriteMarkFile(PathOf("game.mrk")));

  LayoutBytes expected = Header(1, 2);
  Record(expected, 0x00401000, "HP");
  Record(expected, 0x00401010, "");
  // The header is 12 bytes, "HP" takes 16 + 4 + 2 and the empty name takes 16 + 4 + 0, so 12 + 22
  // + 20 = 54.
  EXPECT_EQ(expected.bytes.size(), 54u);
  EXPECT_EQ(FileBytes(PathOf("game.mrk")), expected.bytes);
  // A successful write clears the modified flag and records the path that was used.
  EXPECT_FALSE(state.markListModified);
  EXPECT_EQ(state.markFilePath, PathOf("game.mrk"));
}

TEST_F(MarkFileTest, FileReadsBackWithOrderNamesAndAddresses) {
  CMemEditState state;
  // These are edge values: both ends of the 32-bit address range, a 63-byte name (the longest
  // RenameMark takes), and a name made of bytes outside ASCII.
  state.marks = {{0xFFFFFFFF, std::string(63, 'n')}, {0, "\x83\x7d\x81\x5b\x83\x4e"}, {5, "b"}};
  // The list is written as "list" but read back from "list.mrk", because the write adds the
  // extension by the MarkFilePath rule.
  ASSERT_TRUE(state.WriteMarkFile(PathOf("list")));

  CMemEditState other;
  // The flag is set first so that the read can be seen to clear it.
  other.markListModified = true;
  ASSERT_TRUE(other.ReadMarkFile(PathOf("list.mrk")));
  ASSERT_EQ(other.marks.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(other.marks[i].address, state.marks[i].address);
    EXPECT_EQ(other.marks[i].name, state.marks[i].name);
  }
  EXPECT_FALSE(other.markListModified);
  EXPECT_EQ(other.markFilePath, PathOf("list.mrk"));
}

// ".mrk" found anywhere in the path, in any letter case, keeps the path unchanged, even inside a
// folder name or with text after it. Otherwise ".mrk" is appended.
TEST(MarkFilePathTest, MrkAnywhereInAnyCaseIsKeptElseAppended) {
  const struct {
    std::string given;
    std::string used;
  } cases[] = {
      {"/tmp/game", "/tmp/game.mrk"},
      {"/tmp/game.mrk", "/tmp/game.mrk"},
      {"/tmp/game.MrK", "/tmp/game.MrK"},
      {"/tmp/x.mrk.old", "/tmp/x.mrk.old"},
      {"/tmp/old.MRKs/game", "/tmp/old.MRKs/game"},
      {"/tmp/game.mr", "/tmp/game.mr.mrk"},
      {"/tmp/マーク/ゲーム.mrk", "/tmp/マーク/ゲーム.mrk"},
      {"/tmp/マーク/ゲーム", "/tmp/マーク/ゲーム.mrk"},
      // A byte after a two-byte lead keeps its case: in CP932 "\x83m" is one
      // character, so no ".MRK" is found in ".\x83mrk".
      {"a.\x83mrk", "a.\x83mrk.mrk"},
      {"a\x83.mrk", "a\x83.mrk"},
  };
  // The input is streamed so that a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(MarkFilePath(c.given), c.used) << c.given;
}

// Twenty long records make the first file far longer than the second. Expecting exact bytes shows
// that none of the old tail stays behind.
TEST_F(MarkFileTest, ShorterListOverALongerFileLeavesExactlyTheNewList) {
  CMemEditState state;
  for (uint32_t i = 0; i < 20; ++i) state.marks.push_back({i, "long name " + std::to_string(i)});
  ASSERT_TRUE(state.WriteMarkFile(PathOf("m.mrk")));
  state.marks = {{7, "HP"}};
  ASSERT_TRUE(state.WriteMarkFile(PathOf("m.mrk")));

  LayoutBytes expected = Header(1, 1);
  Record(expected, 7, "HP");
  EXPECT_EQ(FileBytes(PathOf("m.mrk")), expected.bytes);
}

// Each case breaks one rule of the layout. The state is preloaded with a mark, a set flag and an
// old path, so any partial change would show.
TEST_F(MarkFileTest, RefusedFilesLeaveMarksPathAndFlagAsTheyWere) {
  LayoutBytes version2 = Header(2, 1);
  Record(version2, 1, "a");
  LayoutBytes name64 = Header(1, 1);
  Record(name64, 1, std::string(64, 'x'));
  LayoutBytes negativeName = Header(1, 1);
  // -1 stands where the name length goes.
  negativeName.U32(1).U32(4).U32(1).U32(2).I32(-1);
  LayoutBytes addressLength8 = Header(1, 1);
  // Apart from its length of 8 and its two-word address, the record is complete, so only the
  // length causes the refusal.
  addressLength8.U32(1).U32(8).U32(1).U32(0).U32(2).I32(0);
  LayoutBytes addressTag2 = Header(1, 1);
  addressTag2.U32(2).U32(4).U32(1).U32(2).I32(0);
  LayoutBytes nameTag3 = Header(1, 1);
  nameTag3.U32(1).U32(4).U32(1).U32(3).I32(0);
  // The first record is fine, the second one is cut short: nothing of the
  // file may reach the list.
  LayoutBytes cutShort = Header(1, 2);
  // The second record stops right after its tag and length.
  Record(cutShort, 1, "first").U32(1).U32(4);
  LayoutBytes nameCutShort = Header(1, 1);
  // The name declares 5 bytes but only 2 follow.
  nameCutShort.U32(1).U32(4).U32(1).U32(2).I32(5).Raw("ab");
  LayoutBytes badMagic;
  badMagic.Raw("MARC").I32(1).I32(0);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"version 2", version2.bytes},
      {"name length 64", name64.bytes},
      {"negative name length", negativeName.bytes},
      {"address length 8", addressLength8.bytes},
      {"address tag 2", addressTag2.bytes},
      {"name tag 3", nameTag3.bytes},
      {"second record cut short", cutShort.bytes},
      {"name cut short", nameCutShort.bytes},
      {"magic", badMagic.bytes},
      {"header cut short", {'M', 'A', 'R', 'K', 1, 0}},
      {"empty", {}},
  };
  // One file name is rewritten for each case, and each case uses a fresh state.
  for (const auto& c : cases) {
    WriteFileBytes(PathOf("bad.mrk"), c.bytes);
    CMemEditState state;
    state.marks = {{0x1234, "kept"}};
    state.markListModified = true;
    state.markFilePath = "/old/path.mrk";
    EXPECT_FALSE(state.ReadMarkFile(PathOf("bad.mrk"))) << c.what;
    ASSERT_EQ(state.marks.size(), 1u) << c.what;
    EXPECT_EQ(state.marks[0].address, 0x1234u) << c.what;
    EXPECT_EQ(state.marks[0].name, "kept") << c.what;
    EXPECT_TRUE(state.markListModified) << c.what;
    EXPECT_EQ(state.markFilePath, "/old/path.mrk") << c.what;
  }
}

TEST_F(MarkFileTest, MissingFileAndFolderAreReadFailures) {
  CMemEditState state;
  state.marks = {{1, "kept"}};
  EXPECT_FALSE(state.ReadMarkFile(PathOf("none.mrk")));
  // A folder given where a file is expected also fails the read.
  EXPECT_FALSE(state.ReadMarkFile(folder_.Path().string()));
  EXPECT_EQ(state.marks.size(), 1u);
}

// These files are read successfully. A count of 0 or below gives an empty list, version 0 is taken
// while version 2 is refused, bytes after the last record are ignored, and a zero byte ends a
// name.
TEST_F(MarkFileTest, AcceptedOddities) {
  LayoutBytes zeroCount = Header(1, 0);
  LayoutBytes negativeCount = Header(1, -5);
  LayoutBytes version0 = Header(0, 1);
  Record(version0, 9, "v0");
  LayoutBytes trailing = Header(1, 1);
  Record(trailing, 9, "t").Raw("anything after the last record");
  LayoutBytes innerZero = Header(1, 1);
  // The explicit length keeps the zero byte and "cd" in the file, yet the name read back is "ab".
  Record(innerZero, 9, std::string_view("ab\0cd", 5));
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t count;
    std::string firstName;
  } cases[] = {
      {"count 0", zeroCount.bytes, 0, ""},
      {"negative count", negativeCount.bytes, 0, ""},
      {"version 0", version0.bytes, 1, "v0"},
      {"bytes after the last record", trailing.bytes, 1, "t"},
      {"a zero inside the name ends it", innerZero.bytes, 1, "ab"},
  };
  for (const auto& c : cases) {
    WriteFileBytes(PathOf("odd.mrk"), c.bytes);
    CMemEditState state;
    // With two old marks in place, a result of 0 or 1 marks shows that the read replaces the list
    // rather than appending to it.
    state.marks = {{1, "old"}, {2, "old"}};
    state.markListModified = true;
    ASSERT_TRUE(state.ReadMarkFile(PathOf("odd.mrk"))) << c.what;
    ASSERT_EQ(state.marks.size(), c.count) << c.what;
    if (c.count > 0) {
      EXPECT_EQ(state.marks[0].name, c.firstName) << c.what;
    }
    EXPECT_FALSE(state.markListModified) << c.what;
    EXPECT_EQ(state.markFilePath, PathOf("odd.mrk")) << c.what;
  }
}

TEST_F(MarkFileTest, FailedWriteLeavesTheListModifiedAndTouchesNoFile) {
  CMemEditState state;
  state.marks = {{1, "old"}};
  ASSERT_TRUE(state.WriteMarkFile(PathOf("keep.mrk")));
  // A directory named "folder.mrk" makes a write to that path fail.
  fs::create_directory(PathOf("folder.mrk"));

  state.marks.push_back({2, "new"});
  state.markListModified = true;
  // The parent folder does not exist. This path would also get ".mrk" appended.
  EXPECT_FALSE(state.WriteMarkFile(PathOf("no such folder/list")));
  EXPECT_FALSE(state.WriteMarkFile(PathOf("folder.mrk")));
  EXPECT_TRUE(state.markListModified);
  EXPECT_EQ(state.markFilePath, PathOf("keep.mrk"));
  EXPECT_TRUE(fs::is_directory(PathOf("folder.mrk")));
  // Only keep.mrk and folder.mrk may remain, so neither failed write left a partial or temporary
  // file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 2)
      << "no temporary file is left behind";
}

}  // namespace
