// SPDX-License-Identifier: GPL-3.0-or-later
// The code edit dialog driven as a user drives it: keys of the line list,
// menu 106, the line dialogs it opens, and OK and its refusals.
#include "editor/ui/code_edit_dlg.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include "editor/ui/assign_dlg.h"
#include "editor/ui/condition_dlg.h"
#include "editor/ui/formula_dlg.h"
#include "editor/ui/jump_dlg.h"
#include "editor/ui/key_check_dlg.h"
#include "editor/ui/label_dlg.h"
#include "editor/ui/load_dlg.h"
#include "editor/ui/message_dlg.h"
#include "editor/ui/save_dlg.h"
#include "platform/text_codec.h"
#include "tests/editor/editor_lines.h"
#include "tests/editor/ui/editor_ui_fixture.h"

namespace {

using namespace editor_lines;
using Rows = std::vector<int>;
using Strings = std::vector<std::string>;

// dlg owns the dialog under test. Open(-1) starts a new code, while Open(i) edits engine.codes[i],
// which AddCode must have put there first.
class CodeEditDlgTest : public EditorUiTest {
 protected:
  // Open activates the dialog before returning so that the keys a test sends reach it.
  CCodeEditDlg& Open(int codeIndex) {
    dlg = std::make_unique<CCodeEditDlg>(codeIndex);
    dlg->show();
    Activate();
    return *dlg;
  }
  QTreeWidget* List() const { return Control<QTreeWidget>(dlg.get(), CCodeEditDlg::kIdLineList); }
  // Key sends Ctrl plus the key by default. Callers pass Qt::NoModifier for plain Delete and
  // Return.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    Activate();
    List()->setFocus();
    QTest::keyClick(List(), static_cast<Qt::Key>(key), modifiers);
  }
  // The offscreen platform leaves no window active when a line dialog or a
  // menu closes; a user's keys go to the dialog they are looking at.
  void Activate() {
    dlg->activateWindow();
    // The ASSERT in this void helper only ends Activate, but gtest still records the failure for
    // the test.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  }
  // Select clears the selection first, so the given rows end up the only ones selected.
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

// The texts of a menu's items in order, separators as "".
Strings ItemTexts(const QMenu* menu) {
  Strings texts;
  for (const QAction* item : menu->actions()) texts.push_back(item->text().toStdString());
  return texts;
}
// Each item's object name is read as its command id. A separator, or a name that is no number,
// gives 0 from QString::toInt.
std::vector<int> ItemIds(const QMenu* menu) {
  std::vector<int> ids;
  for (const QAction* item : menu->actions()) ids.push_back(item->objectName().toInt());
  return ids;
}

// The test checks the dialog's texts, then menu 106's two popups, their item texts with shortcuts,
// and each item's id in order.
TEST_F(CodeEditDlgTest, TheDialogShowsItsTextsAndMenu106ItsItemsInOrder) {
  Open(-1);
  EXPECT_EQ(dlg->objectName().toInt(), CCodeEditDlg::kTemplateId);
  Strings labels;
  for (const QLabel* label : dlg->findChildren<QLabel*>()) {
    labels.push_back(label->text().toStdString());
    // The streamed text names the label whose alignment failed.
    EXPECT_TRUE(label->alignment() & Qt::AlignRight) << labels.back();
  }
  EXPECT_EQ(labels, (Strings{"コード名:", "起動条件:"}));
  auto* activation = Control<QComboBox>(dlg.get(), CCodeEditDlg::kIdActivation);
  ASSERT_EQ(activation->count(), 2);
  EXPECT_EQ(activation->itemText(0), "手動");
  EXPECT_EQ(activation->itemText(1), "タイマー");
  EXPECT_EQ(List()->columnCount(), 1);
  EXPECT_EQ(List()->headerItem()->text(0), "コード");
  EXPECT_EQ(Control<QPushButton>(dlg.get(), CCodeEditDlg::kIdOk)->text(), "OK");
  EXPECT_EQ(Control<QPushButton>(dlg.get(), CCodeEditDlg::kIdCancel)->text(), "ｷｬﾝｾﾙ");

  auto* menuBar = Control<QMenuBar>(dlg.get(), CCodeEditDlg::kMenuId);
  const QList<QAction*> popups = menuBar->actions();
  ASSERT_EQ(popups.size(), 2);
  EXPECT_EQ(popups[0]->text(), "追加(&A)");
  EXPECT_EQ(popups[1]->text(), "編集(&E)");
  // The edit popup is the very QMenu returned by EditMenu(), which the context menu test below
  // relies on.
  EXPECT_EQ(popups[1]->menu(), dlg->EditMenu());
  const QMenu* add = popups[0]->menu();
  EXPECT_EQ(
      ItemTexts(add),
      (Strings{"代入式(&D)\tCtrl+D", "条件式(&I)\tCtrl+I", "ラベル(&B)\tCtrl+B",
               "ジャンプ(&J)\tCtrl+J", "リターン(&R)\tCtrl+R", "データセーブ(&S)\tCtrl+S",
               "データロード(&L)\tCtrl+L", "キーチェック(&K)\tCtrl+K", "メッセージ表示(&M)\tCtrl+M",
               "コード終了(&E)\tCtrl+E", "", "手入力演算(&H)\tCtrl+H"}));
  // The 0 sits where the separator is, between the end-of-code item and the formula item.
  EXPECT_EQ(ItemIds(add), (std::vector<int>{2028, 2040, 2029, 2030, 2036, 2031, 2032, 2033, 2034,
                                            2035, 0, 2039}));
  EXPECT_EQ(
      ItemTexts(dlg->EditMenu()),
      (Strings{"変更(&E)", "", "切り取り(&X)\tCtrl+X", "コピー(&C)\tCtrl+C", "貼り付け(&P)\tCtrl+V",
               "削除(&R)\tDelete", "", "上に移動(U)\tCtrl+Up", "下に移動(&D)\tCtrl+Down",
               "インデント(&I)\tCtrl+Right", "逆インデント(&G)\tCtrl+Left"}));
  EXPECT_EQ(ItemIds(dlg->EditMenu()),
            (std::vector<int>{2021, 0, 2022, 2023, 2024, 2025, 0, 2026, 2027, 2037, 2038}));
}

TEST_F(CodeEditDlgTest, EachAddKeyOpensItsLineDialogOrAddsItsLineAtOnce) {
  struct Case {
    Qt::Key key;
    int dialog;                     // template id; 0: the line has no dialog
    const char* rowText = nullptr;  // what the key adds when it has no dialog
  };
  // Ctrl+R and Ctrl+E add their lines at once. Every other key opens the line dialog with the
  // given template id.
  const Case cases[] = {
      {Qt::Key_D, CAssignDlg::kTemplateId},
      {Qt::Key_I, CConditionDlg::kTemplateId},
      {Qt::Key_B, CLabelDlg::kTemplateId},
      {Qt::Key_J, CJumpDlg::kTemplateId},
      {Qt::Key_R, 0, "リターン"},
      {Qt::Key_S, CSaveDlg::kTemplateId},
      {Qt::Key_L, CLoadDlg::kTemplateId},
      {Qt::Key_K, CKeyCheckDlg::kTemplateId},
      {Qt::Key_M, CMessageDlg::kTemplateId},
      {Qt::Key_E, 0, "コード終了"},
      {Qt::Key_H, CFormulaDlg::kTemplateId},
  };
  // The code starts empty and nothing is selected before each key, so each line added at once is
  // appended at the end of the rows.
  AddCode(NamedCode("add"));
  Open(0);
  // Wherever the focus is in the dialog: the menu shows the keys for all of it.
  for (int focus : {CCodeEditDlg::kIdLineList, CCodeEditDlg::kIdName, CCodeEditDlg::kIdActivation,
                    CCodeEditDlg::kIdOk}) {
    auto* focused = Control<QWidget>(dlg.get(), focus);
    for (const Case& c : cases) {
      Activate();
      focused->setFocus();
      Select({});
      const Strings before = RowTexts();
      int opened = 0;
      if (c.dialog) {
        // The next modal dialog reports its template id and is rejected, so a dialog key leaves
        // the rows as they were.
        WhenModalOpens([&opened](QDialog* line) {
          opened = line->objectName().toInt();
          line->reject();
        });
      }
      // This makes sure the key really starts from the control under test and not from wherever
      // activation left the focus.
      ASSERT_EQ(QApplication::focusWidget(), focused);
      QTest::keyClick(focused, c.key, Qt::ControlModifier);
      EXPECT_EQ(opened, c.dialog) << "key " << c.key << " in control " << focus;
      // Expected rows: unchanged after a rejected dialog, or one more row with the line's text
      // after a key without a dialog.
      Strings after = before;
      if (!c.dialog) after.push_back(c.rowText);
      EXPECT_EQ(RowTexts(), after) << "key " << c.key << " in control " << focus;
    }
  }
}

// The line keys of the edit menu work from every control but the name
// field, where the keys of text editing (cut, copy, paste, delete, a word
// left and right) edit the name.
TEST_F(CodeEditDlgTest, EditKeysWorkOutsideTheLineListAndEditTheNameInTheNameField) {
  AddCode(NamedCode("keys", Message("a"), Message("b")));
  Open(0);
  Control<QComboBox>(dlg.get(), CCodeEditDlg::kIdActivation)->setFocus();
  Select({0});
  // From the combo, Ctrl+Right indents a by one level (two spaces) and Ctrl+Down moves it below b.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ControlModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(RowTexts(), (Strings{"ﾒｯｾｰｼﾞ:b", "  ﾒｯｾｰｼﾞ:a"}));
  // Copy is pressed in the combo and paste on the OK button, and both act on the line list. Plain
  // Delete then removes one of the two identical rows.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
  Control<QPushButton>(dlg.get(), CCodeEditDlg::kIdOk)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(RowTexts(), (Strings{"ﾒｯｾｰｼﾞ:b", "  ﾒｯｾｰｼﾞ:a", "  ﾒｯｾｰｼﾞ:a"}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  EXPECT_EQ(RowTexts(), (Strings{"ﾒｯｾｰｼﾞ:b", "  ﾒｯｾｰｼﾞ:a"}));

  auto* name = Control<QLineEdit>(dlg.get(), CCodeEditDlg::kIdName);
  name->setFocus();
  name->selectAll();
  // In the name field the keys edit text. "keys" is copied, pasted at the end to make "keyskeys",
  // then Home and Delete drop the first letter, and the line rows stay as they were.
  QTest::keyClick(name, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(name, Qt::Key_End);
  QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(name, Qt::Key_Home);
  QTest::keyClick(name, Qt::Key_Delete);
  EXPECT_EQ(name->text(), "eyskeys");
  EXPECT_EQ(RowTexts(), (Strings{"ﾒｯｾｰｼﾞ:b", "  ﾒｯｾｰｼﾞ:a"}));
}

// A 5 ms timer polls for the popup, because the context menu blocks until it closes. The timer
// records the menu, its position and its enabled items, then closes the menu so sendEvent can
// return.
TEST_F(CodeEditDlgTest, TheContextMenuIsTheEditMenuAtTheRequestedPlace) {
  AddCode(NamedCode("menu", Message("a")));
  Open(0);
  Select({0});
  const QPoint at = List()->visualItemRect(List()->topLevelItem(0)).center();
  const QPoint global = List()->viewport()->mapToGlobal(at);
  const QMenu* shown = nullptr;
  QPoint shownAt;
  std::vector<bool> enabled;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!popup) return;
    watch.stop();
    shown = popup;
    shownAt = popup->pos();
    for (const QAction* item : popup->actions())
      if (!item->isSeparator()) enabled.push_back(item->isEnabled());
    popup->close();
  });
  watch.start();
  QContextMenuEvent request(QContextMenuEvent::Mouse, at, global);
  // sendEvent returns only after the popup has been closed by the timer.
  QApplication::sendEvent(List()->viewport(), &request);
  EXPECT_EQ(shown, dlg->EditMenu());
  EXPECT_EQ(shownAt, global);
  // Selection but an empty clipboard: everything but paste.
  EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, false, true, true, true, true, true}));
}

// A new code gets the title "コード" and the manual activation. OK without a name shows the refusal
// and keeps the dialog open.
TEST_F(CodeEditDlgTest, ANewCodeWithoutLinesIsAppendedOnceItHasAName) {
  AddCode(NamedCode("first"));
  Open(-1);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "コード");
  EXPECT_EQ(Control<QComboBox>(dlg.get(), CCodeEditDlg::kIdActivation)->currentText(), "手動");
  Click(dlg.get(), CCodeEditDlg::kIdOk);
  EXPECT_EQ(LastMessage(), "コードの名前を付けてください");
  EXPECT_TRUE(dlg->isVisible());

  SetText(dlg.get(), CCodeEditDlg::kIdName, "体力");
  Control<QComboBox>(dlg.get(), CCodeEditDlg::kIdActivation)->setCurrentIndex(1);
  // Return in the name field triggers OK, accepting the dialog and appending the new code as the
  // second one.
  QTest::keyClick(Control<QLineEdit>(dlg.get(), CCodeEditDlg::kIdName), Qt::Key_Return);
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  ASSERT_EQ(engine.codes.size(), 2u);
  // The name is stored as CP932 bytes, so it is compared through Cp932.
  EXPECT_EQ(engine.codes[1]->name, Cp932("体力"));
  EXPECT_EQ(engine.codes[1]->activation, kActivationTimer);
  EXPECT_TRUE(engine.codes[1]->lines.empty());
}

// Ctrl+E adds a line to the working copy only. Rejecting leaves the same CCode object in place
// with its two lines.
TEST_F(CodeEditDlgTest, AnEditedCodeComesBackUncheckedAndCancelChangesNothing) {
  AddCode(NamedCode("old", Label("top", 1), JumpToLabel("top")));
  engine.codes[0]->enabled = 1;
  engine.codes[0]->activation = kActivationTimer;
  CCode* original = engine.codes[0].get();

  Open(0);
  EXPECT_EQ(TextOf(dlg.get(), CCodeEditDlg::kIdName), "old");
  EXPECT_EQ(Control<QComboBox>(dlg.get(), CCodeEditDlg::kIdActivation)->currentIndex(), 1);
  // The label at indent 1 shows two spaces and ■, and the jump shows its label name followed by
  // "にジャンプ".
  EXPECT_EQ(RowTexts(), (Strings{"  ■top", "top にジャンプ"}));
  Key(Qt::Key_E, Qt::ControlModifier);
  dlg->reject();
  EXPECT_EQ(engine.codes[0].get(), original);
  EXPECT_EQ(original->lines.size(), 2u);

  Open(0);
  // OK with no changes still returns the code with enabled at 0, keeps the timer activation and
  // binds the jump to the label at row 0.
  Click(dlg.get(), CCodeEditDlg::kIdOk);
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  const CCode& edited = *engine.codes[0];
  EXPECT_EQ(edited.enabled, 0);
  EXPECT_EQ(edited.activation, kActivationTimer);
  EXPECT_EQ(JumpAt(edited, 1).target, 0);
}

// A code with a stored run error shows one message, the engine's error text converted from CP932
// plus its line number. The dialog selects errorLine and makes it the current row.
TEST_F(CodeEditDlgTest, OpeningACodeWhoseRunFailedShowsTheErrorAndSelectsItsLine) {
  AddCode(NamedCode("failed", Message("a"), Message("b"), Message("c")));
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

// The refusal adds the jump's row 2 to the selection, keeping row 0. The code in the engine keeps
// target -1, since nothing was handed over.
TEST_F(CodeEditDlgTest, AJumpToAMissingLabelIsRefusedAndItsRowSelected) {
  AddCode(NamedCode("jumps", Label("a"), Message("m"), JumpToLabel("b")));
  Open(0);
  Select({0});
  Click(dlg.get(), CCodeEditDlg::kIdOk);
  EXPECT_EQ(LastMessage(), "ラベル bが見つかりません。\n行 3");
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(Selected(), (Rows{0, 2}));
  EXPECT_EQ(JumpAt(*engine.codes[0], 2).target, -1);
}

TEST_F(CodeEditDlgTest, CtrlKeysAddLinesWithTheIndentOfTheSelectionOrTheLastLine) {
  AddCode(NamedCode("keys", Message("a"), Message("b", 2)));
  Open(0);
  Key(Qt::Key_E);  // nothing selected: appended with the last line's indent
  EXPECT_EQ(RowTexts().back(), "    コード終了");
  // The appended line becomes the selected row.
  EXPECT_EQ(Selected(), Rows{2});
  Select({0, 1});
  Key(Qt::Key_R);  // in front of the first selected row, which loses its selection
  EXPECT_EQ(RowTexts(), (Strings{"リターン", "ﾒｯｾｰｼﾞ:a", "    ﾒｯｾｰｼﾞ:b", "    コード終了"}));
  EXPECT_EQ(Selected(), (Rows{0, 2}));
  // The current row moves to the new line at row 0.
  EXPECT_EQ(List()->currentIndex().row(), 0);
}

TEST_F(CodeEditDlgTest, CtrlKeysMoveIndentAndDeleteAndOthersDoNothing) {
  AddCode(NamedCode("keys", Message("a"), Message("b"), Message("c")));
  Open(0);
  Select({1, 2});
  // Two indents and one unindent leave rows 1 and 2 one level deep.
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  Key(Qt::Key_Left);
  EXPECT_EQ(RowTexts(), (Strings{"ﾒｯｾｰｼﾞ:a", "  ﾒｯｾｰｼﾞ:b", "  ﾒｯｾｰｼﾞ:c"}));
  Key(Qt::Key_Up);  // only the first selected line moves
  EXPECT_EQ(RowTexts(), (Strings{"  ﾒｯｾｰｼﾞ:b", "ﾒｯｾｰｼﾞ:a", "  ﾒｯｾｰｼﾞ:c"}));
  // The selection follows b to row 0, and row 2 stays selected.
  EXPECT_EQ(Selected(), (Rows{0, 2}));
  Key(Qt::Key_Up);  // already at the top
  EXPECT_EQ(Selected(), (Rows{0, 2}));
  // Down moves the first selected line, b at row 0, back to row 1.
  Key(Qt::Key_Down);
  EXPECT_EQ(RowTexts(), (Strings{"ﾒｯｾｰｼﾞ:a", "  ﾒｯｾｰｼﾞ:b", "  ﾒｯｾｰｼﾞ:c"}));
  EXPECT_EQ(Selected(), (Rows{1, 2}));
  Key(Qt::Key_Up);
  // Ctrl+A, Ctrl+Delete and Ctrl+Q change nothing. Delete removes lines only without a modifier.
  Key(Qt::Key_A);
  Key(Qt::Key_Delete);
  Key(Qt::Key_Q);
  EXPECT_EQ(RowTexts().size(), 3u);
  EXPECT_EQ(Selected(), (Rows{0, 2}));
  // Plain Delete removes rows 0 and 2 and selects what is left at row 0.
  Key(Qt::Key_Delete, Qt::NoModifier);
  EXPECT_EQ(RowTexts(), Strings{"ﾒｯｾｰｼﾞ:a"});
  EXPECT_EQ(Selected(), Rows{0});
  Key(Qt::Key_Delete, Qt::NoModifier);
  EXPECT_TRUE(RowTexts().empty());
  EXPECT_TRUE(Selected().empty());
  // OK accepts a code with no lines at all.
  Click(dlg.get(), CCodeEditDlg::kIdOk);
  EXPECT_TRUE(engine.codes[0]->lines.empty());
}

TEST_F(CodeEditDlgTest, TheLineClipboardOutlivesTheDialogAndCopyOfNothingKeepsIt) {
  AddCode(NamedCode("from", Message("a"), Message("b"), Message("c")));
  AddCode(NamedCode("to", Message("x")));
  QGuiApplication::clipboard()->setText("outside");
  Open(0);
  Select({0, 2});
  // Ctrl+X puts a and c on the line clipboard and leaves b.
  Key(Qt::Key_X);
  EXPECT_EQ(RowTexts(), Strings{"ﾒｯｾｰｼﾞ:b"});
  List()->clearSelection();
  Key(Qt::Key_C);  // nothing selected: the line clipboard keeps a and c
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "outside");  // lines never go there
  dlg->reject();

  Open(1);
  List()->clearSelection();
  // Pasting with nothing selected appends after x and selects the first pasted row.
  Key(Qt::Key_V);
  EXPECT_EQ(RowTexts(), (Strings{"ﾒｯｾｰｼﾞ:x", "ﾒｯｾｰｼﾞ:a", "ﾒｯｾｰｼﾞ:c"}));
  EXPECT_EQ(Selected(), Rows{1});
  Select({0});
  // Pasting in front of row 0 selects the first pasted line at row 0.
  Key(Qt::Key_V);
  EXPECT_EQ(RowTexts(), (Strings{"ﾒｯｾｰｼﾞ:a", "ﾒｯｾｰｼﾞ:c", "ﾒｯｾｰｼﾞ:x", "ﾒｯｾｰｼﾞ:a", "ﾒｯｾｰｼﾞ:c"}));
  EXPECT_EQ(Selected(), Rows{0});
}

TEST_F(CodeEditDlgTest, AddingALineOpensItsDialogAndCancelAddsNothing) {
  AddCode(NamedCode("add"));
  Open(0);
  WhenModalOpens([](QDialog* line) {
    EXPECT_EQ(line->windowTitle().toStdString(), "代入式");
    line->reject();
  });
  Key(Qt::Key_D);
  EXPECT_TRUE(RowTexts().empty());

  WhenModalOpens([](QDialog* line) {
    // The assign dialog is filled with address 1234 and decimal literal 5, then confirmed. The new
    // row shows the assignment, and no edited line is left on the engine afterwards.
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
  AddCode(NamedCode("edit", Label("x", 2), Message("m")));
  Open(0);
  Select({0, 1});
  WhenModalOpens([](QDialog* line) {
    EXPECT_EQ(TextOf(line, CLabelDlg::kIdName), "x");
    SetText(line, CLabelDlg::kIdName, "y");
    Click(line, CLabelDlg::kIdOk);
  });
  // Return edits only the first selected row. The label keeps its indent 2 (four spaces), and the
  // code dialog stays open.
  Key(Qt::Key_Return, Qt::NoModifier);
  EXPECT_EQ(RowTexts()[0], "    ■y");
  EXPECT_TRUE(dlg->isVisible());

  WhenModalOpens([](QDialog* line) {
    SetText(line, CLabelDlg::kIdName, "z");
    Click(line, CLabelDlg::kIdCancel);
  });
  // A double-click opens the line dialog for that row too. Its cancel keeps the label as y.
  QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {},
                     List()->visualItemRect(List()->topLevelItem(0)).center());
  EXPECT_EQ(RowTexts()[0], "    ■y");
}

// The menu has 11 actions, 9 of them items, with paste fifth and move-up eighth. The helper pops
// the menu up before reading, so the states are the ones it shows when opened.
TEST_F(CodeEditDlgTest, TheEditMenuFollowsTheSelectionAndTheClipboard) {
  AddCode(NamedCode("menu", Message("a")));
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
  // With no selection and an empty line clipboard, all 9 items are off.
  EXPECT_EQ(enabled(), std::vector<bool>(9, false));
  Select({0});
  Key(Qt::Key_C);
  // One selected line with something copied turns on all 9, move up included at row 0.
  EXPECT_EQ(enabled(), std::vector<bool>(9, true));
  List()->clearSelection();
  // With no selection, only paste, the fourth item, stays on while the line clipboard holds lines.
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
  // For a client area w by h, the list keeps 10 px on each side, starts 60 px down, and leaves 32
  // px below for the buttons, which sit 28 px above the bottom.
  EXPECT_EQ(List()->geometry(), QRect(10, 60, w - 20, h - 92));
  EXPECT_EQ(List()->columnWidth(0), w - 28);
  EXPECT_EQ(Control<QPushButton>(dlg.get(), CCodeEditDlg::kIdOk)->pos(), QPoint(4, h - 28));
  EXPECT_EQ(Control<QPushButton>(dlg.get(), CCodeEditDlg::kIdCancel)->pos(), QPoint(96, h - 28));
  EXPECT_EQ(Control<QLineEdit>(dlg.get(), CCodeEditDlg::kIdName)->size(), QSize(w - 80, 20));
  EXPECT_EQ(Control<QComboBox>(dlg.get(), CCodeEditDlg::kIdActivation)->size(), QSize(w - 80, 20));
  EXPECT_EQ(Control<QFrame>(dlg.get(), CCodeEditDlg::kIdSeparator)->size(), QSize(w - 12, 2));
}

}  // namespace
