// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer scan against real children holding 64 MiB of random words of
// which one in eight (about a million) points into those 64 MiB: one child
// with them in one mapping, one with them in 1024 mappings of 64 KiB. Each
// scan (depth 4, largest offset 0x800, from an address in the middle) runs
// beside the raw process_vm_readv of the same bytes in the same pieces.
// Peak memory is the benchmark process's largest resident size.
//
//   build-release/bin/bench_pointer_scan --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/uio.h>

#include <memory>
#include <optional>
#include <vector>

#include "pointerscan/pointer_scanner.h"
#include "pointerscan/scan_control.h"
#include "process/process_services.h"
#include "tests/support/target_process.h"

namespace {

constexpr size_t kPiece = 256 * 1024;  // as the scan reads

struct Child {
  explicit Child(bool scattered)
      : process({},
                scattered ? std::vector<std::string>{"--bulk", "64", "--scattered"}
                          : std::vector<std::string>{"--bulk", "64"},
                TAVREL_CHAIN_GAME_PATH) {
    handle = services->OpenProcess(process.Pid());
    std::optional<TargetLayout> read = ReadTargetLayout(process.Pid(), 0, "CHAIN_GAME");
    ready = process.Ready() && handle && read && process.Address("probe") != 0;
    if (read) layout = *read;
  }

  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CTargetProcess process;
  std::shared_ptr<CProcessHandle> handle;
  TargetLayout layout;
  bool ready = false;
};

Child& TheChild(bool scattered) {
  static Child contiguous(false);
  static Child pieces(true);
  return scattered ? pieces : contiguous;
}

Child* Ready(benchmark::State& state) {
  Child& child = TheChild(state.range(0) != 0);
  if (!child.ready) state.SkipWithError("the child did not start");
  return child.ready ? &child : nullptr;
}

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_RawRead(benchmark::State& state) {
  Child* child = Ready(state);
  if (!child) return;
  std::vector<uint8_t> buffer(kPiece);
  uint64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const AddressRange& range : child->layout.readable) {
      for (uint64_t at = range.start; at < range.end; at += kPiece) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(kPiece, range.end - at));
        iovec local{buffer.data(), length};
        iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(at)), length};
        if (process_vm_readv(static_cast<pid_t>(child->process.Pid()), &local, 1, &remote, 1, 0) ==
            static_cast<ssize_t>(length)) {
          bytes += length;
        }
        benchmark::DoNotOptimize(buffer.data());
      }
    }
  }
  state.counters["MiB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["mappings"] = static_cast<double>(child->layout.readable.size());
}
BENCHMARK(BM_RawRead)->ArgName("scattered")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PointerScan(benchmark::State& state) {
  Child* child = Ready(state);
  if (!child) return;
  PointerScanParams params;
  params.target = child->process.Address("probe");
  PointerScanResult result;
  for (auto _ : state) {
    CScanControl control;
    result = ScanPointers(*child->handle, child->layout, params, control);
  }
  state.counters["pointers"] = static_cast<double>(result.pointerCount);
  state.counters["chains"] = static_cast<double>(result.chains.chains.size());
  state.counters["capped"] = result.limitReached;
  state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_PointerScan)->ArgName("scattered")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
