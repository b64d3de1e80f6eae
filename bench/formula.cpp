// SPDX-License-Identifier: GPL-3.0-or-later
// Typed-arithmetic lines per second, run through CCodeEngine::Run. The line
// is val[3]=val[3]+mem[A]*2; (32 bit), compiled, checked and folded as the
// line dialog does, with A in the in-memory fake or in a real child.
//
//   build-release/bench/bin/bench_formula
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/code_engine.h"
#include "engine/formula_compiler.h"
#include "process/process_services.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/line_builders.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/target_process.h"

namespace {

constexpr uint32_t kFakeAddress = 0x400010;

std::unique_ptr<CCodeLine> FormulaLine(uint32_t address) {
  CFormulaCompiler compiler;
  AddTypedArithmeticWords(compiler);
  auto line = std::make_unique<CFormulaLine>();
  line->source = "val[3]=val[3]+mem[" + std::to_string(address) + "]*2;";
  if (!compiler.Compile(*line) || !compiler.Check(line->tokens)) return nullptr;
  compiler.Fold(*line);
  return line;
}

// A label, the line and a jump back, run until the default step limit of
// 1000000 stops it: half of the steps are the typed-arithmetic line.
std::unique_ptr<CCode> LoopCode(uint32_t address) {
  return lines::CodeOf(lines::Label("L"), FormulaLine(address), lines::JumpTo(0));
}

// count copies of the line, one after the other.
std::unique_ptr<CCode> StraightCode(uint32_t address, int count) {
  auto code = std::make_unique<CCode>();
  for (int i = 0; i < count; ++i) code->lines.push_back(FormulaLine(address));
  return code;
}

void RunAndCount(benchmark::State& state, CCodeEngine& engine, CCode& code, bool stopsAtLimit,
                 double formulaLinesPerRun) {
  for (auto _ : state) {
    const bool finished = engine.Run(code);
    if (finished == stopsAtLimit || engine.variables[3] == 0) {
      state.SkipWithError("the run did not go as planned");
      return;
    }
    benchmark::DoNotOptimize(engine.variables);
  }
  state.counters["formula lines/s"] =
      benchmark::Counter(formulaLinesPerRun, benchmark::Counter::kIsIterationInvariantRate);
}

struct FakeTarget {
  FakeTarget() {
    services.AddProcess(100, "game.exe").Map(kFakeAddress, 4096);
    services.Find(100)->PokeValue<uint32_t>(kFakeAddress, 5);
    engine.Attach(100, "GAME.EXE");
  }
  CFakeProcessServices services;
  CRecordingUiServices ui;
  CCodeEngine engine{services, ui};
};

struct ChildTarget {
  ChildTarget() : services(CreateSystemProcessServices()), engine(*services, ui) {
    attached = child.Ready() && engine.Attach(child.Pid(), "TEST_TARGET");
  }
  uint32_t Address() const { return child.Address("pattern"); }
  CTargetProcess child;
  std::unique_ptr<CProcessServices> services;
  CRecordingUiServices ui;
  CCodeEngine engine;
  bool attached = false;
};

void BM_LoopFake(benchmark::State& state) {
  FakeTarget target;
  auto code = LoopCode(kFakeAddress);
  RunAndCount(state, target.engine, *code, true, target.engine.maxSteps / 2.0);
}
BENCHMARK(BM_LoopFake)->Unit(benchmark::kMillisecond);

void BM_LoopChild(benchmark::State& state) {
  ChildTarget target;
  if (!target.attached) return state.SkipWithError("the child could not be started or attached");
  auto code = LoopCode(target.Address());
  RunAndCount(state, target.engine, *code, true, target.engine.maxSteps / 2.0);
}
BENCHMARK(BM_LoopChild)->Unit(benchmark::kMillisecond);

// 1000 lines in a row: the evaluator with only the run loop around it.
void BM_StraightFake(benchmark::State& state) {
  FakeTarget target;
  auto code = StraightCode(kFakeAddress, 1000);
  RunAndCount(state, target.engine, *code, false, 1000);
}
BENCHMARK(BM_StraightFake)->Unit(benchmark::kMicrosecond);

// A code of the one line, as a timer tick runs it: every run starts with an
// empty page cache, so each one reads a page of the child.
void BM_OneLineRunChild(benchmark::State& state) {
  ChildTarget target;
  if (!target.attached) return state.SkipWithError("the child could not be started or attached");
  auto code = StraightCode(target.Address(), 1);
  RunAndCount(state, target.engine, *code, false, 1);
}
BENCHMARK(BM_OneLineRunChild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
