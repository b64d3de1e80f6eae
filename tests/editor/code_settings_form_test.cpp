// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the run settings the code settings dialog shows and writing back
// what the user typed.
#include "editor/code_settings_form.h"

#include <gtest/gtest.h>

#include "engine/code_engine.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"

namespace {

// Process 42 is registered as "game.exe" so that Attach can succeed. The engine runs over the fake
// process services and records what the UI would show.
class CodeSettingsFormTest : public ::testing::Test {
 protected:
  CodeSettingsFormTest() { services.AddProcess(kPid, "game.exe"); }

  static constexpr uint32_t kPid = 42;
  CFakeProcessServices services;
  CRecordingUiServices ui;
  CCodeEngine engine{services, ui};
};

TEST_F(CodeSettingsFormTest, ShowsTheEngineSettingsAsText) {
  engine.stepLimitOn = false;
  engine.maxSteps = 77;
  engine.dedicatedExe = "GAME.EXE";
  const CodeSettingsForm form = ReadCodeSettings(engine);
  // The engine's starting values show as 1000 for the interval and 3000 for the delay.
  EXPECT_EQ(form.timerInterval, "1000");
  EXPECT_EQ(form.startDelay, "3000");
  EXPECT_EQ(form.maxSteps, "77");
  EXPECT_FALSE(form.stepLimitOn);
  EXPECT_EQ(form.dedicatedExe, "GAME.EXE");
}

TEST_F(CodeSettingsFormTest, ANegativeIntervalIsRefusedAndNothingIsStored) {
  CodeSettingsForm form = ReadCodeSettings(engine);
  form.timerInterval = "-1";
  form.startDelay = "5";
  form.dedicatedExe = "OTHER.EXE";
  // The refusal is all or nothing. The valid start delay and the dedicated name typed beside the
  // bad interval are not stored either.
  EXPECT_EQ(WriteCodeSettings(form, engine), kMsgNegativeInterval);
  EXPECT_EQ(engine.timerInterval, 1000);
  EXPECT_EQ(engine.startDelay, 3000);
  EXPECT_EQ(engine.dedicatedExe, "");
}

TEST_F(CodeSettingsFormTest, ZeroIntervalPassesAndNegativeDelayAndStepsBecomeZero) {
  CodeSettingsForm form = ReadCodeSettings(engine);
  // Zero passes the interval check. Negative start delay and step count are stored as 0, and the
  // autoAttach checkbox is stored as 1.
  form.timerInterval = "0";
  form.startDelay = "-5";
  form.maxSteps = "-9";
  form.autoAttach = true;
  EXPECT_FALSE(WriteCodeSettings(form, engine));
  EXPECT_EQ(engine.timerInterval, 0);
  EXPECT_EQ(engine.startDelay, 0);
  EXPECT_EQ(engine.maxSteps, 0u);
  EXPECT_EQ(engine.autoAttach, 1);
}

TEST_F(CodeSettingsFormTest, WithTheLimitOffTheOldStepCountStays) {
  CodeSettingsForm form = ReadCodeSettings(engine);
  // With the limit switched off, the typed 12 is ignored and the previous 1000000 stays.
  form.stepLimitOn = false;
  form.maxSteps = "12";
  EXPECT_FALSE(WriteCodeSettings(form, engine));
  EXPECT_FALSE(engine.stepLimitOn);
  EXPECT_EQ(engine.maxSteps, 1000000u);
  EXPECT_EQ(ReadCodeSettings(engine).maxSteps, "1000000");
}

TEST_F(CodeSettingsFormTest, AStepCountAboveTheSignedRangeSurvivesAnUntouchedField) {
  // 3000000000 lies above the signed 32-bit range. Writing the form back with the field's text
  // unchanged keeps the value exactly, and new text ("200") is still parsed.
  engine.maxSteps = 3000000000u;  // as a code file may hold it
  CodeSettingsForm form = ReadCodeSettings(engine);
  EXPECT_EQ(form.maxSteps, "3000000000");
  form.timerInterval = "500";
  EXPECT_FALSE(WriteCodeSettings(form, engine));
  EXPECT_EQ(engine.maxSteps, 3000000000u);
  EXPECT_EQ(engine.timerInterval, 500);
  form.maxSteps = "200";
  EXPECT_FALSE(WriteCodeSettings(form, engine));
  EXPECT_EQ(engine.maxSteps, 200u);
}

TEST_F(CodeSettingsFormTest, TextThatIsNoNumberReadsAsZero) {
  CodeSettingsForm form = ReadCodeSettings(engine);
  // Text is read by its leading digits: "abc" gives 0 and "12ms" gives 12.
  form.timerInterval = "abc";
  form.startDelay = "12ms";
  EXPECT_FALSE(WriteCodeSettings(form, engine));
  EXPECT_EQ(engine.timerInterval, 0);
  EXPECT_EQ(engine.startDelay, 12);
}

TEST_F(CodeSettingsFormTest, TheDedicatedProcessIsCheckedAgainstTheAttachedOne) {
  // Attach here takes "GAME.EXE" for the process registered as "game.exe". dedicatedMatch becomes
  // 1 when the typed name equals the attached one and 0 otherwise, and no message is shown either
  // way.
  ASSERT_TRUE(engine.Attach(kPid, "GAME.EXE"));
  CodeSettingsForm form = ReadCodeSettings(engine);
  form.dedicatedExe = "GAME.EXE";
  EXPECT_FALSE(WriteCodeSettings(form, engine));
  EXPECT_EQ(engine.dedicatedMatch, 1);
  form.dedicatedExe = "OTHER.EXE";
  EXPECT_FALSE(WriteCodeSettings(form, engine));
  EXPECT_EQ(engine.dedicatedMatch, 0);
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
