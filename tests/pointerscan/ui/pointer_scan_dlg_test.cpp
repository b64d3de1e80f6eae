// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer search window as a user drives it against a game whose hit
// points sit in heap objects that move on every start: open it from the
// memory menu, search from the hit points' address, restart the game and
// search again from their new address, make a code of the chain the game
// really uses, restart once more, and watch the code pin the hit points.
#include "pointerscan/ui/pointer_scan_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "engine/code_engine.h"
#include "memedit/mem_edit_state.h"
#include "memedit/ui/mem_edit_frm.h"
#include "pointerscan/ui/chain_code_dlg.h"
#include "pointerscan/ui/pointer_scan_ids.h"
#include "process/process_services.h"
#include "shell/ui/code_list_view.h"
#include "shell/ui/main_frame.h"
#include "shell/ui/resource_ids.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/target_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/ui/pinned_value.h"
#include "tests/support/ui/process_selection.h"

namespace {

constexpr uint32_t kImageBase = 0x400000;
constexpr int32_t kPinnedHp = 999;

class CChainGame : public CTargetProcess {
 public:
  explicit CChainGame(std::vector<std::string> args = {})
      : CTargetProcess({}, args, TAVREL_CHAIN_GAME_PATH) {}
};

// Finds the child whose object name is the decimal id; findChild gives null when there is none or
// its type differs.
template <typename Widget>
Widget* Control(QWidget& parent, int id) {
  return parent.findChild<Widget*>(QString::number(id));
}

// Eight uppercase hex digits with leading zeros, for example 0x4A10 gives "00004A10"; used both
// for typing addresses and for matching the address column.
QString Hex8(uint32_t value) {
  return QString::asprintf("%08X", value);
}

// How many descriptors of this process are open on the memory of process pid.
int OpenMemoryFiles(uint32_t pid) {
  // The error_code form of read_symlink returns an empty path for a descriptor that has vanished
  // instead of throwing, so such entries just do not match.
  const std::filesystem::path memory = "/proc/" + std::to_string(pid) + "/mem";
  int count = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(fd.path(), error) == memory) ++count;
  }
  return count;
}

// The row of the chain the game follows: g_world → +0x18 → +0x30 → +0x24.
int TrueChainRow(const QTableWidget& list, const CChainGame& game) {
  // Both the base text and the offsets text must match. The base is the static pointer's distance
  // from the image in uppercase hex.
  const QString base = QString::asprintf("CHAIN_GAME+0x%X", game.Address("world") - kImageBase);
  for (int row = 0; row < list.rowCount(); ++row) {
    if (list.item(row, CPointerScanDlg::kColumnBase)->text() == base &&
        list.item(row, CPointerScanDlg::kColumnOffsets)->text() == "0x18, 0x30, 0x24") {
      return row;
    }
  }
  return -1;
}

class PointerScanDlgTest : public ::testing::Test {
 protected:
  // The frame is shown, so its actions and the windows it opens can be driven with QTest.
  PointerScanDlgTest() : engine(*services, ui), frame(engine, memEditState) { frame.show(); }

  void AttachTo(const CChainGame& game) {
    ChooseInProcessSelection(game.Pid(), "chain_game");
    frame.Action(kIdProcessSelect)->trigger();
    // The attachment must have reached the engine before the test goes on.
    ASSERT_EQ(engine.attachedPid, game.Pid());
  }

  // Dereferenced unchecked, so it is used only after the pointer search action has opened the
  // window.
  CPointerScanDlg& Dialog() { return *frame.View().PointerScanDlg(); }

  void Press(int id) {
    QTest::mouseClick(Control<QPushButton>(Dialog(), id), Qt::LeftButton);
    // Waits up to 30 s for the scan or rescan to finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog().Busy(); }, 30000));
  }

  // Chains of up to three pointers with offsets up to 0x40: few enough
  // that the list shows them all.
  void NarrowTheScan() {
    Control<QSpinBox>(Dialog(), CPointerScanDlg::kIdDepth)->setValue(3);
    auto* maxOffset = Control<QLineEdit>(Dialog(), CPointerScanDlg::kIdMaxOffset);
    // Cleared first, so the typed text replaces what the field held.
    maxOffset->clear();
    QTest::keyClicks(maxOffset, "100");
  }

  // Opens the window from the memory menu and scans narrowly from address.
  void ScanFrom(uint32_t address) {
    frame.Action(kIdPointerScan)->trigger();
    TypeAddress(address);
    NarrowTheScan();
    Press(CPointerScanDlg::kIdScan);
  }

  void TypeAddress(uint32_t address) {
    auto* edit = Control<QLineEdit>(Dialog(), CPointerScanDlg::kIdAddress);
    edit->clear();
    QTest::keyClicks(edit, Hex8(address));
  }

  // Declared before engine and frame because members are built in declaration order and the
  // constructor hands these to them.
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CMemEditState memEditState;
  CCodeEngine engine;
  CMainFrame frame;
};

TEST_F(PointerScanDlgTest, ScanRescanAfterRestartAndAMadeCodePinsTheValue) {
  // Keeps the first scan's count after the first game has ended at the close of the block.
  size_t found = 0;
  {
    CChainGame game;
    ASSERT_TRUE(game.Ready());
    AttachTo(game);
    frame.Action(kIdPointerScan)->trigger();
    ASSERT_TRUE(frame.View().PointerScanDlg());
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(Dialog().windowTitle(), "ポインタ検索");
    TypeAddress(game.Address("hp"));
    NarrowTheScan();
    Press(CPointerScanDlg::kIdScan);
    EXPECT_EQ(Dialog().Progress()->value(), 100);
    found = Dialog().Chains().chains.size();
    EXPECT_EQ(Dialog().Status()->text(), QString::number(found) + "件のチェーンが見つかりました。");
    const QTableWidget& list = *Dialog().ChainList();
    const int row = TrueChainRow(list, game);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list.item(row, CPointerScanDlg::kColumnAddress)->text(), Hex8(game.Address("hp")));
    // The value column shows the hit points read from the game: 100 in a fresh start.
    EXPECT_EQ(list.item(row, CPointerScanDlg::kColumnValue)->text(), "100");

    // Shown in the memory editor, with a jump log entry of its own.
    Dialog().ChainList()->setCurrentCell(row, 0);
    Dialog().UpdateChainMenu();
    Dialog()
        .ChainMenu()
        ->findChild<QAction*>(QString::number(CPointerScanDlg::kCmdShowInMemEdit))
        ->trigger();
    ASSERT_FALSE(memEditState.jumpLog.empty());
    EXPECT_EQ(memEditState.jumpLog.back().address, game.Address("hp"));
    EXPECT_EQ(memEditState.jumpLog.back().kind, kJumpFromPointerScan);
    EXPECT_EQ(JumpKindText(kJumpFromPointerScan), std::string("ポインタ検索から"));
  }

  CChainGame restarted;
  ASSERT_TRUE(restarted.Ready());
  AttachTo(restarted);
  // The window from the first game is still open; only the address changes before the rescan.
  TypeAddress(restarted.Address("hp"));
  Press(CPointerScanDlg::kIdRescan);
  const size_t kept = Dialog().Chains().chains.size();
  EXPECT_LT(kept * 2, found) << "most chains do not hold after a restart";
  const int row = TrueChainRow(*Dialog().ChainList(), restarted);
  ASSERT_GE(row, 0);

  // Make a code of it: a timer code that writes 999 at 32 bits.
  Dialog().ChainList()->setCurrentCell(row, 0);
  Dialog().UpdateChainMenu();
  QAction* make =
      Dialog().ChainMenu()->findChild<QAction*>(QString::number(CPointerScanDlg::kCmdMakeCode));
  ASSERT_TRUE(make->isEnabled()) << make->text().toStdString();
  // The expected name: the base, then each offset after an arrow.
  const QString chainName = QString::asprintf("CHAIN_GAME+0x%X→+0x18→+0x30→+0x24",
                                              restarted.Address("world") - kImageBase);
  // The chain code window is modal, so trigger() below does not return until it closes. This
  // zero-delay timer runs inside its event loop, types the value and presses Return. A failed
  // ASSERT here leaves only the lambda.
  QTimer::singleShot(0, [chainName] {
    auto* dialog = qobject_cast<CChainCodeDlg*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(Control<QLineEdit>(*dialog, CChainCodeDlg::kIdName)->text().toStdString(),
              chainName.toStdString())
        << "the whole chain names the code";
    auto* value = Control<QLineEdit>(*dialog, CChainCodeDlg::kIdValue);
    EXPECT_EQ(dialog->focusWidget(), value) << "the focus is where the user types";
    QTest::keyClicks(value, QString::number(kPinnedHp));
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  make->trigger();
  ASSERT_EQ(engine.codes.size(), 1u);
  EXPECT_EQ(engine.codes[0]->activation, kActivationTimer);
  EXPECT_EQ(frame.View().CodeList()->rowCount(), 1);

  // A third start: the code, checked in the list, pins the hit points that
  // the game takes one off every 100 ms.
  CChainGame third({"--tick"});
  ASSERT_TRUE(third.Ready());
  AttachTo(third);
  // No start delay and a 20 ms runner, so the code starts writing as soon as it is checked.
  engine.startDelay = 0;
  frame.RestartRunnerTimer(20);
  frame.View().CodeList()->item(0, 0)->setCheckState(Qt::Checked);
  std::shared_ptr<CProcessHandle> outside = services->OpenProcess(third.Pid());
  ExpectPinned(*outside, third.Address("hp"), third.Address("ticks"), kPinnedHp);
  // The whole run must have shown no message.
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PointerScanDlgTest, RowsInViewFollowTheGameAndTheListSaysWhenItHasEnded) {
  CChainGame game({"--tick"});
  ASSERT_TRUE(game.Ready());
  AttachTo(game);
  ScanFrom(game.Address("hp"));
  QTableWidget& list = *Dialog().ChainList();
  const int row = TrueChainRow(list, game);
  ASSERT_GE(row, 0);
  // Lets the layout settle so that scrolling puts the row in view; only rows in view are
  // refreshed.
  QApplication::processEvents();
  list.scrollToItem(list.item(row, 0), QAbstractItemView::PositionAtTop);
  const QString first = list.item(row, CPointerScanDlg::kColumnValue)->text();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return list.item(row, CPointerScanDlg::kColumnValue)->text() != first; }, 3000))
      << "the hit points fall, and the row shows it";
  // While the game runs, the heap object stays put, so the address does not change.
  EXPECT_EQ(list.item(row, CPointerScanDlg::kColumnAddress)->text(), Hex8(game.Address("hp")));

  ASSERT_TRUE(game.ExitAndWaitForZombie());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return Dialog().Status()->text() == QStringLiteral("プロセスが終了しました。"); },
      3000));
  // Once the game has ended, the address and value cells are emptied but each chain's text stays.
  EXPECT_EQ(list.item(row, CPointerScanDlg::kColumnAddress)->text(), "");
  EXPECT_EQ(list.item(row, CPointerScanDlg::kColumnValue)->text(), "");
  EXPECT_EQ(list.item(row, CPointerScanDlg::kColumnOffsets)->text(), "0x18, 0x30, 0x24")
      << "the chains stay";
}

// The search, the memory editor and the pointer search all looked into the
// first game; once another is attached, none of them holds its memory open,
// nor the second's once that has ended.
TEST_F(PointerScanDlgTest, EveryWindowLetsGoOfATargetWhenTheAttachmentChangesOrEnds) {
  CMemEditFrm memEdit(memEditState, ui);
  // memEdit is local and the frame outlives it, so it is unregistered again at the end.
  frame.SetMemEditFrame(&memEdit);
  CChainGame first;
  CChainGame second;
  ASSERT_TRUE(first.Ready() && second.Ready());
  AttachTo(first);
  // The search, the memory editor and the pointer search all look into the first game before the
  // switch.
  frame.Action(kIdSearch)->trigger();
  frame.Action(kIdMemoryEditor)->trigger();
  ScanFrom(first.Address("hp"));
  ASSERT_GT(Dialog().ChainList()->rowCount(), 0);
  EXPECT_GT(OpenMemoryFiles(first.Pid()), 0);

  AttachTo(second);
  // Allows up to 3 s for every window to close its handle on the first game after the switch.
  EXPECT_TRUE(QTest::qWaitFor([&] { return OpenMemoryFiles(first.Pid()) == 0; }, 3000))
      << OpenMemoryFiles(first.Pid()) << " still open";
  EXPECT_GT(OpenMemoryFiles(second.Pid()), 0);

  ASSERT_TRUE(second.ExitAndWaitForZombie());
  // Allows up to 5 s for the handles on the second game to close once it has ended.
  EXPECT_TRUE(QTest::qWaitFor([&] { return OpenMemoryFiles(second.Pid()) == 0; }, 5000))
      << OpenMemoryFiles(second.Pid()) << " still open";
  frame.SetMemEditFrame(nullptr);
}

TEST_F(PointerScanDlgTest, SavesAndOpensChainFilesAndRefusesDamagedOnes) {
  CChainGame game;
  ASSERT_TRUE(game.Ready());
  AttachTo(game);
  ScanFrom(game.Address("hp"));
  const ChainSet scanned = Dialog().Chains();

  CTempFolder folder("tavrel-ptr-ui");
  // The answer has no extension, and the file is looked for as hp.ptr, so the save adds it.
  ui.saveFileAnswers.push_back(folder.PathOf("hp"));
  Press(CPointerScanDlg::kIdSave);
  const std::vector<uint8_t> bytes = FileBytes(folder.PathOf("hp.ptr"));
  ASSERT_FALSE(bytes.empty());

  std::vector<uint8_t> damaged = bytes;
  // Without its last byte the file is truncated and must be refused.
  damaged.pop_back();
  WriteFileBytes(folder.PathOf("bad.ptr"), damaged);
  ui.openFileAnswers.push_back(folder.PathOf("bad.ptr"));
  Press(CPointerScanDlg::kIdOpen);
  // Exactly one message: the refusal.
  EXPECT_EQ(ui.messages, std::vector<std::string>{"ファイル読み込みに失敗しました"});
  EXPECT_EQ(Dialog().Chains(), scanned) << "a refused file changes nothing";

  ui.openFileAnswers.push_back(folder.PathOf("hp.ptr"));
  Press(CPointerScanDlg::kIdOpen);
  EXPECT_EQ(Dialog().Chains(), scanned);
  EXPECT_GE(TrueChainRow(*Dialog().ChainList(), game), 0);
}

TEST_F(PointerScanDlgTest, CancelStopsAScanAndChangesNothing) {
  // Unlike ScanFrom, the depth and offset are left at the window's defaults.
  CChainGame game({"--bulk", "64"});
  ASSERT_TRUE(game.Ready());
  AttachTo(game);
  frame.Action(kIdPointerScan)->trigger();
  TypeAddress(game.Address("probe"));
  // Clicked directly rather than through Press, which would wait for the scan to finish.
  QTest::mouseClick(Control<QPushButton>(Dialog(), CPointerScanDlg::kIdScan), Qt::LeftButton);
  EXPECT_TRUE(Dialog().Busy());
  EXPECT_FALSE(Control<QPushButton>(Dialog(), CPointerScanDlg::kIdScan)->isEnabled());
  QTest::mouseClick(Control<QPushButton>(Dialog(), CPointerScanDlg::kIdCancel), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog().Busy(); }, 30000));
  EXPECT_EQ(Dialog().Status()->text(), "中止しました。");
  // After the cancel there are no chains, and Scan can be pressed again.
  EXPECT_TRUE(Dialog().Chains().chains.empty());
  EXPECT_TRUE(Control<QPushButton>(Dialog(), CPointerScanDlg::kIdScan)->isEnabled());
}

}  // namespace
