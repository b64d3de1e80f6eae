// SPDX-License-Identifier: GPL-3.0-or-later
// A user writes a whole code in the code edit dialog and its line dialogs,
// saves it to a code file, opens the file again and runs the code against
// a real child process.
#include <QComboBox>
#include <QTreeWidget>
#include <filesystem>

#include "editor/ui/assign_dlg.h"
#include "editor/ui/code_edit_dlg.h"
#include "editor/ui/condition_dlg.h"
#include "editor/ui/jump_dlg.h"
#include "editor/ui/label_dlg.h"
#include "platform/field_reader.h"
#include "platform/text_codec.h"
#include "process/process_services.h"
#include "tests/editor/ui/editor_ui_fixture.h"
#include "tests/support/target_process.h"

namespace {

class CodeWritingFlowTest : public ModalUiTest {
 protected:
  ~CodeWritingFlowTest() override { std::filesystem::remove(path); }

  // Clicks below the rows, which clears the selection, so that the next
  // line is appended; then presses Ctrl+key and fills the dialog.
  void AddLine(Qt::Key key, std::function<void(QDialog*)> fill) {
    // The offscreen platform leaves no window active when a line dialog closes.
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    auto* list = Control<QTreeWidget>(dlg.get(), CCodeEditDlg::kIdLineList);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(5, list->viewport()->height() - 5));
    WhenModalOpens([fill](QDialog* line) {
      fill(line);
      Click(line, CLineDlg::kIdOk);
    });
    QTest::keyClick(list, key, Qt::ControlModifier);
  }

  CTargetProcess child;
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CCodeEngine engine{*services, ui};
  std::unique_ptr<CCodeEditDlg> dlg;
  std::string path = (std::filesystem::temp_directory_path() / "tavrel_editor_flow").string();
};

void Choose(QDialog* line, int id, int index) {
  Control<QComboBox>(line, id)->setCurrentIndex(index);
}

// Opens the code edit dialog for a new code and writes, as a user would:
//   ■top
//   変数0 = 変数0 + 1
//   条件:変数0 < 5 の時、
//   top にジャンプ
//   アドレス<region> = 変数0 (32 bits)
TEST_F(CodeWritingFlowTest, ACodeWrittenInTheDialogsIsSavedReopenedAndRun) {
  ASSERT_TRUE(child.Ready());
  const uint32_t region = child.Address("region");
  ASSERT_NE(region, 0u);

  dlg = std::make_unique<CCodeEditDlg>(-1);
  dlg->show();
  SetText(dlg.get(), CCodeEditDlg::kIdName, "カウンタ");
  Choose(dlg.get(), CCodeEditDlg::kIdActivation, kActivationTimer);
  AddLine(Qt::Key_B, [](QDialog* line) { SetText(line, CLabelDlg::kIdName, "top"); });
  AddLine(Qt::Key_D, [](QDialog* line) {
    Choose(line, CAssignDlg::kIdDestKind, kDestVariable);
    SetText(line, CAssignDlg::kIdDest, "0");
    Choose(line, CAssignDlg::kIdOp1Kind, Variable);
    SetText(line, CAssignDlg::kIdOp1, "0");
    Choose(line, CAssignDlg::kIdOp2Kind, LiteralDec);
    SetText(line, CAssignDlg::kIdOp2, "1");
  });
  AddLine(Qt::Key_I, [](QDialog* line) {
    Choose(line, CConditionDlg::kIdOp1Kind, Variable);
    SetText(line, CConditionDlg::kIdOp1, "0");
    Choose(line, CConditionDlg::kIdCompare, kCmpLt);
    Choose(line, CConditionDlg::kIdOp2Kind, LiteralDec);
    SetText(line, CConditionDlg::kIdOp2, "5");
  });
  AddLine(Qt::Key_J, [](QDialog* line) { SetText(line, CJumpDlg::kIdLabel, "top"); });
  AddLine(Qt::Key_D, [region](QDialog* line) {
    Choose(line, CAssignDlg::kIdWidth, kWidth32);
    SetText(line, CAssignDlg::kIdDest, FormatHex(static_cast<int32_t>(region)));
    Choose(line, CAssignDlg::kIdOp1Kind, Variable);
    SetText(line, CAssignDlg::kIdOp1, "0");
  });
  Click(dlg.get(), CCodeEditDlg::kIdOk);
  ASSERT_EQ(dlg->result(), QDialog::Accepted) << (ui.messages.empty() ? "" : ui.messages[0]);
  ASSERT_EQ(engine.codes.size(), 1u);
  ASSERT_EQ(engine.codes[0]->lines.size(), 5u);

  ASSERT_TRUE(engine.SaveFile(path));
  engine.codes.clear();
  engine.variables[0] = 99;
  ASSERT_TRUE(engine.LoadFile(path)) << engine.loadError;
  ASSERT_EQ(engine.codes.size(), 1u);
  const CCode& code = *engine.codes[0];
  std::vector<std::string> texts;
  for (const auto& line : code.lines) {
    std::string text;
    line->GetText(text);
    texts.push_back(Cp932ToUtf8(text));
  }
  const std::vector<std::string> written = {"■top", "変数0 = 変数0 + 1", "条件:変数0 < 5 の時、",
                                            "top にジャンプ",
                                            "アドレス" + FormatHex(region) + " = 変数0"};
  EXPECT_EQ(texts, written);
  EXPECT_EQ(code.name, Cp932("カウンタ"));
  EXPECT_EQ(static_cast<const CJumpLine&>(*code.lines[3]).target, 0);
  EXPECT_EQ(code.activation, kActivationTimer);
  EXPECT_EQ(engine.variables[0], 0);

  ASSERT_TRUE(engine.Attach(child.Pid(), "TEST_TARGET"));
  engine.currentRow = 0;
  ASSERT_TRUE(engine.Run(*engine.codes[0])) << engine.codes[0]->lastError;
  EXPECT_EQ(engine.variables[0], 5);
  int32_t value = 0;
  ASSERT_TRUE(engine.ReadMemory(region, &value, sizeof value));
  EXPECT_EQ(value, 5);
}

}  // namespace
