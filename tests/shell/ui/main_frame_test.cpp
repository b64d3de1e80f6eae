// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/main_frame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "codefile/code_file.h"
#include "engine/code_engine.h"
#include "memedit/mem_edit_state.h"
#include "memedit/ui/mem_edit_ids.h"
#include "memedit/ui/mem_edit_pane.h"
#include "platform/program_folder.h"
#include "pointerscan/ui/pointer_scan_ids.h"
#include "process/ui/process_select_dlg.h"
#include "search/ui/search_dlg.h"
#include "shell/ui/code_list_view.h"
#include "shell/ui/resource_ids.h"
#include "tests/shell/code_builder.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/ui/process_selection.h"
#include "tests/support/ui/status_bar_text.h"

namespace {

using namespace code_builder;

// Process id the fake game is registered under, used by both Attach and ChooseInProcessSelection.
constexpr uint32_t kGamePid = 100;
// Start of the one page SetUp maps; code i counts in the 4-byte slot at kData + 4 * i, so code 2
// uses 0x10008.
constexpr uint32_t kData = 0x10000;
// Never mapped, so a code that increments here fails its memory read; the test of failing runs
// depends on that.
constexpr uint32_t kUnmapped = 0x90000;

using Names = std::vector<std::string>;

// Lets a test look at the window while a message box is up.
class CWatchingUiServices : public CRecordingUiServices {
 public:
  // Calls the hook before the recording base, so the hook sees the window as it stands while the
  // message is up, and the base still records the text and gives the answer.
  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons,
                            MessageIcon icon) override {
    if (onMessage) onMessage();
    return CRecordingUiServices::ShowMessage(text, buttons, icon);
  }
  // Left empty unless a test sets it, in which case the override only forwards.
  std::function<void()> onMessage;
};

class MainFrameTest : public testing::Test {
 protected:
  // Maps the counter page so codes can read and write it, and makes a scratch folder named by the
  // process id so separate test processes do not share files.
  void SetUp() override {
    game_.Map(kData, CFakeTarget::kPageSize);
    folder_ =
        std::filesystem::temp_directory_path() / ("tavrel-shell-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  // Removes the scratch folder with every code file a test wrote into it.
  void TearDown() override { std::filesystem::remove_all(folder_); }

  CCodeListView& View() { return frame_.View(); }
  QTableWidget* List() { return View().CodeList(); }
  // Triggers the frame's QAction for the id, the same path a menu item or toolbar button takes, so
  // it bypasses any enabling done only when a menu opens.
  void Command(int id) { frame_.Action(id)->trigger(); }

  // Codes named by names, each a checked timer code that counts in its own slot.
  void SetCodes(const Names& names) {
    // Replaces the engine's codes and then refreshes the view, because the table does not follow
    // engine_.codes by itself; {"a", "b"} gives two checked timer codes counting at kData and
    // kData + 4.
    engine_.codes.clear();
    for (size_t i = 0; i < names.size(); ++i) {
      engine_.codes.push_back(MakeCode(names[i], kActivationTimer, true,
                                       Increment(kData + 4 * static_cast<uint32_t>(i))));
    }
    View().RefreshCodeList();
  }
  // Names in the engine's order; comparing with RowNames checks that the table kept in step with
  // the codes.
  Names CodeNames() const {
    Names names;
    for (const auto& code : engine_.codes) names.push_back(code->name);
    return names;
  }
  Names RowNames() {
    Names names;
    for (int row = 0; row < List()->rowCount(); ++row) {
      names.push_back(List()->item(row, 0)->text().toStdString());
    }
    return names;
  }
  // Row and column must exist, since the item is dereferenced without a check.
  std::string Cell(int row, int column) { return List()->item(row, column)->text().toStdString(); }
  bool RowChecked(int row) { return List()->item(row, 0)->checkState() == Qt::Checked; }
  void SetRowChecked(int row, bool on) {
    List()->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  // Attaches under the upper-case exe name, which is the form the titles below expect.
  void Attach() { ASSERT_TRUE(engine_.Attach(kGamePid, "GAME.EXE")); }
  // Reads the int32 counter of code index from the fake target's memory, e.g. index 1 reads kData
  // + 4.
  int32_t Counter(int index) const { return game_.PeekValue<int32_t>(kData + 4 * index); }
  std::string Title() const { return frame_.windowTitle().toStdString(); }
  // The shown status panes joined with '|', as the expected strings are written.
  std::string StatusPanes() const { return ShownStatusPanes(frame_); }

  // Serializes the settings and the moved-in codes with WriteCodeFile, expects that to succeed,
  // and writes the bytes into the scratch folder; the returned path is what tests queue as the
  // open dialog's answer.
  std::string WriteCodeFileWith(const std::string& name, const CodeFileSettings& settings,
                                std::vector<std::unique_ptr<CCode>> codes) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteCodeFile(settings, codes, bytes));
    const std::string path = (folder_ / name).string();
    // Binary mode so the serialized bytes reach the file unchanged.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // Members initialize in declaration order: game_ binds into services_, engine_ needs services_
  // and ui_, and frame_ needs engine_ and memEditState_, so moving a line up would hand over an
  // unconstructed object.
  CFakeProcessServices services_;
  CFakeTarget& game_ = services_.AddProcess(kGamePid, "game.exe");
  CWatchingUiServices ui_;
  CMemEditState memEditState_;
  CCodeEngine engine_{services_, ui_};
  CMainFrame frame_{engine_, memEditState_};
  std::filesystem::path folder_;
};

TEST_F(MainFrameTest, StartsWithAnEmptyCodeListOfFourColumns) {
  EXPECT_EQ(Title(), "Tavrel");
  EXPECT_EQ(engine_.sink, &View());
  EXPECT_EQ(List()->rowCount(), 0);
  EXPECT_EQ(List()->objectName(), QString::number(kIdcCodeList));
  // Header text and designed pixel width for each of the four columns.
  const std::pair<const char*, int> columns[] = {
      {"名前", 200}, {"タイミング", 60}, {"状況", 200}, {"メッセージ", 200}};
  ASSERT_EQ(List()->columnCount(), 4);
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(List()->horizontalHeaderItem(column)->text().toStdString(), columns[column].first);
    // The designed width, or what the header's text needs where that was
    // tighter ("タイミング"); the tests' font is as wide as the design font.
    const int needed = List()->horizontalHeader()->sectionSizeHint(column);
    // With a designed width of 60 and a header hint of, say, 72, the column is expected at 72.
    EXPECT_EQ(List()->columnWidth(column), std::max(columns[column].second, needed));
  }
  // Confirms the tighter case really occurs for the second column here, so the check above is not
  // met by the designed widths alone.
  EXPECT_GT(List()->columnWidth(1), 60);
  EXPECT_TRUE(List()->showGrid());
  EXPECT_EQ(List()->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(List()->selectionMode(), QAbstractItemView::ExtendedSelection);
  // One second between runner ticks, the same default New restores.
  EXPECT_EQ(frame_.RunnerTimerInterval(), 1000);
}

TEST_F(MainFrameTest, MenusToolbarAndStatusBarCarryTheirTexts) {
  QStringList menus;
  for (QAction* menu : frame_.menuBar()->actions()) menus << menu->text();
  // Menu titles keep their & mnemonics and are joined with '|'.
  EXPECT_EQ(menus.join('|').toStdString(), "ﾌｧｲﾙ(&F)|ｺｰﾄﾞ(&C)|ﾒﾓﾘ(&M)|表示(&V)|ﾍﾙﾌﾟ(&H)");
  QStringList items;
  for (QAction* item : frame_.CodeMenu()->actions()) items << item->text();
  // A separator has empty text, so each '||' marks one; shortcuts follow a tab in the item text.
  EXPECT_EQ(items.join('|').toStdString(),
            "ｺｰﾄﾞの実行(&R)||ｺｰﾄﾞの追加(&A)\tCtrl+A|ｺｰﾄﾞの編集(&E)\tCtrl+E||ｺﾋﾟｰ(&C)\tCtrl+C|"
            "貼り付け(&P)\tCtrl+V|切り取り(&X)\tCtrl+X|削除(&D)\tDelete||上に移動(&U)\tCtrl+Up|"
            "下に移動(&O)\tCtrl+Down||ｺｰﾄﾞの設定(&S)");

  QStringList tools;
  for (QAction* tool : frame_.ToolBar()->actions()) {
    // Separators have no tooltip, so they are written as '-' to keep their positions visible.
    tools << (tool->isSeparator() ? QString("-") : tool->toolTip());
  }
  EXPECT_EQ(tools.join('|').toStdString(),
            "新規|-|開く|上書き保存(Ctrl+S)|-|実行|-|切り取り(Ctrl+X)|ｺﾋﾟｰ(Ctrl+C)|"
            "貼り付け(Ctrl+V)|上に移動(Ctrl+Up)|下に移動(Ctrl+Down)|-|ﾊﾞｰｼﾞｮﾝ情報");
  for (QAction* tool : frame_.ToolBar()->actions()) {
    // Every tool that is not a separator must carry an icon; the tooltip names the failing one.
    EXPECT_TRUE(tool->isSeparator() || !tool->icon().isNull()) << tool->toolTip().toStdString();
  }
  EXPECT_EQ(frame_.Action(kIdAppExit)->statusTip().toStdString(),
            "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示");

  EXPECT_EQ(StatusPanes(), "ﾚﾃﾞｨ|ｶﾅ|CAP|NUM|SCRL");
}

TEST_F(MainFrameTest, ViewCommandsShowAndHideTheBars) {
  // The frame must be shown, since an unshown window reports every bar as invisible whatever the
  // commands did.
  frame_.show();
  // Each command toggles its bar, so the third command brings the toolbar back.
  Command(kIdViewToolbar);
  EXPECT_FALSE(frame_.ToolBar()->isVisible());
  Command(kIdViewStatusBar);
  EXPECT_FALSE(frame_.statusBar()->isVisible());
  Command(kIdViewToolbar);
  EXPECT_TRUE(frame_.ToolBar()->isVisible());
}

TEST_F(MainFrameTest, RunDoesNothingWithoutTargetSelectionOrCheckMark) {
  struct Case {
    const char* what;
    bool attach;
    std::string dedicatedExe;
    bool select;
    bool checked;
  };
  // Each case breaks exactly one precondition for running and keeps the others met.
  const Case cases[] = {
      {"no target", false, "", true, true},
      {"not the dedicated process", true, "OTHER.EXE", true, true},
      {"no selection", true, "", false, true},
      {"unchecked row", true, "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Detaching first makes every case start without a target, whatever the case before it left.
    engine_.Detach();
    if (c.attach) Attach();
    engine_.dedicatedExe = c.dedicatedExe;
    // Recomputes the dedicated-process match after dedicatedExe changes; the empty message log
    // checked at the end shows no case said anything.
    engine_.CheckDedicated(false);
    SetCodes({"a"});
    SetRowChecked(0, c.checked);
    // SelectRow(-1) clears the selection.
    View().SelectRow(c.select ? 0 : -1);
    Command(kIdCodeRun);
    // An empty status and an untouched counter together show the code never ran.
    EXPECT_EQ(Cell(0, CCodeListView::kColumnStatus), "");
    EXPECT_EQ(Counter(0), 0);
  }
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(MainFrameTest, RunRunsTheFirstSelectedCodeOnceWhateverItsActivation) {
  Attach();
  SetCodes({"a", "b"});
  engine_.codes[1]->activation = kActivationManual;
  View().RefreshCodeList();
  // Selects through the table itself rather than through the view's helper.
  List()->selectRow(1);
  Command(kIdCodeRun);
  EXPECT_EQ(Cell(1, CCodeListView::kColumnStatus), "実行");
  EXPECT_EQ(Counter(1), 1);

  // Activating a row (Enter) runs it too; with several selected, the first.
  View().SelectRow(1);
  // Adds row 0 to the selection while keeping row 1, so Return must choose the first selected row
  // by position: counter 0 goes to 1 and counter 1 stays at 1.
  List()->selectionModel()->select(List()->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QTest::keyClick(List(), Qt::Key_Return);
  EXPECT_EQ(Counter(0), 1);
  EXPECT_EQ(Counter(1), 1);
}

TEST_F(MainFrameTest, RunThatFailsShowsTheErrorAndClearsTheCheckMark) {
  Attach();
  // Its increment reads unmapped memory, so the run fails; the row is unchecked and the code
  // disabled so the timer does not keep retrying it.
  engine_.codes.push_back(MakeCode("bad", kActivationTimer, true, Increment(kUnmapped)));
  View().RefreshCodeList();
  View().SelectRow(0);
  Command(kIdCodeRun);
  EXPECT_EQ(Cell(0, CCodeListView::kColumnStatus), "エラー: メモリ読み取りに失敗");
  EXPECT_FALSE(RowChecked(0));
  EXPECT_FALSE(engine_.codes[0]->enabled);
}

TEST_F(MainFrameTest, SinkWritesACellOnlyWhenItsTextChanges) {
  SetCodes({"a"});
  // Counts model change signals to show which of the writes below touched a cell.
  QSignalSpy changes(List()->model(), &QAbstractItemModel::dataChanged);
  View().SetStatus(0, "abc");
  View().SetStatus(0, "abc");
  View().SetMessage(0, "abc");
  View().SetMessage(0, "abc");
  View().SetStatus(5, "no such row");
  // Only the first SetStatus and the first SetMessage change text; the repeats and the write to
  // the nonexistent row 5 emit nothing.
  EXPECT_EQ(changes.count(), 2);
  EXPECT_EQ(Cell(0, CCodeListView::kColumnStatus), "abc");
  EXPECT_EQ(Cell(0, CCodeListView::kColumnMessage), "abc");
}

TEST_F(MainFrameTest, CheckBoxesReachTheCodesAtSync) {
  SetCodes({"a", "b"});
  SetRowChecked(0, false);
  EXPECT_TRUE(engine_.codes[0]->enabled) << "a click changes only the row";
  // Check marks reach the codes' enabled flags only here.
  View().SyncChecks();
  EXPECT_FALSE(engine_.codes[0]->enabled);
  EXPECT_TRUE(engine_.codes[1]->enabled);
  // Syncing the check marks leaves the other columns alone.
  EXPECT_EQ(Cell(0, CCodeListView::kColumnActivation), "タイマー");
}

TEST_F(MainFrameTest, DeleteSelectsTheRowThatTakesItsPlace) {
  SetCodes({"a", "b", "c"});
  // With no row selected, Delete does nothing.
  Command(kIdCodeDelete);
  EXPECT_EQ(CodeNames(), (Names{"a", "b", "c"})) << "nothing without a selection";

  View().SelectRow(2);
  Command(kIdCodeDelete);
  EXPECT_EQ(RowNames(), (Names{"a", "b"}));
  // Deleting the last row leaves the selection on the row that is now last: with three rows and
  // row 2 deleted, row 1.
  EXPECT_EQ(View().SelectedRow(), 1) << "the new last row";

  View().SelectRow(0);
  Command(kIdCodeDelete);
  EXPECT_EQ(RowNames(), (Names{"b"}));
  EXPECT_EQ(View().SelectedRow(), 0);

  Command(kIdCodeDelete);
  EXPECT_TRUE(CodeNames().empty());
  // Deleting the only code leaves no selection.
  EXPECT_EQ(View().SelectedRow(), -1);
  EXPECT_TRUE(ui_.messages.empty()) << "no confirmation";
}

TEST_F(MainFrameTest, MoveSwapsWithTheNeighbourButNotPastTheEnds) {
  SetCodes({"a", "b", "c"});
  View().SelectRow(0);
  // Moving the top row up is a no-op, as is moving the bottom row down further below.
  Command(kIdCodeMoveUp);
  EXPECT_EQ(CodeNames(), (Names{"a", "b", "c"}));
  Command(kIdCodeMoveDown);
  EXPECT_EQ(CodeNames(), (Names{"b", "a", "c"}));
  EXPECT_EQ(RowNames(), CodeNames());
  // The selection follows the moved code to its new row.
  EXPECT_EQ(View().SelectedRow(), 1);

  View().SelectRow(2);
  Command(kIdCodeMoveDown);
  EXPECT_EQ(CodeNames(), (Names{"b", "a", "c"}));
  Command(kIdCodeMoveUp);
  EXPECT_EQ(CodeNames(), (Names{"b", "c", "a"}));
  EXPECT_EQ(View().SelectedRow(), 1);
}

TEST_F(MainFrameTest, PastingTwiceGivesTwoIndependentCodesThatAreNeverEnabled) {
  SetCodes({"a", "b"});
  View().SelectRow(0);
  Command(kIdEditPaste);
  // Nothing has been copied yet, so Paste adds nothing.
  EXPECT_EQ(CodeNames(), (Names{"a", "b"})) << "the clipboard is empty";

  Command(kIdEditCopy);
  View().SelectRow(1);
  // Inserts before the selected row 1: a, a, b, with the pasted code selected.
  Command(kIdEditPaste);
  EXPECT_EQ(View().SelectedRow(), 1) << "inserted before the selected code";
  View().SelectRow(-1);
  // With no selection the paste appends at the end, making the fourth row, index 3.
  Command(kIdEditPaste);
  EXPECT_EQ(CodeNames(), (Names{"a", "a", "b", "a"})) << "appended without a selection";
  EXPECT_EQ(View().SelectedRow(), 3);

  for (int row : {1, 3}) {
    EXPECT_FALSE(engine_.codes[row]->enabled);
    EXPECT_FALSE(RowChecked(row));
  }
  // The two pasted codes own separate line objects, so each paste makes its own copy from the
  // clipboard.
  EXPECT_NE(engine_.codes[1]->lines[0].get(), engine_.codes[3]->lines[0].get());
  // An Increment code's first line is read as a CAssignLine whose dest is the counter address;
  // changing it in one paste must leave the other paste and the clipboard at kData.
  static_cast<CAssignLine&>(*engine_.codes[1]->lines[0]).dest = 0x1234;
  EXPECT_EQ(static_cast<CAssignLine&>(*engine_.codes[3]->lines[0]).dest, kData);
  EXPECT_EQ(static_cast<CAssignLine&>(*engine_.codeClipboard.lines[0]).dest, kData);
}

TEST_F(MainFrameTest, CutCopiesThenDeletes) {
  SetCodes({"a", "b"});
  View().SelectRow(0);
  Command(kIdEditCut);
  EXPECT_EQ(CodeNames(), (Names{"b"}));
  View().SelectRow(-1);
  // A cut keeps the code on the clipboard, and a paste with no selection appends it.
  Command(kIdEditPaste);
  EXPECT_EQ(CodeNames(), (Names{"b", "a"}));
}

TEST_F(MainFrameTest, CopyNewPasteBringsTheCodeBack) {
  Attach();
  engine_.autoAttach = 1;
  SetCodes({"a", "b"});
  View().SelectRow(1);
  Command(kIdEditCopy);
  // New asks for confirmation; with no queued answer the recording service lets it proceed, and
  // the list empties.
  Command(kIdFileNew);
  EXPECT_EQ(ui_.messages.back(), "現在の内容が破棄されますが、よろしいですか？");
  EXPECT_EQ(List()->rowCount(), 0);
  // The clipboard outlives New, and so do autoAttach and the attached process.
  Command(kIdEditPaste);
  EXPECT_EQ(RowNames(), (Names{"b"}));
  EXPECT_EQ(View().SelectedRow(), 0);
  EXPECT_EQ(engine_.autoAttach, 1);
  EXPECT_TRUE(engine_.ProcessHandle());
}

TEST_F(MainFrameTest, NewAnsweredNoChangesNothingAndYesResetsTheSettings) {
  Attach();
  SetCodes({"a"});
  engine_.filePath = "/somewhere/work.cod";
  engine_.timerInterval = 100;
  // Puts the frame's timer at 100 ms to match the engine, so the reset below is visible.
  frame_.RestartRunnerTimer(100);
  engine_.startDelay = 0;
  engine_.stepLimitOn = false;
  engine_.maxSteps = 5;
  engine_.dedicatedExe = "OTHER.EXE";
  engine_.keyStates[vk::kA] = 1;
  View().UpdateTitle();
  const std::string title = Title();

  // The first New gets No and must leave codes, path, timer and title as they were.
  ui_.answers.push_back(MessageAnswer::No);
  Command(kIdFileNew);
  EXPECT_EQ(CodeNames(), (Names{"a"}));
  EXPECT_EQ(engine_.filePath, "/somewhere/work.cod");
  EXPECT_EQ(frame_.RunnerTimerInterval(), 100);
  EXPECT_EQ(Title(), title);

  // No answer is queued this time, so New goes ahead and resets every setting to its default while
  // keeping the attachment.
  Command(kIdFileNew);
  EXPECT_TRUE(engine_.codes.empty());
  EXPECT_EQ(engine_.filePath, "");
  EXPECT_EQ(engine_.timerInterval, 1000);
  EXPECT_EQ(frame_.RunnerTimerInterval(), 1000);
  EXPECT_EQ(engine_.startDelay, 3000);
  EXPECT_TRUE(engine_.stepLimitOn);
  EXPECT_EQ(engine_.maxSteps, 1000000u);
  EXPECT_EQ(engine_.dedicatedExe, "");
  EXPECT_EQ(engine_.keyStates[vk::kA], 0);
  EXPECT_TRUE(engine_.ProcessHandle());
  EXPECT_EQ(Title(), "Tavrel - GAME.EXE");
}

TEST_F(MainFrameTest, SaveWithoutFileAsksForANameAndAppendsTheExtension) {
  SetCodes({"a"});
  SetRowChecked(0, false);
  // The user types a name with no extension.
  ui_.saveFileAnswers.push_back(Path("work"));
  Command(kIdFileSave);
  ASSERT_EQ(ui_.saveRequests.size(), 1u);
  EXPECT_EQ(ui_.saveRequests[0].filter, "Tavrelコードファイル(*.cod)");
  EXPECT_EQ(ui_.saveRequests[0].folder, ProgramFolder());
  ASSERT_TRUE(ui_.saveRequests[0].savedPath) << "the dialog asks about the file written";
  // The dialog's callback maps the chosen name to the file actually written: work becomes
  // work.cod.
  EXPECT_EQ(ui_.saveRequests[0].savedPath(Path("work")), Path("work.cod"));
  EXPECT_EQ(engine_.filePath, Path("work.cod"));
  // The row was unchecked just before saving and the saved code came out disabled.
  EXPECT_FALSE(engine_.codes[0]->enabled) << "the check boxes are read before saving";
  ASSERT_TRUE(std::filesystem::exists(Path("work.cod")));

  // With a file, Save writes it without asking.
  SetCodes({"a", "b"});
  // Now that filePath is set, Save writes straight to it and raises no new dialog.
  Command(kIdFileSave);
  EXPECT_EQ(ui_.saveRequests.size(), 1u);
  engine_.codes.clear();
  // Loading the file back shows the second save wrote both codes.
  ASSERT_TRUE(engine_.LoadFile(Path("work.cod")));
  EXPECT_EQ(CodeNames(), (Names{"a", "b"}));

  // A name already ending in .COD in upper case gets no second extension.
  ui_.saveFileAnswers.push_back(Path("OTHER.COD"));
  Command(kIdFileSaveAs);
  EXPECT_EQ(engine_.filePath, Path("OTHER.COD"));
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(MainFrameTest, FailedSaveIsToldAndKeepsTheFile) {
  SetCodes({"a"});
  engine_.filePath = Path("work.cod");
  // The missing subfolder makes the write fail; the message appears and filePath stays on the old
  // file.
  ui_.saveFileAnswers.push_back(Path("missing/work.cod"));
  Command(kIdFileSaveAs);
  EXPECT_EQ(ui_.messages, (Names{"ファイルの保存に失敗しました。"}));
  EXPECT_EQ(engine_.filePath, Path("work.cod"));

  // nullopt stands for a cancelled dialog.
  ui_.saveFileAnswers.push_back(std::nullopt);
  Command(kIdFileSaveAs);
  EXPECT_EQ(ui_.messages.size(), 1u) << "a cancelled dialog saves nothing and says nothing";
}

TEST_F(MainFrameTest, OpenReplacesCodesAndSettingsAndRestartsTheTimer) {
  Attach();
  CodeFileSettings settings;
  settings.timerInterval = 250;
  settings.dedicatedExe = "OTHER.EXE";
  std::vector<std::unique_ptr<CCode>> codes;
  codes.push_back(MakeCode("from file", kActivationManual, true, End()));
  const std::string path = WriteCodeFileWith("a.cod", settings, std::move(codes));
  SetCodes({"old"});
  // A nonzero elapsed start delay, which opening a file must reset.
  engine_.delayElapsed = 5000;
  Names rowsWhileTold;
  int timerWhileTold = 0;
  // Captures the rows and the timer interval at the moment the message appears.
  ui_.onMessage = [&] {
    rowsWhileTold = RowNames();
    timerWhileTold = frame_.RunnerTimerInterval();
  };

  ui_.openFileAnswers.push_back(path);
  Command(kIdFileOpen);
  // The file's codes and its 250 ms interval are in place before the not-dedicated message is
  // shown.
  EXPECT_EQ(rowsWhileTold, (Names{"from file"})) << "the message comes over the file's codes";
  EXPECT_EQ(timerWhileTold, 250);
  EXPECT_EQ(RowNames(), (Names{"from file"}));
  EXPECT_EQ(Cell(0, CCodeListView::kColumnActivation), "手動");
  EXPECT_TRUE(RowChecked(0));
  EXPECT_EQ(frame_.RunnerTimerInterval(), 250);
  EXPECT_EQ(engine_.delayElapsed, 0u);
  EXPECT_EQ(ui_.messages, (Names{"専用プロセスでは無いので、コードは実行されません。"}));
  // The title gains the not-dedicated suffix because OTHER.EXE is not the attached GAME.EXE.
  EXPECT_EQ(Title(), "Tavrel - GAME.EXE 非専用");
}

TEST_F(MainFrameTest, FailedOpenShowsWhyAndLeavesTheCodeList) {
  const std::string garbage = Path("garbage.cod");
  // Text that is not a valid code file, so both Open and Append Open fail on it.
  std::ofstream(garbage) << "not a code file";
  SetCodes({"a", "b"});
  for (int command : {kIdFileOpen, kIdFileAppendOpen}) {
    ui_.openFileAnswers.push_back(garbage);
    Command(command);
    EXPECT_EQ(ui_.messages.back(), "ファイル読み込みに失敗しました");
    EXPECT_EQ(RowNames(), (Names{"a", "b"}));
  }
  ui_.openFileAnswers.push_back(std::nullopt);
  Command(kIdFileOpen);
  // A cancelled open adds no third message.
  EXPECT_EQ(ui_.messages.size(), 2u);
}

TEST_F(MainFrameTest, AppendOpenAddsToTheCurrentFileOrLoadsAsOpenDoes) {
  CodeFileSettings settings;
  settings.timerInterval = 300;
  std::vector<std::unique_ptr<CCode>> codes;
  codes.push_back(MakeCode("x", kActivationTimer, false, End()));
  const std::string path = WriteCodeFileWith("x.cod", settings, std::move(codes));

  SetCodes({"a"});
  ui_.openFileAnswers.push_back(path);
  Command(kIdFileAppendOpen);
  // No file is open yet, so Append Open loads the file as Open would, taking its path and its 300
  // ms interval.
  EXPECT_EQ(RowNames(), (Names{"x"})) << "no current file: loaded as Open";
  EXPECT_EQ(engine_.filePath, path);
  EXPECT_EQ(frame_.RunnerTimerInterval(), 300);

  // Sets the interval by hand so it is clear the next append leaves settings alone.
  engine_.timerInterval = 1000;
  ui_.openFileAnswers.push_back(path);
  Command(kIdFileAppendOpen);
  EXPECT_EQ(RowNames(), (Names{"x", "x"}));
  EXPECT_EQ(engine_.timerInterval, 1000) << "appending keeps the settings";
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(MainFrameTest, TitleNamesTheTargetAndWhetherCodesRunOnIt) {
  struct Case {
    bool attach;
    std::string dedicatedExe;
    std::string title;
  };
  // The title names a target only when attached, and adds the suffix only when dedicatedExe is set
  // and differs from the attached exe.
  const Case cases[] = {
      {false, "", "Tavrel"},
      {false, "GAME.EXE", "Tavrel"},
      {true, "", "Tavrel - GAME.EXE"},
      {true, "GAME.EXE", "Tavrel - GAME.EXE"},
      {true, "OTHER.EXE", "Tavrel - GAME.EXE 非専用"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    engine_.Detach();
    if (c.attach) Attach();
    engine_.dedicatedExe = c.dedicatedExe;
    engine_.CheckDedicated(false);
    View().UpdateTitle();
    EXPECT_EQ(Title(), c.title);
  }
}

// A native program loaded above 4 GiB: its base shows in the status bar
// while it is the target, and the title stays as it is.
TEST_F(MainFrameTest, StatusBarShowsTheBaseOfATargetLoadedAboveFourGiB) {
  // A base above 4 GiB for the fake game's window.
  game_.windowBase = 0x5581A0C00000;
  ChooseInProcessSelection(kGamePid, "game.exe");
  Command(kIdProcessSelect);
  EXPECT_EQ(StatusPanes(), "ﾚﾃﾞｨ|基準 0x5581A0C00000|ｶﾅ|CAP|NUM|SCRL");
  EXPECT_EQ(Title(), "Tavrel - GAME.EXE");

  game_.alive = false;
  // A 20 ms tick lets the runner notice the dead target within the 2000 ms wait, after which it
  // detaches and the base pane goes.
  frame_.RestartRunnerTimer(20);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Title() == "Tavrel"; }, 2000));
  EXPECT_EQ(StatusPanes(), "ﾚﾃﾞｨ|ｶﾅ|CAP|NUM|SCRL");

  // low.exe keeps whatever base AddProcess gives it, and attaching to it adds no base pane.
  services_.AddProcess(kGamePid + 1, "low.exe");
  ASSERT_TRUE(engine_.Attach(kGamePid + 1, "LOW.EXE"));
  View().UpdateTitle();
  EXPECT_EQ(StatusPanes(), "ﾚﾃﾞｨ|ｶﾅ|CAP|NUM|SCRL");
}

// The items a menu shows enabled when it opens, by command id.
std::vector<int> EnabledItems(QMenu* menu) {
  // Separators are skipped; an action with no data set would report 0.
  std::vector<int> enabled;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator() && action->isEnabled()) enabled.push_back(action->data().toInt());
  }
  return enabled;
}

class MenuEnablingTest : public MainFrameTest {
 protected:
  // Tags each action with its own id so EnabledItems can report ids, and shows the frame so its
  // menus can pop up.
  void SetUp() override {
    MainFrameTest::SetUp();
    for (int id : {kIdCodeRun, kIdCodeAdd, kIdCodeEdit, kIdEditCopy, kIdEditPaste, kIdEditCut,
                   kIdCodeDelete, kIdCodeMoveUp, kIdCodeMoveDown, kIdCodeSettings, kIdProcessSelect,
                   kIdSearch, kIdMemoryEditor, kIdPointerScan}) {
      frame_.Action(id)->setData(id);
    }
    frame_.show();
  }
  std::vector<int> Open(QMenu* menu) {
    // Pops the menu up so the enabled states the menu settles on when it opens can be read, then
    // hides it again.
    menu->popup(frame_.geometry().center());
    std::vector<int> enabled = EnabledItems(menu);
    menu->hide();
    return enabled;
  }
};

TEST_F(MenuEnablingTest, CodeMenuFollowsTheSelectionAndTheClipboard) {
  SetCodes({"a", "b"});
  // Without a selection only Add and Settings are enabled in the menu.
  EXPECT_EQ(Open(frame_.CodeMenu()), (std::vector<int>{kIdCodeAdd, kIdCodeSettings}));
  EXPECT_TRUE(frame_.Action(kIdCodeRun)->isEnabled()) << "toolbar and keys stay available";

  View().SelectRow(1);
  EXPECT_EQ(Open(frame_.CodeMenu()),
            (std::vector<int>{kIdCodeRun, kIdCodeAdd, kIdCodeEdit, kIdEditCopy, kIdEditCut,
                              kIdCodeDelete, kIdCodeMoveUp, kIdCodeMoveDown, kIdCodeSettings}));
  Command(kIdEditCopy);
  // With something copied, Paste joins the nine items enabled above, making ten.
  EXPECT_EQ(Open(frame_.CodeMenu()).size(), 10u);
}

TEST_F(MenuEnablingTest, ContextMenuIsTheCodeMenuWithTheSameRules) {
  SetCodes({"a"});
  List()->setFocus();
  // Centre of cell (0, 1) in viewport coordinates; the event also carries it mapped to screen
  // coordinates.
  QPoint inside = List()->visualItemRect(List()->item(0, 1)).center();
  QContextMenuEvent request(QContextMenuEvent::Mouse, inside,
                            List()->viewport()->mapToGlobal(inside));
  QApplication::sendEvent(List()->viewport(), &request);
  ASSERT_TRUE(frame_.CodeMenu()->isVisible());
  EXPECT_EQ(EnabledItems(frame_.CodeMenu()), (std::vector<int>{kIdCodeAdd, kIdCodeSettings}));
  frame_.CodeMenu()->hide();
}

TEST_F(MenuEnablingTest, MemoryMenuNeedsATarget) {
  // Without a target only process selection is offered.
  EXPECT_EQ(Open(frame_.MemoryMenu()), (std::vector<int>{kIdProcessSelect}));
  Attach();
  EXPECT_EQ(Open(frame_.MemoryMenu()),
            (std::vector<int>{kIdProcessSelect, kIdSearch, kIdMemoryEditor, kIdPointerScan}));
}

TEST_F(MainFrameTest, AcceleratorsReachTheCommandsWhileTheWindowIsActive) {
  frame_.show();
  // Accelerators only fire while the frame is the active window.
  QApplication::setActiveWindow(&frame_);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame_));
  SetCodes({"a", "b", "c"});
  List()->setFocus();
  View().SelectRow(0);
  // Ctrl+Down moves a down: b, a, c with row 1 selected.
  QTest::keyClick(List(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(CodeNames(), (Names{"b", "a", "c"}));
  QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
  // The copy of a is pasted before the selected row 1: b, a, a, c.
  QTest::keyClick(List(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(CodeNames(), (Names{"b", "a", "a", "c"}));
  // Delete removes the selected pasted row, Ctrl+Up lifts the a now at row 1 to the top, giving a,
  // b, c.
  QTest::keyClick(List(), Qt::Key_Delete);
  QTest::keyClick(List(), Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(CodeNames(), (Names{"a", "b", "c"}));
  // Cuts the a that Ctrl+Up left selected at row 0.
  QTest::keyClick(List(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(CodeNames(), (Names{"b", "c"}));

  // No file is open, so Ctrl+S opens the save dialog.
  QTest::keyClick(List(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(ui_.saveRequests.size(), 1u) << "Ctrl+S";

  // The keys that open a dialog: which one came up.
  for (const auto& [key, dialogClass] :
       std::vector<std::pair<Qt::Key, std::string>>{{Qt::Key_A, "CCodeEditDlg"},
                                                    {Qt::Key_E, "CCodeEditDlg"},
                                                    {Qt::Key_P, "CProcessSelectDlg"}}) {
    // A previous dialog can leave another window active, so the frame is made active again before
    // each key.
    QApplication::setActiveWindow(&frame_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame_));
    std::string opened;
    // Queued at zero delay so it runs inside the modal dialog's event loop, records which dialog
    // class came up and closes it, letting keyClick return.
    QTimer::singleShot(0, [&] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        opened = dialog->metaObject()->className();
        dialog->close();
      }
    });
    QTest::keyClick(List(), key, Qt::ControlModifier);
    EXPECT_EQ(opened, dialogClass);
  }
}

TEST_F(MainFrameTest, ProcessSelectionAttachesAndHandsTheHandleOver) {
  ChooseInProcessSelection(kGamePid, "game.exe");
  Command(kIdProcessSelect);
  EXPECT_EQ(engine_.attachedPid, kGamePid);
  EXPECT_EQ(engine_.attachedExe, "GAME.EXE");
  // The memory editor's state gets the same process handle as the engine.
  EXPECT_EQ(memEditState_.ProcessHandle(), engine_.ProcessHandle());
  EXPECT_EQ(Title(), "Tavrel - GAME.EXE");
}

TEST_F(MainFrameTest, AddSuspendsTheRunnerWhileTheEditorIsOpen) {
  SetCodes({"a"});
  bool suspended = false;
  // Runs while the code editor is modal: records the suspension, then closes the editor without
  // accepting.
  QTimer::singleShot(0, [&] {
    suspended = engine_.runnerSuspended;
    if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
  });
  Command(kIdCodeAdd);
  EXPECT_TRUE(suspended);
  // Closing the editor lifts the suspension, and a declined add leaves the codes unchanged.
  EXPECT_FALSE(engine_.runnerSuspended);
  EXPECT_EQ(CodeNames(), (Names{"a"}));
}

TEST_F(MainFrameTest, AcceptedCodeSettingsRestartTheTimerAndTheDelay) {
  Attach();
  engine_.timerInterval = 250;
  engine_.delayElapsed = 5000;
  engine_.dedicatedExe = "GAME.EXE";
  // Accepts the settings dialog without changing anything.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->accept();
  });
  Command(kIdCodeSettings);
  EXPECT_EQ(frame_.RunnerTimerInterval(), 250);
  EXPECT_EQ(engine_.delayElapsed, 0u);
  // GAME.EXE matches the attached exe, so the match flag is 1 and no message is shown.
  EXPECT_EQ(engine_.dedicatedMatch, 1);
  EXPECT_EQ(Title(), "Tavrel - GAME.EXE");
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(MainFrameTest, TimerRunsTheCheckedTimerCodes) {
  Attach();
  View().UpdateTitle();
  // No start delay, so timer codes run from the first tick.
  engine_.startDelay = 0;
  SetCodes({"a", "b"});
  SetRowChecked(1, false);
  frame_.RestartRunnerTimer(20);
  // A counter of at least 2 means at least two ticks ran code a; the unchecked code b never ran.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Counter(0) >= 2; }, 2000));
  EXPECT_EQ(Counter(1), 0);
  EXPECT_EQ(Cell(0, CCodeListView::kColumnStatus), "実行中");

  game_.alive = false;
  // After the target dies the runner detaches, the title drops the exe name and the status cell is
  // cleared.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Title() == "Tavrel"; }, 2000));
  EXPECT_EQ(Cell(0, CCodeListView::kColumnStatus), "");
}

// Stands in for the memory editor's frame, which may refuse to close.
class CClosableWindow : public QWidget {
 public:
  bool refuse = false;

 protected:
  // Ignoring the close event keeps the window open, as a memory editor refusing to close would.
  void closeEvent(QCloseEvent* event) override {
    if (refuse) {
      event->ignore();
    } else {
      QWidget::closeEvent(event);
    }
  }
};

TEST_F(MainFrameTest, ClosingAsksAVisibleMemoryEditorFirst) {
  CClosableWindow memEdit;
  frame_.SetMemEditFrame(&memEdit);
  frame_.show();
  Attach();
  Command(kIdMemoryEditor);
  ASSERT_TRUE(memEdit.isVisible());

  memEdit.refuse = true;
  // Exit asks the visible memory editor first; when it refuses, both windows stay open.
  Command(kIdAppExit);
  EXPECT_TRUE(frame_.isVisible());
  EXPECT_TRUE(memEdit.isVisible());

  memEdit.refuse = false;
  // Once the editor agrees, both windows close.
  Command(kIdAppExit);
  EXPECT_FALSE(frame_.isVisible());
  EXPECT_FALSE(memEdit.isVisible());
}

// A memory editor frame that records the go-to requests it gets.
class CGotoRecordingFrame : public QWidget, public CMemEditFrameLink {
 public:
  // Keeps each go-to address with its flags so the test can compare them.
  void OnMemEditGoto(TargetAddress address, int flags) override {
    gotos.push_back({address, flags});
  }
  // Status updates are not needed by these tests.
  void OnMemEditStatus(int, const QString&) override {}
  std::vector<std::pair<TargetAddress, int>> gotos;
};

TEST_F(MainFrameTest, SearchCommandMakesTheWindowOnceAndItsHitsOpenTheMemoryEditor) {
  CGotoRecordingFrame memEdit;
  frame_.SetMemEditFrame(&memEdit);
  frame_.show();
  Attach();
  // No search window exists until the command first asks for one.
  EXPECT_EQ(View().SearchDlg(), nullptr);
  Command(kIdSearch);
  CSearchDlg* search = View().SearchDlg();
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(search->isVisible());
  search->close();
  EXPECT_FALSE(search->isVisible());
  Command(kIdSearch);
  // Reopening brings back the same window rather than building a new one.
  EXPECT_EQ(View().SearchDlg(), search);
  EXPECT_TRUE(search->isVisible());

  // A search hit at this address shows the memory editor, sends it one go-to with foreground and
  // activate-view flags, and logs one jump from search.
  search->openAt(0x00401234);
  EXPECT_EQ(memEdit.gotos, (std::vector<std::pair<TargetAddress, int>>{
                               {0x00401234, kGotoForeground | kGotoActivateView}}));
  EXPECT_TRUE(memEdit.isVisible());
  ASSERT_EQ(memEditState_.jumpLog.size(), 1u);
  EXPECT_EQ(memEditState_.jumpLog[0].address, 0x00401234u);
  EXPECT_EQ(memEditState_.jumpLog[0].status, kJumpAfter);
  EXPECT_EQ(memEditState_.jumpLog[0].kind, kJumpFromSearch);
}

TEST_F(MainFrameTest, ReadMeOpensTheGuideInTheProgramFolder) {
  Command(kIdReadMe);
  // The guide's path is built from the program folder, and the program folder also becomes the
  // working directory.
  EXPECT_EQ(ui_.openedDocuments, (Names{ProgramFolder() + "/Read Me.txt"}));
  EXPECT_EQ(std::filesystem::current_path().string(), ProgramFolder());
}

}  // namespace
