// SPDX-License-Identifier: GPL-3.0-or-later
// The structure feature on a real child process through the Linux services:
// open a definition file, choose a structure, set the base on the child's
// records, read every value, expand an array, activate rows, step through
// the records, and edit a value in the pane and undo it, each write read
// back from outside.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <cstring>
#include <fstream>

#include "engine/code_engine.h"
#include "memedit/mem_edit_state.h"
#include "memedit/ui/list_edit_view.h"
#include "memedit/ui/mem_edit_frm.h"
#include "memedit/ui/mem_edit_ids.h"
#include "memedit/ui/mem_edit_view.h"
#include "memedit/ui/multi_view.h"
#include "memedit/ui/struct_edit_view.h"
#include "process/process_services.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/target_process.h"
#include "tests/support/temp_folder.h"

namespace {

// The records of test_target's "records" piece.
constexpr char kDefinitions[] = R"(// test_target's records
struct Army {
    Unit  units[3];
    DWORD gold;
};
struct Unit {
    word   level;
    WORD   flags;
    long   hp;
    short  stats[4];
    char   name[8];
    float  speed;
    byte   kind;
    BYTE   mask;
    SHORT  delta;
    double weight;
};
)";
constexpr uint32_t kUnitBytes = 40;

std::vector<std::string> Column(const QAbstractItemView& list, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < list.model()->rowCount(); ++row)
    texts.push_back(list.model()->index(row, column).data().toString().toStdString());
  return texts;
}

class StructEditRealProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(child.Ready());
    ASSERT_TRUE(engine.Attach(child.Pid(), "TEST_TARGET"));
    state.SetProcessHandle(engine.ProcessHandle());
    outside = services->OpenProcess(child.Pid());
    ASSERT_TRUE(outside);
    records = child.Address("records");
    ASSERT_NE(records, 0u);
    frame.resize(900, 600);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  }

  template <typename T>
  T FromOutside(uint32_t address) {
    T value{};
    EXPECT_TRUE(outside->Read(address, &value, sizeof value));
    return value;
  }
  CListEditView& List() { return *frame.StructEdit().List(); }
  QPoint CellCentre(int row, int column) {
    return List().visualRect(List().model()->index(row, column)).center();
  }
  std::vector<std::string> Values() { return Column(List(), CStructEditView::kColumnValue); }

  CTargetProcess child;
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CCodeEngine engine{*services, ui};
  CMemEditState state;
  CMemEditFrm frame{state, ui};
  std::shared_ptr<CProcessHandle> outside;
  uint32_t records = 0;
  CTempFolder folder{"tavrel-struct-real"};
};

TEST_F(StructEditRealProcessTest, OpenSelectReadExpandActivateStepEditAndUndo) {
  // Open the definition file; the pane and the structure toolbar appear.
  const std::string file = folder.PathOf("units.h");
  std::ofstream(file) << kDefinitions;
  ui.openFileAnswers = {file};
  frame.Action(kIdStructFileOpen)->trigger();
  ASSERT_TRUE(ui.messages.empty()) << ui.messages[0];
  ASSERT_TRUE(frame.StructBar()->isVisible());
  ASSERT_TRUE(frame.StructEdit().isVisible());

  // Choose Unit in combo box 1201 and set the base on the first record.
  QComboBox& combo = *frame.StructCombo();
  ASSERT_EQ(combo.count(), 2);
  combo.setCurrentIndex(combo.findText(QStringLiteral("Unit")));
  EXPECT_EQ(state.structSize, kUnitBytes);
  frame.OnMemEditGoto(records, 0);
  frame.Action(kIdSetStructBase)->trigger();
  EXPECT_EQ(state.structBase, records);
  EXPECT_EQ(Column(List(), CStructEditView::kColumnSymbol),
            (std::vector<std::string>{"level", "flags", "hp", "stats[4]", "name[8]", "speed",
                                      "kind", "mask", "delta", "weight"}));
  EXPECT_EQ(Values(), (std::vector<std::string>{"10", "0x8000", "100", "0", "UNIT0", "1.500000",
                                                "200", "0xF0", "0", "1000.250000"}));
  const HighlightRange& tint = state.highlightRanges[kHighlightStruct];
  EXPECT_TRUE(tint.enabled);
  EXPECT_EQ(tint.start, records);
  EXPECT_EQ(tint.end, records + kUnitBytes - 1);

  // Step to the next record and back.
  frame.Action(kIdNextStruct)->trigger();
  EXPECT_EQ(state.structBase, records + kUnitBytes);
  EXPECT_EQ(frame.HexView().CaretAddress(), records + kUnitBytes);
  EXPECT_EQ(tint.start, records + kUnitBytes);
  EXPECT_EQ(Values(), (std::vector<std::string>{"11", "0x8001", "200", "1", "UNIT1", "2.500000",
                                                "201", "0xF1", "-1000", "2000.500000"}));
  frame.Action(kIdNextStruct)->trigger();
  EXPECT_EQ(Values()[4], "UNIT2");
  frame.Action(kIdPreviousStruct)->trigger();
  EXPECT_EQ(state.structBase, records + kUnitBytes);
  EXPECT_EQ(Values()[2], "200");

  // Right arrow on stats[4] expands it; the next refresh reads its elements.
  QWidget& list = List();
  list.setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  List().SelectRow(3);
  QTest::keyClick(&list, Qt::Key_Right);
  ASSERT_EQ(List().model()->rowCount(), 14);
  EXPECT_EQ(Column(List(), CStructEditView::kColumnSymbol)[4], "|-[0]");
  EXPECT_EQ(Column(List(), CStructEditView::kColumnSymbol)[7], "|-[3]");
  frame.Action(kIdRefresh)->trigger();
  const std::vector<std::string> values = Values();
  EXPECT_EQ(std::vector<std::string>(values.begin() + 4, values.begin() + 8),
            (std::vector<std::string>{"1", "-1", "101", "7"}));
  EXPECT_EQ(values[8], "UNIT1") << "the members after the array keep their place";

  // Activating a row selects its bytes and sends the hex view there.
  QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, CellCentre(6, 0));
  const HighlightRange& selection = state.highlightRanges[kHighlightSelection];
  EXPECT_TRUE(selection.enabled);
  EXPECT_EQ(selection.start, records + kUnitBytes + 12);
  EXPECT_EQ(selection.end, records + kUnitBytes + 13);
  EXPECT_EQ(frame.HexView().CaretAddress(), records + kUnitBytes + 12);
  EXPECT_EQ(frame.ActivePane(), &frame.Panes()) << "the focus stays in the pane";
  List().SelectRow(9);  // speed
  QTest::keyClick(&list, Qt::Key_Return);
  EXPECT_EQ(selection.start, records + kUnitBytes + 24);
  EXPECT_EQ(selection.end, records + kUnitBytes + 27);
  EXPECT_EQ(frame.HexView().CaretAddress(), records + kUnitBytes + 24);

  // Click on the selected row's value: the edit reads it as a long.
  const uint32_t hp = records + kUnitBytes + 4;
  List().SelectRow(2);
  QCursor::setPos(List().viewport()->mapToGlobal(CellCentre(2, 2)));
  QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, CellCentre(2, 2));
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  QLineEdit* editor = List().CellEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "200");
  editor->selectAll();
  QTest::keyClicks(editor, "4321");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(FromOutside<int32_t>(hp), 4321);
  EXPECT_EQ(Values()[2], "4321");

  // F2 edits the float; a text that is no float writes nothing.
  const uint32_t speed = records + kUnitBytes + 24;
  List().SelectRow(9);
  QCursor::setPos(List().viewport()->mapToGlobal(CellCentre(9, 2)));
  QTest::keyClick(&list, Qt::Key_F2);
  editor = List().CellEditor();
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("fast"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], "「fast」は float の値になりません(例: 1.5、-2、1e3)。");
  EXPECT_EQ(FromOutside<float>(speed), 2.5f);
  EXPECT_TRUE(frame.StructEdit().EditValue(9, "-0.125"));
  EXPECT_EQ(FromOutside<float>(speed), -0.125f);
  EXPECT_EQ(frame.HexView().Model().UndoRecords().size(), 2u) << "one change each";

  // Ctrl+Z in the pane takes the changes back, newest first.
  list.setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  QTest::keyClick(&list, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(FromOutside<float>(speed), 2.5f);
  EXPECT_EQ(FromOutside<int32_t>(hp), 4321);
  QTest::keyClick(&list, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(FromOutside<int32_t>(hp), 200);
  EXPECT_EQ(Values()[2], "200");
  EXPECT_EQ(Values()[9], "2.500000");

  // Army holds the units and the gold after them.
  combo.setCurrentIndex(combo.findText(QStringLiteral("Army")));
  frame.OnMemEditGoto(records, 0);
  frame.Action(kIdSetStructBase)->trigger();
  EXPECT_EQ(state.structSize, 3 * kUnitBytes + 4);
  EXPECT_EQ(Column(List(), CStructEditView::kColumnType),
            (std::vector<std::string>{"Unit", "DWORD"}));
  EXPECT_EQ(Values(), (std::vector<std::string>{"", "0x1234ABCD"}));
  List().SelectRow(1);
  QTest::keyClick(&list, Qt::Key_Return);
  EXPECT_EQ(frame.HexView().CaretAddress(), records + 3 * kUnitBytes);
  EXPECT_EQ(ui.messages.size(), 1u);
}

}  // namespace
