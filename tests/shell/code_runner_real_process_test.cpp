// SPDX-License-Identifier: GPL-3.0-or-later
// The runner against a real child process that is killed while a tick runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "engine/code_engine.h"
#include "engine/code_status_sink.h"
#include "process/process_services.h"
#include "shell/code_runner.h"
#include "tests/support/line_builders.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/target_process.h"

namespace {

using namespace lines;

class CCheckMarkSink : public CCodeStatusSink {
 public:
  void SetStatus(int row, const char*) override {
    if (onStatus) onStatus(row);
  }
  void SetMessage(int, const char*) override {}
  void SetChecked(int row, bool on) override {
    if (!on) uncheckedRows[row]++;
  }

  std::map<int, int> uncheckedRows;
  std::function<void(int row)> onStatus;
};

// Three timer codes: a loop of signed reads (each goes to the target), an
// unsigned read through the page cache and a write.
void AddCodes(CCodeEngine& engine, uint32_t pattern, uint32_t region) {
  constexpr int32_t kLoops = 300;
  auto loop = CodeOf(Copy(ToVar(0), Dec(0)), Label("L"), Copy(ToVar(1), Mem(pattern), kS32),
                     Assign(ToVar(0), Var(0), kOpAdd, Dec(1)),
                     Condition(Var(0), kCmpLt, Dec(kLoops)), JumpTo(1));
  auto cached = CodeOf(Copy(ToVar(2), Mem(pattern + 8)));
  auto write = CodeOf(Copy(ToMem(region), Var(0)));
  for (auto* code : {&loop, &cached, &write}) {
    (*code)->activation = kActivationTimer;
    (*code)->enabled = 1;
    engine.codes.push_back(std::move(*code));
  }
}

// The moment of the kill: after the status of a row is written (the next
// code then runs into the dying target), or after a delay from the start of
// the first tick, which lands anywhere in a tick.
struct KillMoment {
  int afterRow = -1;
  std::chrono::microseconds delay{0};
};

TEST(CodeRunnerRealProcessTest, TargetKilledDuringATickStopsItAndNoCodeLosesItsCheckMark) {
  std::vector<KillMoment> moments;
  for (int round = 0; round < 6; ++round) {
    for (int row = 0; row < 3; ++row) moments.push_back({row, {}});
    for (int step = 0; step < 8; ++step)
      moments.push_back({-1, std::chrono::microseconds(150 * step + 17 * round)});
  }

  for (const KillMoment& moment : moments) {
    CTargetProcess child;
    ASSERT_TRUE(child.Ready());
    std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
    CRecordingUiServices ui;
    CCodeEngine engine{*services, ui};
    CCheckMarkSink sink;
    engine.sink = &sink;
    engine.startDelay = 0;
    AddCodes(engine, child.Address("pattern"), child.Address("region"));
    ASSERT_TRUE(engine.Attach(child.Pid(), "TEST_TARGET"));
    CCodeRunner runner(engine);

    const pid_t pid = static_cast<pid_t>(child.Pid());
    bool killed = false;
    sink.onStatus = [&](int row) {
      if (!killed && row == moment.afterRow) {
        kill(pid, SIGKILL);
        killed = true;
      }
    };
    std::thread killer;
    if (moment.afterRow < 0) {
      killed = true;
      killer = std::thread([pid, delay = moment.delay] {
        std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
      });
    }
    bool lost = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!lost && std::chrono::steady_clock::now() < deadline) {
      lost = runner.Tick();
    }
    if (killer.joinable()) killer.join();

    ASSERT_TRUE(lost) << "the runner noticed the end of the target";
    EXPECT_TRUE(sink.uncheckedRows.empty())
        << "row " << sink.uncheckedRows.begin()->first << ", kill after row " << moment.afterRow
        << ", delay " << moment.delay.count() << " us";
    for (const auto& code : engine.codes) EXPECT_EQ(code->enabled, 1);
    EXPECT_FALSE(engine.ProcessHandle());
  }
}

}  // namespace
