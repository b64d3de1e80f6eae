// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/code_runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/code_engine.h"
#include "engine/code_status_sink.h"
#include "platform/text_codec.h"
#include "tests/shell/code_builder.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"

namespace {

using namespace code_builder;

// kData is the one page SetUp maps in the fake game; kUnmapped lies outside it, so any access
// there fails.
constexpr uint32_t kGamePid = 100;
constexpr uint32_t kData = 0x10000;
constexpr uint32_t kUnmapped = 0x90000;

// Keeps each row's latest status and message in UTF-8 and each check change. onStatus runs right
// after a row's status is written, letting a test act in the middle of a tick: suspend the runner
// or end the target.
class CRecordingSink : public CCodeStatusSink {
 public:
  void SetStatus(int row, const char* text) override {
    status[row] = Cp932ToUtf8(text);
    if (onStatus) onStatus(row);
  }
  void SetMessage(int row, const char* text) override { message[row] = Cp932ToUtf8(text); }
  void SetChecked(int row, bool on) override { checked[row] = on; }

  std::map<int, std::string> status;  // UTF-8
  std::map<int, std::string> message;
  std::map<int, bool> checked;
  std::function<void(int row)> onStatus;
};

// Counts the runner's calls back into the window; onSync lets a test call OnTimer again from
// inside one.
class CRecordingHost : public CRunnerHost {
 public:
  void SyncChecks() override {
    ++syncCount;
    if (onSync) onSync();
  }
  void UpdateTitle() override { ++titleCount; }
  void OnAutoAttached() override { ++autoAttachCount; }

  int syncCount = 0;
  int titleCount = 0;
  int autoAttachCount = 0;
  std::function<void()> onSync;
};

// Members are built in the order declared, so game_ comes from services_ before the engine and
// runner use them. SetUp sets no start delay, so codes run on the first tick.
class CodeRunnerTest : public testing::Test {
 protected:
  void SetUp() override {
    game_.Map(kData, CFakeTarget::kPageSize);
    engine_.sink = &sink_;
    engine_.startDelay = 0;
    ASSERT_TRUE(engine_.Attach(kGamePid, "GAME.EXE"));
  }

  CCode& Add(std::unique_ptr<CCode> code) {
    engine_.codes.push_back(std::move(code));
    return *engine_.codes.back();
  }
  // Counters are adjacent 32-bit words: index i is at kData + 4 × i.
  int32_t Counter(int index = 0) const { return game_.PeekValue<int32_t>(kData + 4 * index); }
  // A timer code that counts its runs in counter index.
  CCode& AddCounter(int index, bool enabled = true) {
    return Add(MakeCode("count", kActivationTimer, enabled, Increment(kData + 4 * index)));
  }

  CFakeProcessServices services_;
  CFakeTarget& game_ = services_.AddProcess(kGamePid, "game.exe");
  CRecordingUiServices ui_;
  CCodeEngine engine_{services_, ui_};
  CRecordingSink sink_;
  CCodeRunner runner_{engine_};
};

// The copy runs after the increment in the same tick, so after two ticks both words hold 2.
TEST_F(CodeRunnerTest, TimerCodesRunOncePerTickInListOrderAndSayRunning) {
  AddCounter(0);
  Add(MakeCode("copy", kActivationTimer, true, Copy(kData, kData + 4)));
  EXPECT_FALSE(runner_.Tick());
  EXPECT_FALSE(runner_.Tick());
  EXPECT_EQ(Counter(0), 2);
  EXPECT_EQ(Counter(1), 2) << "the second code sees what the first did in the same tick";
  EXPECT_EQ(sink_.status[0], "実行中");
  EXPECT_EQ(sink_.status[1], "実行中");
}

// Each OnTimer without a target still updates the title and syncs the checks once, empties the
// statuses and writes nothing.
TEST_F(CodeRunnerTest, WithoutTargetEveryTickEmptiesTheStatusesAndRunsNothing) {
  AddCounter(0);
  engine_.Detach();
  sink_.status[0] = "実行中";
  CRecordingHost host;
  runner_.OnTimer(host);
  runner_.OnTimer(host);
  EXPECT_EQ(sink_.status[0], "");
  EXPECT_EQ(host.titleCount, 2);
  EXPECT_EQ(host.syncCount, 2);
  EXPECT_EQ(game_.writeCount, 0);
}

// With a 1000 ms interval the first tick that runs is the smallest n with n × 1000 at least the
// delay, and never before tick 1: 2500 and 3000 give 3, 3001 gives 4. Each case re-attaches,
// resets the counter and rebuilds the code.
TEST_F(CodeRunnerTest, StartDelayCountsTimerIntervals) {
  struct Case {
    int32_t startDelay;
    int firstTickThatRuns;
  };
  for (const Case& c : {Case{0, 1}, Case{2500, 3}, Case{3000, 3}, Case{3001, 4}}) {
    SCOPED_TRACE(c.startDelay);
    engine_.codes.clear();
    game_.PokeValue<int32_t>(kData, 0);
    ASSERT_TRUE(engine_.Attach(kGamePid, "GAME.EXE"));
    engine_.timerInterval = 1000;
    engine_.startDelay = c.startDelay;
    AddCounter(0);
    int tick = 0;
    // Stops at the first run, or after ten ticks if nothing runs.
    while (Counter() == 0 && tick < 10) {
      runner_.Tick();
      ++tick;
    }
    EXPECT_EQ(tick, c.firstTickThatRuns);
  }
}

// An enabled manual code is marked waiting; a disabled one keeps whatever status it had.
TEST_F(CodeRunnerTest, ManualCodesWaitAndNeverRunHere) {
  Add(MakeCode("manual on", kActivationManual, true, Increment(kData)));
  Add(MakeCode("manual off", kActivationManual, false, Increment(kData)));
  sink_.status[1] = "実行";
  runner_.Tick();
  runner_.Tick();
  EXPECT_EQ(sink_.status[0], "待機中");
  EXPECT_EQ(sink_.status[1], "実行");
  EXPECT_EQ(Counter(), 0);
}

// The end line stops only this run: the first increment happens on each tick and the second never
// does. The status is "実行", not "実行中", and the check mark is left as it was.
TEST_F(CodeRunnerTest, CodeStoppedByEndLineSaysStoppedAndKeepsRunning) {
  CCode& code =
      Add(MakeCode("end", kActivationTimer, true, Increment(kData), End(), Increment(kData + 4)));
  runner_.Tick();
  runner_.Tick();
  EXPECT_EQ(sink_.status[0], "実行");
  EXPECT_TRUE(code.enabled);
  EXPECT_EQ(sink_.checked.count(0), 0u);
  EXPECT_EQ(Counter(0), 2);
  EXPECT_EQ(Counter(1), 0);
}

// A read from unmapped memory unchecks and disables its code within the same tick, while the next
// code still runs. On later ticks the disabled code's status is not written again.
TEST_F(CodeRunnerTest, CodeThatFailsIsDisabledAndTheOthersStillRun) {
  CCode& failing = Add(MakeCode("bad read", kActivationTimer, true, Increment(kUnmapped)));
  AddCounter(0);
  runner_.Tick();
  EXPECT_EQ(sink_.status[0], "エラー: メモリ読み取りに失敗");
  EXPECT_FALSE(sink_.checked.at(0));
  EXPECT_FALSE(failing.enabled);
  EXPECT_EQ(Counter(), 1);

  sink_.status[0] = "";
  runner_.Tick();
  EXPECT_EQ(sink_.status[0], "") << "a disabled code is left alone";
  EXPECT_EQ(Counter(), 2);
}

// Both cases hold the codes back without detaching, and delayElapsed stays 0, so the start delay
// is not used up while waiting. Codes and suspension are reset at the end of each case.
TEST_F(CodeRunnerTest, TicksRunNothingAndKeepTheDelayWhileCodesMayNotRun) {
  struct Case {
    const char* what;
    std::string dedicatedExe;
    bool suspended;
  };
  for (const Case& c : {Case{"another dedicated process", "OTHER.EXE", false},
                        Case{"runner suspended", "", true}}) {
    SCOPED_TRACE(c.what);
    AddCounter(0);
    engine_.dedicatedExe = c.dedicatedExe;
    engine_.CheckDedicated(false);
    engine_.runnerSuspended = c.suspended;
    engine_.delayElapsed = 0;
    EXPECT_FALSE(runner_.Tick());
    EXPECT_EQ(engine_.delayElapsed, 0u);
    EXPECT_EQ(Counter(), 0);
    EXPECT_TRUE(engine_.ProcessHandle()) << "the attachment stays";
    engine_.codes.clear();
    engine_.runnerSuspended = false;
  }
}

TEST_F(CodeRunnerTest, DedicatedProcessAttachedRunsCodes) {
  AddCounter(0);
  engine_.dedicatedExe = "GAME.EXE";
  engine_.CheckDedicated(false);
  runner_.Tick();
  EXPECT_EQ(Counter(), 1);
}

// The flag set after the first code's status is checked before the next code, so counter 1 stays
// 0.
TEST_F(CodeRunnerTest, SuspendingDuringATickStopsAfterTheCurrentCode) {
  AddCounter(0);
  AddCounter(1);
  sink_.onStatus = [this](int) { engine_.runnerSuspended = true; };
  EXPECT_FALSE(runner_.Tick());
  EXPECT_EQ(Counter(0), 1);
  EXPECT_EQ(Counter(1), 0);
}

// Tick returns true once the target ends mid-tick; every status is emptied, the preset row 1 too,
// and the engine detaches. With auto attach and GAME.EXE as the dedicated name, the next OnTimer
// finds nothing, and the one after attaches to the restarted "game.exe", which needs its own
// mapped page, and runs the codes at once.
TEST_F(CodeRunnerTest, TargetExitingMidTickStopsEmptiesStatusesAndAutoAttachFindsItAgain) {
  AddCounter(0);
  AddCounter(1);
  sink_.status[1] = "実行中";
  sink_.onStatus = [this](int row) {
    if (row == 0 && sink_.status[0] == "実行中") services_.EndProcess(kGamePid);
  };
  EXPECT_TRUE(runner_.Tick());
  EXPECT_EQ(Counter(1), 0) << "the rest of the tick does not run";
  EXPECT_EQ(sink_.status[0], "");
  EXPECT_EQ(sink_.status[1], "");
  EXPECT_FALSE(engine_.ProcessHandle());
  EXPECT_EQ(engine_.attachedExe, "");
  sink_.onStatus = nullptr;

  engine_.autoAttach = 1;
  engine_.dedicatedExe = "GAME.EXE";
  CRecordingHost host;
  runner_.OnTimer(host);
  EXPECT_EQ(host.autoAttachCount, 0) << "no process of that name runs";

  CFakeTarget& restarted = services_.AddProcess(kGamePid + 1, "game.exe");
  restarted.Map(kData, CFakeTarget::kPageSize);
  runner_.OnTimer(host);
  EXPECT_EQ(host.autoAttachCount, 1);
  EXPECT_EQ(engine_.attachedPid, kGamePid + 1);
  EXPECT_EQ(engine_.attachedExe, "GAME.EXE");
  EXPECT_EQ(restarted.PeekValue<int32_t>(kData), 1) << "start delay 0: the codes run at once";
}

// The OnTimer nested in the sync returns without syncing or running, so the count stays 1 and the
// counter 1; a later OnTimer runs again.
TEST_F(CodeRunnerTest, TickArrivingDuringATickDoesNothing) {
  AddCounter(0);
  CRecordingHost host;
  host.onSync = [&] {
    if (host.syncCount == 1) runner_.OnTimer(host);
  };
  runner_.OnTimer(host);
  EXPECT_EQ(host.syncCount, 1);
  EXPECT_EQ(Counter(), 1);
  runner_.OnTimer(host);
  EXPECT_EQ(Counter(), 2) << "the guard is released after the tick";
}

}  // namespace
