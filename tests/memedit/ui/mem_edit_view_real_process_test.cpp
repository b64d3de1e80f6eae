// SPDX-License-Identifier: GPL-3.0-or-later
// The hex view on a real child process through the Linux services: a byte
// typed into the view is in the child's memory, and undo takes it back.
#include <gtest/gtest.h>

#include <QTest>

#include "engine/code_engine.h"
#include "memedit/mem_edit_state.h"
#include "memedit/ui/mem_edit_ids.h"
#include "memedit/ui/mem_edit_view.h"
#include "process/process_services.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/target_process.h"

namespace {

TEST(MemEditViewRealProcessTest, TypedDigitsReachTheChildAndUndoTakesThemBack) {
  CTargetProcess child;
  ASSERT_TRUE(child.Ready());
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CCodeEngine engine{*services, ui};
  ASSERT_TRUE(engine.Attach(child.Pid(), "TEST_TARGET"));
  CMemEditState state;
  state.SetProcessHandle(engine.ProcessHandle());

  const uint32_t pattern = child.Address("pattern");
  const uint32_t address = pattern + 0x1234;  // in the middle page
  const uint8_t original = CTargetProcess::PatternByte(0x1234);
  std::shared_ptr<CProcessHandle> outside = services->OpenProcess(child.Pid());
  ASSERT_TRUE(outside);
  const auto byteFromOutside = [&] {
    uint8_t byte = 0;
    EXPECT_TRUE(outside->Read(address, &byte, 1));
    return byte;
  };

  CMemEditView view(state);
  view.resize(700, 400);
  view.GoTo(address);
  EXPECT_EQ(view.Model().Window().ByteAt(address), original);
  QTest::keyClicks(&view, "c5");
  EXPECT_EQ(byteFromOutside(), 0xC5);
  EXPECT_EQ(view.CaretAddress(), address + 1);

  view.OnCommand(kIdMemEditUndo);
  EXPECT_EQ(byteFromOutside(), original);
  EXPECT_EQ(view.Model().Window().ByteAt(address), original);

  // A page the child cannot read shows as unreadable and takes no digits.
  const uint32_t hole = child.Address("hole");
  view.GoTo(hole);
  EXPECT_FALSE(view.Model().Window().IsReadable(hole));
  QTest::keyClicks(&view, "1");
  EXPECT_TRUE(view.Model().UndoRecords().empty());
}

}  // namespace
