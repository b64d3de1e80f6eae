// Tavrel as a user drives it against a running Brightfen: choose the game in
// the process selection, open a code file whose timer code pins HP, and
// watch from outside that HP stays where the code puts it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "codefile/code_file.h"
#include "engine/code_engine.h"
#include "memedit/mem_edit_state.h"
#include "platform/program_folder.h"
#include "process/ui/process_select_dlg.h"
#include "shell/ui/main_frame.h"
#include "shell/ui/resource_ids.h"
#include "tests/shell/code_builder.h"
#include "tests/support/recording_ui_services.h"

extern char** environ;

namespace {

constexpr uint32_t kHpOffset = 4;
constexpr uint32_t kExperienceOffset = 36;
constexpr int32_t kPinnedHp = 999;

// Brightfen's game record as it starts; -1 marks bytes that move (HP,
// experience) or are padding.
constexpr size_t kRecordSize = 40;
constexpr std::array<int, kRecordSize> kInitialRecord = {
    5,  0, -1, -1, -1, -1, -1, -1, 100, 0, 0, 0, 0xF4, 1, 0, 0, 100, 0,  0,  0,
    20, 0, 0,  0,  15, 0,  0,  0,  30,  0, 0, 0, 25,   0, 0, 0, -1,  -1, -1, -1,
};

bool IsInitialRecord(const uint8_t* bytes) {
  for (size_t i = 0; i < kRecordSize; ++i) {
    if (kInitialRecord[i] >= 0 && bytes[i] != kInitialRecord[i]) return false;
  }
  return true;
}

// The started game on the offscreen platform, ended with the test.
class CGameProcess {
 public:
  explicit CGameProcess(std::string path) {
    std::vector<char*> envp;
    std::string offscreen = "QT_QPA_PLATFORM=offscreen";
    envp.push_back(offscreen.data());
    for (char** variable = environ; *variable; ++variable) {
      if (std::strncmp(*variable, "QT_QPA_PLATFORM=", 16) != 0) envp.push_back(*variable);
    }
    envp.push_back(nullptr);
    char* argv[] = {path.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = 0;
  }
  ~CGameProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  CGameProcess(const CGameProcess&) = delete;
  CGameProcess& operator=(const CGameProcess&) = delete;

  uint32_t Pid() const { return static_cast<uint32_t>(pid_); }

 private:
  pid_t pid_ = 0;
};

// Where the initial record starts in the target's writable memory; read one
// region at a time, skipping what cannot be read.
std::vector<uint32_t> FindInitialRecords(CProcessServices& services, CProcessHandle& target) {
  std::vector<uint32_t> hits;
  std::vector<uint8_t> bytes;
  uint64_t address = services.LowestApplicationAddress();
  while (address < (1ull << 32)) {
    const std::optional<MemoryRegion> region = target.QueryRegion(static_cast<uint32_t>(address));
    if (!region || region->size == 0) break;
    if (region->committed && region->readable && region->writable && region->size <= (64 << 20)) {
      bytes.resize(region->size);
      if (target.Read(region->base, bytes.data(), bytes.size())) {
        for (size_t i = 0; i + kRecordSize <= bytes.size(); i += 4) {
          if (IsInitialRecord(&bytes[i])) hits.push_back(region->base + static_cast<uint32_t>(i));
        }
      }
    }
    address = uint64_t{region->base} + region->size;
  }
  return hits;
}

int32_t ReadInt32(CProcessHandle& target, uint32_t address) {
  int32_t value = -1;
  target.Read(address, &value, sizeof value);
  return value;
}

// Picks the game's row in the process selection dialog once it is up.
void ChooseInProcessSelection(uint32_t pid) {
  QTimer::singleShot(0, [pid] {
    auto* dialog = qobject_cast<CProcessSelectDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    const auto rows = dialog->ProcessList()->findItems(QString::number(pid), Qt::MatchExactly, 1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->text(0).toStdString(), "brightfen");
    dialog->ProcessList()->setCurrentItem(rows[0]);
    dialog->Button(CProcessSelectDlg::kIdSelect)->click();
  });
}

TEST(BrightfenEndToEndTest, TimerCodeKeepsHpPinnedWhileTheGameRuns) {
  const std::string gamePath = ProgramFolder() + "/brightfen";
  ASSERT_TRUE(std::filesystem::exists(gamePath)) << "build the brightfen target";
  CGameProcess game(gamePath);
  ASSERT_NE(game.Pid(), 0u);

  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CMemEditState memEditState;
  CCodeEngine engine(*services, ui);
  CMainFrame frame(engine, memEditState);
  frame.show();

  ChooseInProcessSelection(game.Pid());
  frame.Action(kIdProcessSelect)->trigger();
  ASSERT_EQ(engine.attachedPid, game.Pid());
  EXPECT_EQ(frame.windowTitle().toStdString(), "Tavrel - BRIGHTFEN");

  // The game may still be starting: its record appears once it runs.
  std::shared_ptr<CProcessHandle> outside = services->OpenProcess(game.Pid());
  ASSERT_TRUE(outside);
  std::vector<uint32_t> records;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (records = FindInitialRecords(*services, *outside)).size() == 1; }, 10000))
      << "the initial record is found exactly once, found " << records.size();
  const uint32_t hp = records[0] + kHpOffset;
  const uint32_t experience = records[0] + kExperienceOffset;

  CodeFileSettings settings;
  settings.timerInterval = 100;
  settings.startDelay = 0;
  std::vector<std::unique_ptr<CCode>> codes;
  codes.push_back(code_builder::MakeCode("HP", kActivationTimer, true,
                                         code_builder::WriteValue(hp, kPinnedHp)));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WriteCodeFile(settings, codes, bytes));
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tavrel-hp-" + std::to_string(::getpid()) + ".cod");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  ui.openFileAnswers.push_back(file.string());
  frame.Action(kIdFileOpen)->trigger();
  std::filesystem::remove(file);
  ASSERT_EQ(engine.codes.size(), 1u);

  ASSERT_TRUE(QTest::qWaitFor([&] { return ReadInt32(*outside, hp) == kPinnedHp; }, 5000));
  // A game tick takes one HP off; the next run of the code, at most 100 ms
  // later, puts it back. Watch at least four game ticks.
  const int32_t startExperience = ReadInt32(*outside, experience);
  int32_t lowest = kPinnedHp;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        lowest = std::min(lowest, ReadInt32(*outside, hp));
        return ReadInt32(*outside, experience) >= startExperience + 4;
      },
      15000));
  EXPECT_GE(lowest, kPinnedHp - 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ReadInt32(*outside, hp) == kPinnedHp; }, 1000));
  EXPECT_EQ(frame.windowTitle().toStdString(), "Tavrel - BRIGHTFEN");
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
