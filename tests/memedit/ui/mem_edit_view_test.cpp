// SPDX-License-Identifier: GPL-3.0-or-later
// The hex view driven as a user drives it: keys, typing, the mouse, the
// scroll bar, the right-button menu and the commands, read back from its
// status line, its model, its painted image and the fake target.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "memedit/mem_edit_state.h"
#include "memedit/ui/mem_edit_ids.h"
#include "memedit/ui/mem_edit_view.h"
#include "search/ui/value_input_dlg.h"
#include "tests/editor/ui/editor_ui_fixture.h"

namespace {

// The constant pins the fake target's page size to kPage, so the map calls below and kHole agree
// on page bounds.
constexpr uint32_t kPage = CFakeTarget::kPageSize;
constexpr uint32_t kData = 0x00400000;
// kHole is the page right after the two data pages (kData + 2 * kPage); the constructor maps it
// with both flags false, unlike the data pages.
constexpr uint32_t kHole = kData + 2 * kPage;

// Stands in for the frame. It keeps every goto and the last text of each status pane, so tests
// read pane 0 (caret or selection line) and pane 1 (notices) as last shown.
class CRecordingFrame : public CMemEditFrameLink {
 public:
  void OnMemEditGoto(TargetAddress address, int flags) override {
    gotos.emplace_back(address, flags);
  }
  void OnMemEditStatus(int pane, const QString& text) override {
    status[pane] = text.toStdString();
    // Counts every update of a pane, including one that repeats the same text, which the last-text
    // map alone would not reveal.
    ++statusCount[pane];
  }
  std::map<int, std::string> status;
  std::map<int, int> statusCount;
  std::vector<std::pair<TargetAddress, int>> gotos;
};

// Stands in for the mark list and the jump log pane. Counting refreshes lets a test check that one
// mark or one jump causes exactly one refresh.
class CCountingPane : public CMemEditPane {
 public:
  void OnMemEditRefresh() override { ++refreshes; }
  int refreshes = 0;
};

class MemEditViewTest : public EditorUiTest {
 protected:
  // The fake process has pid 100. Its handle goes into the shared state before any view exists,
  // because OpenView builds the view from that state.
  MemEditViewTest() : game(services.AddProcess(100, "game.exe")) {
    game.Map(kData, 2 * kPage);
    game.Map(kHole, kPage, false, false);
    state.SetProcessHandle(services.OpenProcess(100));
  }

  // The view as the frame makes it: created, linked, sized, shown.
  CMemEditView& OpenView() {
    view = std::make_unique<CMemEditView>(state);
    view->SetFrame(&frame);
    view->SetPanes(&markList, &jumpLog);
    // Twenty cell rows tall and 700 pixels wide, which the tests take to hold 16-byte rows: Down
    // moves the caret by 0x10.
    view->resize(700, 20 * view->Layout().CellHeight());
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->setFocus();
    // Every test starts with the caret at kData and kData on row 0, which the cell and row numbers
    // in the tests count from.
    view->GoTo(kData);
    return *view;
  }

  // The centre of a byte's cell, in the hexadecimal or character area.
  QPoint CellCentre(int column, int row, bool charArea = false) const {
    const CHexLayout& layout = view->Layout();
    // In the hexadecimal area, the mark fill in the paint test leaves the cell at HexByteCell
    // itself empty, so +1 aims at the byte's first digit.
    const int cell = charArea ? layout.CharCell(column) : layout.HexByteCell(column) + 1;
    return {layout.AreaCellX(cell) + layout.CellWidth() / 2,
            layout.RowY(row) + layout.CellHeight() / 2};
  }

  // Text as an input method delivers it: key events that carry only their text.
  void TypeText(const QString& text) {
    for (QChar c : text) {
      // Key code 0 with the character as text, so the view has only the text to act on.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(view.get(), &press);
    }
  }

  CFakeTarget& game;
  CMemEditState state;
  CRecordingFrame frame;
  CCountingPane markList;
  CCountingPane jumpLog;
  std::unique_ptr<CMemEditView> view;
};

TEST_F(MemEditViewTest, ArrowKeysMoveTheCaretAndTheStatusLineShowsItsValues) {
  // Stored little-endian: the byte at kData+0x11 is 0x04, its word 0x0304 and its dword
  // 0x01020304. The status line shows these in decimal as 4 : 772 : 16909060, then the dword read
  // as a float.
  game.PokeValue<uint32_t>(kData + 0x11, 0x01020304);
  OpenView();
  // Down moves a row (+0x10). Each Right moves one hex digit, so two of them go from kData+0x10's
  // first digit over its second to kData+0x11.
  QTest::keyClick(view.get(), Qt::Key_Down);
  QTest::keyClick(view.get(), Qt::Key_Right);
  QTest::keyClick(view.get(), Qt::Key_Right);
  EXPECT_EQ(view->CaretAddress(), kData + 0x11);
  EXPECT_EQ(frame.status[0], "0x00400011  4 : 772 : 16909060  float: 2.387939e-38");

  // Shift+Down selects from the caret to the byte a row below, both ends included: 0x21 - 0x11 + 1
  // = 0x11, or 17 bytes.
  QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(frame.status[0], "0x00400011 ～ 0x00400021  0x11(17)byte");
}

TEST_F(MemEditViewTest, TwoTypedDigitsWriteOneByteThatUndoRestores) {
  OpenView();
  QTest::keyClick(view.get(), Qt::Key_Right);
  QTest::keyClick(view.get(), Qt::Key_Right);
  // Both digits land in the one byte, and the pair leaves a single undo record, not one per digit.
  QTest::keyClicks(view.get(), "41");
  EXPECT_EQ(game.PeekValue<uint8_t>(kData + 1), 0x41);
  EXPECT_EQ(view->CaretAddress(), kData + 2);
  EXPECT_EQ(view->Model().UndoRecords().size(), 1u);

  EXPECT_TRUE(view->OnCommand(kIdMemEditUndo));
  // Fake memory starts at zero, so undo puts back 0x00 and returns the caret to the byte it
  // restored.
  EXPECT_EQ(game.PeekValue<uint8_t>(kData + 1), 0x00);
  EXPECT_EQ(frame.status[1], "元に戻しました。");
  EXPECT_EQ(view->CaretAddress(), kData + 1);
}

TEST_F(MemEditViewTest, TabTypesCharactersIncludingJapaneseAsTheirCp932Bytes) {
  OpenView();
  // Tab moves the caret into the character area at the same byte, where typed text is written as
  // bytes rather than read as digits.
  QTest::keyClick(view.get(), Qt::Key_Tab);
  TypeText("Aあ");
  EXPECT_EQ(game.PeekValue<uint8_t>(kData), 'A');
  // The uint16 read is little-endian, so 0xA082 means 0x82 at kData+1 and 0xA0 at kData+2. The
  // caret then sits past both, at kData+3.
  EXPECT_EQ(game.PeekValue<uint16_t>(kData + 1), 0xA082);  // あ is 82 A0
  EXPECT_EQ(view->CaretAddress(), kData + 3);
  QTest::keyClick(view.get(), Qt::Key_Backspace);
  EXPECT_EQ(view->CaretAddress(), kData + 2);
  // Checked after Backspace, the count pins the writes of the whole key sequence.
  EXPECT_EQ(game.writeCount, 3);
}

// Keys that make no character write nothing in either area and leave the
// caret, whatever text the keyboard gives them (X11 gives Delete "\x7f").
TEST_F(MemEditViewTest, KeysThatMakeNoCharacterWriteNothing) {
  OpenView();
  // Each key carries text a keyboard may attach to it, so the test fails if the view writes
  // whatever non-empty text arrives.
  const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_Delete, "\x7f"},
                                                  {Qt::Key_Escape, "\x1b"},
                                                  {Qt::Key_Return, "\r"},
                                                  {Qt::Key_Enter, "\r"}};
  for (bool charArea : {false, true}) {
    // The second pass first switches to the character area with Tab, which must not move the caret
    // either, since every check expects kData.
    if (charArea) QTest::keyClick(view.get(), Qt::Key_Tab);
    for (const auto& [key, text] : keys) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
      QApplication::sendEvent(view.get(), &press);
      EXPECT_EQ(view->CaretAddress(), kData) << key << (charArea ? " in the character area" : "");
    }
  }
  EXPECT_EQ(game.PeekValue<uint8_t>(kData), 0x00);
  // Zero writes in both areas are checked, not only an unchanged byte, because a write of 0x00
  // would leave the byte as it was.
  EXPECT_EQ(game.writeCount, 0);
}

TEST_F(MemEditViewTest, AFailedWriteIsReportedInTheNoticePane) {
  // Mapping the first data page again with the second flag false makes the digit's write fail. The
  // byte stays 0x00 and the notice pane reports the failure.
  game.Map(kData, kPage, true, false);
  OpenView();
  QTest::keyClicks(view.get(), "f");
  EXPECT_EQ(frame.status[1], "メモリ書き込みに失敗しました。");
  EXPECT_EQ(game.PeekValue<uint8_t>(kData), 0x00);
}

TEST_F(MemEditViewTest, MouseDragSelectsAndAClickSelectsNothing) {
  OpenView();
  // Press on byte 2 of row 0 and release on byte 5 of row 1. This selects kData+2 to kData+0x15,
  // which is 0x15 - 0x02 + 1 = 0x14 bytes, and leaves the caret at the release point.
  QTest::mousePress(view.get(), Qt::LeftButton, {}, CellCentre(2, 0));
  QTest::mouseMove(view.get(), CellCentre(5, 1));
  QTest::mouseRelease(view.get(), Qt::LeftButton, {}, CellCentre(5, 1));
  EXPECT_TRUE(view->Model().Selection().enabled);
  EXPECT_EQ(frame.status[0], "0x00400002 ～ 0x00400015  0x14(20)byte");
  EXPECT_EQ(view->CaretAddress(), kData + 0x15);

  // The shift-click keeps the anchor at kData+2 and moves the other end to byte 0 of row 3,
  // kData+0x30: 0x2F bytes.
  QTest::mouseClick(view.get(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(0, 3));
  EXPECT_EQ(frame.status[0], "0x00400002 ～ 0x00400030  0x2F(47)byte");

  // A plain click drops the selection. In the character area it also switches to character mode,
  // with the caret on byte 7 of row 2, kData+0x27.
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, CellCentre(7, 2, true));
  EXPECT_FALSE(view->Model().Selection().enabled);
  EXPECT_TRUE(view->Model().IsCharMode());
  EXPECT_EQ(view->CaretAddress(), kData + 0x27);
}

TEST_F(MemEditViewTest, CopyAndPasteGoThroughTheClipboardText) {
  game.PokeValue<uint16_t>(kData, 0xAB01);
  OpenView();
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, CellCentre(0, 0));
  // From kData's first digit, the first Shift+Right reaches its second digit and the second
  // Shift+Right the next byte, so the selection spans kData and kData+1.
  QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
  view->OnCommand(kIdMemEditCopy);
  // Each copied byte is two upper-case hex digits followed by a space, the last byte included.
  EXPECT_EQ(ui.clipboard, "01 AB ");
  EXPECT_EQ(frame.status[1], "コピーしました。");

  // Down moves the caret from kData+1 to kData+0x11. Paste writes the clipboard bytes from there
  // in order, so they read back as the same little-endian word.
  QTest::keyClick(view.get(), Qt::Key_Down);
  view->OnCommand(kIdMemEditPaste);
  EXPECT_EQ(game.PeekValue<uint16_t>(kData + 0x11), 0xAB01);
  EXPECT_EQ(frame.status[1], "貼り付けました。");
}

TEST_F(MemEditViewTest, TheRightButtonMenuOffersItsFourCommands) {
  OpenView();
  // The left click puts the caret on byte 4 of row 1, kData+0x14, which the menu's mark command
  // then marks.
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, CellCentre(4, 1));
  QContextMenuEvent event(QContextMenuEvent::Mouse, CellCentre(4, 1),
                          view->mapToGlobal(CellCentre(4, 1)));
  QApplication::sendEvent(view.get(), &event);
  QMenu* menu = view->ContextMenu();
  // The menu is still visible after sendEvent returns, so its actions can be read and triggered
  // here.
  ASSERT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->objectName(), "110");
  std::vector<std::pair<std::string, int>> items;
  for (QAction* action : menu->actions()) {
    items.emplace_back(action->text().toStdString(), action->data().toInt());
  }
  const std::vector<std::pair<std::string, int>> expected = {
      {"コピー(&C)\tCtrl+C", kIdMemEditCopy},
      {"貼り付け(&V)\tCtrl+V", kIdMemEditPaste},
      {"マーク(&M)\tF9", kIdToggleMark},
      {"ポインタジャンプ\tCtrl+P", kIdPointerJump}};
  EXPECT_EQ(items, expected);

  menu->actions()[2]->trigger();  // マーク
  menu->hide();
  // The mark lands at the caret, the mark list refreshes once, and the status line gains the mark
  // field.
  ASSERT_EQ(state.marks.size(), 1u);
  EXPECT_EQ(state.marks[0].address, kData + 0x14);
  EXPECT_EQ(markList.refreshes, 1);
  EXPECT_EQ(frame.status[0], "0x00400014  0 : 0 : 0 Mark:   float: 0");
}

TEST_F(MemEditViewTest, JumpToAddressAsksInHexAndLogsBothEnds) {
  OpenView();
  // The handler checks that the caret address is prefilled as eight hex digits with a single
  // format entry. It then enters an address without a prefix, which is read as hex.
  WhenModalOpens([](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), "アドレス入力");
    auto* input = Control<QLineEdit>(dialog, CValueInputDlg::kIdInput);
    EXPECT_EQ(input->text().toStdString(), "00400000");
    EXPECT_EQ(Control<QComboBox>(dialog, CValueInputDlg::kIdFormat)->count(), 1);
    input->setText("401234");
    dialog->accept();
  });
  view->OnCommand(kIdJumpToAddress);
  EXPECT_EQ(view->CaretAddress(), 0x401234u);
  // The log gets both ends of the jump, the address left and the one reached, with a single
  // refresh of the jump log pane for the pair.
  ASSERT_EQ(state.jumpLog.size(), 2u);
  EXPECT_EQ(state.jumpLog[0].address, kData);
  EXPECT_EQ(state.jumpLog[1].address, 0x401234u);
  EXPECT_EQ(jumpLog.refreshes, 1);

  WhenModalOpens([](QDialog* dialog) { dialog->reject(); });
  view->OnCommand(kIdJumpToAddress);
  EXPECT_EQ(state.jumpLog.size(), 2u);
}

// The go-to dialog offers the target's named places; choosing one puts its
// start into the field, an image above 4 GiB with all its digits.
TEST_F(MemEditViewTest, JumpToAddressOffersTheTargetsNamedPlaces) {
  // The mappings are in maps-file form: a range with no file at kData, then two pieces of the
  // image, the read-write one listed in the dialog as the file's data.
  game.mappings = ParseMaps(
      "00400000-00403000 rw-p 00000000 00:00 0 \n"
      "140000000-140001000 r--p 00000000 08:01 50 /games/game.exe\n"
      "140003000-140004000 rw-p 00003000 08:01 50 /games/game.exe\n");
  OpenView();
  WhenModalOpens([](QDialog* dialog) {
    auto* places = Control<QComboBox>(dialog, CValueInputDlg::kIdChoices);
    ASSERT_TRUE(places->isVisibleTo(dialog));
    const int data = places->findText("game.exe のデータ  0x140003000");
    ASSERT_GE(data, 0);
    emit places->activated(data);
    // Choosing a place puts its start, all nine hex digits, into the field. The caret and the log
    // then hold 0x140003000, beyond 32 bits.
    EXPECT_EQ(Control<QLineEdit>(dialog, CValueInputDlg::kIdInput)->text(), "140003000");
    dialog->accept();
  });
  view->OnCommand(kIdJumpToAddress);
  EXPECT_EQ(view->CaretAddress(), 0x140003000u);
  EXPECT_EQ(state.jumpLog.back().address, 0x140003000u);
}

TEST_F(MemEditViewTest, TheScrollBarStepsAndJumpsAndItsThumbReturnsToTheMiddle) {
  OpenView();
  QScrollBar* bar = view->ScrollBar();
  // One step down moves the top by one 16-byte row, and the slider value goes back to 500.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(view->Model().Top(), kData + 16);
  EXPECT_EQ(bar->value(), 500);
  bar->setSliderDown(true);
  // While the thumb is held nothing scrolls. On release each unit away from 500 moves the top by
  // 33554 bytes, so 502 moves it 2 * 33554 = 67108, and the thumb returns to 500.
  bar->setSliderPosition(502);
  EXPECT_EQ(view->Model().Top(), kData + 16);  // nothing until released
  bar->setSliderDown(false);
  EXPECT_EQ(view->Model().Top(), kData + 16 + 2 * 33554);
  EXPECT_EQ(bar->value(), 500);

  // A wheel turn of +120 over the view scrolls up one row, undoing the earlier single step.
  QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), {}, {0, 120}, Qt::NoButton,
                    {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.get(), &wheel);
  EXPECT_EQ(view->Model().Top(), kData + 2 * 33554);
  // A turn of -120 sent to the scroll bar itself scrolls down one row and again leaves the thumb
  // at 500.
  QWheelEvent wheelOnBar(QPointF(2, 10), bar->mapToGlobal(QPointF(2, 10)), {}, {0, -120},
                         Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(bar, &wheelOnBar);
  EXPECT_EQ(view->Model().Top(), kData + 2 * 33554 + 16);
  EXPECT_EQ(bar->value(), 500);
}

TEST_F(MemEditViewTest, MarksAreVisitedWithTheirCommands) {
  OpenView();
  // Marked in falling order, 0x40 before 0x20, so the visits below show that next and previous
  // follow addresses, not the order of marking.
  for (uint32_t address : {kData + 0x40, kData + 0x20}) {
    view->GoTo(address);
    view->OnCommand(kIdToggleMark);
  }
  view->GoTo(kData);
  view->OnCommand(kIdNextMark);
  EXPECT_EQ(view->CaretAddress(), kData + 0x20);
  view->OnCommand(kIdNextMark);
  EXPECT_EQ(view->CaretAddress(), kData + 0x40);
  view->OnCommand(kIdPreviousMark);
  EXPECT_EQ(view->CaretAddress(), kData + 0x20);
  for (int command :
       {kIdMemEditUndo, kIdMemEditCopy, kIdMemEditPaste, kIdResetChanges, kIdJumpToAddress,
        kIdPointerJump, kIdToggleMark, kIdPreviousMark, kIdNextMark}) {
    EXPECT_TRUE(view->HandlesCommand(command)) << command;
  }
  EXPECT_FALSE(view->HandlesCommand(kIdRefresh));
  // OnCommand returns false for a command the view does not handle, so the caller can tell it was
  // not taken.
  EXPECT_FALSE(view->OnCommand(kIdRefresh));
}

TEST_F(MemEditViewTest, TheNoticePaneClearsAboutASecondLater) {
  OpenView();
  // Undo with nothing recorded sets no notice, so the paste failure is the only notice whose
  // clearing is timed.
  view->OnCommand(kIdMemEditUndo);  // nothing to undo: no notice
  ui.clipboard.reset();
  view->OnCommand(kIdMemEditPaste);
  ASSERT_EQ(frame.status[1], "貼り付けられませんでした。");
  // Polls until the notice pane is set back to empty text, allowing up to 1500 ms.
  QTRY_COMPARE_WITH_TIMEOUT(frame.status[1], std::string(), 1500);
}

TEST_F(MemEditViewTest, AnEndedTargetLeavesTheViewEmptyAndDeaf) {
  OpenView();
  services.EndProcess(100);
  // After the fake process ends, Reread drops the handle from the shared state, and typed digits
  // then write nothing.
  view->Reread();
  EXPECT_FALSE(state.ProcessHandle());
  QTest::keyClicks(view.get(), "12");
  EXPECT_EQ(game.writeCount, 0);
  const QImage shown = view->grab().toImage();
  // Samples every seventh pixel both ways over the image left of the scroll bar. All of them must
  // be white, so neither header, addresses nor bytes are drawn.
  for (int y = 0; y < shown.height(); y += 7) {
    for (int x = 0; x < shown.width() - view->ScrollBar()->width(); x += 7) {
      ASSERT_EQ(shown.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    }
  }
}

// The painted image: grown bytes in red, shrunk bytes in blue, the caret,
// marks and the selection in their fills.
class MemEditViewPaintTest : public MemEditViewTest {
 protected:
  // The colours found in a cell range of a pixel row (0 is the header).
  // Anti-aliased text pixels count as the ink they lean to: pure red, pure
  // blue, or black for dark grays.
  std::set<QRgb> ColoursIn(int firstCell, int cells, int row) const {
    const CHexLayout& layout = view->Layout();
    std::set<QRgb> colours;
    const QImage& image = view->Image();
    // Row r of cells spans pixel rows r * CellHeight up to the next row. Columns run from the
    // first cell's left edge to the left edge of the cell after the range.
    for (int y = row * layout.CellHeight(); y < (row + 1) * layout.CellHeight(); ++y) {
      for (int x = layout.AreaCellX(firstCell); x < layout.AreaCellX(firstCell + cells); ++x) {
        colours.insert(Ink(image.pixel(x, y) & 0xFFFFFF));
      }
    }
    return colours;
  }
  static QRgb Ink(QRgb pixel) {
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    // Example: the caret fill 0x0080FF leads red and green by over 64 in blue, but its green 0x80
    // is not below 0x40, so it stays itself. The gray 0x808080 is not below 0x60 and also stays
    // itself.
    if (r > g + 64 && r > b + 64) return 0xFF0000;
    if (b > r + 64 && b > g + 64 && g < 0x40) return 0x0000FF;
    if (r == g && g == b && r < 0x60) return 0x000000;
    return pixel;
  }
};

TEST_F(MemEditViewPaintTest, GrownBytesAreRedAndShrunkBytesBlueUntilReset) {
  // Both bytes read 0x80 when the view opens. After the pokes and Reread, 0x88 has grown and 0x11
  // has shrunk against that first read, while 0x23 stays 0.
  game.PokeValue<uint8_t>(kData + 0x21, 0x80);
  game.PokeValue<uint8_t>(kData + 0x22, 0x80);
  OpenView();
  game.PokeValue<uint8_t>(kData + 0x21, 0x88);
  game.PokeValue<uint8_t>(kData + 0x22, 0x11);
  view->Reread();
  constexpr QRgb kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0x000000, kWhite = 0xFFFFFF;
  const CHexLayout& layout = view->Layout();
  // Cell row 3 is the third data row, kData+0x20, under the header. Three cells from
  // HexByteCell(n) cover byte n there, so the sets hold bytes 0x21, 0x22 and 0x23.
  const auto grown = ColoursIn(layout.HexByteCell(1), 3, 3);
  const auto shrunk = ColoursIn(layout.HexByteCell(2), 3, 3);
  const auto same = ColoursIn(layout.HexByteCell(3), 3, 3);
  EXPECT_TRUE(grown.count(kRed) && !grown.count(kBlue) && !grown.count(kBlack));
  EXPECT_TRUE(shrunk.count(kBlue) && !shrunk.count(kRed) && !shrunk.count(kBlack));
  EXPECT_TRUE(same.count(kBlack) && !same.count(kRed) && !same.count(kBlue));
  // White inside the grown cells shows that only the ink turns red, not a fill over the whole
  // cell.
  EXPECT_TRUE(grown.count(kWhite));

  view->OnCommand(kIdResetChanges);
  for (int column : {1, 2}) {
    const auto colours = ColoursIn(layout.HexByteCell(column), 3, 3);
    EXPECT_TRUE(colours.count(kBlack) && !colours.count(kRed) && !colours.count(kBlue));
  }
}

// Bytes that are no character in CP932 show as "." as control bytes do,
// never as a box; valid characters keep their glyphs.
TEST_F(MemEditViewPaintTest, BytesThatAreNoCharacterShowAsDots) {
  const uint8_t row[16] = {0x01, 0x80, 0xA0, 0xFD, 0xFE, 0xFF, 0x81, 0x7F,
                           0xB1, 0x82, 0xA0, 'A',  0x2E, 0x81, 0x20, 0x81};
  // The sixteen bytes fill the row at kData+0x20, the third data row, whose character cells are
  // copied out below.
  game.Poke(kData + 0x20, row, sizeof row);
  OpenView();
  const CHexLayout& layout = view->Layout();
  // Copies one character cell's pixels from that row, so cells compare pixel for pixel with the
  // dot.
  auto cell = [&](int column) {
    return view->Image().copy(layout.AreaCellX(layout.CharCell(column)), layout.RowY(2),
                              layout.CellWidth(), layout.CellHeight());
  };
  const QImage dot = cell(0);
  ASSERT_TRUE(dot == cell(12)) << "a control byte is drawn as the character \".\"";
  // 0x81 before 0x7F and before a blank, and 0x81 as the row's last byte,
  // are lead bytes without a trail byte.
  for (int column : {1, 2, 3, 4, 5, 6, 7, 13, 15}) {
    EXPECT_TRUE(cell(column) == dot) << "byte " << std::hex << int(row[column]);
  }
  EXPECT_FALSE(cell(8) == dot) << "half-width katakana";
  EXPECT_FALSE(cell(9) == dot) << "a two-byte character";
  EXPECT_FALSE(cell(11) == dot);
}

TEST_F(MemEditViewPaintTest, CaretMarkAndSelectionFillTheirCells) {
  OpenView();
  // The mark goes on kData+0x13, byte 3 of row 1. The caret then moves to kData+0x05 on row 0.
  view->GoTo(kData + 0x13);
  view->OnCommand(kIdToggleMark);
  view->GoTo(kData + 0x05);
  QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);  // low digit, selection 05..05
  const CHexLayout& layout = view->Layout();
  constexpr QRgb kCaret = 0x0080FF, kGray = 0x808080, kYellow = 0xFFFF00;
  // The low digit holds the caret fill. The selection fill begins at the cell at HexByteCell(5),
  // byte 5's character cell carries it too, and byte 6 has none.
  EXPECT_TRUE(ColoursIn(layout.HexByteCell(5) + 2, 1, 1).count(kCaret));
  EXPECT_TRUE(ColoursIn(layout.HexByteCell(5), 1, 1).count(kCaret));  // the selection
  EXPECT_TRUE(ColoursIn(layout.CharCell(5), 1, 1).count(kCaret));
  EXPECT_FALSE(ColoursIn(layout.HexByteCell(6), 3, 1).count(kCaret));
  // The mark fills its two digit cells in gray, but not the cell before them.
  EXPECT_TRUE(ColoursIn(layout.HexByteCell(3) + 1, 2, 2).count(kGray));  // the mark
  EXPECT_FALSE(ColoursIn(layout.HexByteCell(3), 1, 2).count(kGray));
  // The caret's row address and its column's digit in the header, in yellow.
  EXPECT_TRUE(ColoursIn(-layout.AddressCells(), 9, 1).count(kYellow));
  EXPECT_FALSE(ColoursIn(-layout.AddressCells(), 9, 2).count(kYellow));
  // In the header only the cell above the caret's low digit is yellow, not the one above the first
  // digit.
  EXPECT_TRUE(ColoursIn(layout.HexByteCell(5) + 2, 1, 0).count(kYellow));
  EXPECT_FALSE(ColoursIn(layout.HexByteCell(5) + 1, 1, 0).count(kYellow));
}

}  // namespace
