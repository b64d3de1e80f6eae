// SPDX-License-Identifier: GPL-3.0-or-later
// The hex view's rules without a window, against the in-memory target.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "memedit/hex_clipboard_text.h"
#include "memedit/hex_view_model.h"
#include "memedit/mem_edit_state.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"

namespace {

constexpr uint32_t kPage = CFakeTarget::kPageSize;
constexpr uint32_t kData = 0x00400000;         // three mapped pages
constexpr uint32_t kHole = kData + 3 * kPage;  // mapped, not readable
constexpr int kRows = 8;
// The last 4 GiB of the address space, and the top of the last full screen.
constexpr uint64_t kHigh = 0xFFFFFFFF00000000;
constexpr uint64_t kLastTop = UINT64_MAX - 16 * kRows + 1;

class HexViewModelTest : public ::testing::Test {
 protected:
  HexViewModelTest() : game(services.AddProcess(100, "game.exe")) {
    game.Map(kData, 3 * kPage);
    game.Map(kHole, kPage, false, false);
    game.Map(0xFFFFF000, kPage);
    state.SetProcessHandle(services.OpenProcess(100));
    model.onNotice = [this](const std::string& text) { notices.push_back(text); };
    model.SetRows(kRows);
    model.Start();
  }

  std::string LastNotice() const { return notices.empty() ? "" : notices.back(); }
  // A click on byte column of row, in the hexadecimal or character area.
  void Click(int column, int row, bool charArea = false, bool shift = false) {
    const auto [x, y] = Point(column, row, charArea);
    model.MouseDown(layout, x, y, shift);
    model.MouseUp(layout, x, y);
  }
  std::pair<int, int> Point(int column, int row, bool charArea) const {
    const int cell = charArea ? layout.CharCell(column) : layout.HexByteCell(column) + 1;
    return {layout.AreaCellX(cell) + 2, layout.RowY(row) + 2};
  }
  void Select(TargetAddress from, TargetAddress to) {
    HighlightRange& selection = state.highlightRanges[kHighlightSelection];
    selection = {true, from, to, selection.colour};
  }
  void Type(const std::string& text) {
    for (char c : text) model.TypeChar(static_cast<uint8_t>(c), false);
  }

  CFakeProcessServices services;
  CRecordingUiServices ui;
  CFakeTarget& game;
  CMemEditState state;
  CHexViewModel model{state, ui, kPage};
  CHexLayout layout{8, 16};
  std::vector<std::string> notices;
};

// The window, its reference and scrolling.

TEST_F(HexViewModelTest, CreationAppendsTheThreeHighlightRanges) {
  ASSERT_EQ(state.highlightRanges.size(), 3u);
  EXPECT_EQ(state.highlightRanges[0].colour, 0x404040u);
  EXPECT_EQ(state.highlightRanges[1].colour, 0xCCCCCCu);
  EXPECT_EQ(state.highlightRanges[2].colour, 0xFF8000u);
  for (const HighlightRange& range : state.highlightRanges) EXPECT_FALSE(range.enabled);
}

TEST_F(HexViewModelTest, TopNeverPassesTheLastFullScreen) {
  model.GoTo(UINT64_MAX);
  EXPECT_EQ(model.Top(), kLastTop);
  EXPECT_EQ(model.Caret(), UINT64_MAX);
  for (ScrollRequest request : {ScrollRequest::LineDown, ScrollRequest::PageDown}) {
    model.Scroll(request);
    EXPECT_EQ(model.Top(), kLastTop);
  }
  model.ScrollThumb(1000);
  EXPECT_EQ(model.Top(), kLastTop);
  // The last row ends at the top of the address space.
  EXPECT_EQ(model.Row(kRows - 1).address + 15, UINT64_MAX);

  model.SetRows(kRows * 2);  // a taller view moves the top back
  EXPECT_EQ(model.Top(), UINT64_MAX - 16 * 2 * kRows + 1);
}

TEST_F(HexViewModelTest, ThumbMovesByWholeStepsAndStopsAtZero) {
  model.GoTo(kData);
  model.ScrollThumb(501);
  EXPECT_EQ(model.Top(), kData + 33554);
  model.ScrollThumb(499);
  EXPECT_EQ(model.Top(), kData);
  model.ScrollThumb(0);
  EXPECT_EQ(model.Top(), 0u);
  model.ScrollThumb(499);
  EXPECT_EQ(model.Top(), 0u);
}

TEST_F(HexViewModelTest, LinesAndPagesScrollWithinTheirLimits) {
  const uint32_t screen = 16 * kRows;
  struct Step {
    ScrollRequest request;
    uint32_t top;
  } steps[] = {
      {ScrollRequest::LineDown, 16},
      {ScrollRequest::LineUp, 0},
      {ScrollRequest::LineUp, 0},
      {ScrollRequest::PageDown, screen},
      {ScrollRequest::LineDown, screen + 16},
      {ScrollRequest::PageUp, 16},
      {ScrollRequest::PageUp, 0},
  };
  for (const Step& step : steps) {
    model.Scroll(step.request);
    EXPECT_EQ(model.Top(), step.top);
  }
}

TEST_F(HexViewModelTest, NeighbouringPagesShiftAndOnlyTheNewPageIsRead) {
  model.GoTo(kData + kPage);                         // window: kData .. kData + 3 pages
  game.PokeValue<uint8_t>(kData + kPage + 5, 0x11);  // grows, seen when re-read
  model.Reread();
  ASSERT_EQ(model.Row(0).bytes[5], 0x11);
  EXPECT_EQ(model.Row(0).reference[5], 0x00);

  // One page on: the current page becomes the previous one, one page is read.
  const int reads = game.readCount;
  model.GoTo(kData + 2 * kPage);
  EXPECT_EQ(game.readCount, reads + 1);
  EXPECT_EQ(model.Window().Base(), kData + 2 * kPage);
  EXPECT_EQ(model.Window().Pages().bytes[5], 0x11);
  EXPECT_EQ(model.Window().Reference().bytes[5], 0x00);  // the reference shifted alike

  // And back: the marking survives the round trip.
  model.GoTo(kData + kPage);
  EXPECT_EQ(game.readCount, reads + 2);
  EXPECT_EQ(CompareWithReference(model.Row(0).bytes[5], model.Row(0).reference[5]),
            ByteChange::Grown);

  // Any other move reads three pages and resets the marking.
  model.GoTo(kData + 0x100000);
  EXPECT_EQ(game.readCount, reads + 5);
  model.GoTo(kData + kPage);
  EXPECT_EQ(model.Row(0).reference[5], 0x11);
}

TEST_F(HexViewModelTest, ScrollingByLinesWithinAPageReadsNothing) {
  model.GoTo(kData);
  const int reads = game.readCount;
  model.Scroll(ScrollRequest::LineDown);
  model.Scroll(ScrollRequest::PageDown);
  EXPECT_EQ(game.readCount, reads);
}

TEST_F(HexViewModelTest, GrownBytesAreRedShrunkBlueAndResetTurnsThemBlack) {
  game.PokeValue<uint8_t>(kData + 1, 0x50);
  game.PokeValue<uint8_t>(kData + 2, 0x50);
  model.GoTo(kData);
  model.ResetChanges();
  game.PokeValue<uint8_t>(kData + 1, 0x51);
  game.PokeValue<uint8_t>(kData + 2, 0x4F);
  model.Reread();
  const HexRow row = model.Row(0);
  EXPECT_EQ(CompareWithReference(row.bytes[0], row.reference[0]), ByteChange::Same);
  EXPECT_EQ(CompareWithReference(row.bytes[1], row.reference[1]), ByteChange::Grown);
  EXPECT_EQ(CompareWithReference(row.bytes[2], row.reference[2]), ByteChange::Shrunk);
  model.ResetChanges();
  for (int j = 0; j < 16; ++j) EXPECT_EQ(row.bytes[j], row.reference[j]);
}

TEST_F(HexViewModelTest, RowsKnowTheirPageAndWhetherItCouldBeRead) {
  model.GoTo(kHole - 16 * 2);
  EXPECT_TRUE(model.Row(0).readable);
  EXPECT_FALSE(model.Row(0).startsPage);
  EXPECT_TRUE(model.Row(1).readable);
  EXPECT_TRUE(model.Row(2).startsPage);  // the first row of the next page
  EXPECT_FALSE(model.Row(2).readable);
  EXPECT_EQ(model.Row(2).address, kHole);
}

TEST_F(HexViewModelTest, AnEndedTargetIsLetGoAtTheNextReread) {
  services.EndProcess(100);
  model.Reread();
  EXPECT_FALSE(state.ProcessHandle());
  model.PressKey(HexKey::Down, false);  // ignored without a target
  EXPECT_EQ(model.Caret(), 0u);
}

// Keys and the mouse.

TEST_F(HexViewModelTest, KeysStopAtTheEndsOfTheAddressSpace) {
  struct Case {
    uint64_t caret;
    HexKey key;
    uint64_t expected;
  } cases[] = {
      {kHigh + 0xFFFFFFF0, HexKey::Down, kHigh + 0xFFFFFFF0},
      {kHigh + 0xFFFFFFF5, HexKey::Down, kHigh + 0xFFFFFFF5},
      {kHigh + 0xFFFFFFEF, HexKey::Down, UINT64_MAX},
      {0x0000000F, HexKey::Up, 0x0000000F},
      {0x00000000, HexKey::PageUp, 0},
      {UINT64_MAX - 16 * kRows, HexKey::PageDown, UINT64_MAX},
      {0x00000010, HexKey::PageUp, 0},
  };
  for (const Case& c : cases) {
    model.GoTo(c.caret);
    model.PressKey(c.key, false);
    EXPECT_EQ(model.Caret(), c.expected) << std::hex << c.caret;
    EXPECT_TRUE(model.IsCaretVisible()) << std::hex << c.caret;
  }
  model.GoTo(UINT64_MAX);
  model.PressKey(HexKey::Right, false);  // to the low digit
  model.PressKey(HexKey::Right, false);
  EXPECT_EQ(model.Caret(), UINT64_MAX);
  model.GoTo(0);
  model.PressKey(HexKey::Left, false);
  EXPECT_EQ(model.Caret(), 0u);
}

TEST_F(HexViewModelTest, LeftAndRightWalkDigitsInTheHexAreaAndBytesInTheCharacterArea) {
  model.GoTo(kData + 0x20);
  model.PressKey(HexKey::Right, false);
  EXPECT_EQ(model.Caret(), kData + 0x20);
  EXPECT_FALSE(model.IsHighDigit());
  model.PressKey(HexKey::Right, false);
  EXPECT_EQ(model.Caret(), kData + 0x21);
  EXPECT_TRUE(model.IsHighDigit());
  model.PressKey(HexKey::Left, false);
  EXPECT_EQ(model.Caret(), kData + 0x20);
  EXPECT_FALSE(model.IsHighDigit());

  model.PressKey(HexKey::Tab, false);
  EXPECT_TRUE(model.IsCharMode());
  model.PressKey(HexKey::Right, false);
  EXPECT_EQ(model.Caret(), kData + 0x21);
  model.PressKey(HexKey::Left, false);
  EXPECT_EQ(model.Caret(), kData + 0x20);
}

TEST_F(HexViewModelTest, MovingPastTheScreenScrollsOneLine) {
  model.GoTo(kData);
  model.PressKey(HexKey::Left, false);
  EXPECT_EQ(model.Top(), kData - 16);
  model.GoTo(kData + 0x1000);
  model.GoTo(kData + 0x1000 + 16 * (kRows - 1));
  model.PressKey(HexKey::Down, false);
  EXPECT_EQ(model.Top(), kData + 0x1010);
  EXPECT_EQ(model.Caret(), kData + 0x1000 + 16 * kRows);
  EXPECT_TRUE(model.IsCaretVisible());
}

TEST_F(HexViewModelTest, ShiftWithAKeyExtendsTheSelectionAndAPlainKeyDropsIt) {
  model.GoTo(kData);
  Click(0, 0);
  model.PressKey(HexKey::Down, true);
  model.PressKey(HexKey::Down, true);
  const HighlightRange& selection = model.Selection();
  EXPECT_TRUE(selection.enabled);
  EXPECT_EQ(selection.start, kData);
  EXPECT_EQ(selection.end, kData + 32);
  EXPECT_EQ(model.StatusLine(), "0x00400000 ～ 0x00400020  0x21(33)byte");
  model.PressKey(HexKey::Up, false);
  EXPECT_FALSE(selection.enabled);
  EXPECT_EQ(selection.start, kData + 16);
}

TEST_F(HexViewModelTest, AKeyFirstBringsAnOffScreenCaretBack) {
  model.GoTo(kData);
  model.ScrollThumb(1000);
  ASSERT_FALSE(model.IsCaretVisible());
  model.PressKey(HexKey::Down, false);
  EXPECT_EQ(model.Caret(), kData + 16);
  EXPECT_EQ(model.Top(), kData);
}

TEST_F(HexViewModelTest, AClickWithoutMovementSelectsNothingAndShiftClickExtends) {
  model.GoTo(kData);
  Click(3, 1);
  EXPECT_EQ(model.Caret(), kData + 0x13);
  EXPECT_FALSE(model.Selection().enabled);
  EXPECT_FALSE(model.IsCharMode());

  Click(5, 2, false, true);
  EXPECT_TRUE(model.Selection().enabled);
  EXPECT_EQ(model.Selection().start, kData + 0x13);
  EXPECT_EQ(model.Selection().end, kData + 0x25);
  EXPECT_EQ(model.Caret(), kData + 0x25);

  Click(7, 0, true);
  EXPECT_TRUE(model.IsCharMode());
  EXPECT_EQ(model.Caret(), kData + 7);
}

TEST_F(HexViewModelTest, DraggingSelectsAndScrollsAtTheEdges) {
  model.GoTo(kData + 0x100);
  const auto [x0, y0] = Point(2, 1, false);
  model.MouseDown(layout, x0, y0, false);
  const auto [x1, y1] = Point(4, 3, false);
  EXPECT_TRUE(model.MouseMove(layout, x1, y1));
  EXPECT_FALSE(model.MouseMove(layout, x1, y1 + 1));  // same cell
  EXPECT_EQ(model.Selection().end, kData + 0x134);
  // Above the first row: one line up, the selection follows.
  EXPECT_TRUE(model.MouseMove(layout, x1, 2));
  EXPECT_EQ(model.Top(), kData + 0xF0);
  EXPECT_EQ(model.Selection().end, kData + 0xF4);
  model.MouseUp(layout, x1, 2);
  EXPECT_FALSE(model.IsDragging());
  EXPECT_TRUE(model.Selection().enabled);
  EXPECT_EQ(model.Caret(), kData + 0xF4);
}

// Typing.

TEST_F(HexViewModelTest, TwoDigitsInOneByteMakeOneUndoRecord) {
  model.GoTo(kData + 8);
  Type("4");
  EXPECT_EQ(game.PeekValue<uint8_t>(kData + 8), 0x40);
  Type("1");
  EXPECT_EQ(game.PeekValue<uint8_t>(kData + 8), 0x41);
  EXPECT_EQ(model.Caret(), kData + 9);
  ASSERT_EQ(model.UndoRecords().size(), 1u);
  EXPECT_EQ(model.UndoRecords()[0].bytes, std::vector<uint8_t>{0x00});

  model.Undo();
  EXPECT_EQ(game.PeekValue<uint8_t>(kData + 8), 0x00);
  EXPECT_EQ(LastNotice(), "元に戻しました。");
  EXPECT_EQ(model.Caret(), kData + 8);
  EXPECT_TRUE(model.UndoRecords().empty());
}

TEST_F(HexViewModelTest, EveryByteTypedKeepsItsOwnUndo) {
  model.GoTo(kData);
  Type("12ab");
  EXPECT_EQ(game.PeekValue<uint16_t>(kData), 0xAB12);
  ASSERT_EQ(model.UndoRecords().size(), 2u);
  model.Undo();
  EXPECT_EQ(game.PeekValue<uint16_t>(kData), 0x0012);
  model.Undo();
  EXPECT_EQ(game.PeekValue<uint16_t>(kData), 0x0000);
}

TEST_F(HexViewModelTest, OnlyLowerCaseDigitsTypeAndNeverWithControl) {
  model.GoTo(kData);
  Type("AFgx ");
  model.TypeChar('5', true);
  EXPECT_EQ(game.writeCount, 0);
  EXPECT_EQ(model.Caret(), kData);
  EXPECT_TRUE(model.IsHighDigit());
}

TEST_F(HexViewModelTest, TheCharacterAreaTypesBytesAndBackspaceOnlyMovesBack) {
  model.GoTo(kData + 4);
  model.PressKey(HexKey::Tab, false);
  EXPECT_EQ(model.Caret(), kData + 4);  // Tab moves nothing
  Type("Hi");
  EXPECT_EQ(game.PeekValue<uint16_t>(kData + 4), 'H' | 'i' << 8);
  const int writes = game.writeCount;
  model.TypeChar('\b', false);
  model.TypeChar('\b', false);
  EXPECT_EQ(model.Caret(), kData + 4);
  model.TypeChar('\t', false);  // other control characters do nothing
  EXPECT_EQ(game.writeCount, writes);
  EXPECT_EQ(model.Caret(), kData + 4);
  EXPECT_EQ(game.PeekValue<uint16_t>(kData + 4), 'H' | 'i' << 8);
}

TEST_F(HexViewModelTest, AFailedWriteRestoresTheShownByteAndStillAdvances) {
  game.Map(kData, kPage, true, false);  // read-only now
  game.PokeValue<uint8_t>(kData, 0x33);
  model.GoTo(kData);
  model.Reread();
  Type("7");
  EXPECT_EQ(LastNotice(), "メモリ書き込みに失敗しました。");
  EXPECT_EQ(model.Window().ByteAt(kData), 0x33);
  EXPECT_FALSE(model.IsHighDigit());
  EXPECT_TRUE(model.UndoRecords().empty());
}

TEST_F(HexViewModelTest, TypingOnAnUnreadablePageIsIgnored) {
  model.GoTo(kHole);
  Type("5");
  EXPECT_EQ(model.Caret(), kHole);
  EXPECT_TRUE(model.IsHighDigit());
  EXPECT_TRUE(notices.empty());
}

TEST_F(HexViewModelTest, UndoRecordsOfAnEarlierTargetAreDropped) {
  model.GoTo(kData);
  Type("77");
  ASSERT_EQ(model.UndoRecords().size(), 1u);
  CFakeTarget& other = services.AddProcess(200, "other");
  other.Map(kData, kPage);
  other.PokeValue<uint8_t>(kData, 0x99);
  state.SetProcessHandle(services.OpenProcess(200));
  model.Undo();
  EXPECT_EQ(other.PeekValue<uint8_t>(kData), 0x99);
  EXPECT_TRUE(model.UndoRecords().empty());
  EXPECT_TRUE(notices.empty());
}

// Copy and paste.

TEST_F(HexViewModelTest, HexCopyPastesBackAsTheSameBytes) {
  const uint8_t bytes[] = {0x01, 0xAB, 0xFF};
  game.Poke(kData, bytes, 3);
  Select(kData + 2, kData);  // either order
  model.Copy();
  EXPECT_EQ(ui.clipboard, "01 AB FF ");
  EXPECT_EQ(LastNotice(), "コピーしました。");

  model.GoTo(kData + 0x100);
  model.Paste();
  EXPECT_EQ(LastNotice(), "貼り付けました。");
  uint8_t pasted[3] = {};
  game.Peek(kData + 0x100, pasted, 3);
  EXPECT_EQ(std::vector<uint8_t>(pasted, pasted + 3), std::vector<uint8_t>(bytes, bytes + 3));
  EXPECT_EQ(model.Window().ByteAt(kData + 0x101), 0xAB);  // re-read
  EXPECT_EQ(model.Caret(), kData + 0x100);
  model.Undo();
  EXPECT_EQ(game.PeekValue<uint8_t>(kData + 0x101), 0x00);
}

TEST_F(HexViewModelTest, PasteParserTakesOnlyWholeTwoDigitTokens) {
  struct Case {
    std::string text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"01 AB FF ", {0x01, 0xAB, 0xFF}},
      {"0a\tb0\r\n7F", {0x0A, 0xB0, 0x7F}},
      {"  ", {}},
      {"01,AB", {}},
      {"01AB", {}},
      {"01 2 03", {0x01}},
      {"01 02x 03", {0x01}},
      {"01 0203", {0x01}},
      {"", {}},
      // The text ends at its first zero byte, as a C string does.
      {std::string("C1\0", 3), {0xC1}},
      {std::string("C1 D2\0", 6), {0xC1, 0xD2}},
      {std::string("C1\0D2", 5), {0xC1}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHexPasteText(c.text), c.bytes) << c.text;
}

TEST_F(HexViewModelTest, NothingToPasteWritesNothing) {
  for (std::optional<std::string> text :
       {std::optional<std::string>{}, std::optional<std::string>{"01,AB"}}) {
    ui.clipboard = text;
    notices.clear();
    model.Paste();
    EXPECT_EQ(LastNotice(), "貼り付けられませんでした。");
  }
  EXPECT_EQ(game.writeCount, 0);
  EXPECT_TRUE(model.UndoRecords().empty());
}

TEST_F(HexViewModelTest, PasteIntoUnreadableMemoryReportsTheRead) {
  ui.clipboard = "01 02";
  model.GoTo(kHole - 1);
  model.Paste();
  EXPECT_EQ(LastNotice(), "メモリ読み取りに失敗しました。");
  EXPECT_EQ(game.writeCount, 0);
}

TEST_F(HexViewModelTest, CharacterPasteWritesTheTextsBytes) {
  model.PressKey(HexKey::Tab, false);
  model.GoTo(kData + 0x40);
  ui.clipboard = "HP９";  // the full-width digit is two CP932 bytes
  model.Paste();
  uint8_t pasted[4] = {};
  game.Peek(kData + 0x40, pasted, 4);
  EXPECT_EQ(std::vector<uint8_t>(pasted, pasted + 4), (std::vector<uint8_t>{'H', 'P', 0x82, 0x58}));
}

TEST_F(HexViewModelTest, CopySizeLimits) {
  constexpr uint32_t kBig = 0x00800000;
  game.Map(kBig, 16 * kPage);
  model.PressKey(HexKey::Tab, false);  // character area
  game.PokeValue<uint8_t>(kBig, 'A');
  Select(kBig, kBig + 0xC000 - 1);
  model.Copy();
  EXPECT_EQ(LastNotice(), "コピーしました。");
  EXPECT_EQ(ui.clipboard, "A");  // the text ends at the first zero byte

  Select(kBig, kBig + 0xC000);
  model.Copy();
  EXPECT_EQ(LastNotice(), "サイズオーバーです。");

  model.PressKey(HexKey::Tab, false);  // hexadecimal: three characters a byte
  Select(kBig, kBig + 16384 - 1);
  notices.clear();
  model.Copy();
  EXPECT_EQ(LastNotice(), "コピーしました。");
  EXPECT_EQ(ui.clipboard->size(), 3u * 16384);
  Select(kBig, kBig + 16384);
  model.Copy();
  EXPECT_EQ(LastNotice(), "サイズオーバーです。");

  Select(kHole - 1, kHole);
  model.Copy();
  EXPECT_EQ(LastNotice(), "メモリ読み取りに失敗しました。");
}

// Jumps and marks.

TEST_F(HexViewModelTest, JumpsGoThereAndAreLoggedBeforeAndAfter) {
  model.GoTo(kData + 0x10);
  model.JumpToAddress(kData + 0x2000);
  EXPECT_EQ(model.Caret(), kData + 0x2000);
  EXPECT_TRUE(model.IsCaretVisible());

  game.PokeValue<uint32_t>(kData + 0x2000, kData + 0x123);
  model.PointerJump();
  EXPECT_EQ(model.Caret(), kData + 0x123);
  ASSERT_EQ(state.jumpLog.size(), 4u);
  const std::vector<std::tuple<uint32_t, uint8_t, uint8_t>> expected = {
      {kData + 0x10, kJumpBefore, kJumpAddress},
      {kData + 0x2000, kJumpAfter, kJumpAddress},
      {kData + 0x2000, kJumpBefore, kJumpPointer},
      {kData + 0x123, kJumpAfter, kJumpPointer}};
  for (size_t i = 0; i < expected.size(); ++i) {
    const JumpLogEntry& entry = state.jumpLog[i];
    EXPECT_EQ(std::make_tuple(entry.address, entry.status, entry.kind), expected[i]) << i;
  }

  model.GoTo(kHole);
  model.PointerJump();  // unreadable: nothing happens
  EXPECT_EQ(state.jumpLog.size(), 4u);
  EXPECT_EQ(model.Caret(), kHole);
}

// A 64-bit program loaded above 4 GiB holds absolute 64-bit pointers: the
// jump goes to the pointer less the window's base, and a pointer that leads
// out of the window is refused as an unreadable one.
// The window spans the whole address space: every pointer leads somewhere,
// memory below the base to the window's highest addresses.
TEST_F(HexViewModelTest, PointerJumpOnAWindowAboveFourGiBSubtractsTheBase) {
  constexpr uint64_t kBase = 0x5581A0C00000;
  game.windowBase = kBase;
  game.pointerWidth = 8;
  const uint32_t at = kData + 0x40;
  struct Case {
    const char* what;
    uint64_t pointer;
    std::optional<uint64_t> to;
  };
  const Case cases[] = {
      {"inside the first 4 GiB", kBase + kData + 0x123, kData + 0x123},
      {"their last byte", kBase + 0xFFFFFFFF, 0xFFFFFFFF},
      {"past them", kBase + (uint64_t{1} << 32), uint64_t{1} << 32},
      {"below the base", kBase - 0x10, 0 - uint64_t{0x10}},
      {"a low address", kData + 0x123, kData + 0x123 - kBase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.PokeValue<uint64_t>(at, c.pointer);
    model.GoTo(at);
    const size_t logged = state.jumpLog.size();
    model.PointerJump();
    EXPECT_EQ(model.Caret(), c.to.value_or(at));
    ASSERT_EQ(state.jumpLog.size(), logged + (c.to ? 2 : 0));
    if (c.to) {
      EXPECT_EQ(state.jumpLog.back().address, *c.to);
    }
  }
  model.GoTo(kData + 3 * kPage - 4);  // only four readable bytes left
  model.PointerJump();
  EXPECT_EQ(model.Caret(), kData + 3 * kPage - 4);
}

// A 64-bit Windows program under wine64 has its window at 0 and 8-byte
// pointers, some of them above 4 GiB (its image at 0x140000000): the jump
// follows all 8 bytes. A 32-bit target's pointer is its first 4 bytes.
TEST_F(HexViewModelTest, PointerJumpReadsThePointerAtTheTargetsWidth) {
  const uint32_t at = kData + 0x40;
  game.PokeValue<uint64_t>(at, 0x0000000140001000);
  game.Map(0x140001000, kPage);
  for (const uint8_t width : {8, 4}) {
    game.pointerWidth = width;
    model.GoTo(at);
    model.PointerJump();
    EXPECT_EQ(model.Caret(), width == 8 ? 0x140001000 : 0x40001000) << int{width};
  }
  game.pointerWidth = 8;
  model.GoTo(kData + 3 * kPage - 4);  // only four readable bytes left
  model.PointerJump();
  EXPECT_EQ(model.Caret(), kData + 3 * kPage - 4);
}

TEST_F(HexViewModelTest, MarksToggleAndAreVisitedInAddressOrder) {
  int refreshes = 0;
  model.onMarksChanged = [&] { ++refreshes; };
  for (uint32_t address : {kData + 0x30, kData + 0x10, kData + 0x20}) {
    model.GoTo(address);
    model.ToggleMark();
  }
  EXPECT_EQ(refreshes, 3);
  EXPECT_TRUE(state.markListModified);
  ASSERT_EQ(state.marks.size(), 3u);
  EXPECT_EQ(state.marks[0].address, kData + 0x30);  // appended in the order set

  model.GoTo(kData);
  model.NextMark();
  EXPECT_EQ(model.Caret(), kData + 0x10);
  model.NextMark();
  EXPECT_EQ(model.Caret(), kData + 0x20);
  model.PreviousMark();
  EXPECT_EQ(model.Caret(), kData + 0x10);
  model.PreviousMark();
  EXPECT_EQ(model.Caret(), kData + 0x10);  // none before

  state.marks[1].name = "HP";
  EXPECT_EQ(model.StatusLine(), "0x00400010  0 : 0 : 0 Mark: HP  float: 0");
  model.ToggleMark();  // removes it
  ASSERT_EQ(state.marks.size(), 2u);
  EXPECT_EQ(model.StatusLine(), "0x00400010  0 : 0 : 0  float: 0");
}

TEST_F(HexViewModelTest, StatusLineShowsTheCaretsValuesAndNothingWhenItIsOffScreen) {
  game.PokeValue<uint32_t>(kData + 4, 0x89ABCDEF);
  model.GoTo(kData + 4);
  model.Reread();
  EXPECT_EQ(model.StatusLine(), "0x00400004  239 : 52719 : 2309737967  float: -4.136041e-33");
  // The float shows only when its four bytes can be read.
  game.PokeValue<float>(kHole - 4, -12.5f);
  model.GoTo(kHole - 4);
  model.Reread();
  EXPECT_EQ(model.StatusLine(), "0x00402FFC  0 : 0 : 3242721280  float: -12.5");
  model.GoTo(kHole - 3);
  EXPECT_EQ(model.StatusLine(), "0x00402FFD  0 : 18432 : 12666880");
  model.ScrollThumb(1000);
  EXPECT_EQ(model.StatusLine(), std::nullopt);
  Select(0, 0xFFFFFFFF);
  EXPECT_EQ(model.StatusLine(), "0x00000000 ～ 0xFFFFFFFF  0x100000000(4294967296)byte");
}

// Above 4 GiB (a Windows program's image under Wine) the view reads, edits,
// marks and names addresses with the digits they need; the address column
// widens to them and narrows again below 4 GiB.
TEST_F(HexViewModelTest, AddressesAboveFourGiBAreReachedAndShownWhole) {
  constexpr uint64_t kImage = 0x140000000;
  game.Map(kImage, kPage);
  game.PokeValue<uint32_t>(kImage + 0x100, 5000);
  model.JumpToAddress(kImage + 0x100);
  model.Reread();
  EXPECT_EQ(model.Top(), kImage + 0x100);
  EXPECT_EQ(model.Row(0).address, kImage + 0x100);
  ASSERT_TRUE(model.Row(0).readable);
  EXPECT_EQ(model.StatusLine(), "0x140000100  136 : 5000 : 5000  float: 7.006492e-42");
  Type("ff");
  EXPECT_EQ(game.PeekValue<uint8_t>(kImage + 0x100), 0xFF);
  model.ToggleMark();
  ASSERT_EQ(state.marks.size(), 1u);
  EXPECT_EQ(state.marks[0].address, kImage + 0x101);
  EXPECT_EQ(state.jumpLog.back().address, kImage + 0x100);
  Select(kImage, kImage + 0x1F);
  EXPECT_EQ(model.StatusLine(), "0x140000000 ～ 0x14000001F  0x20(32)byte");

  CHexLayout wide{8, 16};
  const int narrowWidth = wide.ImageWidth();
  EXPECT_TRUE(wide.FitAddressesUpTo(kImage + 0x170));
  EXPECT_EQ(wide.AddressCells(), 10);
  EXPECT_EQ(wide.ImageWidth(), narrowWidth + 8);
  EXPECT_FALSE(wide.FitAddressesUpTo(kImage));
  EXPECT_TRUE(wide.FitAddressesUpTo(0xFFFFFFF0));
  EXPECT_EQ(wide.AddressCells(), 9);
}

TEST_F(HexViewModelTest, TheNoticePaneClearsOnEveryTenthTick) {
  std::vector<int> clears;
  for (int tick = 1; tick <= 25; ++tick) {
    if (model.NoticeTick()) clears.push_back(tick);
  }
  EXPECT_EQ(clears, (std::vector<int>{10, 20}));
}

TEST_F(HexViewModelTest, WithoutATargetNothingHappens) {
  state.SetProcessHandle(nullptr);
  ui.clipboard = "01";
  Select(kData, kData + 1);
  model.Paste();
  model.Copy();
  model.ToggleMark();
  model.PointerJump();
  Type("1");
  model.ScrollThumb(600);
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(state.marks.empty());
  EXPECT_EQ(game.writeCount, 0);
  EXPECT_EQ(model.Top(), 0u);
}

}  // namespace
