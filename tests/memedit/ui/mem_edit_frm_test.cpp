// SPDX-License-Identifier: GPL-3.0-or-later
// The memory editor window: showing, closing with the unsaved-marks prompt,
// the menu and toolbars, command routing, the mark list files and the panes.
#include "memedit/ui/mem_edit_frm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <fstream>

#include "engine/code_engine.h"
#include "memedit/mem_edit_state.h"
#include "memedit/ui/jump_log_view.h"
#include "memedit/ui/list_edit_view.h"
#include "memedit/ui/mark_list_view.h"
#include "memedit/ui/mem_edit_ids.h"
#include "memedit/ui/mem_edit_view.h"
#include "memedit/ui/multi_view.h"
#include "memedit/ui/struct_edit_view.h"
#include "platform/program_folder.h"
#include "search/ui/search_dlg.h"
#include "search/ui/value_input_dlg.h"
#include "shell/ui/code_list_view.h"
#include "shell/ui/main_frame.h"
#include "shell/ui/resource_ids.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"

namespace {

namespace fs = std::filesystem;

// The fake target's process id, and the start of the four pages SetUp maps in it.
constexpr uint32_t kGamePid = 300;
constexpr uint32_t kData = 0x00400000;

// The text a list shows in a cell.
std::string Cell(const QAbstractItemView& list, int row, int column) {
  // Reads the display text through the view's model, as the user would see it.
  return list.model()->index(row, column).data().toString().toStdString();
}

// Text of a horizontal header section.
std::string Header(const QAbstractItemView& list, int column) {
  return list.model()->headerData(column, Qt::Horizontal).toString().toStdString();
}

// Each test gets a fake process game.exe, a recording UI service, an engine, the shared state and
// the memory editor frame. The UI service answers prompts and file dialogs from queued answers and
// records what was asked. Members are built in declaration order, so services_ and ui_ exist
// before game_, engine_ and frame_ use them.
class MemEditFrmTest : public testing::Test {
 protected:
  void SetUp() override {
    frame_.resize(640, 480);  // as start-up does
    game_.Map(kData, 4 * CFakeTarget::kPageSize);
    // The process id keeps this folder apart from those of other test processes, and TearDown
    // removes it.
    folder_ = fs::temp_directory_path() / ("tavrel-memedit-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Without a handle in the state the frame refuses to show.
  void Attach() { state_.SetProcessHandle(services_.OpenProcess(kGamePid)); }
  void ShowAttached() {
    Attach();
    frame_.show();
    frame_.activateWindow();
    // Waits for activation so that focus and key events reach the frame.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame_));
  }
  void SetMarks(std::vector<MarkEntry> marks) {
    state_.marks = std::move(marks);
    // Replaces the marks and calls the list's refresh handler so the view follows the new vector.
    frame_.MarkList().OnMemEditRefresh();
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  // Focuses a pane as a click into it would.
  void Focus(QWidget& widget) {
    widget.setFocus(Qt::MouseFocusReason);
    // Running events lets the frame see the focus change before a test checks the active pane.
    QApplication::processEvents();
  }
  QAction* Button(QToolBar* bar, int id) { return frame_.Button(bar, id); }
  // Collects which of the three pane buttons on a bar are checked, in a fixed order.
  std::vector<int> CheckedPaneButtons(QToolBar* bar) {
    std::vector<int> checked;
    for (int id : {kIdShowStructEdit, kIdShowMarkList, kIdShowJumpLog}) {
      if (Button(bar, id)->isChecked()) checked.push_back(id);
    }
    return checked;
  }
  // Answers the next value input dialog with text (OK) or cancels it.
  void AnswerValueInput(std::optional<QString> text) {
    // A zero timer fires once the command has opened the modal dialog and entered its event loop,
    // so by then the dialog is the active modal widget.
    QTimer::singleShot(0, [text] {
      auto* dialog = qobject_cast<CValueInputDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      if (!text) return dialog->reject();
      dialog->findChild<QLineEdit*>()->setText(*text);
      dialog->accept();
    });
  }

  CFakeProcessServices services_;
  CFakeTarget& game_ = services_.AddProcess(kGamePid, "game.exe");
  CRecordingUiServices ui_;
  CCodeEngine engine_{services_, ui_};
  CMemEditState state_;
  CMemEditFrm frame_{state_, ui_};
  fs::path folder_;
};

// The pictures are made when the frame is first shown, not at start-up:
// every button has one by the time anybody sees it.
TEST_F(MemEditFrmTest, ToolBarButtonsHavePicturesWhenShown) {
  ShowAttached();
  for (QToolBar* bar : {frame_.MarkListBar(), frame_.JumpLogBar(), frame_.StructBar()}) {
    for (QAction* action : bar->actions()) {
      // Separators and the structure combo box are the only actions exempt from having an icon.
      EXPECT_TRUE(action->isSeparator() || bar->widgetForAction(action) == frame_.StructCombo() ||
                  !action->icon().isNull())
          << action->toolTip().toStdString();
    }
  }
}

TEST_F(MemEditFrmTest, StaysInvisibleWithoutATarget) {
  EXPECT_EQ(frame_.windowTitle().toStdString(), "メモリエディタ");
  // Showing the frame without a target does nothing. Once a target is attached, the same call
  // shows the window.
  frame_.show();
  EXPECT_FALSE(frame_.isVisible());
  Attach();
  frame_.show();
  EXPECT_TRUE(frame_.isVisible());
}

// A native program loaded above 4 GiB: the title names its base after the
// window's own title, and follows the handle the main window hands over.
TEST_F(MemEditFrmTest, TitleShowsTheBaseOfATargetLoadedAboveFourGiB) {
  // For a target loaded above 4 GiB, the title appends the target's base in hex.
  game_.windowBase = 0x7F12345000;
  ShowAttached();
  EXPECT_EQ(frame_.windowTitle().toStdString(), "メモリエディタ 基準 0x7F12345000");

  // Handing over a process with no windowBase set drops the base from the title. The check waits
  // up to two seconds for the change.
  services_.AddProcess(kGamePid + 1, "low.exe");
  state_.SetProcessHandle(services_.OpenProcess(kGamePid + 1));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return frame_.windowTitle().toStdString() == "メモリエディタ"; }, 2000));
}

// The base leaves the title as soon as the target has ended, without a
// refresh of the hex view, as it leaves the main window's.
TEST_F(MemEditFrmTest, TitleDropsTheBaseWhenTheTargetEnds) {
  game_.windowBase = 0x7F12345000;
  ShowAttached();
  ASSERT_EQ(frame_.windowTitle().toStdString(), "メモリエディタ 基準 0x7F12345000");
  // Marking the fake process as ended is enough: the title loses the base within a second.
  game_.alive = false;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return frame_.windowTitle().toStdString() == "メモリエディタ"; }, 1000));
  EXPECT_NE(state_.ProcessHandle(), nullptr) << "no re-read of the hex view has run";
}

TEST_F(MemEditFrmTest, CloseWithModifiedMarksAsksAndFollowsTheAnswer) {
  ShowAttached();
  SetMarks({{kData, "HP"}});
  // A modified mark list makes closing ask first.
  state_.markListModified = true;

  // Cancel leaves the window open after one Yes/No/Cancel question.
  ui_.answers = {MessageAnswer::Cancel};
  frame_.close();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0], "マークリストが変更されています。\n保存しますか？");
  EXPECT_EQ(ui_.messageButtons[0], MessageButtons::YesNoCancel);
  EXPECT_TRUE(frame_.isVisible());

  // No closes the window without saving. The marks and the modified flag stay, so the next close
  // asks again.
  ui_.answers = {MessageAnswer::No};
  frame_.close();
  EXPECT_FALSE(frame_.isVisible());
  EXPECT_TRUE(state_.markListModified);
  ASSERT_EQ(state_.marks.size(), 1u);

  frame_.show();
  ui_.answers = {MessageAnswer::Yes};  // no file yet: the save-as dialog, cancelled
  // The close command takes the same path as closing the window.
  frame_.OnCommand(kIdMemEditClose);
  EXPECT_EQ(ui_.messages.size(), 3u) << "a later close asks again";
  ASSERT_EQ(ui_.saveRequests.size(), 1u);
  EXPECT_EQ(ui_.saveRequests[0].filter, "Tavrelマークファイル(*.mrk)");
  // Cancelling the save-as dialog still lets the window close, and the list stays modified.
  EXPECT_FALSE(frame_.isVisible());
  EXPECT_TRUE(state_.markListModified);
}

TEST_F(MemEditFrmTest, CloseSavesToTheFileOrStaysOpenWhenTheSaveFails) {
  ShowAttached();
  SetMarks({{kData, "HP"}});
  state_.markListModified = true;
  // A path inside a folder that does not exist makes the write fail.
  state_.markFilePath = Path("no folder/list.mrk");

  ui_.answers = {MessageAnswer::Yes};
  frame_.close();
  // The second message reports the failed save, and the window stays open so the marks can still
  // be saved.
  ASSERT_EQ(ui_.messages.size(), 2u);
  EXPECT_EQ(ui_.messages[1], "ファイルの保存に失敗しました。");
  EXPECT_TRUE(frame_.isVisible()) << "the marks are not lost";
  EXPECT_TRUE(state_.markListModified);

  // With a writable path, Yes writes the file, clears the flag and closes the window.
  state_.markFilePath = Path("list.mrk");
  ui_.answers = {MessageAnswer::Yes};
  frame_.close();
  EXPECT_FALSE(frame_.isVisible());
  EXPECT_FALSE(state_.markListModified);
  EXPECT_TRUE(fs::exists(Path("list.mrk")));
}

TEST_F(MemEditFrmTest, SwitchingPanesChecksExactlyOnePaneButton) {
  ShowAttached();
  // The mark list is the pane shown first, along with its own toolbar.
  EXPECT_EQ(frame_.Panes().CurrentPaneId(), kIdPaneMarkList);
  EXPECT_TRUE(frame_.MarkListBar()->isVisible());
  EXPECT_FALSE(frame_.JumpLogBar()->isVisible());
  EXPECT_EQ(CheckedPaneButtons(frame_.MarkListBar()), std::vector<int>{kIdShowMarkList});

  // Each pane has a toolbar that carries the pane buttons. Switching hides the old bar, shows the
  // new one and checks only the current pane's button.
  Button(frame_.MarkListBar(), kIdShowJumpLog)->trigger();
  EXPECT_EQ(frame_.Panes().CurrentPaneId(), kIdPaneJumpLog);
  EXPECT_TRUE(frame_.JumpLog().isVisible());
  EXPECT_FALSE(frame_.MarkList().isVisible());
  EXPECT_FALSE(frame_.MarkListBar()->isVisible());
  EXPECT_TRUE(frame_.JumpLogBar()->isVisible());
  EXPECT_EQ(CheckedPaneButtons(frame_.JumpLogBar()), std::vector<int>{kIdShowJumpLog});
  // The pane that is shown fills the whole pane area.
  EXPECT_EQ(frame_.JumpLog().size(), frame_.Panes().size());

  // The structure pane comes with the structure toolbar (its buttons for the
  // pane switches are 32827 and 32826 only).
  Button(frame_.JumpLogBar(), kIdShowStructEdit)->trigger();
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(frame_.Panes().CurrentPaneId(), kIdPaneStructEdit);
  EXPECT_TRUE(frame_.StructEdit().isVisible());
  EXPECT_FALSE(frame_.JumpLog().isVisible());
  EXPECT_TRUE(frame_.StructBar()->isVisible());
  EXPECT_FALSE(frame_.JumpLogBar()->isVisible());
  EXPECT_FALSE(frame_.MarkListBar()->isVisible());
  // The structure bar has its own pane buttons, and only the structure one is checked.
  EXPECT_TRUE(Button(frame_.StructBar(), kIdShowStructEdit)->isChecked());
  EXPECT_FALSE(Button(frame_.StructBar(), kIdShowMarkList)->isChecked());
  EXPECT_EQ(frame_.StructEdit().size(), frame_.Panes().size());

  // Leaving the structure pane hides its bar again.
  Button(frame_.StructBar(), kIdShowMarkList)->trigger();
  EXPECT_TRUE(frame_.MarkListBar()->isVisible());
  EXPECT_FALSE(frame_.StructBar()->isVisible());
  EXPECT_EQ(CheckedPaneButtons(frame_.MarkListBar()), std::vector<int>{kIdShowMarkList});

  // The menu's 構造体編集 shows the pane and, while it is shown, hides it again.
  frame_.Action(kIdShowStructEdit)->trigger();
  // The menu item toggles: triggering it a second time returns to the mark list.
  EXPECT_EQ(frame_.Panes().CurrentPaneId(), kIdPaneStructEdit);
  frame_.Action(kIdShowStructEdit)->trigger();
  EXPECT_EQ(frame_.Panes().CurrentPaneId(), kIdPaneMarkList);
  EXPECT_TRUE(frame_.MarkListBar()->isVisible());
  EXPECT_FALSE(frame_.StructBar()->isVisible());
}

TEST_F(MemEditFrmTest, LayoutOfSplitterToolbarsAndStatusBar) {
  ShowAttached();
  // The central widget is a vertical splitter, with the hex view above the panes.
  auto* splitter = qobject_cast<QSplitter*>(frame_.centralWidget());
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(splitter->orientation(), Qt::Vertical);
  EXPECT_EQ(splitter->widget(0), &frame_.HexView());
  EXPECT_EQ(splitter->widget(1), &frame_.Panes());
  EXPECT_EQ(frame_.toolBarArea(frame_.MarkListBar()), Qt::BottomToolBarArea);
  EXPECT_EQ(frame_.toolBarArea(frame_.JumpLogBar()), Qt::BottomToolBarArea);
  // Maps each action of a bar to the command id of the button it belongs to, or 0 for separators.
  auto buttonIds = [&](QToolBar* bar) {
    std::vector<int> ids;
    for (QAction* action : bar->actions()) {
      int id = 0;
      for (int candidate : {kIdShowStructEdit, kIdShowMarkList, kIdShowJumpLog, kIdMarkListOpen,
                            kIdMarkListSave, kIdMarkName, kIdMarkMoveUp, kIdMarkMoveDown}) {
        if (Button(bar, candidate) == action) id = candidate;
      }
      ids.push_back(id);
    }
    return ids;
  };
  // Pane buttons, a separator, open and save, another separator, then name, up and down.
  EXPECT_EQ(
      buttonIds(frame_.MarkListBar()),
      (std::vector<int>{kIdShowStructEdit, kIdShowMarkList, kIdShowJumpLog, 0, kIdMarkListOpen,
                        kIdMarkListSave, 0, kIdMarkName, kIdMarkMoveUp, kIdMarkMoveDown}));
  EXPECT_EQ(buttonIds(frame_.JumpLogBar()),
            (std::vector<int>{kIdShowStructEdit, kIdShowMarkList, kIdShowJumpLog}));
  // The structure toolbar: 32827, 32826, 0, 32825, 0, combo box 1201, 32832, 0, 32842, 32843.
  std::vector<int> structIds;
  // The same mapping for the structure bar. The combo box is found through the widget that holds
  // its action.
  for (QAction* action : frame_.StructBar()->actions()) {
    int id = 0;
    if (frame_.StructBar()->widgetForAction(action) == frame_.StructCombo()) id = kIdcStructCombo;
    for (int candidate : {kIdShowStructEdit, kIdShowMarkList, kIdStructFileOpen, kIdSetStructBase,
                          kIdPreviousStruct, kIdNextStruct}) {
      if (Button(frame_.StructBar(), candidate) == action) id = candidate;
    }
    structIds.push_back(id);
  }
  EXPECT_EQ(structIds, (std::vector<int>{kIdShowStructEdit, kIdShowMarkList, 0, kIdStructFileOpen,
                                         0, kIdcStructCombo, kIdSetStructBase, 0, kIdPreviousStruct,
                                         kIdNextStruct}));
  // The combo box and the status pane carry their control ids as object names.
  EXPECT_EQ(frame_.StructCombo()->objectName(), QString::number(kIdcStructCombo));
  EXPECT_EQ(frame_.StructCombo()->width(), 160);
  EXPECT_EQ(frame_.toolBarArea(frame_.StructBar()), Qt::BottomToolBarArea);
  EXPECT_FALSE(frame_.StructBar()->isVisible()) << "hidden until the structure pane is shown";
  EXPECT_EQ(Button(frame_.JumpLogBar(), kIdShowJumpLog)->statusTip().toStdString(),
            "ジャンプログの表示");
  EXPECT_EQ(Button(frame_.MarkListBar(), kIdMarkName)->toolTip().toStdString(), "名前を付ける");
  EXPECT_EQ(Button(frame_.MarkListBar(), kIdMarkMoveUp)->toolTip().toStdString(),
            "上に移動(Ctrl+Up)");
  // Status pane 1 is 200 pixels wide.
  EXPECT_EQ(frame_.StatusPane(1)->width(), 200);
  EXPECT_EQ(frame_.StatusPane(1)->objectName(), QString::number(kIdStatusNotice));

  // OnMemEditStatus sets the text of the status pane with the given index.
  frame_.OnMemEditStatus(1, QStringLiteral("コピーしました。"));
  frame_.OnMemEditStatus(0, QStringLiteral("0x00400000  0 : 0 : 0"));
  EXPECT_EQ(frame_.StatusPane(1)->text().toStdString(), "コピーしました。");
  EXPECT_EQ(frame_.StatusPane(0)->text().toStdString(), "0x00400000  0 : 0 : 0");
}

TEST_F(MemEditFrmTest, MenuItemsShortcutsAndPrompts) {
  QStringList menus;
  for (QAction* menu : frame_.menuBar()->actions()) menus << menu->text();
  // Four top-level menus, with & marking each access key.
  EXPECT_EQ(menus, (QStringList{"ファイル(&F)", "編集(&E)", "表示(&V)", "ｱﾄﾞﾚｽ(&A)"}));
  const struct {
    int id;
    int menu;
    const char* text;
    const char* shortcut;
    const char* prompt;
    const char* toolTip;
  } items[] = {
      {kIdMarkListNew, 0, "新規マークリスト(&N)", "", "マークリストを初期化します",
       "マークリストの初期化"},
      {kIdMarkListOpen, 0, "マークリストを開く(&O)", "", "ファイルからマークリストを開きます",
       "マークリストを開く"},
      {kIdMarkListSave, 0, "マークリストを上書き保存(&S)\tCtrl+S", "Ctrl+S",
       "マークリストを上書き保存します", "マークリストの上書き保存"},
      {kIdMarkListSaveAs, 0, "マークリストを別名保存(&A)", "",
       "マークリストを名前を付けて保存します", "マークリストを名前を付けて保存"},
      {kIdStructFileOpen, 0, "構造体定義ファイルを開く(&K)", "", "構造体定義ファイルを開きます",
       "構造体定義ファイルを開く"},
      {kIdMemEditClose, 0, "閉じる(&C)", "", "このウィンドウを閉じる", "閉じる"},
      {kIdMemEditUndo, 1, "元に戻す(&Z)\tCtrl+Z", "Ctrl+Z", "直前に行った動作を元に戻す",
       "元に戻す"},
      {kIdMemEditCopy, 1, "コピー(&C)\tCtrl+C", "Ctrl+C", "ｺﾋﾟｰ", "ｺﾋﾟｰ(Ctrl+C)"},
      {kIdMemEditPaste, 1, "貼り付け(&V)\tCtrl+V", "Ctrl+V", "貼り付け", "貼り付け(Ctrl+V)"},
      {kIdResetChanges, 1, "変更状態を初期化(&I)\tF4", "F4", "変更状態を初期化", "初期化"},
      {kIdRefresh, 1, "最新の情報に更新(&U)\tF5", "F5", "最新の情報に更新", "更新"},
      {kIdRealTimeUpdate, 1, "リアルタイム更新", "", "", ""},
      {kIdSelectRange, 1, "範囲を指定して選択(&S)", "", "範囲を指定して選択します", "範囲の選択"},
      {kIdShowMarkList, 2, "マークリスト(&M)", "", "マークリストを表示します",
       "マークリストを表示"},
      {kIdShowStructEdit, 2, "構造体編集(&S)", "", "構造体編集", "構造体編集"},
      {kIdJumpToAddress, 3, "指定アドレスにジャンプ(&J)\tCtrl+J", "Ctrl+J",
       "指定アドレスにジャンプ", "ジャンプ"},
      {kIdPointerJump, 3, "ポインタジャンプ\tCtrl+P", "Ctrl+P", "", ""},
      {kIdToggleMark, 3, "マーク(&M)\tF9", "F9", "現在のキャレット位置をマーク", "マーク"},
      {kIdPreviousMark, 3, "前のマーク位置(&P)\tF2", "F2", "前のマーク位置に移動します",
       "前のマーク位置に移動"},
      {kIdNextMark, 3, "次のマーク位置(&N)\tF3", "F3", "次のマーク位置に移動します",
       "次のマーク位置"},
      {kIdSetStructBase, 3, "構造体編集位置をセット(&S)", "",
       "キャレットの位置を構造体編集位置にセットします", "構造体編集位置"},
      {kIdPreviousStruct, 3, "前の構造体位置(&A)", "", "前の構造体位置に移動", "前の構造体位置"},
      {kIdNextStruct, 3, "次の構造体位置(&T)", "", "次の構造体位置に移動", "次の構造体位置"},
  };
  for (const auto& item : items) {
    // Each item is checked for its text with the shortcut after a tab, the shortcut itself, the
    // status tip, the tooltip when one is given, and that the menu at the given index holds it.
    QAction* action = frame_.Action(item.id);
    EXPECT_EQ(action->text().toStdString(), item.text) << item.id;
    EXPECT_EQ(action->shortcut().toString().toStdString(), item.shortcut) << item.id;
    EXPECT_EQ(action->statusTip().toStdString(), item.prompt) << item.id;
    // An empty toolTip in the table skips that check.
    if (*item.toolTip) {
      EXPECT_EQ(action->toolTip().toStdString(), item.toolTip) << item.id;
    }
    EXPECT_TRUE(frame_.menuBar()->actions()[item.menu]->menu()->actions().contains(action))
        << item.id;
  }
}

TEST_F(MemEditFrmTest, CommandsGoToTheActivePaneThenTheFrame) {
  // Hex commands are enabled only while the hex view is active, and mark list buttons only while
  // the mark list is. Frame commands are available in every state, and range selection stays
  // disabled throughout.
  const int hexCommands[] = {kIdMemEditUndo,  kIdMemEditCopy,   kIdMemEditPaste,
                             kIdResetChanges, kIdJumpToAddress, kIdPointerJump,
                             kIdToggleMark,   kIdPreviousMark,  kIdNextMark};
  const int listCommands[] = {kIdMarkName, kIdMarkMoveUp, kIdMarkMoveDown};
  const int frameCommands[] = {kIdMarkListNew,  kIdMarkListOpen,  kIdMarkListSave, kIdRefresh,
                               kIdShowMarkList, kIdSetStructBase, kIdNextStruct};
  auto expectEnabled = [&](const char* when, bool hex, bool list) {
    for (int id : hexCommands) EXPECT_EQ(frame_.Action(id)->isEnabled(), hex) << when << id;
    for (int id : listCommands) {
      EXPECT_EQ(Button(frame_.MarkListBar(), id)->isEnabled(), list) << when << id;
    }
    for (int id : frameCommands) EXPECT_TRUE(frame_.IsCommandAvailable(id)) << when << id;
    EXPECT_FALSE(frame_.Action(kIdSelectRange)->isEnabled()) << when;
  };
  // Before the frame is shown no pane is active, so neither group is enabled.
  expectEnabled("before any pane", false, false);
  ShowAttached();

  Focus(frame_.MarkList());
  // Focus in the list makes the pane container, not the list itself, the active pane.
  EXPECT_EQ(frame_.ActivePane(), &frame_.Panes());
  expectEnabled("mark list active", false, true);

  Focus(frame_.HexView());
  EXPECT_EQ(frame_.ActivePane(), &frame_.HexView());
  expectEnabled("hex view active", true, false);

  // A go-to with flag 2 makes the hex view active; with 0 the active pane stays.
  Focus(frame_.MarkList());
  // With flag 0 the caret moves but the active pane stays.
  frame_.OnMemEditGoto(kData + 0x20, 0);
  EXPECT_EQ(frame_.ActivePane(), &frame_.Panes());
  EXPECT_EQ(frame_.HexView().CaretAddress(), kData + 0x20);
  frame_.OnMemEditGoto(kData + 0x40, kGotoActivateView);
  EXPECT_EQ(frame_.ActivePane(), &frame_.HexView());
  EXPECT_EQ(frame_.HexView().CaretAddress(), kData + 0x40);
}

// A definition file with two structures, one used before it is defined.
constexpr char kDefinitions[] =
    "struct Party { Record members[2]; DWORD gold; };\n"
    "struct Record { word level; word pad; long hp; char name[8]; };\n";

// Item texts of a combo box, in order.
std::vector<std::string> ComboItems(const QComboBox& combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo.count(); ++i) items.push_back(combo.itemText(i).toStdString());
  return items;
}

TEST_F(MemEditFrmTest, OpeningADefinitionFileFillsTheStoreAndShowsTheStructurePane) {
  ShowAttached();
  SetMarks({{kData, "HP"}});
  std::ofstream(Path("game.h")) << kDefinitions;
  // The recording UI answers the open dialog with this path.
  ui_.openFileAnswers = {Path("game.h")};
  frame_.OnCommand(kIdStructFileOpen);

  ASSERT_EQ(ui_.openRequests.size(), 1u);
  EXPECT_EQ(ui_.openRequests[0].filter, "構造体定義ファイル(*.h *.txt);;すべてのファイル(*)");
  EXPECT_EQ(ui_.openRequests[0].folder, OwnFiles().dialogFolder) << "where the other files start";
  EXPECT_TRUE(ui_.messages.empty());
  ASSERT_EQ(state_.structStore.size(), 2u);
  // Record = word 2 + word 2 + long 4 + char 8 = 16 bytes. Party = 2 * 16 + DWORD 4 = 36 bytes.
  EXPECT_EQ(state_.structStore.at("Record").size, 16u);
  EXPECT_EQ(state_.structStore.at("Party").size, 36u);
  // The file's own type table of fifteen spellings replaces the state's.
  EXPECT_EQ(state_.basicTypes.size(), 15u);

  // The structure pane and toolbar are shown; the combo box lists the store
  // in byte-wise order and the first structure is selected.
  EXPECT_EQ(frame_.Panes().CurrentPaneId(), kIdPaneStructEdit);
  EXPECT_TRUE(frame_.StructBar()->isVisible());
  // Party sorts before Record and the first item is selected, so Party's rows fill the list.
  EXPECT_EQ(ComboItems(*frame_.StructCombo()), (std::vector<std::string>{"Party", "Record"}));
  EXPECT_EQ(frame_.StructCombo()->currentIndex(), 0);
  EXPECT_EQ(state_.structName, "Party");
  EXPECT_EQ(state_.structSize, 36u);
  CListEditView& list = *frame_.StructEdit().List();
  ASSERT_EQ(list.model()->rowCount(), 2);
  // The type column shows the member's type, and the symbol column shows its name with the array
  // length.
  EXPECT_EQ(Cell(list, 0, 0), "Record");
  EXPECT_EQ(Cell(list, 0, 1), "members[2]");
  EXPECT_EQ(Cell(list, 1, 1), "gold");
  EXPECT_EQ(Header(list, 0), "型");
  EXPECT_EQ(Header(list, 1), "シンボル名");
  EXPECT_EQ(Header(list, 2), "値");

  // Choosing another structure runs the selection; the marks are untouched.
  frame_.StructCombo()->setCurrentIndex(1);
  // Choosing an item selects that structure in the state and rebuilds the rows.
  EXPECT_EQ(state_.structName, "Record");
  EXPECT_EQ(state_.structSize, 16u);
  // Record's four members: level, pad, hp and name.
  ASSERT_EQ(list.model()->rowCount(), 4);
  EXPECT_EQ(Cell(list, 3, 1), "name[8]");
  EXPECT_EQ(state_.marks.size(), 1u);

  // Opening the file again keeps the structure chosen.
  ui_.openFileAnswers = {Path("game.h")};
  frame_.OnCommand(kIdStructFileOpen);
  // The combo box is refilled and the structure chosen before is selected again.
  EXPECT_EQ(frame_.StructCombo()->currentText().toStdString(), "Record");
  EXPECT_EQ(state_.structName, "Record");

  // Cancelling the dialog changes nothing.
  frame_.OnCommand(kIdStructFileOpen);
  // With no queued answer the dialog returns nothing, so the store stays as it was.
  EXPECT_EQ(state_.structStore.size(), 2u);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(MemEditFrmTest, AnInvalidDefinitionFileIsRefusedWithLineAndColumnAndChangesNothing) {
  ShowAttached();
  std::ofstream(Path("good.h")) << kDefinitions;
  ui_.openFileAnswers = {Path("good.h")};
  frame_.OnCommand(kIdStructFileOpen);
  // Switching away first lets the test show that a failed open does not switch back to the
  // structure pane.
  frame_.OnCommand(kIdShowMarkList);

  std::ofstream(Path("bad.h")) << "struct A {\n  long a;\n  Lon b;\n};\n";
  ui_.openFileAnswers = {Path("bad.h")};
  frame_.OnCommand(kIdStructFileOpen);
  EXPECT_EQ(ui_.messages, std::vector<std::string>{"構造体定義ファイルを読み込めませんでした。\n"
                                                   "3 行 3 文字目: 型「Lon」がありません。"});
  // The store, the combo box and the selection all stay as they were after the good file.
  EXPECT_EQ(state_.structStore.size(), 2u);
  EXPECT_TRUE(state_.structStore.contains("Party"));
  EXPECT_EQ(ComboItems(*frame_.StructCombo()), (std::vector<std::string>{"Party", "Record"}));
  EXPECT_EQ(state_.structName, "Party");
  EXPECT_EQ(frame_.Panes().CurrentPaneId(), kIdPaneMarkList) << "no pane switch on failure";

  // A missing file gives its own reason after the same first line.
  ui_.openFileAnswers = {Path("missing.h")};
  frame_.OnCommand(kIdStructFileOpen);
  EXPECT_EQ(ui_.messages.back(),
            "構造体定義ファイルを読み込めませんでした。\nファイルを開けません。");
  EXPECT_EQ(state_.structStore.size(), 2u);
}

// The file opened last is opened again by the next memory editor (the next
// start); one that is gone or invalid then is left out with a message in
// the status bar, not a box.
TEST_F(MemEditFrmTest, TheDefinitionFileIsRememberedAndOpenedAgainAtTheNextStart) {
  // The path kept for the next start. Its folder does not exist yet.
  const std::string memory = Path("config/tavrel/structfile.dat");
  frame_.RememberStructFileIn(memory);
  EXPECT_TRUE(state_.structStore.empty()) << "nothing remembered yet";
  Attach();
  std::ofstream(Path("game.h")) << kDefinitions;
  ui_.openFileAnswers = {Path("game.h")};
  frame_.OnCommand(kIdStructFileOpen);
  // The choice of Record is not remembered: the next start selects the first structure.
  frame_.StructCombo()->setCurrentIndex(1);
  ASSERT_TRUE(fs::exists(memory)) << "its folder is made";
  // The config folder that gets created has permissions for its owner only.
  EXPECT_EQ(fs::status(Path("config")).permissions() & fs::perms::all, fs::perms::owner_all);

  {
    // A new frame and state stand in for the next start. Reading the memory file loads the
    // definitions without switching panes or writing to the status bar.
    CMemEditState nextState;
    CMemEditFrm next{nextState, ui_};
    next.RememberStructFileIn(memory);
    EXPECT_EQ(nextState.structStore.size(), 2u);
    EXPECT_EQ(nextState.basicTypes.size(), 15u);
    EXPECT_EQ(ComboItems(*next.StructCombo()), (std::vector<std::string>{"Party", "Record"}));
    EXPECT_EQ(nextState.structName, "Party");
    EXPECT_EQ(next.Panes().CurrentPaneId(), kIdPaneMarkList);
    EXPECT_TRUE(next.statusBar()->currentMessage().isEmpty());
  }

  // The same path now holds a definition that is never closed.
  std::ofstream(Path("game.h")) << "struct Broken {\n";
  {
    CMemEditState nextState;
    CMemEditFrm next{nextState, ui_};
    next.RememberStructFileIn(memory);
    EXPECT_TRUE(nextState.structStore.empty());
    EXPECT_EQ(next.StructCombo()->count(), 0);
    // The status bar shows the path and the parse error with its line and column.
    EXPECT_EQ(next.statusBar()->currentMessage().toStdString(),
              "構造体定義ファイルを開けませんでした: " + Path("game.h") +
                  " (2 行 1 文字目: 「}」が必要です。)");
  }

  // A file that is gone is reported the same way, with its own reason.
  fs::remove(Path("game.h"));
  {
    CMemEditState nextState;
    CMemEditFrm next{nextState, ui_};
    next.RememberStructFileIn(memory);
    EXPECT_TRUE(nextState.structStore.empty());
    EXPECT_EQ(
        next.statusBar()->currentMessage().toStdString(),
        "構造体定義ファイルを開けませんでした: " + Path("game.h") + " (ファイルを開けません。)");
  }
  EXPECT_TRUE(ui_.messages.empty()) << "no message box";
}

// The value column is edited in place; the text is read by the member's
// type and written as one change of the hex view, which Ctrl+Z takes back.
TEST_F(MemEditFrmTest, AValueEditedInThePaneIsOneChangeThatUndoTakesBack) {
  ShowAttached();
  // Record is laid out from kData + 0x100: level (a word) at +0, hp (a long) at +4 and name at +8.
  game_.PokeValue<uint16_t>(kData + 0x100, 7);
  game_.PokeValue<int32_t>(kData + 0x104, 500);
  game_.Poke(kData + 0x108, "HERO\0\0\0\0", 8);
  std::ofstream(Path("game.h")) << kDefinitions;
  ui_.openFileAnswers = {Path("game.h")};
  frame_.OnCommand(kIdStructFileOpen);
  frame_.StructCombo()->setCurrentIndex(1);
  frame_.OnMemEditGoto(kData + 0x100, 0);
  // Sets the structure base to the caret, so the rows read from kData + 0x100.
  frame_.OnCommand(kIdSetStructBase);
  CListEditView& list = *frame_.StructEdit().List();
  EXPECT_EQ(Cell(list, 0, 2), "7");
  EXPECT_EQ(Cell(list, 2, 2), "500");
  EXPECT_EQ(Cell(list, 3, 2), "HERO");

  // F2 on the selected row edits the value under the pointer.
  Focus(list);
  // F2 edits the value column because the pointer rests on it.
  list.SelectRow(2);
  const QRect value = list.visualRect(list.model()->index(2, 2));
  QCursor::setPos(list.viewport()->mapToGlobal(value.center()));
  QTest::keyClick(&list, Qt::Key_F2);
  QLineEdit* editor = list.CellEditor();
  ASSERT_NE(editor, nullptr);
  // The editor starts with the current text.
  EXPECT_EQ(editor->text().toStdString(), "500");
  editor->selectAll();
  QTest::keyClicks(editor, "-12");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(game_.PeekValue<int32_t>(kData + 0x104), -12);
  EXPECT_EQ(Cell(list, 2, 2), "-12");
  // The write is a single undo record at hp's address. It keeps the bytes from before the change:
  // 500 = 0x1F4, in little-endian order.
  ASSERT_EQ(frame_.HexView().Model().UndoRecords().size(), 1u);
  EXPECT_EQ(frame_.HexView().Model().UndoRecords()[0].address, kData + 0x104);
  EXPECT_EQ(frame_.HexView().Model().UndoRecords()[0].bytes, (std::vector<uint8_t>{0xF4, 1, 0, 0}));

  // A text the type cannot hold gets a message and writes nothing.
  EXPECT_FALSE(frame_.StructEdit().EditValue(0, "70000"));
  // The refusal message goes through the UI service.
  EXPECT_EQ(ui_.messages, std::vector<std::string>{
                              "「70000」は word の値になりません(0～65535、または 0x0～0xFFFF)。"});
  // Nothing is written and no undo record is added.
  EXPECT_EQ(game_.PeekValue<uint16_t>(kData + 0x100), 7);
  EXPECT_EQ(frame_.HexView().Model().UndoRecords().size(), 1u);

  // A char array takes a text up to its length, zeros after it.
  EXPECT_TRUE(frame_.StructEdit().EditValue(3, "Bo"));
  // Reads back all eight name bytes.
  char name[8];
  game_.Peek(kData + 0x108, name, 8);
  // "Bo" followed by six zeros, so the old HERO bytes are gone.
  EXPECT_EQ(std::string(name, 8), std::string("Bo\0\0\0\0\0\0", 8));
  EXPECT_EQ(Cell(list, 3, 2), "Bo");

  // Ctrl+Z from the pane undoes the newest change, then the one before.
  Focus(list);
  // The pane is active, and undo is available from there too.
  ASSERT_EQ(frame_.ActivePane(), &frame_.Panes());
  EXPECT_TRUE(frame_.IsCommandAvailable(kIdMemEditUndo));
  // Ctrl+Z undoes the newest change, the name, and the row reads HERO again.
  QTest::keyClick(&list, Qt::Key_Z, Qt::ControlModifier);
  game_.Peek(kData + 0x108, name, 8);
  EXPECT_EQ(std::string(name, 4), "HERO");
  EXPECT_EQ(Cell(list, 3, 2), "HERO");
  // A second undo brings hp back to 500 and empties the undo list.
  frame_.OnCommand(kIdMemEditUndo);
  EXPECT_EQ(game_.PeekValue<int32_t>(kData + 0x104), 500);
  EXPECT_EQ(Cell(list, 2, 2), "500");
  EXPECT_TRUE(frame_.HexView().Model().UndoRecords().empty());

  // A nested structure's row has no value to edit.
  frame_.StructCombo()->setCurrentIndex(0);
  // Party's row 0 is the Record array, which has no value to edit. Row 1, gold, is a DWORD.
  EXPECT_FALSE(frame_.StructEdit().CanEditValue(0));
  EXPECT_TRUE(frame_.StructEdit().CanEditValue(1));
}

TEST_F(MemEditFrmTest, RealTimeUpdateRefreshesOnEveryTick) {
  // The structure values show each refresh as a read of the target.
  Attach();
  // A one-member structure gives each refresh something to read from the target.
  state_.basicTypes = {{"dword", 4}};
  state_.structStore["Record"] = {{{"dword", "hp", 1}}, 4};
  frame_.StructEdit().SelectStructure("Record");
  // The command turns real-time update on and checks its menu item.
  frame_.OnCommand(kIdRealTimeUpdate);
  EXPECT_TRUE(frame_.RealTimeUpdate());
  EXPECT_TRUE(frame_.Action(kIdRealTimeUpdate)->isChecked());
  // readCount counts the reads made from the fake target.
  const int reads = game_.readCount;
  // Within 350 ms at least two refreshes run, even though the frame was never shown.
  QTest::qWait(350);
  EXPECT_GE(game_.readCount, reads + 2) << "ticks refresh while hidden too";

  frame_.OnCommand(kIdRealTimeUpdate);
  EXPECT_FALSE(frame_.Action(kIdRealTimeUpdate)->isChecked());
  // After the command turns it off, no reads happen over 250 ms.
  const int after = game_.readCount;
  QTest::qWait(250);
  EXPECT_EQ(game_.readCount, after);
}

TEST_F(MemEditFrmTest, StructurePositionWithoutAStructureReturnsToTheBase) {
  ShowAttached();
  frame_.OnMemEditGoto(kData + 0x123, 0);
  // The structure base is taken from the caret.
  frame_.OnCommand(kIdSetStructBase);
  EXPECT_EQ(state_.structBase, kData + 0x123);
  frame_.OnMemEditGoto(kData + 0x300, 0);
  // With no structure selected the step is zero, so the caret returns to the base from wherever it
  // was.
  frame_.OnCommand(kIdNextStruct);
  EXPECT_EQ(frame_.HexView().CaretAddress(), kData + 0x123);
  frame_.OnMemEditGoto(kData + 0x300, 0);
  frame_.OnCommand(kIdPreviousStruct);
  EXPECT_EQ(frame_.HexView().CaretAddress(), kData + 0x123);
}

// Marks above 4 GiB stay for the session; the file, whose addresses have 32
// bits, gets the others, and only when the user agrees to that.
TEST_F(MemEditFrmTest, SavingMarksAboveFourGiBNamesThemAndSavesTheRestOnlyOnYes) {
  ShowAttached();
  // Two of the marks lie above 4 GiB, one with a name and one without.
  SetMarks({{kData, "HP"}, {0x140003100, "\x8B\xE0"}, {0x7FFD4D5E0010, ""}});
  // Addresses print in hex without a prefix: eight digits at least, and more when needed.
  EXPECT_EQ(Cell(frame_.MarkList(), 1, 0), "140003100");
  state_.markListModified = true;

  ui_.saveFileAnswers = {Path("game")};
  // No saves nothing. The message lists each mark that cannot be saved, with its name after two
  // spaces when it has one.
  ui_.answers = {MessageAnswer::No};
  frame_.OnCommand(kIdMarkListSaveAs);
  EXPECT_EQ(ui_.messages,
            std::vector<std::string>{
                "次のマークはアドレスが32bitを超えるので、マークファイルに保存できません。\n"
                "0x140003100  金\n"
                "0x7FFD4D5E0010\n"
                "それ以外のマークを保存しますか？"});
  EXPECT_FALSE(fs::exists(Path("game.mrk")));
  EXPECT_TRUE(state_.markListModified);

  ui_.saveFileAnswers = {Path("game")};
  ui_.answers = {MessageAnswer::Yes};
  frame_.OnCommand(kIdMarkListSaveAs);
  // The file holds a 12-byte header and 22 bytes for the one mark named HP, while the marks in
  // memory keep all three.
  EXPECT_EQ(fs::file_size(Path("game.mrk")), 12u + 22u);
  EXPECT_EQ(state_.marks.size(), 3u);
  // Reading the file back replaces the marks with the one that was saved.
  ASSERT_TRUE(state_.ReadMarkFile(Path("game.mrk")));
  ASSERT_EQ(state_.marks.size(), 1u);
  EXPECT_EQ(state_.marks[0].address, kData);
  EXPECT_EQ(state_.marks[0].name, "HP");
}

TEST_F(MemEditFrmTest, OpenNewSaveAndSaveAs) {
  ShowAttached();
  SetMarks({{kData, "HP"}, {kData + 8, ""}});
  state_.markListModified = true;

  // Save as: ".mrk" is appended and the list is no longer modified.
  ui_.saveFileAnswers = {Path("game")};
  frame_.OnCommand(kIdMarkListSaveAs);
  EXPECT_EQ(state_.markFilePath, Path("game.mrk"));
  ASSERT_TRUE(ui_.saveRequests.back().savedPath) << "the dialog asks about the file written";
  // The callback maps the name typed in the dialog to the path actually written.
  EXPECT_EQ(ui_.saveRequests.back().savedPath(Path("game")), Path("game.mrk"));
  EXPECT_FALSE(state_.markListModified);
  // A 12-byte header, plus 22 bytes for HP's mark and 20 for the unnamed one.
  EXPECT_EQ(fs::file_size(Path("game.mrk")), 12u + 22u + 20u);

  // New asks nothing for an unmodified list.
  frame_.OnCommand(kIdMarkListNew);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_TRUE(state_.marks.empty());
  EXPECT_EQ(frame_.MarkList().model()->rowCount(), 0);
  EXPECT_TRUE(state_.markFilePath.empty());

  // A damaged file is refused and the marks stay as they were.
  SetMarks({{1, "mine"}});
  // A five-byte file, which the reader refuses.
  std::ofstream(Path("bad.mrk"), std::ios::binary) << "MARK\x02";
  ui_.openFileAnswers = {Path("bad.mrk")};
  // The jump log is shown first, so the test can show that opening switches back to the mark list
  // even when it fails.
  Button(frame_.MarkListBar(), kIdShowJumpLog)->trigger();
  frame_.OnCommand(kIdMarkListOpen);
  EXPECT_EQ(ui_.messages, std::vector<std::string>{"ファイル読み込みに失敗しました"});
  ASSERT_EQ(state_.marks.size(), 1u);
  EXPECT_EQ(state_.marks[0].name, "mine");
  EXPECT_EQ(frame_.Panes().CurrentPaneId(), kIdPaneMarkList) << "shown after a failure too";

  ui_.openFileAnswers = {Path("game.mrk")};
  frame_.OnCommand(kIdMarkListOpen);
  ASSERT_EQ(frame_.MarkList().model()->rowCount(), 2);
  EXPECT_EQ(Cell(frame_.MarkList(), 0, 0), "00400000");
  EXPECT_EQ(Cell(frame_.MarkList(), 0, 1), "HP");
  EXPECT_EQ(state_.markFilePath, Path("game.mrk"));
  // One request for the bad file and one for this one.
  ASSERT_EQ(ui_.openRequests.size(), 2u);
  EXPECT_EQ(ui_.openRequests[0].filter, "Tavrelマークファイル(*.mrk)");

  // Save writes to the file it came from; a failed write is reported.
  state_.RenameMark(1, "MP");
  frame_.OnCommand(kIdMarkListSave);
  EXPECT_FALSE(state_.markListModified);
  fs::remove(Path("game.mrk"));
  // A folder in the file's place makes the write fail.
  fs::create_directory(Path("game.mrk"));
  state_.RenameMark(1, "SP");
  frame_.OnCommand(kIdMarkListSave);
  EXPECT_EQ(ui_.messages.back(), "ファイルの保存に失敗しました。");
  EXPECT_TRUE(state_.markListModified);

  // New and open on a modified list ask first; Cancel stops them.
  ui_.answers = {MessageAnswer::Cancel, MessageAnswer::Cancel};
  // Each Cancel answers one question: the first stops New, and the second stops Open before its
  // dialog appears.
  frame_.OnCommand(kIdMarkListNew);
  frame_.OnCommand(kIdMarkListOpen);
  EXPECT_EQ(state_.marks.size(), 2u);
  EXPECT_EQ(ui_.openRequests.size(), 2u);
}

// Shows the frame with three marks, the third one unnamed, and focuses the list.
class MarkListTest : public MemEditFrmTest {
 protected:
  void SetUp() override {
    MemEditFrmTest::SetUp();
    ShowAttached();
    SetMarks({{kData, "HP"}, {kData + 4, "MP"}, {kData + 8, ""}});
    Focus(List());
  }
  CMarkListView& List() { return frame_.MarkList(); }
  // Centre of a cell, in viewport coordinates.
  QPoint CellCentre(int row, int column) {
    const QRect rect = List().visualRect(List().model()->index(row, column));
    return rect.center();
  }
  // Clicks a cell of the selected row with the pointer resting on it and
  // waits for the edit to start (or not).
  QLineEdit* ClickToEdit(int row, int column) {
    List().SelectRow(row);
    const QPoint at = CellCentre(row, column);
    QCursor::setPos(List().viewport()->mapToGlobal(at));
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, at);
    // The wait runs past the double-click interval, so the click is not paired with a later one
    // into a double click, which activates a row.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    return List().CellEditor();
  }
  // The key that ends an edit; the list takes the text once events run.
  static void EndEdit(QLineEdit* editor, Qt::Key key) {
    QTest::keyClick(editor, key);
    QApplication::processEvents();
  }
  // The names as stored in the marks.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const MarkEntry& mark : state_.marks) names.push_back(mark.name);
    return names;
  }
  // The names as the list shows them.
  std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    for (int row = 0; row < List().model()->rowCount(); ++row)
      names.push_back(Cell(List(), row, 1));
    return names;
  }
};

TEST_F(MarkListTest, ColumnsAndRows) {
  ASSERT_EQ(List().model()->columnCount(), 2);
  EXPECT_EQ(Header(List(), 0), "アドレス");
  EXPECT_EQ(Header(List(), 1), "名前");
  // The address column is 80 pixels wide and the name column 180.
  EXPECT_EQ(List().columnWidth(0), 80);
  EXPECT_EQ(List().columnWidth(1), 180);
  EXPECT_EQ(Cell(List(), 1, 0), "00400004");
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"HP", "MP", ""}));
}

TEST_F(MarkListTest, ClickingTheSelectedRowsNameEditsItInPlace) {
  QLineEdit* editor = ClickToEdit(2, 1);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(List().EditedColumn(), 1);
  // The editor lines up with the left edge of the name column.
  EXPECT_EQ(editor->geometry().left(), List().columnViewportPosition(1));
  QTest::keyClicks(editor, "Boss ");
  editor->insert(QStringLiteral("攻撃力"));  // what an input method hands over
  EndEdit(editor, Qt::Key_Return);
  EXPECT_EQ(List().CellEditor(), nullptr);
  EXPECT_EQ(List().EditedColumn(), -1);
  EXPECT_EQ(Names()[2], "Boss \x8d\x55\x8c\x82\x97\xcd") << "CP932 of 攻撃力";
  EXPECT_EQ(RowNames()[2], "Boss 攻撃力");
  // The edit marks the list as modified.
  EXPECT_TRUE(state_.markListModified);
  EXPECT_EQ(List().SelectedRow(), -1) << "the row loses its selection";
}

TEST_F(MarkListTest, InPlaceNamesOfSixtyFourBytesAreRefusedAndEscapeCancels) {
  QLineEdit* editor = ClickToEdit(0, 1);
  ASSERT_NE(editor, nullptr);
  editor->setText(QString(64, 'x'));
  EndEdit(editor, Qt::Key_Return);
  // A 64-character name is refused: the name, the row and the modified flag all stay.
  EXPECT_EQ(Names()[0], "HP");
  EXPECT_EQ(RowNames()[0], "HP");
  EXPECT_FALSE(state_.markListModified);

  editor = ClickToEdit(0, 1);
  ASSERT_NE(editor, nullptr);
  editor->setText(QString(63, 'y'));
  EndEdit(editor, Qt::Key_Escape);
  // Escape drops the edit.
  EXPECT_EQ(Names()[0], "HP");

  editor = ClickToEdit(0, 1);
  ASSERT_NE(editor, nullptr);
  editor->setText(QString(63, 'y'));
  EndEdit(editor, Qt::Key_Return);
  // 63 characters fit.
  EXPECT_EQ(Names()[0], std::string(63, 'y'));

  editor = ClickToEdit(1, 1);
  ASSERT_NE(editor, nullptr);
  editor->clear();
  EndEdit(editor, Qt::Key_Return);
  EXPECT_EQ(Names()[1], "") << "an empty text empties the name";
}

TEST_F(MarkListTest, TheAddressColumnIsNotEdited) {
  // Clicking the address cell of the selected row starts no edit.
  EXPECT_EQ(ClickToEdit(1, 0), nullptr);
  EXPECT_EQ(List().EditedColumn(), -1);
}

TEST_F(MarkListTest, NameCommandUsesTheValueInputDialog) {
  List().SelectRow(1);
  AnswerValueInput(QStringLiteral("魔力"));
  // The name command asks through the value input dialog, and the text is stored converted, as an
  // in-place edit stores it.
  frame_.OnCommand(kIdMarkName);
  EXPECT_EQ(Names()[1], "\x96\x82\x97\xcd");
  EXPECT_EQ(RowNames()[1], "魔力");
  EXPECT_TRUE(state_.markListModified);

  state_.markListModified = false;
  AnswerValueInput(QString(64, 'z'));
  // 64 characters are refused here too.
  frame_.OnCommand(kIdMarkName);
  EXPECT_EQ(RowNames()[1], "魔力");
  EXPECT_FALSE(state_.markListModified);

  AnswerValueInput(std::nullopt);
  // Cancelling changes nothing.
  frame_.OnCommand(kIdMarkName);
  EXPECT_FALSE(state_.markListModified);
}

TEST_F(MarkListTest, MoveAndDeleteKeepTheRowSelected) {
  List().SelectRow(0);
  // Moving the first row up does nothing and leaves the list unmodified.
  frame_.OnCommand(kIdMarkMoveUp);
  EXPECT_EQ(Names(), (std::vector<std::string>{"HP", "MP", ""}));
  EXPECT_FALSE(state_.markListModified);
  // Moving down swaps the row with the next mark, and the selection follows it.
  frame_.OnCommand(kIdMarkMoveDown);
  EXPECT_EQ(Names(), (std::vector<std::string>{"MP", "HP", ""}));
  EXPECT_EQ(RowNames(), Names());
  EXPECT_EQ(List().SelectedRow(), 1);
  EXPECT_TRUE(state_.markListModified);
  frame_.OnCommand(kIdMarkMoveDown);
  frame_.OnCommand(kIdMarkMoveDown);
  EXPECT_EQ(Names(), (std::vector<std::string>{"MP", "", "HP"}));
  EXPECT_EQ(List().SelectedRow(), 2);

  // Deleting the last row selects the new last one.
  QTest::keyClick(&List(), Qt::Key_Delete);
  EXPECT_EQ(Names(), (std::vector<std::string>{"MP", ""}));
  EXPECT_EQ(List().SelectedRow(), 1) << "the new last row";
  List().SelectRow(0);
  QTest::keyClick(&List(), Qt::Key_Delete);
  EXPECT_EQ(Names(), std::vector<std::string>{""});
  EXPECT_EQ(List().SelectedRow(), 0) << "the row that took its place";
}

TEST_F(MarkListTest, ActivatingARowSendsTheHexViewThereAndKeepsTheFocus) {
  const QPoint at = CellCentre(1, 0);
  // A double click on a row moves the hex caret to its mark while the panes stay active.
  QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(frame_.HexView().CaretAddress(), kData + 4);
  EXPECT_EQ(frame_.ActivePane(), &frame_.Panes());
  List().SelectRow(2);
  // Return on a selected row does the same.
  QTest::keyClick(&List(), Qt::Key_Return);
  EXPECT_EQ(frame_.HexView().CaretAddress(), kData + 8);
}

// The list holds no copy of its rows: each is read from the marks when it
// is shown, so even the largest mark file costs no memory per row here.
TEST_F(MarkListTest, RowsAreReadFromTheMarksWhenShown) {
  state_.marks[1].name = "\x96\x82\x97\xcd";
  state_.marks[2].address = 0x12345678;
  // Changes to the marks show up without a refresh.
  EXPECT_EQ(Cell(List(), 1, 1), "魔力");
  EXPECT_EQ(Cell(List(), 2, 0), "12345678");
}

TEST_F(MarkListTest, LongTextsAreCutWithThreeDots) {
  const QFontMetrics metrics(List().font());
  const QString text = QStringLiteral("とても長い名前のマーク");
  // A width one pixel over "とても..." leaves exactly that text. A width that fits the whole text
  // leaves it whole.
  const int width = metrics.horizontalAdvance(QStringLiteral("とても...")) + 1;
  EXPECT_EQ(CListEditView::CutToWidth(text, metrics, width).toStdString(), "とても...");
  EXPECT_EQ(CListEditView::CutToWidth(text, metrics, 1000), text);
}

TEST_F(MemEditFrmTest, JumpLogRowsFollowTheLogAndActivateWithoutANewEntry) {
  ShowAttached();
  // Each entry has an address, whether it was taken before or after the jump, and the kind of
  // jump. Rows show the address with eight hex digits.
  state_.AddJumpLogEntry(0x1000, kJumpBefore, kJumpAddress);
  state_.AddJumpLogEntry(kData + 0x10, kJumpAfter, kJumpAddress);
  state_.AddJumpLogEntry(kData + 0x30, kJumpAfter, kJumpFromSearch);
  CJumpLogView& log = frame_.JumpLog();
  ASSERT_EQ(log.model()->rowCount(), 3);
  EXPECT_EQ(Header(log, 1), "ジャンプの種類");
  EXPECT_EQ(log.columnWidth(2), 80);
  const std::vector<std::vector<std::string>> rows = {
      {"00001000", "アドレスジャンプ", "ジャンプ前"},
      {"00400010", "アドレスジャンプ", "ジャンプ後"},
      {"00400030", "検索結果から", "ジャンプ後"}};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      EXPECT_EQ(Cell(log, row, column), rows[row][column]);
    }
  }

  frame_.OnCommand(kIdShowJumpLog);
  const QPoint at = log.visualRect(log.model()->index(1, 0)).center();
  // Activating a row moves the caret without adding a log entry.
  QTest::mouseDClick(log.viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(frame_.HexView().CaretAddress(), kData + 0x10);
  EXPECT_EQ(state_.jumpLog.size(), 3u);

  log.SelectRow(0);
  log.setFocus();
  // Delete removes the selected entry.
  QTest::keyClick(&log, Qt::Key_Delete);
  ASSERT_EQ(state_.jumpLog.size(), 2u);
  EXPECT_EQ(Cell(log, 0, 0), "00400010");
  // Move down puts the new first entry below the second.
  log.OnCommand(kIdMarkMoveDown);
  EXPECT_EQ(state_.jumpLog[1].address, kData + 0x10);
  log.SelectRow(0);
  AnswerValueInput(QStringLiteral("ボス"));
  // A name given to a row replaces the kind text shown, but only until the view refreshes from the
  // log.
  log.OnCommand(kIdMarkName);
  EXPECT_EQ(Cell(log, 0, 1), "ボス");
  log.OnMemEditRefresh();
  EXPECT_EQ(Cell(log, 0, 1), "検索結果から");
}

class MainWindowWithMemEditTest : public MemEditFrmTest {
 protected:
  void SetUp() override {
    MemEditFrmTest::SetUp();
    // The main window is given the frame and is shown.
    main_.SetMemEditFrame(&frame_);
    main_.show();
  }
  CMainFrame main_{engine_, state_};
};

TEST_F(MainWindowWithMemEditTest, MemoryEditorCommandShowsItOnlyWithATarget) {
  // Without an attached target the command leaves the editor hidden.
  main_.Action(kIdMemoryEditor)->trigger();
  EXPECT_FALSE(frame_.isVisible());
  ASSERT_TRUE(engine_.Attach(kGamePid, "GAME.EXE"));
  state_.SetProcessHandle(engine_.ProcessHandle());
  main_.Action(kIdMemoryEditor)->trigger();
  EXPECT_TRUE(frame_.isVisible());
}

TEST_F(MainWindowWithMemEditTest, ClosingTheMainWindowAsksAVisibleEditorFirst) {
  Attach();
  frame_.show();
  state_.marks = {{kData, "HP"}};
  state_.markListModified = true;

  ui_.answers = {MessageAnswer::Cancel};
  // Closing the main window asks the visible editor first. Cancel keeps both windows open.
  EXPECT_FALSE(main_.close());
  EXPECT_TRUE(main_.isVisible());
  EXPECT_TRUE(frame_.isVisible());
  ASSERT_EQ(ui_.messages.size(), 1u);

  ui_.answers = {MessageAnswer::No};
  // No closes both windows.
  EXPECT_TRUE(main_.close());
  EXPECT_FALSE(main_.isVisible());
  EXPECT_FALSE(frame_.isVisible());
}

TEST_F(MainWindowWithMemEditTest, ASearchHitOpensTheEditorThereWithAJumpLogRow) {
  ASSERT_TRUE(engine_.Attach(kGamePid, "GAME.EXE"));
  state_.SetProcessHandle(engine_.ProcessHandle());
  main_.Action(kIdSearch)->trigger();
  CSearchDlg* search = main_.View().SearchDlg();
  ASSERT_NE(search, nullptr);
  // Opening a search hit shows the editor at that address, with the hex view active and one
  // after-jump row from the search.
  search->openAt(kData + 0x44);
  EXPECT_TRUE(frame_.isVisible());
  EXPECT_EQ(frame_.HexView().CaretAddress(), kData + 0x44);
  EXPECT_EQ(frame_.ActivePane(), &frame_.HexView());
  ASSERT_EQ(frame_.JumpLog().model()->rowCount(), 1);
  EXPECT_EQ(Cell(frame_.JumpLog(), 0, 1), "検索結果から");
  EXPECT_EQ(Cell(frame_.JumpLog(), 0, 2), "ジャンプ後");
}

TEST_F(MainWindowWithMemEditTest, AHiddenEditorDoesNotAsk) {
  state_.markListModified = true;
  // A hidden editor closes without asking, even with modified marks.
  EXPECT_TRUE(main_.close());
  EXPECT_TRUE(ui_.messages.empty());
}

}  // namespace
