// SPDX-License-Identifier: GPL-3.0-or-later
// Lines per second of the interpreter: each benchmark runs a loop of four
// lines (a label, then three working lines and a jump back) until the
// default step limit of 1000000 stops it.
//
//   build-release/bench/bin/bench_interpreter
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/code_engine.h"
#include "process/process_services.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/line_builders.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/target_process.h"

namespace {

using namespace lines;

// Runs code until the step limit stops it, once per iteration.
void RunToStepLimit(benchmark::State& state, CCodeEngine& engine, CCode& code) {
  engine.currentRow = 0;
  for (auto _ : state) {
    const bool finished = engine.Run(code);
    if (finished || code.lastError != kErrStepLimit) {
      state.SkipWithError("the run did not stop at the step limit");
      return;
    }
    benchmark::DoNotOptimize(engine.variables);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{engine.maxSteps});
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(engine.maxSteps),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

// (a) Assignments between variables only.
void BM_VariableAssignments(benchmark::State& state) {
  CFakeProcessServices services;
  CRecordingUiServices ui;
  CCodeEngine engine(services, ui);
  engine.variables[1] = 3;
  auto code = CodeOf(Label("L"), Assign(ToVar(0), Var(0), kOpAdd, Var(1)),
                     Assign(ToVar(2), Var(0), kOpShr, Dec(1), kS32),
                     Assign(ToVar(3), Var(2), kOpAnd, Hex(0xFFFF)), JumpTo(0));
  RunToStepLimit(state, engine, *code);
}
BENCHMARK(BM_VariableAssignments)->Unit(benchmark::kMillisecond);

// (b) Unsigned 32-bit reads of a real child's memory through the page cache.
void BM_UnsignedMemoryReads(benchmark::State& state) {
  CTargetProcess child;
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CCodeEngine engine(*services, ui);
  if (!child.Ready() || !engine.Attach(child.Pid(), "TEST_TARGET")) {
    state.SkipWithError("the target process could not be started or attached");
    return;
  }
  const uint32_t pattern = child.Address("pattern");
  auto code = CodeOf(Label("L"), Copy(ToVar(0), Mem(pattern)), Copy(ToVar(1), Mem(pattern + 4)),
                     Assign(ToVar(2), Mem(pattern + 8), kOpAdd, Var(2)), JumpTo(0));
  RunToStepLimit(state, engine, *code);
}
BENCHMARK(BM_UnsignedMemoryReads)->Unit(benchmark::kMillisecond);

// (c) Typed arithmetic (val[3]=val[3]+mem[...]*2;) is measured with the
// formula compiler's benchmarks.

}  // namespace

BENCHMARK_MAIN();
