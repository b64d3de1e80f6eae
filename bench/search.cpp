// The memory search against a real child holding 64 MiB with the 32-bit
// value 0x1BADB002 planted at 0x100 of every MiB: the exact value search over
// those 64 MiB beside the raw process_vm_readv bandwidth over the same range,
// an 8 MiB snapshot, a narrowing search over 100001 hits, and Debian's
// scanmem finding the same value in the same region.
//
//   build/bench/bin/bench_search --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <sys/uio.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/code_engine.h"
#include "process/process_services.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/target_process.h"

namespace {

constexpr uint32_t kMiB = 1024 * 1024;
constexpr uint32_t kBigSize = 64 * kMiB;
constexpr uint32_t kPlanted = 0x1BADB002;
constexpr int kPlantedCount = 64;

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// The child and an engine attached to it, made once for all benchmarks.
struct Setup {
  Setup() : child({}, {"--big", "64"}), engine(*services, ui) {
    big = child.Address("big");
    ready = child.Ready() && big != 0 && engine.Attach(child.Pid(), "TEST_TARGET");
  }
  SearchParams Params(int32_t width, int32_t format, const std::string& value) const {
    SearchParams params;
    params.width = width;
    params.format = format;
    params.condition = 0;  // "になった"
    params.valueGiven = true;
    params.valueText = value;
    params.startText = Hex(big);
    params.endText = Hex(big + kBigSize);
    return params;
  }

  CTargetProcess child;
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CCodeEngine engine;
  uint32_t big = 0;
  bool ready = false;
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

bool Ready(benchmark::State& state) {
  if (!TheSetup().ready) state.SkipWithError("the child did not start");
  return TheSetup().ready;
}

void BM_RawReadBandwidth(benchmark::State& state) {
  if (!Ready(state)) return;
  Setup& setup = TheSetup();
  const auto piece = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> buffer(piece);
  for (auto _ : state) {
    for (uint64_t offset = 0; offset < kBigSize; offset += piece) {
      iovec local{buffer.data(), piece};
      iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(setup.big + offset)), piece};
      if (process_vm_readv(static_cast<pid_t>(setup.child.Pid()), &local, 1, &remote, 1, 0) !=
          static_cast<ssize_t>(piece)) {
        state.SkipWithError("read failed");
        return;
      }
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBigSize);
}
BENCHMARK(BM_RawReadBandwidth)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ValueSearch64MiB(benchmark::State& state) {
  if (!Ready(state)) return;
  Setup& setup = TheSetup();
  const SearchParams params = setup.Params(2, kFormatHex, Hex(kPlanted));
  for (auto _ : state) {
    setup.engine.search.RunSearch(params, false, false);
  }
  if (setup.engine.search.HitCount() != kPlantedCount) state.SkipWithError("wrong hit count");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBigSize);
  setup.ui.messages.clear();
}
BENCHMARK(BM_ValueSearch64MiB)->Unit(benchmark::kMillisecond);

void BM_Snapshot8MiB(benchmark::State& state) {
  if (!Ready(state)) return;
  Setup& setup = TheSetup();
  CSearchEngine& search = setup.engine.search;
  for (auto _ : state) {
    search.TakeSnapshot(Hex(setup.big), Hex(setup.big + 8 * kMiB));
  }
  uint64_t total = 0;
  for (const CSnapshotBlock& block : search.Snapshot()) total += block.size;
  if (total != 8 * kMiB) state.SkipWithError("the snapshot is not 8 MiB");
  search.FreeSnapshot();
  setup.ui.messages.clear();
}
BENCHMARK(BM_Snapshot8MiB)->Unit(benchmark::kMillisecond);

// The pattern byte 3 comes back every 256 bytes: an 8-bit search for it
// stops at 100001 hits spread over 6251 pages, and every narrowing keeps them.
void BM_Narrow100001Hits(benchmark::State& state) {
  if (!Ready(state)) return;
  Setup& setup = TheSetup();
  CSearchEngine& search = setup.engine.search;
  const SearchParams params = setup.Params(0, kFormatUnsigned, "3");
  search.RunSearch(params, false, false);
  if (search.HitCount() != CSearchEngine::kHitLimit + 1) {
    state.SkipWithError("the first search did not stop at the hit limit");
    return;
  }
  for (auto _ : state) {
    search.RunSearch(params, false, true);
  }
  int64_t live = 0;
  for (const SearchHit& hit : search.Hits()) live += hit.address != 0;
  if (live != CSearchEngine::kHitLimit + 1) state.SkipWithError("narrowing lost hits");
  state.counters["hits"] = static_cast<double>(live);
  search.ResetHits();
  setup.ui.messages.clear();
}
BENCHMARK(BM_Narrow100001Hits)->Unit(benchmark::kMillisecond);

// Runs scanmem with commands; its output, or nullopt when it cannot be run.
std::optional<std::string> RunScanmem(uint32_t pid, const std::string& commands) {
  const std::string command =
      "scanmem -p " + std::to_string(pid) + " -e -c '" + commands + ";exit' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char chunk[4096];
  while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, got);
  if (pclose(pipe) != 0) return std::nullopt;
  return output;
}

// The id scanmem gives the child's 64 MiB region in its region list.
std::optional<std::string> ScanmemRegionId(uint32_t pid, uint32_t address) {
  const std::optional<std::string> regions = RunScanmem(pid, "lregions");
  if (!regions) return std::nullopt;
  char start[32];
  std::snprintf(start, sizeof start, " %x,", address);
  const size_t found = regions->find(start);
  const size_t open = found == std::string::npos ? found : regions->rfind('[', found);
  if (open == std::string::npos) return std::nullopt;
  return std::to_string(std::stoi(regions->substr(open + 1)));
}

// scanmem attaches, drops every region but the 64 MiB one and searches it
// for the 32-bit value; the time includes starting it and attaching.
void BM_ScanmemValueSearch64MiB(benchmark::State& state) {
  if (!Ready(state)) return;
  Setup& setup = TheSetup();
  const std::optional<std::string> region = ScanmemRegionId(setup.child.Pid(), setup.big);
  if (!region) {
    state.SkipWithError("scanmem is not installed or did not list the region");
    return;
  }
  const std::string commands =
      "option scan_data_type int32;dregion !" + *region + ";" + std::to_string(kPlanted);
  std::string output;
  for (auto _ : state) {
    output = RunScanmem(setup.child.Pid(), commands).value_or("");
  }
  if (output.find("we currently have 64 matches") == std::string::npos) {
    state.SkipWithError("scanmem did not find the 64 values");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBigSize);
}
BENCHMARK(BM_ScanmemValueSearch64MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
