// SPDX-License-Identifier: GPL-3.0-or-later
// The code settings dialog: what it shows, the dedicated-process buttons,
// the refusal of a negative interval and the numbers it stores.
#include "editor/ui/code_settings_dlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <set>

#include "tests/editor/ui/editor_ui_fixture.h"

namespace {

// Process 7 is registered as "game.exe" so that Attach succeeds. Each Open builds a fresh dialog
// that reads the engine's current settings.
class CodeSettingsDlgTest : public EditorUiTest {
 protected:
  static constexpr uint32_t kPid = 7;
  CodeSettingsDlgTest() { services.AddProcess(kPid, "game.exe"); }

  CCodeSettingsDlg& Open() {
    dlg = std::make_unique<CCodeSettingsDlg>();
    dlg->show();
    return *dlg;
  }
  QCheckBox* Check(int id) const { return Control<QCheckBox>(dlg.get(), id); }
  std::string Shown(int id) const { return TextOf(dlg.get(), id); }

  std::unique_ptr<CCodeSettingsDlg> dlg;
};

TEST_F(CodeSettingsDlgTest, ShowsItsTextsAndGroups) {
  Open();
  EXPECT_EQ(dlg->objectName().toInt(), CCodeSettingsDlg::kTemplateId);
  std::multiset<std::string> labels;
  for (const QLabel* label : dlg->findChildren<QLabel*>())
    labels.insert(label->text().toStdString());
  // A multiset is used because "ミリ秒" labels both the interval and the delay.
  EXPECT_EQ(labels, (std::multiset<std::string>{"ミリ秒", "ミリ秒", "ステップ"}));
  const std::pair<int, const char*> texts[] = {
      {CCodeSettingsDlg::kIdCurrentProcess, "現在のプロセス"},
      {CCodeSettingsDlg::kIdRelease, "解除"},
      {CCodeSettingsDlg::kIdAutoAttach, "自動的にアタッチする"},
      {CCodeSettingsDlg::kIdStepLimitOn, "最大ステップ数を設定する"},
      {CCodeSettingsDlg::kIdOk, "OK"},
      {CCodeSettingsDlg::kIdCancel, "ｷｬﾝｾﾙ"},
  };
  for (const auto& [id, text] : texts)
    EXPECT_EQ(Control<QAbstractButton>(dlg.get(), id)->text().toStdString(), text) << id;
  const std::pair<int, const char*> groups[] = {
      {CCodeSettingsDlg::kIdCurrentProcess, "専用プロセス"},
      {CCodeSettingsDlg::kIdRelease, "専用プロセス"},
      {CCodeSettingsDlg::kIdDedicatedExe, "専用プロセス"},
      {CCodeSettingsDlg::kIdAutoAttach, "専用プロセス"},
      {CCodeSettingsDlg::kIdTimerInterval, "タイマーの間隔"},
      {CCodeSettingsDlg::kIdStartDelay, "実行開始までの時間"},
      {CCodeSettingsDlg::kIdStepLimitOn, "コード実行"},
      {CCodeSettingsDlg::kIdMaxSteps, "コード実行"},
  };
  for (const auto& [id, title] : groups) {
    // Each control's direct parent must be a group box with the given title, which pins down the
    // grouping.
    auto* group = qobject_cast<QGroupBox*>(Control<QWidget>(dlg.get(), id)->parentWidget());
    ASSERT_NE(group, nullptr) << id;
    EXPECT_EQ(group->title().toStdString(), title) << id;
  }
  // The name field is read only, so only the two buttons change the dedicated name.
  EXPECT_TRUE(Control<QLineEdit>(dlg.get(), CCodeSettingsDlg::kIdDedicatedExe)->isReadOnly());
  EXPECT_TRUE(Control<QPushButton>(dlg.get(), CCodeSettingsDlg::kIdOk)->isDefault());
}

TEST_F(CodeSettingsDlgTest, ShowsTheSettingsAndKeepsTheStepCountWhenTheLimitIsOff) {
  engine.maxSteps = 500;
  Open();
  EXPECT_EQ(dlg->windowTitle().toStdString(), "コードの設定");
  EXPECT_EQ(Shown(CCodeSettingsDlg::kIdTimerInterval), "1000");
  EXPECT_EQ(Shown(CCodeSettingsDlg::kIdStartDelay), "3000");
  EXPECT_EQ(Shown(CCodeSettingsDlg::kIdDedicatedExe), "");
  EXPECT_TRUE(Check(CCodeSettingsDlg::kIdStepLimitOn)->isChecked());
  Check(CCodeSettingsDlg::kIdStepLimitOn)->setChecked(false);
  // With the limit off, the typed 9 is not stored. Reopening shows 500 again, and the field stays
  // enabled even though its box is unchecked.
  SetText(dlg.get(), CCodeSettingsDlg::kIdMaxSteps, "9");
  Click(dlg.get(), CCodeSettingsDlg::kIdOk);
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_FALSE(engine.stepLimitOn);
  EXPECT_EQ(engine.maxSteps, 500u);

  Open();
  EXPECT_FALSE(Check(CCodeSettingsDlg::kIdStepLimitOn)->isChecked());
  EXPECT_EQ(Shown(CCodeSettingsDlg::kIdMaxSteps), "500");
  EXPECT_TRUE(Control<QWidget>(dlg.get(), CCodeSettingsDlg::kIdMaxSteps)->isEnabled());
}

TEST_F(CodeSettingsDlgTest, OpensTypingIntoTheTimerIntervalAndEnterPressesOk) {
  Open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  auto* interval = Control<QLineEdit>(dlg.get(), CCodeSettingsDlg::kIdTimerInterval);
  ASSERT_EQ(QApplication::focusWidget(), interval);
  // The interval field opens focused with its text selected, so typing "250" replaces "1000" and
  // Return presses the default OK.
  EXPECT_EQ(interval->selectedText(), "1000");
  QTest::keyClicks(interval, "250");
  QTest::keyClick(interval, Qt::Key_Return);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_EQ(engine.timerInterval, 250);
}

TEST_F(CodeSettingsDlgTest, ANegativeIntervalIsRefusedAndZeroIsTaken) {
  Open();
  SetText(dlg.get(), CCodeSettingsDlg::kIdTimerInterval, "-1");
  SetText(dlg.get(), CCodeSettingsDlg::kIdStartDelay, "-20");
  // The negative interval shows the refusal and keeps the dialog open, and the -20 delay is not
  // stored either.
  Click(dlg.get(), CCodeSettingsDlg::kIdOk);
  EXPECT_EQ(LastMessage(), "タイマーの間隔は0以上にして下さい。");
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(engine.timerInterval, 1000);
  EXPECT_EQ(engine.startDelay, 3000);

  SetText(dlg.get(), CCodeSettingsDlg::kIdTimerInterval, "0");
  SetText(dlg.get(), CCodeSettingsDlg::kIdMaxSteps, "-4");
  // Interval 0 is taken, and the earlier -20 delay and the -4 step count are stored as 0.
  Click(dlg.get(), CCodeSettingsDlg::kIdOk);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(engine.timerInterval, 0);
  EXPECT_EQ(engine.startDelay, 0);
  EXPECT_EQ(engine.maxSteps, 0u);
}

TEST_F(CodeSettingsDlgTest, TheDedicatedProcessComesOnlyFromTheAttachedOne) {
  engine.dedicatedExe = "OLD.EXE";
  Open();
  EXPECT_EQ(Shown(CCodeSettingsDlg::kIdDedicatedExe), "OLD.EXE");
  // The current-process button clears the field while nothing is attached, and cancel keeps the
  // stored "OLD.EXE".
  Click(dlg.get(), CCodeSettingsDlg::kIdCurrentProcess);  // nothing attached
  EXPECT_EQ(Shown(CCodeSettingsDlg::kIdDedicatedExe), "");
  Click(dlg.get(), CCodeSettingsDlg::kIdCancel);
  EXPECT_EQ(engine.dedicatedExe, "OLD.EXE");

  ASSERT_TRUE(engine.Attach(kPid, "GAME.EXE"));
  Open();
  // Release clears the field. The current-process button then fills in the attached name, and OK
  // stores it with autoAttach 1 and dedicatedMatch 1, showing no message.
  Click(dlg.get(), CCodeSettingsDlg::kIdRelease);
  EXPECT_EQ(Shown(CCodeSettingsDlg::kIdDedicatedExe), "");
  Click(dlg.get(), CCodeSettingsDlg::kIdCurrentProcess);
  EXPECT_EQ(Shown(CCodeSettingsDlg::kIdDedicatedExe), "GAME.EXE");
  Check(CCodeSettingsDlg::kIdAutoAttach)->setChecked(true);
  Click(dlg.get(), CCodeSettingsDlg::kIdOk);
  EXPECT_EQ(engine.dedicatedExe, "GAME.EXE");
  EXPECT_EQ(engine.autoAttach, 1);
  EXPECT_EQ(engine.dedicatedMatch, 1);
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
