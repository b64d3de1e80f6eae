// SPDX-License-Identifier: GPL-3.0-or-later
// The nine line dialogs: what they show, the order and messages of their
// checks, and that a refused or cancelled entry leaves the line as it was.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <functional>
#include <set>

#include "editor/ui/assign_dlg.h"
#include "editor/ui/condition_dlg.h"
#include "editor/ui/formula_dlg.h"
#include "editor/ui/jump_dlg.h"
#include "editor/ui/key_check_dlg.h"
#include "editor/ui/label_dlg.h"
#include "editor/ui/load_dlg.h"
#include "editor/ui/message_dlg.h"
#include "editor/ui/save_dlg.h"
#include "engine/formula_token.h"
#include "platform/field_reader.h"
#include "platform/text_codec.h"
#include "tests/editor/ui/editor_ui_fixture.h"
#include "tests/support/line_builders.h"

namespace {

// Fixture for one line dialog at a time: the engine's editedLine and editingNewLine tell the
// dialog which line it edits and whether that line is new, and dlg owns whichever dialog is open.
class LineDlgTest : public EditorUiTest {
 protected:
  // Opens the dialog of type Dlg on line, as the code edit dialog does.
  template <typename Dlg>
  Dlg& Open(CCodeLine& line, bool isNew = false) {
    // Both engine fields are set before the dialog is constructed, so the dialog already sees the
    // line and the new-line flag while it is built and shown.
    engine.editingNewLine = isNew;
    engine.editedLine = &line;
    auto* opened = new Dlg;
    // reset destroys the dialog from any earlier Open. The caller still gets the derived type,
    // while dlg holds it as a QDialog.
    dlg.reset(opened);
    dlg->show();
    return *opened;
  }
  // Presses OK; true when the dialog accepted and closed.
  bool Ok() {
    Click(dlg.get(), CLineDlg::kIdOk);
    // Both conditions are needed. A refused entry leaves the dialog visible, and a dialog hidden
    // any other way has a result other than Accepted.
    return !dlg->isVisible() && dlg->result() == QDialog::Accepted;
  }
  // These helpers all act on the dialog currently in dlg. Control reports an unknown id as a test
  // failure.
  void Choose(int id, int index) { Control<QComboBox>(dlg.get(), id)->setCurrentIndex(index); }
  int Chosen(int id) const { return Control<QComboBox>(dlg.get(), id)->currentIndex(); }
  void Type(int id, const std::string& text) { SetText(dlg.get(), id, text); }
  std::string Shown(int id) const { return TextOf(dlg.get(), id); }

  // Replaced on each Open or CreateLineDlg call; Shown and Chosen still read a dialog after OK has
  // hidden it, until the next one replaces it.
  std::unique_ptr<QDialog> dlg;
};

using Strings = std::vector<std::string>;

// What a user reads on a line dialog: its title, every static text, group
// box title and check box, and for each list its entries and the group
// box around it.
struct DialogLook {
  // Builds a fresh dialog that dlg then owns.
  std::function<QDialog*()> open;
  // Compared with the dialog's object name read as an integer, the same numbering Control uses for
  // control ids.
  int templateId;
  const char* title;
  // A multiset, so a text that appears twice on the dialog must also be listed twice here, and
  // order does not matter.
  std::multiset<std::string> texts;
  struct List {
    int id;
    Strings entries;
    const char* group;  // "" when in no group box
  };
  // Each list is a combo box or a list widget, checked by entries and by the group box that
  // encloses it.
  std::vector<List> lists;
  struct Edit {
    int id;
    const char* group;
  };
  // Text fields carry only their enclosing group box; their content is checked by the other tests.
  std::vector<Edit> edits;
};

// Collects label texts, the titles of group boxes that have one and check box captions. Untitled
// group boxes add nothing, so they never contribute an empty string.
std::multiset<std::string> StaticTexts(const QDialog& dialog) {
  std::multiset<std::string> texts;
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    texts.insert(label->text().toStdString());
  for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
    if (!group->title().isEmpty()) texts.insert(group->title().toStdString());
  for (const QCheckBox* check : dialog.findChildren<QCheckBox*>())
    texts.insert(check->text().toStdString());
  return texts;
}

// Reads combo box and list widget entries in order. Any other widget gives an empty list, so an id
// bound to the wrong kind of control fails unless no entries were expected.
Strings Entries(const QWidget* list) {
  Strings entries;
  if (auto* combo = qobject_cast<const QComboBox*>(list)) {
    for (int i = 0; i < combo->count(); ++i) entries.push_back(combo->itemText(i).toStdString());
  } else if (auto* box = qobject_cast<const QListWidget*>(list)) {
    for (int i = 0; i < box->count(); ++i) entries.push_back(box->item(i)->text().toStdString());
  }
  return entries;
}

// Walks up the parents and returns the title of the nearest group box, or "" when there is none,
// matching the convention of List::group.
std::string GroupOf(const QWidget* control) {
  for (const QWidget* up = control->parentWidget(); up; up = up->parentWidget())
    if (auto* group = qobject_cast<const QGroupBox*>(up)) return group->title().toStdString();
  return "";
}

// 26 letters then four arrows makes 30 entries, the count the key check test asserts. The letter
// "Z" therefore sits at row 25.
Strings KeyEntries() {
  Strings keys;
  for (char key = 'A'; key <= 'Z'; ++key) keys.push_back(std::string(1, key));
  for (const char* arrow : {"→", "←", "↑", "↓"}) keys.push_back(arrow);
  return keys;
}

TEST_F(LineDlgTest, EachDialogShowsItsTextsListsAndGroups) {
  // Index order matters: combo index equals the operand kind, so 3 is a variable and 4 an address
  // held in a variable. The destination list drops the two literal kinds, so its indices differ.
  const Strings operands{"実数(16進)", "実数(10進)", "アドレス(16進)", "変数", "アドレス(変数)"};
  const Strings widths{"8bit", "16bit", "32bit"};
  const Strings signs{"符号無し", "符号付き"};
  const DialogLook looks[] = {
      {[] { return new CAssignDlg; },
       CAssignDlg::kTemplateId,
       "代入式",
       {"ビット数:", "符号:", "式", "="},
       {{CAssignDlg::kIdWidth, widths, ""},
        {CAssignDlg::kIdSign, signs, ""},
        {CAssignDlg::kIdDestKind, {"アドレス(16進)", "変数", "アドレス(変数)"}, "式"},
        {CAssignDlg::kIdOp1Kind, operands, "式"},
        {CAssignDlg::kIdOperator, {"+", "-", "*", "/", "%", "&", "|", "<<", ">>"}, "式"},
        {CAssignDlg::kIdOp2Kind, operands, "式"}},
       {{CAssignDlg::kIdDest, "式"}, {CAssignDlg::kIdOp1, "式"}, {CAssignDlg::kIdOp2, "式"}}},
      {[] { return new CConditionDlg; },
       CConditionDlg::kTemplateId,
       "条件式",
       {"ビット数:", "符号:", "条件"},
       {{CConditionDlg::kIdWidth, widths, ""},
        {CConditionDlg::kIdSign, signs, ""},
        {CConditionDlg::kIdOp1Kind, operands, "条件"},
        {CConditionDlg::kIdCompare, {"==", "!=", ">=", "<=", ">", "<"}, "条件"},
        {CConditionDlg::kIdOp2Kind, operands, "条件"}},
       {{CConditionDlg::kIdOp1, "条件"}, {CConditionDlg::kIdOp2, "条件"}}},
      {[] { return new CLabelDlg; },
       CLabelDlg::kTemplateId,
       "ラベル作成",
       {"ラベル名"},
       {},
       {{CLabelDlg::kIdName, ""}}},
      {[] { return new CJumpDlg; },
       CJumpDlg::kTemplateId,
       "ジャンプ",
       {"ジャンプラベル名", "ジャンプの種類"},
       {{CJumpDlg::kIdJumpKind, {"ジャンプ", "コール"}, "ジャンプの種類"}},
       {{CJumpDlg::kIdLabel, "ジャンプラベル名"}}},
      {[] { return new CKeyCheckDlg; },
       CKeyCheckDlg::kTemplateId,
       "キー判定",
       {"結果を入れる変数(0～255)", "Key", "Sub Key", "Shift", "Ctrl", "Alt", "戻り値",
        "0: 押されていない", "1: 押された", "2: 押しっぱなし"},
       {{CKeyCheckDlg::kIdKey, KeyEntries(), "Key"}},
       {{CKeyCheckDlg::kIdVariable, "結果を入れる変数(0～255)"}}},
      {[] { return new CMessageDlg; },
       CMessageDlg::kTemplateId,
       "メッセージ",
       {},
       {},
       {{CMessageDlg::kIdText, ""}}},
      {[] { return new CSaveDlg; },
       CSaveDlg::kTemplateId,
       "ｾｰﾌﾞ",
       {"アドレス", "サイズ", "ファイル名"},
       {{CSaveDlg::kIdAddrKind, {"実数(16進)", "変数"}, ""},
        {CSaveDlg::kIdSizeKind, {"実数", "変数"}, ""}},
       {{CSaveDlg::kIdAddr, ""}, {CSaveDlg::kIdSize, ""}, {CSaveDlg::kIdFileName, ""}}},
      {[] { return new CLoadDlg; },
       CLoadDlg::kTemplateId,
       "ﾛｰﾄﾞ",
       {"アドレス", "ファイル名"},
       {{CLoadDlg::kIdAddrKind, {"実数(16進)", "変数"}, ""}},
       {{CLoadDlg::kIdAddr, ""}, {CLoadDlg::kIdFileName, ""}}},
      {[] { return new CFormulaDlg; },
       CFormulaDlg::kTemplateId,
       "手入力演算",
       {"ビット数:", "符号:", "式"},
       {{CFormulaDlg::kIdWidth, widths, ""}, {CFormulaDlg::kIdSign, signs, ""}},
       {{CFormulaDlg::kIdSource, "式"}}},
  };
  // Every dialog in this loop opens as for a new line.
  engine.editingNewLine = true;
  for (const DialogLook& look : looks) {
    // reset deletes the previous dialog before the next is checked, so no two dialogs share
    // findChildren results.
    dlg.reset(look.open());
    SCOPED_TRACE(look.title);
    EXPECT_EQ(dlg->objectName().toInt(), look.templateId);
    EXPECT_EQ(dlg->windowTitle().toStdString(), look.title);
    EXPECT_EQ(StaticTexts(*dlg), look.texts);
    for (const DialogLook::List& list : look.lists) {
      // Looked up as a plain QWidget because a list may be either a combo box or a list widget.
      const QWidget* control = Control<QWidget>(dlg.get(), list.id);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(Entries(control), list.entries) << list.id;
      EXPECT_EQ(GroupOf(control), list.group) << list.id;
    }
    for (const DialogLook::Edit& edit : look.edits) {
      const QWidget* control = Control<QLineEdit>(dlg.get(), edit.id);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(GroupOf(control), edit.group) << edit.id;
    }
    // OK must be the default button, which is what lets Enter accept in the focus test below.
    auto* ok = Control<QPushButton>(dlg.get(), CLineDlg::kIdOk);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(Control<QPushButton>(dlg.get(), CLineDlg::kIdCancel)->text(), "ｷｬﾝｾﾙ");
  }
}

// Every field is set away from its default, and op1 is negative in decimal. A dialog that ignores
// the stored line, or a new-line dialog that copies it, is therefore detected.
CAssignLine SampleAssignment() {
  CAssignLine line;
  line.width = kWidth16;
  line.isSigned = 1;
  line.destKind = kDestAddress;
  line.dest = 0x1234;
  line.op1Kind = LiteralDec;
  line.op1 = -5;
  line.op = kOpShl;
  line.op2Kind = Variable;
  line.op2 = 7;
  return line;
}

TEST_F(LineDlgTest, EachDialogOpensTypingIntoItsFirstTextFieldAndEnterPressesOk) {
  using namespace lines;
  auto formula = std::make_unique<CFormulaLine>();
  formula->source = "val[1]=1;";
  struct Case {
    std::unique_ptr<CCodeLine> line;
    int firstField;
    const char* shown;  // the field's text when the dialog opens
    const char* typed;
  };
  Case cases[] = {
      {Assign(ToMem(0x1234), Dec(5), kOpAdd, Var(7)), CAssignDlg::kIdDest, "00001234", "ABC"},
      {Condition(Var(3), kCmpEq, Hex(1)), CConditionDlg::kIdOp1, "3", "4"},
      {Label("start"), CLabelDlg::kIdName, "start", "loop"},
      {JumpToLabel("start"), CJumpDlg::kIdLabel, "start", "loop"},
      {KeyCheck(3, 'A'), CKeyCheckDlg::kIdVariable, "3", "9"},
      {Message("hello"), CMessageDlg::kIdText, "hello", "bye"},
      {Save(Literal(0x500), Literal(4), "a.dat"), CSaveDlg::kIdAddr, "500", "600"},
      {Load(Literal(0x500), "a.dat"), CLoadDlg::kIdAddr, "500", "600"},
      {std::move(formula), CFormulaDlg::kIdSource, "val[1]=1;", "val[2]=2;"},
  };
  // Uses the CreateLineDlg factory by line kind instead of Open, so each kind must map to its own
  // dialog.
  for (Case& c : cases) {
    const int kind = c.line->kind;
    engine.editingNewLine = false;
    engine.editedLine = c.line.get();
    dlg = CreateLineDlg(c.line->kind, nullptr);
    dlg->show();
    // The window must be active before focus can be checked; otherwise focusWidget would not
    // report the field.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get())) << kind;
    auto* field = Control<QLineEdit>(dlg.get(), c.firstField);
    ASSERT_EQ(QApplication::focusWidget(), field) << kind;
    // The whole initial text is selected, so typing replaces it. For example, "00001234" is
    // replaced by "ABC".
    EXPECT_EQ(field->selectedText().toStdString(), c.shown) << kind;

    QTest::keyClicks(QApplication::focusWidget(), c.typed);
    // Return activates the default OK button, so the typed value goes through the dialog's normal
    // checks.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dlg->result(), QDialog::Accepted) << kind << " " << LastMessage();
    EXPECT_FALSE(dlg->isVisible()) << kind;
    // Read after the dialog has hidden; this works because dlg is not destroyed until the next
    // iteration.
    EXPECT_EQ(Shown(c.firstField), c.typed) << kind;
  }
}

// An address destination is shown as eight hex digits (0x1234 as "00001234"), a decimal literal as
// signed decimal and a variable operand as its plain index.
TEST_F(LineDlgTest, AssignmentShowsItsFieldsInTheirFormats) {
  CAssignLine line = SampleAssignment();
  Open<CAssignDlg>(line);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "代入式");
  EXPECT_EQ(Chosen(CAssignDlg::kIdWidth), kWidth16);
  EXPECT_EQ(Chosen(CAssignDlg::kIdSign), 1);
  EXPECT_EQ(Shown(CAssignDlg::kIdDest), "00001234");
  EXPECT_EQ(Shown(CAssignDlg::kIdOp1), "-5");
  EXPECT_EQ(Chosen(CAssignDlg::kIdOperator), kOpShl);
  EXPECT_EQ(Chosen(CAssignDlg::kIdOp2Kind), Variable);
  EXPECT_EQ(Shown(CAssignDlg::kIdOp2), "7");
}

// A new line ignores the stored values: every combo box starts at index 0 and every field is
// empty. OK then stores 0 for an empty field, LiteralHex as the first operand kind and kWidth8 as
// the first width.
TEST_F(LineDlgTest, ANewAssignmentStartsAtTheFirstEntriesWithEmptyFields) {
  CAssignLine line = SampleAssignment();
  Open<CAssignDlg>(line, true);
  for (int id : {CAssignDlg::kIdWidth, CAssignDlg::kIdSign, CAssignDlg::kIdDestKind,
                 CAssignDlg::kIdOp1Kind, CAssignDlg::kIdOperator, CAssignDlg::kIdOp2Kind})
    EXPECT_EQ(Chosen(id), 0) << id;
  for (int id : {CAssignDlg::kIdDest, CAssignDlg::kIdOp1, CAssignDlg::kIdOp2})
    EXPECT_EQ(Shown(id), "") << id;
  ASSERT_TRUE(Ok());
  EXPECT_EQ(line.dest, 0);
  EXPECT_EQ(line.op1Kind, LiteralHex);
  EXPECT_EQ(line.width, kWidth8);
}

TEST_F(LineDlgTest, AssignmentFieldsFollowTheirKindsRules) {
  struct Case {
    int destKind;
    const char* dest;
    int op1Kind;
    const char* op1;
    int op2Kind;
    const char* op2;
    const char* refusal;  // null: accepted
    int32_t wantDest = 0, wantOp1 = 0, wantOp2 = 0;
  };
  // Destination kinds index the three-entry list (0 hex address, 1 variable, 2 variable address),
  // while operand kinds index the five-entry list. Traces: "0x1f" and "1F" both give 0x1F; empty
  // text gives 0; the nine hex digits "123456789" keep the low 32 bits 0x23456789; "12abc" read as
  // a variable address gives 12; invalid hex "12G4" is expected as -1. Variable indices accept 0
  // to 255, and 256, -1 or 300 are refused.
  const Case cases[] = {
      {0, "0x1f", 0, "1F", 2, "12G4", nullptr, 0x1F, 0x1F, -1},
      {0, "", 1, "-100000", 0, "123456789", nullptr, 0, -100000, 0x23456789},
      {1, "255", 3, "", 4, "12abc", nullptr, 255, 0, 12},
      {1, "256", 0, "1", 0, "1", kMsgVariableRange},
      {2, "-1", 0, "1", 0, "1", kMsgVariableRange},
      {0, "1", 4, "300", 0, "1", kMsgVariableRange},
      {0, "1", 0, "1", 3, "-1", kMsgVariableRange},
  };
  for (const Case& c : cases) {
    CAssignLine line = SampleAssignment();
    Open<CAssignDlg>(line);
    Choose(CAssignDlg::kIdDestKind, c.destKind);
    Type(CAssignDlg::kIdDest, c.dest);
    Choose(CAssignDlg::kIdOp1Kind, c.op1Kind);
    Type(CAssignDlg::kIdOp1, c.op1);
    Choose(CAssignDlg::kIdOp2Kind, c.op2Kind);
    Type(CAssignDlg::kIdOp2, c.op2);
    Choose(CAssignDlg::kIdOperator, kOpOr);
    // Cleared so that LastMessage reflects only this press of OK.
    ui.messages.clear();
    const bool accepted = Ok();
    EXPECT_EQ(accepted, c.refusal == nullptr) << c.dest << " " << c.op1 << " " << c.op2;
    if (c.refusal) {
      EXPECT_EQ(LastMessage(), c.refusal);
      // A refusal stores nothing, including the operator that was changed to kOpOr before pressing
      // OK.
      EXPECT_EQ(line.dest, 0x1234);  // unchanged
      EXPECT_EQ(line.op, kOpShl);
      continue;
    }
    EXPECT_EQ(line.destKind, c.destKind);
    EXPECT_EQ(line.dest, c.wantDest);
    EXPECT_EQ(line.op1Kind, c.op1Kind);
    EXPECT_EQ(line.op1, c.wantOp1);
    EXPECT_EQ(line.op2Kind, c.op2Kind);
    EXPECT_EQ(line.op2, c.wantOp2);
    EXPECT_EQ(line.op, kOpOr);
  }
}

TEST_F(LineDlgTest, ConditionReadsBothOperandsAndTheComparison) {
  CConditionLine line;
  line.op1Kind = Address;
  line.op1 = 0x500;
  // An address operand is shown as eight hex digits, "00000500" for 0x500.
  Open<CConditionDlg>(line);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "条件式");
  EXPECT_EQ(Shown(CConditionDlg::kIdOp1), "00000500");
  Choose(CConditionDlg::kIdOp2Kind, Variable);
  Type(CConditionDlg::kIdOp2, "256");
  // The refusal keeps the dialog open, so the same dialog is corrected and accepted below. Operand
  // 1 was never touched and keeps 0x500.
  EXPECT_FALSE(Ok());
  EXPECT_EQ(LastMessage(), kMsgVariableRange);
  Type(CConditionDlg::kIdOp2, "3");
  Choose(CConditionDlg::kIdCompare, kCmpGe);
  Choose(CConditionDlg::kIdWidth, kWidth8);
  ASSERT_TRUE(Ok());
  EXPECT_EQ(line.op1, 0x500);
  EXPECT_EQ(line.op2Kind, Variable);
  EXPECT_EQ(line.op2, 3);
  EXPECT_EQ(line.compare, kCmpGe);
  EXPECT_EQ(line.width, kWidth8);
}

TEST_F(LineDlgTest, KeyCheckRefusesVariablesOutside0To255) {
  CKeyCheckLine line;
  line.var = 9;
  line.key = 0x26;
  line.ctrl = 1;
  // Key code 0x26 selects "↑", and the stored ctrl flag checks its box.
  Open<CKeyCheckDlg>(line);
  EXPECT_EQ(Shown(CKeyCheckDlg::kIdVariable), "9");
  auto* keys = Control<QListWidget>(dlg.get(), CKeyCheckDlg::kIdKey);
  ASSERT_EQ(keys->count(), 30);
  EXPECT_EQ(keys->currentItem()->text().toStdString(), "↑");
  EXPECT_TRUE(Control<QCheckBox>(dlg.get(), CKeyCheckDlg::kIdCtrl)->isChecked());
  Type(CKeyCheckDlg::kIdVariable, "-1");
  Control<QCheckBox>(dlg.get(), CKeyCheckDlg::kIdShift)->setChecked(true);
  EXPECT_FALSE(Ok());
  // Key check refusals use the short variant of the range message. The shift box that was ticked
  // before the refusal is not stored.
  EXPECT_EQ(LastMessage(), kMsgVariableRangeShort);
  EXPECT_EQ(line.var, 9);
  EXPECT_EQ(line.shift, 0);
  Type(CKeyCheckDlg::kIdVariable, "255");
  keys->setCurrentRow(25);  // "Z"
  ASSERT_TRUE(Ok());
  EXPECT_EQ(line.var, 255);
  // Row 25 is "Z", stored as its code 0x5A, while ctrl keeps the value it had when the dialog
  // opened.
  EXPECT_EQ(line.key, 0x5A);
  EXPECT_EQ(line.shift, 1);
  EXPECT_EQ(line.ctrl, 1);
}

TEST_F(LineDlgTest, KeyCheckStoresTheCodeOfTheChosenEntry) {
  // Letters store their character codes; the arrows store 0x25 to 0x28 in the order ←, ↑, →, ↓.
  const std::pair<const char*, int32_t> entries[] = {{"A", 0x41}, {"Z", 0x5A}, {"→", 0x27},
                                                     {"←", 0x25}, {"↑", 0x26}, {"↓", 0x28}};
  for (const auto& [name, code] : entries) {
    CKeyCheckLine line;
    Open<CKeyCheckDlg>(line, true);
    auto* keys = Control<QListWidget>(dlg.get(), CKeyCheckDlg::kIdKey);
    const QList<QListWidgetItem*> found = keys->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name;
    keys->setCurrentItem(found.front());
    ASSERT_TRUE(Ok()) << name;
    EXPECT_EQ(line.key, code) << name;
  }
}

TEST_F(LineDlgTest, KeyCheckWithAKeyOutsideTheListSelectsNoneAndStoresA) {
  CKeyCheckLine line;
  line.key = 0x70;  // F1
  Open<CKeyCheckDlg>(line);
  auto* keys = Control<QListWidget>(dlg.get(), CKeyCheckDlg::kIdKey);
  // A stored key outside the 30 entries selects no row, and OK then falls back to "A" (0x41).
  EXPECT_TRUE(keys->selectedItems().isEmpty());
  ASSERT_TRUE(Ok());
  EXPECT_EQ(line.key, 0x41);

  CKeyCheckLine fresh;
  fresh.key = 0x5A;
  // As a new line the stored key 0x5A is ignored: "A" is selected and the variable field is empty.
  Open<CKeyCheckDlg>(fresh, true);
  EXPECT_EQ(Control<QListWidget>(dlg.get(), CKeyCheckDlg::kIdKey)->currentItem()->text(), "A");
  EXPECT_EQ(Shown(CKeyCheckDlg::kIdVariable), "");
}

TEST_F(LineDlgTest, SaveChecksAddressSizeAndFileNameInOrder) {
  CSaveLine line;
  line.addr = 0x500;
  line.size = 16;
  line.fileName = "old.dat";
  Open<CSaveDlg>(line);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "ｾｰﾌﾞ");
  // A literal save address is shown in unpadded hex, "500", unlike the eight-digit form in the
  // assignment dialog.
  EXPECT_EQ(Shown(CSaveDlg::kIdAddr), "500");
  EXPECT_EQ(Shown(CSaveDlg::kIdSize), "16");

  Choose(CSaveDlg::kIdAddrKind, 1);
  Type(CSaveDlg::kIdAddr, "256");
  Type(CSaveDlg::kIdSize, "0");
  Type(CSaveDlg::kIdFileName, "");
  // Address, size and file name are all bad here, but each OK reports only the first failing
  // check, in that order. Fixing them one at a time walks through the three messages.
  EXPECT_FALSE(Ok());
  EXPECT_EQ(LastMessage(), kMsgVariableRangeShort);
  Type(CSaveDlg::kIdAddr, "4");
  EXPECT_FALSE(Ok());
  EXPECT_EQ(LastMessage(), kMsgSizeNotPositive);
  Type(CSaveDlg::kIdSize, "-3");  // only exactly 0 is refused
  EXPECT_FALSE(Ok());
  EXPECT_EQ(LastMessage(), kMsgNoFileName);
  EXPECT_EQ(line.fileName, "old.dat");
  EXPECT_EQ(line.size, 16);

  Choose(CSaveDlg::kIdSizeKind, 1);
  // With the size kind set to variable, 0 is a variable index, so the zero-size check does not
  // apply.
  Type(CSaveDlg::kIdSize, "0");  // variable 0 is a variable, not a size
  Type(CSaveDlg::kIdFileName, "hp.dat");
  ASSERT_TRUE(Ok());
  EXPECT_EQ(line.addrInVar, 1);
  EXPECT_EQ(line.addr, 4);
  EXPECT_EQ(line.sizeInVar, 1);
  EXPECT_EQ(line.size, 0);
  EXPECT_EQ(line.fileName, "hp.dat");
}

TEST_F(LineDlgTest, LoadShowsAVariableAddressInDecimal) {
  CLoadLine line;
  line.addrInVar = 1;
  line.addr = 12;
  line.fileName = Cp932("体力.dat");
  // A variable address is shown in decimal. The CP932 file name is shown as readable text and
  // stored back as the same CP932 bytes.
  Open<CLoadDlg>(line);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "ﾛｰﾄﾞ");
  EXPECT_EQ(Chosen(CLoadDlg::kIdAddrKind), 1);
  EXPECT_EQ(Shown(CLoadDlg::kIdAddr), "12");
  EXPECT_EQ(Shown(CLoadDlg::kIdFileName), "体力.dat");
  Choose(CLoadDlg::kIdAddrKind, 0);
  Type(CLoadDlg::kIdAddr, "0x4000");
  ASSERT_TRUE(Ok());
  EXPECT_EQ(line.addrInVar, 0);
  EXPECT_EQ(line.addr, 0x4000);
  EXPECT_EQ(line.fileName, Cp932("体力.dat"));
}

TEST_F(LineDlgTest, TypedArithmeticThatDoesNotCompileLeavesTheLineOnCancel) {
  CFormulaLine line;
  line.source = "val[3]=val[3]+10;";
  line.tokens = {{TK_NUMBER, 1}};
  line.width = kWidth16;
  line.isSigned = 1;
  Open<CFormulaDlg>(line);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "手入力演算");
  EXPECT_EQ(Shown(CFormulaDlg::kIdSource), "val[3]=val[3]+10;");
  EXPECT_EQ(Chosen(CFormulaDlg::kIdWidth), kWidth16);
  Choose(CFormulaDlg::kIdWidth, kWidth8);
  Choose(CFormulaDlg::kIdSign, 0);

  // The cases are: no final semicolon, an unclosed parenthesis, and an unknown word, which the
  // message names on its own line.
  const std::pair<const char*, const char*> failures[] = {
      {"val[1]=5", "式がおかしいです。"},
      {"val[1]=(2+3;", "括弧が対応していません"},
      {"foo[1]=1;", "不明な単語\nfoo"},
  };
  for (const auto& [source, message] : failures) {
    Type(CFormulaDlg::kIdSource, source);
    EXPECT_FALSE(Ok()) << source;
    EXPECT_EQ(LastMessage(), message);
  }
  // The width and sign changes made before the failures are discarded along with the text. The
  // tokens from the last successful compile also stay.
  Click(dlg.get(), CLineDlg::kIdCancel);
  EXPECT_EQ(dlg->result(), QDialog::Rejected);
  EXPECT_EQ(line.source, "val[3]=val[3]+10;");
  EXPECT_EQ(line.tokens, (std::vector<FormulaToken>{{TK_NUMBER, 1}}));
  EXPECT_EQ(line.width, kWidth16);
  EXPECT_EQ(line.isSigned, 1);
}

TEST_F(LineDlgTest, TypedArithmeticIsCompiledAndFoldedOnOk) {
  CFormulaLine line;
  Open<CFormulaDlg>(line, true);
  Type(CFormulaDlg::kIdSource, "val[3] = val[3] + 10; mem[0x500] = 1+2;");
  Choose(CFormulaDlg::kIdWidth, kWidth16);
  ASSERT_TRUE(Ok()) << LastMessage();
  EXPECT_EQ(line.source, "val[3] = val[3] + 10; mem[0x500] = 1+2;");
  // Ten tokens for two statements. The constant 1+2 is folded into one number token, 3, at index
  // 7, right after the mem[0x500] token at index 6.
  EXPECT_EQ(line.tokens.size(), 10u);
  EXPECT_EQ(line.tokens[0], (FormulaToken{TK_VARIABLE, 3}));
  EXPECT_EQ(line.tokens[6], (FormulaToken{TK_MEM, 0x500}));
  EXPECT_EQ(line.tokens[7], (FormulaToken{TK_NUMBER, 3}));
  EXPECT_EQ(line.width, kWidth16);

  // An empty text compiles to no tokens.
  Open<CFormulaDlg>(line);
  Type(CFormulaDlg::kIdSource, "");
  ASSERT_TRUE(Ok());
  EXPECT_TRUE(line.tokens.empty());
}

TEST_F(LineDlgTest, JumpAcceptsAnyLabelAndChoosesJumpOrCall) {
  CJumpLine line;
  line.label = "sub";
  line.isCall = 1;
  Open<CJumpDlg>(line);
  EXPECT_EQ(Shown(CJumpDlg::kIdLabel), "sub");
  EXPECT_EQ(Chosen(CJumpDlg::kIdJumpKind), 1);
  // The label is not checked against the code's labels, so a name that no line defines is
  // accepted.
  Type(CJumpDlg::kIdLabel, "nowhere");
  Choose(CJumpDlg::kIdJumpKind, 0);
  ASSERT_TRUE(Ok());
  EXPECT_EQ(line.label, "nowhere");
  EXPECT_EQ(line.isCall, 0);
}

TEST_F(LineDlgTest, TextFieldsStayWithinTheirByteLimitsAndCp932) {
  CLabelLine label;
  label.name = "old";
  Open<CLabelDlg>(label);
  auto* name = Control<QLineEdit>(dlg.get(), CLabelDlg::kIdName);
  name->clear();
  // Typing stops at 63 characters; text set directly, as on the next line, bypasses this limit.
  QTest::keyClicks(name, QString(70, 'a'));
  EXPECT_EQ(name->text().size(), 63);
  Type(CLabelDlg::kIdName, "ラベル😀");
  // The emoji has no CP932 encoding, so OK is refused, the message names that character and the
  // stored name stays "old".
  EXPECT_FALSE(Ok());
  EXPECT_NE(LastMessage().find("😀"), std::string::npos);
  EXPECT_EQ(label.name, "old");
  Type(CLabelDlg::kIdName, "");
  ASSERT_TRUE(Ok());
  EXPECT_EQ(label.name, "");

  CMessageLine message;
  Open<CMessageDlg>(message);
  auto* text = Control<QLineEdit>(dlg.get(), CMessageDlg::kIdText);
  QTest::keyClicks(text, QString(300, 'm'));
  ASSERT_TRUE(Ok());
  // 300 typed characters are stored as exactly kMaxTextBytes bytes.
  EXPECT_EQ(message.text, std::string(kMaxTextBytes, 'm'));
}

TEST_F(LineDlgTest, TextShownFromAFileComesBackByteForByteWhenNotEdited) {
  // 0xED 0x40 is an NEC-selected IBM extension that CP932 maps to the same
  // character as 0xFA 0x5C; re-encoding would change the bytes.
  CMessageLine message;
  message.text = "\xED\x40 @1";
  Open<CMessageDlg>(message);
  // OK without edits must write back the original bytes rather than re-encoding the shown text.
  ASSERT_TRUE(Ok());
  EXPECT_EQ(message.text, "\xED\x40 @1");
}

}  // namespace
