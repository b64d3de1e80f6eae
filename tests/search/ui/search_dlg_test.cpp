// SPDX-License-Identifier: GPL-3.0-or-later
// The search window over an in-memory target: its controls and lists, the
// listed values in each format, the locked type lists, rewriting and copying
// a hit, opening the memory editor at one, and hiding while no target is
// attached.
#include "search/ui/search_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>

#include "search/ui/value_input_dlg.h"
#include "tests/editor/ui/editor_ui_fixture.h"

namespace {

// This is the fake process the fixture attaches to; other tests add pids 101 and 200 to stand for
// a restart and for another program.
constexpr uint32_t kPid = 100;
constexpr uint32_t kPage = CFakeTarget::kPageSize;
// The single mapped page starts here, so hit addresses read as "00401xxx" and the snapshot end
// becomes "00402000".
constexpr uint32_t kData = 0x401000;

using Texts = std::vector<std::string>;

// Lists a combo box's item texts in order.
Texts Entries(const QComboBox* list) {
  Texts entries;
  for (int i = 0; i < list->count(); ++i) entries.push_back(list->itemText(i).toStdString());
  return entries;
}

// The target reference is bound from services.AddProcess in the initialiser list. That works only
// because services is declared before target, and engine after both.
class SearchDlgTest : public ModalUiTest {
 protected:
  // The engine is attached before any dialog exists, so every dialog opens on an attached program.
  SearchDlgTest() : target(services.AddProcess(kPid, "game.exe")) {
    target.Map(kData, kPage);
    EXPECT_TRUE(engine.Attach(kPid, "GAME.EXE"));
  }

  // Builds a fresh dialog each call. The earlier one is destroyed only when the new pointer is
  // assigned, so tests that need it gone first reset dlg themselves.
  CSearchDlg& Open() {
    dlg = std::make_unique<CSearchDlg>(engine);
    dlg->show();
    return *dlg;
  }
  QComboBox* List(int id) const { return Control<QComboBox>(dlg.get(), id); }
  QCheckBox* Check(int id) const { return Control<QCheckBox>(dlg.get(), id); }
  QTableWidget* Hits() const { return dlg->HitList(); }
  // The rows of the hit list, one text per cell.
  std::vector<Texts> Rows() const {
    std::vector<Texts> rows;
    for (int row = 0; row < Hits()->rowCount(); ++row) {
      Texts cells;
      for (int column = 0; column < CSearchDlg::kColumnCount; ++column) {
        cells.push_back(Hits()->item(row, column)->text().toStdString());
      }
      rows.push_back(cells);
    }
    return rows;
  }
  // A first search by value, as a user sets it up.
  void SearchValue(int width, int format, const std::string& value) {
    List(CSearchDlg::kIdWidth)->setCurrentIndex(width);
    List(CSearchDlg::kIdFormat)->setCurrentIndex(format);
    if (!Check(CSearchDlg::kIdValueGiven)->isChecked()) {
      QTest::mouseClick(Check(CSearchDlg::kIdValueGiven), Qt::LeftButton);
    }
    SetText(dlg.get(), CSearchDlg::kIdValue, value);
    Click(dlg.get(), CSearchDlg::kIdSearch);
  }
  void SelectRow(int row) { Hits()->selectRow(row); }
  // Fires the matching action directly, without showing the menu. This lets the tests check that
  // commands still require a selected row.
  void RunHitCommand(int id) {
    for (QAction* action : dlg->HitMenu()->actions()) {
      if (action->objectName() == QString::number(id)) action->trigger();
    }
  }

  CFakeProcessServices services;
  CRecordingUiServices ui;
  CFakeTarget& target;
  CCodeEngine engine{services, ui};
  std::unique_ptr<CSearchDlg> dlg;
};

TEST_F(SearchDlgTest, ControlsListsAndColumnsAreThoseOfTheSearchWindow) {
  Open();
  // The dialog's object name carries its template id.
  EXPECT_EQ(dlg->objectName().toInt(), CSearchDlg::kTemplateId);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "サーチ");
  EXPECT_FALSE(dlg->isModal());
  const std::pair<int, const char*> buttons[] = {{CSearchDlg::kIdSnapshot, "記憶"},
                                                 {CSearchDlg::kIdSearch, "サーチ"},
                                                 {CSearchDlg::kIdReset, "リセット"},
                                                 {CSearchDlg::kIdClose, "閉じる"}};
  for (const auto& [id, text] : buttons) {
    EXPECT_EQ(Control<QPushButton>(dlg.get(), id)->text().toStdString(), text);
  }
  EXPECT_EQ(Check(CSearchDlg::kIdValueGiven)->text().toStdString(), "値を指定:");
  EXPECT_EQ(Check(CSearchDlg::kIdDelayed)->text().toStdString(), "遅延サーチ(５秒)");
  Texts groups;
  for (const QGroupBox* group : dlg->findChildren<QGroupBox*>()) {
    groups.push_back(group->title().toStdString());
  }
  EXPECT_EQ(groups, (Texts{"サーチ範囲", "サーチの型", "サーチデータ", "サーチ"}));
  EXPECT_EQ(dlg->findChild<QLabel*>()->text().toStdString(), "～");

  // These are the default range texts the dialog starts with, and README quotes them.
  EXPECT_EQ(TextOf(dlg.get(), CSearchDlg::kIdStart), "00010000");
  EXPECT_EQ(TextOf(dlg.get(), CSearchDlg::kIdEnd), "03000000");
  EXPECT_EQ(Entries(List(CSearchDlg::kIdWidth)), (Texts{"8bit", "16bit", "32bit", "64bit"}));
  EXPECT_EQ(Entries(List(CSearchDlg::kIdFormat)),
            (Texts{"符号付き 10進数", "符号無し 10進数", "16進数", "文字", "浮動小数点"}));
  EXPECT_EQ(List(CSearchDlg::kIdWidth)->currentIndex(), 0);
  EXPECT_EQ(List(CSearchDlg::kIdFormat)->currentIndex(), 0);

  const Texts withoutValue = {"前回と同じ", "違う", "増えた", "減った"};
  const Texts withValue = {"になった", "以外",       "増えた", "減った",
                           "以上",     "より大きい", "以下",   "より小さい"};
  QLineEdit* value = Control<QLineEdit>(dlg.get(), CSearchDlg::kIdValue);
  EXPECT_EQ(Entries(List(CSearchDlg::kIdCondition)), withoutValue);
  EXPECT_FALSE(value->isEnabled());
  // The value box is toggled twice. Each time the condition is first set to 2, which checks that
  // switching lists always selects index 0 again, and that the value field is enabled only with
  // the value list.
  for (const Texts* expected : {&withValue, &withoutValue}) {
    List(CSearchDlg::kIdCondition)->setCurrentIndex(2);
    QTest::mouseClick(Check(CSearchDlg::kIdValueGiven), Qt::LeftButton);
    EXPECT_EQ(Entries(List(CSearchDlg::kIdCondition)), *expected);
    EXPECT_EQ(List(CSearchDlg::kIdCondition)->currentIndex(), 0);
    EXPECT_EQ(value->isEnabled(), expected == &withValue);
  }

  Texts headers;
  std::vector<int> widths;
  for (int column = 0; column < Hits()->columnCount(); ++column) {
    headers.push_back(Hits()->horizontalHeaderItem(column)->text().toStdString());
    widths.push_back(Hits()->columnWidth(column));
  }
  EXPECT_EQ(headers, (Texts{"アドレス", "記録時の値", "値"}));
  EXPECT_EQ(widths, (std::vector<int>{100, 80, 80}));
  EXPECT_TRUE(Hits()->showGrid());
  EXPECT_EQ(Hits()->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(Hits()->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(dlg->HitMenu()->objectName().toInt(), CSearchDlg::kMenuId);
  Texts items;
  for (const QAction* action : dlg->HitMenu()->actions()) {
    items.push_back(action->objectName().toStdString() + " " + action->text().toStdString());
  }
  // Each action's object name is its command id, which RunHitCommand matches on.
  EXPECT_EQ(items, (Texts{"2000 書き換える(&W)", "2001 アドレスをコピー(&C)"}));
}

TEST_F(SearchDlgTest, HitsAreListedInTheFormatOfTheSearchWithTheirCurrentValues) {
  struct Case {
    int width;
    int format;
    const char* value;
    std::string address;
    std::string recorded;
    std::string changed;
  };
  // The int32 at kData+8 holds -2, whose 16 low bits are 0xFFFE. "AB" at kData+0x20 is stored
  // little-endian as 0x4241, with 'A' in the low byte.
  const Case cases[] = {
      {2, kFormatSigned, "-2", "00401008", "-2", "-3"},
      // Decimal text stops at the int32 limits, as atoi does: -2 types 0xFFFFFFFE.
      {2, kFormatUnsigned, "-2", "00401008", "4294967294", "4294967293"},
      {1, kFormatHex, "FFFE", "00401008", "0xFFFE", "0xFFFD"},
      {1, kFormatCharacter, "AB", "00401020", "0x4241", "0x4240"},
  };
  Open();
  for (const Case& c : cases) {
    Click(dlg.get(), CSearchDlg::kIdReset);
    // Both values are poked again each round, because the previous round left them at -3 and
    // 0x4240.
    target.PokeValue<int32_t>(kData + 8, -2);
    target.PokeValue<int32_t>(kData + 0x20, 0x4241);  // "AB"
    SearchValue(c.width, c.format, c.value);
    EXPECT_EQ(ui.messages.back(), "1件ヒットしました。") << c.value;
    EXPECT_EQ(Rows(), (std::vector<Texts>{{c.address, c.recorded, c.recorded}}));
    // The target moves on: the narrowing "違う" lists the value it holds now.
    target.PokeValue<int32_t>(kData + 8, -3);
    target.PokeValue<int32_t>(kData + 0x20, 0x4240);
    // Unticking the box brings back the no-value list, where index 1 is "違う". It compares against
    // the values recorded at the first search, so only the changed cell matches.
    QTest::mouseClick(Check(CSearchDlg::kIdValueGiven), Qt::LeftButton);
    List(CSearchDlg::kIdCondition)->setCurrentIndex(1);
    Click(dlg.get(), CSearchDlg::kIdSearch);
    EXPECT_EQ(Rows(), (std::vector<Texts>{{c.address, c.recorded, c.changed}})) << c.value;
  }
}

TEST_F(SearchDlgTest, TypeListsStayFixedFromAFirstSearchUntilResetOrSnapshot) {
  Open();
  QComboBox* width = List(CSearchDlg::kIdWidth);
  QComboBox* format = List(CSearchDlg::kIdFormat);
  // With no snapshot and no value there is nothing to compare against. The search is refused and
  // leaves the type lists unlocked.
  Click(dlg.get(), CSearchDlg::kIdSearch);
  EXPECT_EQ(ui.messages, Texts{"サーチの前に、記憶してください。"});
  EXPECT_TRUE(width->isEnabled() && format->isEnabled());
  EXPECT_FALSE(dlg->HitListActive());

  // A page of zeros holds more 32-bit zeros than the 1000 rows listed.
  SearchValue(2, kFormatHex, "0");
  EXPECT_FALSE(width->isEnabled() || format->isEnabled());
  EXPECT_EQ(Hits()->rowCount(), 1000);
  Click(dlg.get(), CSearchDlg::kIdReset);
  EXPECT_TRUE(width->isEnabled() && format->isEnabled());
  EXPECT_EQ(Hits()->rowCount(), 0);
  // Reset empties the engine's hits as well as the list.
  EXPECT_EQ(engine.search.HitCount(), 0);

  SearchValue(2, kFormatHex, "0");
  // The range fields accept hex with or without a 0x prefix. Only the one mapped page inside the
  // range is recorded.
  SetText(dlg.get(), CSearchDlg::kIdStart, "401000");
  SetText(dlg.get(), CSearchDlg::kIdEnd, "0x410000");
  ui.messages.clear();
  Click(dlg.get(), CSearchDlg::kIdSnapshot);
  EXPECT_EQ(ui.messages, Texts{"4096 byte記憶しました。"});
  EXPECT_TRUE(width->isEnabled() && format->isEnabled());
  EXPECT_EQ(Hits()->rowCount(), 0);
  // The end field shows where the snapshot ended.
  EXPECT_EQ(TextOf(dlg.get(), CSearchDlg::kIdEnd), "00402000");
  EXPECT_TRUE(dlg->SnapshotTaken());
  // The format list still holds hex from the earlier search, so this 8-bit hit is listed as "0x0"
  // then "0x9".
  target.PokeValue<uint8_t>(kData + 5, 9);
  // The box was ticked by SearchValue, so this click unticks it, and index 2 of the no-value list
  // is "増えた".
  QTest::mouseClick(Check(CSearchDlg::kIdValueGiven), Qt::LeftButton);
  List(CSearchDlg::kIdCondition)->setCurrentIndex(2);  // "増えた"
  width->setCurrentIndex(0);
  Click(dlg.get(), CSearchDlg::kIdSearch);
  EXPECT_EQ(Rows(), (std::vector<Texts>{{"00401005", "0x0", "0x9"}}));
  EXPECT_FALSE(width->isEnabled() || format->isEnabled());
}

TEST_F(SearchDlgTest, RewriteWritesAtTheHitWidthStartingFromTheShownDecimalValue) {
  // The low 16 bits 0x0102 equal 258. The rewrite of 999 (0x03E7) replaces only those bits,
  // leaving 0xAAAA above.
  target.PokeValue<uint32_t>(kData + 0x10, 0xAAAA0102);  // 258 at 16 bits
  Open();
  SearchValue(1, kFormatUnsigned, "258");
  SelectRow(0);
  WhenModalOpens([](QDialog* dialog) {
    auto* input = qobject_cast<CValueInputDlg*>(dialog);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->windowTitle().toStdString(), "数値を入力");
    EXPECT_EQ(Entries(Control<QComboBox>(input, CValueInputDlg::kIdFormat)),
              (Texts{"10進数", "16進数"}));
    EXPECT_EQ(TextOf(input, CValueInputDlg::kIdInput), "258");
    SetText(input, CValueInputDlg::kIdInput, "999");
    Click(input, CValueInputDlg::kIdOk);
  });
  RunHitCommand(CSearchDlg::kCmdRewrite);
  EXPECT_EQ(target.PeekValue<uint32_t>(kData + 0x10), 0xAAAA03E7u);
  EXPECT_EQ(Rows(), (std::vector<Texts>{{"00401010", "258", "999"}}));

  // A value listed in hexadecimal starts the input at the same value in
  // decimal; a cancel writes nothing.
  Click(dlg.get(), CSearchDlg::kIdReset);
  // The hit is listed as 0x3E7, yet the input opens at its decimal value, 999.
  SearchValue(1, kFormatHex, "3E7");
  SelectRow(0);
  WhenModalOpens([](QDialog* input) {
    EXPECT_EQ(TextOf(input, CValueInputDlg::kIdInput), "999");
    input->reject();
  });
  RunHitCommand(CSearchDlg::kCmdRewrite);
  EXPECT_EQ(target.PeekValue<uint32_t>(kData + 0x10), 0xAAAA03E7u);
  EXPECT_TRUE(ui.messages.back() == "1件ヒットしました。");

  // A write that fails is told, and the list is updated anyway.
  target.Map(kData, kPage, true, false);
  // The poked 1000 shows up as 0x3E8, which proves the list is refreshed after the failed write.
  target.PokeValue<uint16_t>(kData + 0x10, 0x3E8);
  SelectRow(0);
  WhenModalOpens([](QDialog* input) { Click(input, CValueInputDlg::kIdOk); });
  RunHitCommand(CSearchDlg::kCmdRewrite);
  EXPECT_EQ(ui.messages.back(), "メモリ書き込みに失敗しました。");
  EXPECT_EQ(Rows(), (std::vector<Texts>{{"00401010", "0x3E7", "0x3E8"}}));
}

// The rewrite starts from the value the row shows, read by the list's
// format, so OK without a change writes that same value back.
TEST_F(SearchDlgTest, RewriteStartsFromTheShownValueInEveryFormat) {
  struct Case {
    int width;
    SearchFormat format;
    uint32_t stored;
    std::string typed;
    std::string shown;
    std::string initial;
  } cases[] = {
      {0, kFormatSigned, 0xF0, "-16", "-16", "-16"},
      {2, kFormatUnsigned, 0xFFFFFFFF, "-1", "4294967295", "-1"},
      {2, kFormatHex, 0x00570051, "570051", "0x570051", "5701713"},
      {1, kFormatCharacter, 0x4241, "AB", "0x4241", "16961"},
  };
  Open();
  for (const Case& c : cases) {
    // The poke comes before the reset, so each case's search sees its own stored value.
    target.PokeValue<uint32_t>(kData + 0x20, c.stored);
    Click(dlg.get(), CSearchDlg::kIdReset);
    SearchValue(c.width, c.format, c.typed);
    ASSERT_EQ(Rows(), (std::vector<Texts>{{"00401020", c.shown, c.shown}})) << c.typed;
    SelectRow(0);
    WhenModalOpens([&](QDialog* input) {
      EXPECT_EQ(TextOf(input, CValueInputDlg::kIdInput), c.initial) << c.shown;
      Click(input, CValueInputDlg::kIdOk);
    });
    RunHitCommand(CSearchDlg::kCmdRewrite);
    EXPECT_EQ(target.PeekValue<uint32_t>(kData + 0x20), c.stored) << c.shown;
  }
}

TEST_F(SearchDlgTest, FloatingPointAndSixtyFourBitHitsAreListedWholeAndRewrittenFromCheckedText) {
  target.PokeValue<double>(kData + 0x40, -1234567.890123);
  target.PokeValue<float>(kData + 0x50, 0.1f);
  target.PokeValue<uint64_t>(kData + 0x60, 0xFEDCBA9876543210);
  Open();
  // Floating point needs 32 or 64 bits; the refusal leaves the lists open.
  SearchValue(1, kFormatFloat, "1");
  EXPECT_EQ(ui.messages.back(), "浮動小数点は32bitか64bitでサーチしてください。");
  EXPECT_FALSE(dlg->HitListActive());
  EXPECT_TRUE(List(CSearchDlg::kIdWidth)->isEnabled());

  SearchValue(3, kFormatFloat, "-1234567.89");
  ASSERT_EQ(Rows(), (std::vector<Texts>{{"00401040", "-1234567.890123", "-1234567.890123"}}));
  // Both value columns grow past the default width of 80 so the full double text fits.
  const int needed = Hits()->fontMetrics().horizontalAdvance("-1234567.890123");
  EXPECT_GT(Hits()->columnWidth(CSearchDlg::kColumnValue), needed);
  EXPECT_GT(Hits()->columnWidth(CSearchDlg::kColumnRecorded), needed);
  SelectRow(0);
  // A text that is no number writes nothing.
  WhenModalOpens([](QDialog* input) {
    EXPECT_EQ(Entries(Control<QComboBox>(input, CValueInputDlg::kIdFormat)), Texts{"10進数"});
    EXPECT_EQ(TextOf(input, CValueInputDlg::kIdInput), "-1234567.890123");
    // A comma decimal separator is not accepted as a number, so nothing is written.
    SetText(input, CValueInputDlg::kIdInput, "12,5");
    Click(input, CValueInputDlg::kIdOk);
  });
  RunHitCommand(CSearchDlg::kCmdRewrite);
  EXPECT_EQ(ui.messages.back(), "数値を入力してください。");
  EXPECT_EQ(target.PeekValue<double>(kData + 0x40), -1234567.890123);
  WhenModalOpens([](QDialog* input) {
    // Exponent notation is accepted, and the list shows 2750 without trailing zeros.
    SetText(input, CValueInputDlg::kIdInput, "2.75e3");
    Click(input, CValueInputDlg::kIdOk);
  });
  RunHitCommand(CSearchDlg::kCmdRewrite);
  EXPECT_EQ(target.PeekValue<double>(kData + 0x40), 2750.0);
  EXPECT_EQ(Rows(), (std::vector<Texts>{{"00401040", "-1234567.890123", "2750"}}));

  Click(dlg.get(), CSearchDlg::kIdReset);
  // A 32-bit float is listed as "0.1", not with the extra digits it gains as a double.
  SearchValue(2, kFormatFloat, "0.1");
  EXPECT_EQ(Rows(), (std::vector<Texts>{{"00401050", "0.1", "0.1"}}));

  Click(dlg.get(), CSearchDlg::kIdReset);
  SearchValue(3, kFormatHex, "FEDCBA9876543210");
  ASSERT_EQ(Rows(), (std::vector<Texts>{{"00401060", "0xFEDCBA9876543210", "0xFEDCBA9876543210"}}));
  SelectRow(0);
  WhenModalOpens([](QDialog* input) {
    EXPECT_EQ(Entries(Control<QComboBox>(input, CValueInputDlg::kIdFormat)),
              (Texts{"10進数", "16進数"}));
    // The input opens at the signed decimal of 0xFEDCBA9876543210, which is -81985529216486896.
    // The format list offers hexadecimal here, but only decimal for floats.
    EXPECT_EQ(TextOf(input, CValueInputDlg::kIdInput), "-81985529216486896");
    Control<QComboBox>(input, CValueInputDlg::kIdFormat)->setCurrentIndex(1);
    SetText(input, CValueInputDlg::kIdInput, "0x123456789A");
    Click(input, CValueInputDlg::kIdOk);
  });
  RunHitCommand(CSearchDlg::kCmdRewrite);
  EXPECT_EQ(target.PeekValue<uint64_t>(kData + 0x60), 0x123456789Au);

  Click(dlg.get(), CSearchDlg::kIdReset);
  // After the hex rewrite the cell holds 0x123456789A, so a signed 64-bit search for its decimal
  // finds it. The rewrite then stores a value beyond 32 bits.
  SearchValue(3, kFormatSigned, "78187493530");  // 0x123456789A
  SelectRow(0);
  WhenModalOpens([](QDialog* input) {
    EXPECT_EQ(TextOf(input, CValueInputDlg::kIdInput), "78187493530");
    SetText(input, CValueInputDlg::kIdInput, "-5000000000");
    Click(input, CValueInputDlg::kIdOk);
  });
  RunHitCommand(CSearchDlg::kCmdRewrite);
  EXPECT_EQ(target.PeekValue<int64_t>(kData + 0x60), -5000000000);
  EXPECT_EQ(Rows(), (std::vector<Texts>{{"00401060", "78187493530", "-5000000000"}}));
}

TEST_F(SearchDlgTest, CopyAddressAndTheMenuNeedASelectedRow) {
  target.PokeValue<int32_t>(kData + 0x30, 77);
  Open();
  SearchValue(2, kFormatSigned, "77");
  ui.clipboard = "before";
  // With no row selected, the copy leaves the clipboard unchanged and the context menu does not
  // open.
  RunHitCommand(CSearchDlg::kCmdCopyAddress);
  EXPECT_EQ(ui.clipboard, "before");
  emit Hits()->customContextMenuRequested(QPoint(5, 5));
  EXPECT_FALSE(dlg->HitMenu()->isVisible());

  SelectRow(0);
  emit Hits()->customContextMenuRequested(QPoint(5, 5));
  EXPECT_TRUE(dlg->HitMenu()->isVisible());
  dlg->HitMenu()->hide();
  RunHitCommand(CSearchDlg::kCmdCopyAddress);
  // The address is copied in the same eight-digit form the list shows.
  EXPECT_EQ(ui.clipboard, "00401030");
}

TEST_F(SearchDlgTest, DoubleClickOpensTheMemoryEditorAtTheHit) {
  target.PokeValue<int32_t>(kData + 0x44, 5);
  Open();
  std::vector<uint32_t> opened;
  // openAt receives the hit address on a double-click; a single click must not call it.
  dlg->openAt = [&](uint32_t address) { opened.push_back(address); };
  SearchValue(2, kFormatSigned, "5");
  const QRect cell = Hits()->visualItemRect(Hits()->item(0, CSearchDlg::kColumnValue));
  QTest::mouseClick(Hits()->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_TRUE(opened.empty());
  QTest::mouseDClick(Hits()->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(opened, std::vector<uint32_t>{kData + 0x44});
}

// Return in a field and Enter in the list neither search nor close the dialog, and they post no
// message. Escape only hides it, so rows and typed value survive a show.
TEST_F(SearchDlgTest, EnterDoesNothingAndEscapeHidesKeepingEverything) {
  target.PokeValue<int32_t>(kData + 0x44, 5);
  Open();
  QApplication::setActiveWindow(dlg.get());
  SearchValue(2, kFormatSigned, "5");
  ui.messages.clear();
  for (int id : {CSearchDlg::kIdValue, CSearchDlg::kIdStart}) {
    QWidget* field = Control<QWidget>(dlg.get(), id);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());
  }
  QTest::keyClick(Hits(), Qt::Key_Enter);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(ui.messages.empty());
  QTest::keyClick(Hits(), Qt::Key_Escape);
  EXPECT_FALSE(dlg->isVisible());
  dlg->show();
  EXPECT_EQ(Rows(), (std::vector<Texts>{{"00401044", "5", "5"}}));
  EXPECT_EQ(TextOf(dlg.get(), CSearchDlg::kIdValue), "5");
}

TEST_F(SearchDlgTest, HidesSoonAfterTheTargetGoesAndShowsItsHitsAgainLater) {
  target.PokeValue<int32_t>(kData + 0x44, 5);
  Open();
  SearchValue(2, kFormatSigned, "5");
  engine.Detach();
  QElapsedTimer clock;
  clock.start();
  // After Detach the dialog hides on its own within 500 ms, and hides again if shown while nothing
  // is attached.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, 1000));
  EXPECT_LT(clock.elapsed(), 500);
  dlg->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, 1000));

  // The same program started again.
  CFakeTarget& again = services.AddProcess(101, "game.exe");
  again.Map(kData, kPage);
  // A new pid with the same program name keeps the hits on show, and the type lists stay locked.
  ASSERT_TRUE(engine.Attach(101, "GAME.EXE"));
  dlg->show();
  QTest::qWait(250);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(Rows(), (std::vector<Texts>{{"00401044", "5", "5"}}));
  EXPECT_FALSE(List(CSearchDlg::kIdWidth)->isEnabled());
}

// A snapshot and hits belong to the program they were taken from: another
// program starts the search afresh, a restart of the same one keeps them.
TEST_F(SearchDlgTest, AnotherProgramStartsAfreshWhileARestartKeepsSnapshotAndHits) {
  target.PokeValue<int32_t>(kData + 0x44, 5);
  Open();
  SetText(dlg.get(), CSearchDlg::kIdStart, "401000");
  Click(dlg.get(), CSearchDlg::kIdSnapshot);
  SearchValue(2, kFormatSigned, "5");
  ASSERT_EQ(Rows(), (std::vector<Texts>{{"00401044", "5", "5"}}));

  // The first process ends before the restart. Snapshot and hits survive because the program name
  // matches.
  services.EndProcess(kPid);
  CFakeTarget& again = services.AddProcess(101, "game.exe");
  again.Map(kData, kPage);
  ASSERT_TRUE(engine.Attach(101, "GAME.EXE"));
  QTest::qWait(250);
  EXPECT_TRUE(dlg->SnapshotTaken() && dlg->HitListActive());
  EXPECT_EQ(Rows(), (std::vector<Texts>{{"00401044", "5", "5"}}));

  constexpr uint32_t kOtherData = 0x500000;
  CFakeTarget& other = services.AddProcess(200, "other.exe");
  other.Map(kOtherData, kPage);
  other.PokeValue<int32_t>(kOtherData + 0x10, 5);
  ASSERT_TRUE(engine.Attach(200, "OTHER.EXE"));
  // Attaching a different program name clears snapshot, hits and list within a second, and unlocks
  // the type lists.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Rows().empty(); }, 1000));
  EXPECT_FALSE(dlg->SnapshotTaken() || dlg->HitListActive());
  EXPECT_TRUE(engine.search.Snapshot().empty());
  EXPECT_EQ(engine.search.HitCount(), 0);
  EXPECT_TRUE(List(CSearchDlg::kIdWidth)->isEnabled() && List(CSearchDlg::kIdFormat)->isEnabled());

  // "になった" with a value now searches the typed range of the new program
  // (the end field still shows where the old snapshot ended).
  EXPECT_EQ(TextOf(dlg.get(), CSearchDlg::kIdEnd), "00402000");
  // A value search needs no snapshot, so it reads the newly typed range of the new program.
  SetText(dlg.get(), CSearchDlg::kIdStart, "500000");
  SetText(dlg.get(), CSearchDlg::kIdEnd, "600000");
  SearchValue(2, kFormatSigned, "5");
  EXPECT_EQ(Rows(), (std::vector<Texts>{{"00500010", "5", "5"}}));
  EXPECT_EQ(ui.messages.back(), "1件ヒットしました。");
}

// The switch is seen at once when the search is pressed, before any tick.
TEST_F(SearchDlgTest, ASearchRightAfterAttachingAnotherProgramStartsAfresh) {
  target.PokeValue<int32_t>(kData + 0x44, 5);
  Open();
  SearchValue(2, kFormatSigned, "5");
  ASSERT_TRUE(dlg->HitListActive());
  CFakeTarget& other = services.AddProcess(200, "other.exe");
  other.Map(kData, kPage);
  other.PokeValue<int32_t>(kData + 0x80, 5);
  ASSERT_TRUE(engine.Attach(200, "OTHER.EXE"));
  // The search button itself notices the switch, so the old hit at 0x44 is dropped and the new
  // program's value at 0x80 is found.
  Click(dlg.get(), CSearchDlg::kIdSearch);
  EXPECT_EQ(Rows(), (std::vector<Texts>{{"00401080", "5", "5"}}));
}

TEST_F(SearchDlgTest, ANewWindowShowsTheEngineHitsButNotTheOldSnapshot) {
  target.PokeValue<int16_t>(kData + 0x46, -7);
  Open();
  SetText(dlg.get(), CSearchDlg::kIdStart, "401000");
  Click(dlg.get(), CSearchDlg::kIdSnapshot);
  SearchValue(1, kFormatUnsigned, "65529");
  ASSERT_EQ(engine.search.Snapshot().size(), 1u);
  // Destroying the dialog drops the engine's snapshot but keeps its hits.
  dlg.reset();
  EXPECT_TRUE(engine.search.Snapshot().empty());
  EXPECT_EQ(engine.search.HitCount(), 1);

  Open();
  EXPECT_TRUE(dlg->HitListActive());
  EXPECT_FALSE(dlg->SnapshotTaken());
  // A new dialog restores width and format from the engine's hits and locks both.
  EXPECT_EQ(List(CSearchDlg::kIdWidth)->currentIndex(), 1);
  EXPECT_EQ(List(CSearchDlg::kIdFormat)->currentIndex(), kFormatUnsigned);
  EXPECT_FALSE(List(CSearchDlg::kIdWidth)->isEnabled() || List(CSearchDlg::kIdFormat)->isEnabled());
  EXPECT_EQ(Rows(), (std::vector<Texts>{{"00401046", "65529", "65529"}}));
}

TEST_F(SearchDlgTest, DelayedSearchStartsFiveSecondsLate) {
  target.PokeValue<int32_t>(kData + 0x44, 5);
  Open();
  Check(CSearchDlg::kIdDelayed)->setChecked(true);
  QElapsedTimer clock;
  clock.start();
  SearchValue(2, kFormatSigned, "5");
  // The search finishes within the click after at least kSearchDelayMs, so its row is listed as
  // soon as SearchValue returns.
  EXPECT_GE(clock.elapsed(), CSearchDlg::kSearchDelayMs);
  EXPECT_EQ(Hits()->rowCount(), 1);
}

}  // namespace
