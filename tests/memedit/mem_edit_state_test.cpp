// SPDX-License-Identifier: GPL-3.0-or-later
// The mark list and jump log operations of the memory editor's shared state.
#include "memedit/mem_edit_state.h"

#include <gtest/gtest.h>

namespace {

// Collects the mark addresses in list order, so that an order can be compared with one vector.
std::vector<uint32_t> Addresses(const CMemEditState& state) {
  std::vector<uint32_t> addresses;
  for (const MarkEntry& mark : state.marks) addresses.push_back(mark.address);
  return addresses;
}

// Each case starts from the same three marks at addresses 10, 20 and 30.
CMemEditState ThreeMarks() {
  CMemEditState state;
  state.marks = {{10, "a"}, {20, "b"}, {30, "c"}};
  return state;
}

TEST(MemEditStateTest, MovesExchangeNeighboursAndStopAtTheEnds) {
  const struct {
    const char* what;
    bool up;
    size_t index;
    bool moved;
    std::vector<uint32_t> order;
  } cases[] = {
      {"up at the first row", true, 0, false, {10, 20, 30}},
      {"up at the second row", true, 1, true, {20, 10, 30}},
      {"down at the last row", false, 2, false, {10, 20, 30}},
      {"down at the second row", false, 1, true, {10, 30, 20}},
      {"down past the end", false, 7, false, {10, 20, 30}},
      {"up past the end", true, 3, false, {10, 20, 30}},
  };
  // A fresh copy is used per case. The modified flag must match whether a move happened, and an
  // index past the end, or a move off either end, returns false with the order unchanged.
  for (const auto& c : cases) {
    CMemEditState state = ThreeMarks();
    const bool moved = c.up ? state.MoveMarkUp(c.index) : state.MoveMarkDown(c.index);
    EXPECT_EQ(moved, c.moved) << c.what;
    EXPECT_EQ(Addresses(state), c.order) << c.what;
    EXPECT_EQ(state.markListModified, c.moved) << c.what;
  }
}

TEST(MemEditStateTest, NamesOfSixtyThreeBytesAreTakenSixtyFourRefused) {
  CMemEditState state = ThreeMarks();
  // 63 bytes is the longest name accepted. A 64-byte name or an index past the end is refused, and
  // the flag stays clear.
  EXPECT_TRUE(state.RenameMark(1, std::string(63, 'x')));
  EXPECT_EQ(state.marks[1].name, std::string(63, 'x'));
  EXPECT_TRUE(state.markListModified);

  state.markListModified = false;
  EXPECT_FALSE(state.RenameMark(1, std::string(64, 'y')));
  EXPECT_FALSE(state.RenameMark(3, "z"));
  EXPECT_EQ(state.marks[1].name, std::string(63, 'x'));
  EXPECT_FALSE(state.markListModified);

  // An empty name is allowed.
  EXPECT_TRUE(state.RenameMark(0, ""));
  EXPECT_EQ(state.marks[0].name, "");
}

TEST(MemEditStateTest, DeleteAndNewList) {
  CMemEditState state = ThreeMarks();
  // Index 3 is past the end of three marks, so nothing is deleted and the flag stays clear.
  EXPECT_FALSE(state.DeleteMark(3));
  EXPECT_FALSE(state.markListModified);
  EXPECT_TRUE(state.DeleteMark(1));
  EXPECT_EQ(Addresses(state), (std::vector<uint32_t>{10, 30}));
  EXPECT_TRUE(state.markListModified);

  state.markFilePath = "/tmp/x.mrk";
  // NewMarkList empties the list, forgets the file path and clears the flag.
  state.NewMarkList();
  EXPECT_TRUE(state.marks.empty());
  EXPECT_TRUE(state.markFilePath.empty());
  EXPECT_FALSE(state.markListModified);
}

TEST(MemEditStateTest, JumpLogEntriesAreStampedAndAnnounced) {
  CMemEditState state;
  int announced = 0;
  // The callback runs once for each entry added, so two additions count 2.
  state.jumpLogChanged = [&] { ++announced; };
  state.AddJumpLogEntry(0x1000, kJumpBefore, kJumpAddress);
  state.AddJumpLogEntry(0x2000, kJumpAfter, kJumpAddress);
  EXPECT_EQ(announced, 2);
  ASSERT_EQ(state.jumpLog.size(), 2u);
  EXPECT_EQ(state.jumpLog[1].address, 0x2000u);
  EXPECT_EQ(state.jumpLog[1].status, kJumpAfter);
  // The year and month checks show that each entry's time was stamped when it was added, rather
  // than left at zero.
  EXPECT_GE(state.jumpLog[0].time.year, 2024);
  EXPECT_GE(state.jumpLog[0].time.month, 1);

  // Moving index 1 up swaps it with index 0. Moving the last entry down fails.
  EXPECT_TRUE(state.MoveJumpLogEntryUp(1));
  EXPECT_EQ(state.jumpLog[0].address, 0x2000u);
  EXPECT_FALSE(state.MoveJumpLogEntryDown(1));
  EXPECT_TRUE(state.DeleteJumpLogEntry(0));
  ASSERT_EQ(state.jumpLog.size(), 1u);
  EXPECT_EQ(state.jumpLog[0].address, 0x1000u);
}

TEST(MemEditStateTest, JumpLogTexts) {
  EXPECT_EQ(JumpKindText(kJumpAddress), "アドレスジャンプ");
  EXPECT_EQ(JumpKindText(kJumpPointer), "ポインタジャンプ");
  EXPECT_EQ(JumpKindText(kJumpFromSearch), "検索結果から");
  // Values outside the named kinds, 0 and 5 here, share one fallback text.
  EXPECT_EQ(JumpKindText(0), "不明");
  EXPECT_EQ(JumpKindText(kJumpFromPointerScan), "ポインタ検索から");
  EXPECT_EQ(JumpKindText(5), "不明");
  EXPECT_EQ(JumpStatusText(kJumpBefore), "ジャンプ前");
  EXPECT_EQ(JumpStatusText(kJumpAfter), "ジャンプ後");
  // Any status other than kJumpBefore, 7 here, gets the "after" text.
  EXPECT_EQ(JumpStatusText(7), "ジャンプ後");
}

}  // namespace
