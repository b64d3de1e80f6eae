// SPDX-License-Identifier: GPL-3.0-or-later
// Tavrel as a user drives it against a native position-independent game
// (pie_game), which loads far above 4 GiB at a new address on every start:
// choose it in the process selection, see its base in the status bar, open a
// code file that pins its hit points by their offset, restart the game and
// attach again: the same code keeps pinning them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <fstream>

#include "codefile/code_file.h"
#include "engine/code_engine.h"
#include "memedit/mem_edit_state.h"
#include "process/process_services.h"
#include "shell/ui/main_frame.h"
#include "shell/ui/resource_ids.h"
#include "tests/support/line_builders.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/target_process.h"
#include "tests/support/ui/pinned_value.h"
#include "tests/support/ui/process_selection.h"
#include "tests/support/ui/status_bar_text.h"

namespace {

constexpr int32_t kPinnedHp = 999;

class CPieGame : public CTargetProcess {
 public:
  CPieGame() : CTargetProcess({}, {"--tick"}, TAVREL_PIE_GAME_PATH) {}
};

std::string WriteHpCodeFile(uint32_t hp) {
  CodeFileSettings settings;
  settings.timerInterval = 100;
  settings.startDelay = 0;
  std::vector<std::unique_ptr<CCode>> codes;
  codes.push_back(lines::NamedCode("HP", lines::Copy(lines::ToMem(hp), lines::Dec(kPinnedHp))));
  codes[0]->activation = kActivationTimer;
  codes[0]->enabled = 1;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(WriteCodeFile(settings, codes, bytes));
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("tavrel-pie-hp-" + std::to_string(::getpid()) + ".cod"))
                               .string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string BaseText(uint64_t base) {
  return "基準 0x" + QString::number(base, 16).toUpper().toStdString();
}

TEST(PieGameEndToEndTest, CodeFilePinsHpByOffsetAcrossARestart) {
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CMemEditState memEditState;
  CCodeEngine engine(*services, ui);
  CMainFrame frame(engine, memEditState);
  frame.show();

  uint64_t firstBase = 0;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    CPieGame game;
    ASSERT_TRUE(game.Ready());
    const uint32_t hp = game.Address("hp");
    const uint32_t ticks = game.Address("ticks");

    ChooseInProcessSelection(game.Pid(), "pie_game");
    frame.Action(kIdProcessSelect)->trigger();
    ASSERT_EQ(engine.attachedPid, game.Pid());
    EXPECT_EQ(frame.windowTitle().toStdString(), "Tavrel - PIE_GAME");
    EXPECT_EQ(ShownStatusPanes(frame),
              "ﾚﾃﾞｨ|" + BaseText(game.Offered("base")) + "|ｶﾅ|CAP|NUM|SCRL");

    if (start == 0) {
      firstBase = game.Offered("base");
      const std::string file = WriteHpCodeFile(hp);
      ui.openFileAnswers.push_back(file);
      frame.Action(kIdFileOpen)->trigger();
      std::filesystem::remove(file);
      ASSERT_EQ(engine.codes.size(), 1u);
    } else {
      EXPECT_NE(game.Offered("base"), firstBase) << "a new start loads elsewhere";
    }

    std::shared_ptr<CProcessHandle> outside = services->OpenProcess(game.Pid());
    ASSERT_TRUE(outside);
    ExpectPinned(*outside, hp, ticks, kPinnedHp);
  }
  // When the game is gone the runner lets it go, and its base with it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return frame.windowTitle() == "Tavrel"; }, 5000));
  EXPECT_EQ(ShownStatusPanes(frame), "ﾚﾃﾞｨ|ｶﾅ|CAP|NUM|SCRL");
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
