// SPDX-License-Identifier: GPL-3.0-or-later
// The search window on a target laid out as a 64-bit Windows program under
// Wine: the range list offers its image's data above 4 GiB, which fills in
// the range; a snapshot and "減った" find the gold there, listed with its
// whole address.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <chrono>
#include <thread>

#include "process/process_services.h"
#include "search/ui/search_dlg.h"
#include "tests/editor/ui/editor_ui_fixture.h"
#include "tests/support/target_process.h"

namespace {

// Positions in the width and condition lists: 2 is the 32-bit width and 3 is "減った", the same
// positions the other search tests pick.
constexpr int kWidth32Index = 2;
constexpr int kDecreasedIndex = 3;

TEST(SearchDlgWineLayoutTest, RangeChoiceFillsTheRangeAndHitsAboveFourGiBAreListedWhole) {
  CTargetProcess child("C:\\Games\\game.exe", {}, TAVREL_WINE_GAME_PATH);
  ASSERT_TRUE(child.Ready());
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CCodeEngine engine{*services, ui};
  ASSERT_TRUE(engine.Attach(child.Pid(), "GAME.EXE"));
  CSearchDlg dlg(engine);
  dlg.show();

  auto* choices = Control<QComboBox>(&dlg, CSearchDlg::kIdRangeChoice);
  const int data = choices->findText(QStringLiteral("game.exe のデータ"));
  ASSERT_GE(data, 0);
  EXPECT_GE(choices->findText(QStringLiteral("書き込めるメモリ全体")), 0);
  // Emitting activated plays the user's choice, since setCurrentIndex alone does not emit
  // activated; the choice then fills the start and end fields.
  emit choices->activated(data);
  EXPECT_EQ(Control<QLineEdit>(&dlg, CSearchDlg::kIdStart)->text(), "140003000");
  EXPECT_EQ(Control<QLineEdit>(&dlg, CSearchDlg::kIdEnd)->text(), "140004000");
  // After filling the range the list shows no entry, so the fields, not the list, hold the range.
  EXPECT_EQ(choices->currentIndex(), -1);

  auto* limit = Control<QSpinBox>(&dlg, CSearchDlg::kIdSnapshotLimit);
  // The limit is set in megabytes and handed to the engine in bytes: 64 becomes 64 << 20 =
  // 67108864.
  EXPECT_EQ(limit->value(), 8);  // MB
  limit->setValue(64);
  EXPECT_EQ(engine.search.SnapshotLimit(), uint64_t{64} << 20);
  Click(&dlg, CSearchDlg::kIdSnapshot);
  // 4096 is 0x140004000 - 0x140003000, the whole range chosen above.
  EXPECT_EQ(ui.messages, std::vector<std::string>{"4096 byte記憶しました。"});
  ASSERT_TRUE(child.Send("step"));
  std::shared_ptr<CProcessHandle> outside = services->OpenProcess(child.Pid());
  int32_t gold = 5000;
  // Polls the target from a second handle, about 1 ms apart and at most 2000 times, until the step
  // has moved gold off 5000; the search runs only after a fall is seen.
  for (int tries = 0; tries < 2000 && gold == 5000; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(outside->Read(child.Offered("gold"), &gold, sizeof gold));
  }
  Control<QComboBox>(&dlg, CSearchDlg::kIdWidth)->setCurrentIndex(kWidth32Index);
  Control<QComboBox>(&dlg, CSearchDlg::kIdCondition)->setCurrentIndex(kDecreasedIndex);
  Click(&dlg, CSearchDlg::kIdSearch);
  // The one hit is listed with all nine hex digits of an address above 4 GiB, and its value 4997
  // is 5000 after the step.
  EXPECT_EQ(ui.messages.back(), "1件ヒットしました。");
  ASSERT_EQ(dlg.HitList()->rowCount(), 1);
  EXPECT_EQ(dlg.HitList()->item(0, CSearchDlg::kColumnAddress)->text(), "140003100");
  EXPECT_EQ(dlg.HitList()->item(0, CSearchDlg::kColumnValue)->text(), "4997");
}

}  // namespace
