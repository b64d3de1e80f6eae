// SPDX-License-Identifier: GPL-3.0-or-later
// The hex view's cost on a real child process: one refresh (the window read
// again from the target) with one full paint of a 40-row view, and the CPU
// share of the program while the memory editor's 100 ms real-time refresh
// runs, as the frame's timer drives it.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include "bench/widget_benchmark_main.h"
#include "engine/code_engine.h"
#include "memedit/mem_edit_state.h"
#include "memedit/ui/mem_edit_view.h"
#include "process/process_services.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/target_process.h"

namespace {

constexpr int kRows = 40;
constexpr int kRefreshMs = 100;

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// A view of 40 rows over the child's pattern pages, whose bytes run through
// all 256 values, so the character area draws two-byte characters too.
struct HexViewOnChild {
  HexViewOnChild() {
    if (!child.Ready() || !engine.Attach(child.Pid(), "TEST_TARGET")) return;
    state.SetProcessHandle(engine.ProcessHandle());
    view = std::make_unique<CMemEditView>(state);
    view->resize(700, (kRows + 1) * view->Layout().CellHeight() - 1);
    view->show();
    QElapsedTimer waited;
    waited.start();
    while (!view->windowHandle()->isExposed() && waited.elapsed() < 2000) {
      QApplication::processEvents();
    }
    view->GoTo(child.Address("pattern") + 0x1000);
  }
  bool Ready() const {
    return view && view->windowHandle()->isExposed() && view->Model().Rows() == kRows;
  }

  CTargetProcess child;
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CCodeEngine engine{*services, ui};
  CMemEditState state;
  std::unique_ptr<CMemEditView> view;
};

void BM_RefreshAndPaint40Rows(benchmark::State& state) {
  HexViewOnChild fixture;
  if (!fixture.Ready()) return state.SkipWithError("no child process or wrong row count");
  for (auto _ : state) {
    fixture.view->Reread();   // three pages read, the image painted
    fixture.view->repaint();  // and copied to the window
  }
}
BENCHMARK(BM_RefreshAndPaint40Rows)->Unit(benchmark::kMicrosecond);

// The paint alone, from the window the last refresh read.
void BM_Paint40Rows(benchmark::State& state) {
  HexViewOnChild fixture;
  if (!fixture.Ready()) return state.SkipWithError("no child process or wrong row count");
  for (auto _ : state) fixture.view->PaintImage();
}
BENCHMARK(BM_Paint40Rows)->Unit(benchmark::kMicrosecond);

void BM_RealTimeRefreshCpuShare(benchmark::State& state) {
  HexViewOnChild fixture;
  if (!fixture.Ready()) return state.SkipWithError("no child process or wrong row count");
  double share = 0;
  for (auto _ : state) {
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { fixture.view->Reread(); });
    timer.start(kRefreshMs);
    const double cpuBefore = ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(state.range(0)), &loop, &QEventLoop::quit);
    loop.exec();
    share = (ProcessCpuSeconds() - cpuBefore) / (wall.elapsed() / 1000.0);
  }
  state.counters["cpu_percent_of_one_core"] = 100 * share;
}
BENCHMARK(BM_RealTimeRefreshCpuShare)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWidgetBenchmarks(argc, argv);
}
