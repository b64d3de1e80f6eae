// SPDX-License-Identifier: GPL-3.0-or-later
// Key check lines against scripted key states.
#include <gtest/gtest.h>

#include "tests/engine/engine_fixture.h"
#include "tests/support/line_builders.h"

namespace {

using namespace lines;

class KeyCheckTest : public EngineTest {
 protected:
  // Runs one key check of key into variable 0 and returns what it stored.
  int32_t Check(int key, Modifiers mods = {}) {
    engine.variables[0] = -1;
    auto code = CodeOf(KeyCheck(0, key, mods));
    EXPECT_TRUE(Run(*code));
    return engine.variables[0];
  }
};

TEST_F(KeyCheckTest, PressedThenHeldThenReleased) {
  EXPECT_EQ(Check('A'), 0);
  services.SetKeyDown('A', true);
  EXPECT_EQ(Check('A'), 1);
  EXPECT_EQ(Check('A'), 2);
  EXPECT_EQ(Check('A'), 2);
  services.SetKeyDown('A', false);
  EXPECT_EQ(Check('A'), 0);
  EXPECT_EQ(engine.keyStates['A'], 0);
  services.TapKey('A');  // pressed and released between two checks
  EXPECT_EQ(Check('A'), 1);
  EXPECT_EQ(Check('A'), 0);
}

TEST_F(KeyCheckTest, TwoChecksOfOneKeyInOneRunGiveOneThenTwo) {
  services.SetKeyDown(vk::kLeft, true);
  auto code = CodeOf(KeyCheck(1, vk::kLeft), KeyCheck(2, vk::kLeft));
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(engine.variables[1], 1);
  EXPECT_EQ(engine.variables[2], 2);
}

TEST_F(KeyCheckTest, RequiredModifiersMustBeHeld) {
  services.SetKeyDown('A', true);
  EXPECT_EQ(Check('A', {.shift = true}), 0);
  EXPECT_EQ(engine.keyStates['A'], 0);  // not touched when a modifier is missing

  services.SetKeyDown(vk::kShift, true);
  EXPECT_EQ(Check('A', {.shift = true}), 1);
  EXPECT_EQ(Check('A', {.shift = true, .ctrl = true}), 0);
  services.SetKeyDown(vk::kControl, true);
  EXPECT_EQ(Check('A', {.shift = true, .ctrl = true}), 2);
  EXPECT_EQ(Check('A', {.shift = true, .ctrl = true, .alt = true}), 0);
  services.SetKeyDown(vk::kMenu, true);
  EXPECT_EQ(Check('A', {.shift = true, .ctrl = true, .alt = true}), 2);
}

TEST_F(KeyCheckTest, AModifierOnlyTappedIsNotHeld) {
  // The first of the two queries uses up the "pressed since" answer.
  services.SetKeyDown('A', true);
  services.TapKey(vk::kShift);
  EXPECT_EQ(Check('A', {.shift = true}), 0);
}

TEST_F(KeyCheckTest, KeysCountOnlyWhileTheDedicatedTargetIsInFront) {
  services.SetKeyDown('A', true);
  engine.dedicatedExe = "GAME.EXE";
  services.foregroundPid = kPid + 1;
  EXPECT_EQ(Check('A'), 0);
  EXPECT_EQ(engine.keyStates['A'], 1);  // seen pressed all the same
  services.foregroundPid = kPid;
  EXPECT_EQ(Check('A'), 2);
  // Without a dedicated process any window may be in front.
  engine.dedicatedExe.clear();
  services.foregroundPid = kPid + 1;
  EXPECT_EQ(Check('A'), 2);
}

TEST_F(KeyCheckTest, IndexesOutsideTheTablesStopTheRun) {
  struct Case {
    int32_t var, key;
    Modifiers mods;
  };
  const Case cases[] = {
      {0, 256, {}}, {0, -1, {}}, {0, INT32_MIN, {}}, {256, 'A', {}}, {-1, 'A', {.shift = true}}};
  for (const Case& c : cases) {
    auto code = CodeOf(KeyCheck(c.var, c.key, c.mods));
    EXPECT_FALSE(Run(*code)) << c.var << " " << c.key;
    EXPECT_EQ(code->lastError, kErrBadVariableIndex) << c.var << " " << c.key;
  }
  // A missing modifier decides before the key is looked at.
  auto code = CodeOf(KeyCheck(3, 300, {.shift = true}));
  engine.variables[3] = 9;
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(engine.variables[3], 0);
}

}  // namespace
