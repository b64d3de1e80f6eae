// The code edit dialog driven as a user drives it: keys of the line list,
// menu 106, the line dialogs it opens, and OK and its refusals.
#include "editor/ui/code_edit_dlg.h"

#include <QComboBox>
#include <QMenu>
#include <QTreeWidget>

#include "editor/ui/assign_dlg.h"
#include "editor/ui/label_dlg.h"
#include "platform/text_codec.h"
#include "tests/editor/editor_lines.h"
#include "tests/editor/ui/editor_ui_fixture.h"

namespace {

using namespace editor_lines;
using Rows = std::vector<int>;
using Strings = std::vector<std::string>;

class CodeEditDlgTest : public EditorUiTest {
 protected:
  CCodeEditDlg& Open(int codeIndex) {
    dlg = std::make_unique<CCodeEditDlg>(codeIndex);
    dlg->show();
    QApplication::processEvents();
    return *dlg;
  }
  QTreeWidget* List() const { return Control<QTreeWidget>(dlg.get(), CCodeEditDlg::kIdLineList); }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QTest::keyClick(List(), static_cast<Qt::Key>(key), modifiers);
  }
  void Select(const Rows& rows) {
    List()->clearSelection();
    for (int row : rows) List()->topLevelItem(row)->setSelected(true);
  }
  Rows Selected() const {
    Rows rows;
    for (int row = 0; row < List()->topLevelItemCount(); ++row)
      if (List()->topLevelItem(row)->isSelected()) rows.push_back(row);
    return rows;
  }
  Strings RowTexts() const {
    Strings texts;
    for (int row = 0; row < List()->topLevelItemCount(); ++row)
      texts.push_back(List()->topLevelItem(row)->text(0).toStdString());
    return texts;
  }
  void AddCode(std::unique_ptr<CCode> code) { engine.codes.push_back(std::move(code)); }

  std::unique_ptr<CCodeEditDlg> dlg;
};

TEST_F(CodeEditDlgTest, ANewCodeWithoutLinesIsAppendedOnceItHasAName) {
  AddCode(CodeOf("first"));
  Open(-1);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "コード");
  EXPECT_EQ(Control<QComboBox>(dlg.get(), CCodeEditDlg::kIdActivation)->currentText(), "手動");
  Click(dlg.get(), CCodeEditDlg::kIdOk);
  EXPECT_EQ(LastMessage(), "コードの名前を付けてください");
  EXPECT_TRUE(dlg->isVisible());

  SetText(dlg.get(), CCodeEditDlg::kIdName, "体力");
  Control<QComboBox>(dlg.get(), CCodeEditDlg::kIdActivation)->setCurrentIndex(1);
  QTest::keyClick(Control<QLineEdit>(dlg.get(), CCodeEditDlg::kIdName), Qt::Key_Return);
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  ASSERT_EQ(engine.codes.size(), 2u);
  EXPECT_EQ(engine.codes[1]->name, Cp932("体力"));
  EXPECT_EQ(engine.codes[1]->activation, kActivationTimer);
  EXPECT_TRUE(engine.codes[1]->lines.empty());
}

TEST_F(CodeEditDlgTest, AnEditedCodeComesBackUncheckedAndCancelChangesNothing) {
  AddCode(CodeOf("old", Label("top", 1), Jump("top")));
  engine.codes[0]->enabled = 1;
  engine.codes[0]->activation = kActivationTimer;
  CCode* original = engine.codes[0].get();

  Open(0);
  EXPECT_EQ(TextOf(dlg.get(), CCodeEditDlg::kIdName), "old");
  EXPECT_EQ(Control<QComboBox>(dlg.get(), CCodeEditDlg::kIdActivation)->currentIndex(), 1);
  EXPECT_EQ(RowTexts(), (Strings{"  ■top", "top にジャンプ"}));
  Key(Qt::Key_E, Qt::ControlModifier);
  dlg->reject();
  EXPECT_EQ(engine.codes[0].get(), original);
  EXPECT_EQ(original->lines.size(), 2u);

  Open(0);
  Click(dlg.get(), CCodeEditDlg::kIdOk);
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  const CCode& edited = *engine.codes[0];
  EXPECT_EQ(edited.enabled, 0);
  EXPECT_EQ(edited.activation, kActivationTimer);
  EXPECT_EQ(JumpAt(edited, 1).target, 0);
}

TEST_F(CodeEditDlgTest, OpeningACodeWhoseRunFailedShowsTheErrorAndSelectsItsLine) {
  AddCode(CodeOf("failed", Message("a"), Message("b"), Message("c")));
  engine.codes[0]->lastError = kErrMemoryRead;
  engine.codes[0]->errorLine = 2;
  Open(0);
  std::string error;
  CCodeEngine::GetErrorText(error, kErrMemoryRead);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], Cp932ToUtf8(error) + "\n行番号:2");
  EXPECT_EQ(Selected(), Rows{2});
  EXPECT_EQ(List()->currentIndex().row(), 2);
}

TEST_F(CodeEditDlgTest, AJumpToAMissingLabelIsRefusedAndItsRowSelected) {
  AddCode(CodeOf("jumps", Label("a"), Message("m"), Jump("b")));
  Open(0);
  Select({0});
  Click(dlg.get(), CCodeEditDlg::kIdOk);
  EXPECT_EQ(LastMessage(), "ラベル bが見つかりません。\n行 3");
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(Selected(), (Rows{0, 2}));
  EXPECT_EQ(JumpAt(*engine.codes[0], 2).target, -1);
}

TEST_F(CodeEditDlgTest, CtrlKeysAddLinesWithTheIndentOfTheSelectionOrTheLastLine) {
  AddCode(CodeOf("keys", Message("a"), Message("b", 2)));
  Open(0);
  Key(Qt::Key_E);  // nothing selected: appended with the last line's indent
  EXPECT_EQ(RowTexts().back(), "    コード終了");
  EXPECT_EQ(Selected(), Rows{2});
  Select({0, 1});
  Key(Qt::Key_R);  // in front of the first selected row, which loses its selection
  EXPECT_EQ(RowTexts(), (Strings{"リターン", "ﾒｯｾｰｼﾞ:a", "    ﾒｯｾｰｼﾞ:b", "    コード終了"}));
  EXPECT_EQ(Selected(), (Rows{0, 2}));
  EXPECT_EQ(List()->currentIndex().row(), 0);
}

TEST_F(CodeEditDlgTest, CtrlKeysMoveIndentAndDeleteAndOthersDoNothing) {
  AddCode(CodeOf("keys", Message("a"), Message("b"), Message("c")));
  Open(0);
  Select({1, 2});
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  Key(Qt::Key_Left);
  EXPECT_EQ(RowTexts(), (Strings{"ﾒｯｾｰｼﾞ:a", "  ﾒｯｾｰｼﾞ:b", "  ﾒｯｾｰｼﾞ:c"}));
  Key(Qt::Key_Up);  // only the first selected line moves
  EXPECT_EQ(RowTexts(), (Strings{"  ﾒｯｾｰｼﾞ:b", "ﾒｯｾｰｼﾞ:a", "  ﾒｯｾｰｼﾞ:c"}));
  EXPECT_EQ(Selected(), (Rows{0, 2}));
  Key(Qt::Key_Up);  // already at the top
  EXPECT_EQ(Selected(), (Rows{0, 2}));
  Key(Qt::Key_A);
  Key(Qt::Key_Delete);
  Key(Qt::Key_Q);
  EXPECT_EQ(RowTexts().size(), 3u);
  EXPECT_EQ(Selected(), (Rows{0, 2}));
  Key(Qt::Key_Delete, Qt::NoModifier);
  EXPECT_EQ(RowTexts(), Strings{"ﾒｯｾｰｼﾞ:a"});
  EXPECT_EQ(Selected(), Rows{0});
  Key(Qt::Key_Delete, Qt::NoModifier);
  EXPECT_TRUE(RowTexts().empty());
  EXPECT_TRUE(Selected().empty());
  Click(dlg.get(), CCodeEditDlg::kIdOk);
  EXPECT_TRUE(engine.codes[0]->lines.empty());
}

TEST_F(CodeEditDlgTest, TheLineClipboardOutlivesTheDialogAndCopyOfNothingKeepsIt) {
  AddCode(CodeOf("from", Message("a"), Message("b"), Message("c")));
  AddCode(CodeOf("to", Message("x")));
  Open(0);
  Select({0, 2});
  Key(Qt::Key_X);
  EXPECT_EQ(RowTexts(), Strings{"ﾒｯｾｰｼﾞ:b"});
  dlg->reject();

  Open(1);
  List()->clearSelection();
  Key(Qt::Key_C);  // nothing selected: the clipboard keeps a and c
  Key(Qt::Key_V);
  EXPECT_EQ(RowTexts(), (Strings{"ﾒｯｾｰｼﾞ:x", "ﾒｯｾｰｼﾞ:a", "ﾒｯｾｰｼﾞ:c"}));
  EXPECT_EQ(Selected(), Rows{1});
  Select({0});
  Key(Qt::Key_V);
  EXPECT_EQ(RowTexts(), (Strings{"ﾒｯｾｰｼﾞ:a", "ﾒｯｾｰｼﾞ:c", "ﾒｯｾｰｼﾞ:x", "ﾒｯｾｰｼﾞ:a", "ﾒｯｾｰｼﾞ:c"}));
  EXPECT_EQ(Selected(), Rows{0});
}

TEST_F(CodeEditDlgTest, AddingALineOpensItsDialogAndCancelAddsNothing) {
  AddCode(CodeOf("add"));
  Open(0);
  WhenModalOpens([](QDialog* line) {
    EXPECT_EQ(line->windowTitle().toStdString(), "代入式");
    line->reject();
  });
  Key(Qt::Key_D);
  EXPECT_TRUE(RowTexts().empty());

  WhenModalOpens([](QDialog* line) {
    SetText(line, CAssignDlg::kIdDest, "1234");
    Control<QComboBox>(line, CAssignDlg::kIdOp1Kind)->setCurrentIndex(LiteralDec);
    SetText(line, CAssignDlg::kIdOp1, "5");
    Click(line, CAssignDlg::kIdOk);
  });
  Key(Qt::Key_D);
  EXPECT_EQ(RowTexts(), Strings{"アドレス1234 = 5"});
  EXPECT_EQ(engine.editedLine, nullptr);
}

TEST_F(CodeEditDlgTest, EnterEditsTheSelectedLineKeepingItsIndent) {
  AddCode(CodeOf("edit", Label("x", 2), Message("m")));
  Open(0);
  Select({0, 1});
  WhenModalOpens([](QDialog* line) {
    EXPECT_EQ(TextOf(line, CLabelDlg::kIdName), "x");
    SetText(line, CLabelDlg::kIdName, "y");
    Click(line, CLabelDlg::kIdOk);
  });
  Key(Qt::Key_Return, Qt::NoModifier);
  EXPECT_EQ(RowTexts()[0], "    ■y");
  EXPECT_TRUE(dlg->isVisible());

  WhenModalOpens([](QDialog* line) {
    SetText(line, CLabelDlg::kIdName, "z");
    Click(line, CLabelDlg::kIdCancel);
  });
  QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {},
                     List()->visualItemRect(List()->topLevelItem(0)).center());
  EXPECT_EQ(RowTexts()[0], "    ■y");
}

TEST_F(CodeEditDlgTest, TheEditMenuFollowsTheSelectionAndTheClipboard) {
  AddCode(CodeOf("menu", Message("a")));
  Open(0);
  QMenu* menu = dlg->EditMenu();
  const QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), 11);
  EXPECT_EQ(items[4]->text().toStdString(), "貼り付け(&P)\tCtrl+V");
  EXPECT_EQ(items[7]->objectName().toInt(), CCodeEditDlg::kCmdMoveUp);
  auto enabled = [&] {
    menu->popup(QPoint(0, 0));
    std::vector<bool> states;
    for (QAction* item : items)
      if (!item->isSeparator()) states.push_back(item->isEnabled());
    menu->hide();
    return states;
  };
  List()->clearSelection();
  EXPECT_EQ(enabled(), std::vector<bool>(9, false));
  Select({0});
  Key(Qt::Key_C);
  EXPECT_EQ(enabled(), std::vector<bool>(9, true));
  List()->clearSelection();
  EXPECT_EQ(enabled(),
            (std::vector<bool>{false, false, false, true, false, false, false, false, false}));
}

TEST_F(CodeEditDlgTest, ResizingKeepsTheListAndButtonsAgainstTheEdges) {
  Open(-1);
  dlg->resize(640, 520);
  QApplication::processEvents();
  const QWidget* client = List()->parentWidget();
  const int w = client->width();
  const int h = client->height();
  EXPECT_EQ(List()->geometry(), QRect(10, 60, w - 20, h - 92));
  EXPECT_EQ(List()->columnWidth(0), w - 28);
  EXPECT_EQ(Control<QPushButton>(dlg.get(), CCodeEditDlg::kIdOk)->pos(), QPoint(4, h - 28));
  EXPECT_EQ(Control<QPushButton>(dlg.get(), CCodeEditDlg::kIdCancel)->pos(), QPoint(96, h - 28));
  EXPECT_EQ(Control<QLineEdit>(dlg.get(), CCodeEditDlg::kIdName)->width(), w - 80);
}

}  // namespace
