// SPDX-License-Identifier: GPL-3.0-or-later
// The search window on a real child process whose float and double move at
// each step: a snapshot and "増えた" / "減った" find each, a rewrite puts a
// new value in, and the child's memory, read from outside, holds it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>
#include <QTableWidget>
#include <chrono>
#include <thread>

#include "process/process_services.h"
#include "search/ui/search_dlg.h"
#include "search/ui/value_input_dlg.h"
#include "tests/editor/ui/editor_ui_fixture.h"
#include "tests/support/target_process.h"

namespace {

// The snapshot covers one page from the float, so the dialog reports "4096 byte記憶しました。".
constexpr uint32_t kPage = 4096;
// These are indexes into the width list 8bit, 16bit, 32bit, 64bit, so 2 is 32bit and 3 is 64bit.
constexpr int kWidth32Index = 2;
constexpr int kWidth64Index = 3;
// These are indexes into the no-value condition list "前回と同じ", "違う", "増えた", "減った", so 2 is "増えた"
// and 3 is "減った".
constexpr int kIncreasedIndex = 2;
constexpr int kDecreasedIndex = 3;

using Texts = std::vector<std::string>;

// Gives eight upper-case, zero-padded hex digits, the form the range fields and the address column
// use; for example 0x401000 becomes "00401000".
std::string Hex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

class SearchDlgRealProcessTest : public ModalUiTest {
 protected:
  // A second handle, opened apart from the engine's, lets the test confirm that a rewrite really
  // reached the child and is not only echoed by the engine.
  SearchDlgRealProcessTest() {
    EXPECT_TRUE(child.Ready());
    EXPECT_TRUE(engine.Attach(child.Pid(), "TEST_TARGET"));
    floats = child.Address("floats");
    outside = services->OpenProcess(child.Pid());
  }

  // A failed read records a test failure and returns a zero-initialised T.
  template <typename T>
  T FromOutside(uint32_t address) const {
    T value{};
    EXPECT_TRUE(outside->Read(address, &value, sizeof value));
    return value;
  }
  // Asks the child to move its values and waits until the float has moved.
  void Step() {
    // Polls for up to about two seconds in 1 ms sleeps. Only the float is watched, so the double's
    // new value is read after the float has already moved.
    const float before = FromOutside<float>(floats);
    ASSERT_TRUE(child.Send("step"));
    for (int tries = 0; tries < 2000 && FromOutside<float>(floats) == before; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(FromOutside<float>(floats), before);
  }
  // A first search without a value, against the snapshot.
  void SearchChanged(int width, int condition) {
    // Reset comes first because a previous search locks the width and format lists, which stay
    // fixed until reset or snapshot. Reset keeps the snapshot, so the later 64-bit search still
    // compares against it.
    Click(dlg.get(), CSearchDlg::kIdReset);
    Control<QComboBox>(dlg.get(), CSearchDlg::kIdWidth)->setCurrentIndex(width);
    Control<QComboBox>(dlg.get(), CSearchDlg::kIdFormat)->setCurrentIndex(kFormatFloat);
    Control<QComboBox>(dlg.get(), CSearchDlg::kIdCondition)->setCurrentIndex(condition);
    Click(dlg.get(), CSearchDlg::kIdSearch);
  }
  // Reads every cell as text, in column order: address, recorded value, current value.
  std::vector<Texts> Rows() const {
    std::vector<Texts> rows;
    QTableWidget* list = dlg->HitList();
    for (int row = 0; row < list->rowCount(); ++row) {
      Texts cells;
      for (int column = 0; column < CSearchDlg::kColumnCount; ++column) {
        cells.push_back(list->item(row, column)->text().toStdString());
      }
      rows.push_back(cells);
    }
    return rows;
  }
  void RewriteSelectedHit(const std::string& text) {
    // A row must be selected, because the hit commands act only on a selection. The modal handler
    // is registered before the action fires, since the input dialog blocks inside the trigger.
    dlg->HitList()->selectRow(0);
    WhenModalOpens([text](QDialog* input) {
      SetText(input, CValueInputDlg::kIdInput, text);
      Click(input, CValueInputDlg::kIdOk);
    });
    // Menu actions carry their command id as the object name.
    for (QAction* action : dlg->HitMenu()->actions()) {
      if (action->objectName() == QString::number(CSearchDlg::kCmdRewrite)) action->trigger();
    }
  }

  CTargetProcess child;
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CCodeEngine engine{*services, ui};
  std::shared_ptr<CProcessHandle> outside;
  std::unique_ptr<CSearchDlg> dlg = std::make_unique<CSearchDlg>(engine);
  uint32_t floats = 0;
};

TEST_F(SearchDlgRealProcessTest, AMovingFloatAndDoubleAreFoundRewrittenAndReadBackFromOutside) {
  ASSERT_NE(floats, 0u);
  ASSERT_TRUE(outside);
  dlg->show();
  // The range is one page starting at the float, which holds the float at its start and the double
  // 8 bytes later.
  SetText(dlg.get(), CSearchDlg::kIdStart, Hex8(floats));
  SetText(dlg.get(), CSearchDlg::kIdEnd, Hex8(floats + kPage));
  Click(dlg.get(), CSearchDlg::kIdSnapshot);
  EXPECT_EQ(ui.messages, Texts{"4096 byte記憶しました。"});
  Step();

  SearchChanged(kWidth32Index, kIncreasedIndex);
  EXPECT_EQ(ui.messages.back(), "1件ヒットしました。");
  // The recorded column keeps the snapshot value 1.5, while the value column shows the float after
  // the step.
  EXPECT_EQ(Rows(), (std::vector<Texts>{{Hex8(floats), "1.5", "1.75"}}));
  RewriteSelectedHit("42.5");
  EXPECT_EQ(FromOutside<float>(floats), 42.5f);
  EXPECT_EQ(Rows(), (std::vector<Texts>{{Hex8(floats), "1.5", "42.5"}}));

  // Here the snapshot double 1000.25 fell to 999.75, so only it matches "減った" at 64 bits.
  SearchChanged(kWidth64Index, kDecreasedIndex);
  EXPECT_EQ(ui.messages.back(), "1件ヒットしました。");
  EXPECT_EQ(Rows(), (std::vector<Texts>{{Hex8(floats + 8), "1000.25", "999.75"}}));
  RewriteSelectedHit("-0.125");
  EXPECT_EQ(FromOutside<double>(floats + 8), -0.125);

  // The child goes on from the values written.
  Step();
  // The child adds 0.25 to the float and subtracts 0.5 from the double at each step: 42.5 becomes
  // 42.75, and -0.125 becomes -0.625.
  EXPECT_EQ(FromOutside<float>(floats), 42.75f);
  EXPECT_EQ(FromOutside<double>(floats + 8), -0.625);
}

}  // namespace
