// A region walk over the low 4 GiB of a process with many mappings, as the
// memory search does it: one QueryRegion per mapping and per gap, each of
// which reads /proc/PID/maps afresh. The benchmark maps the pages into
// itself and walks its own address space.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "process/linux_process_services.h"

namespace {

constexpr uintptr_t kFirstMapping = 0x50000000;

// Maps `count` single pages, each followed by a one-page gap.
void MapSpacedPages(int count) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  for (int i = 0; i < count; ++i) {
    void* wanted = reinterpret_cast<void*>(kFirstMapping + 2 * page * static_cast<uintptr_t>(i));
    mmap(wanted, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
         -1, 0);
  }
}

void BM_RegionWalk(benchmark::State& state) {
  static bool mapped = false;
  if (!mapped) MapSpacedPages(static_cast<int>(state.range(0)));
  mapped = true;
  CLinuxProcessServices services;
  auto handle = services.OpenProcess(static_cast<uint32_t>(getpid()));
  if (!handle) {
    state.SkipWithError("cannot open own process");
    return;
  }
  int64_t regions = 0;
  for (auto _ : state) {
    for (uint64_t address = 0; address < (uint64_t{1} << 32);) {
      auto region = handle->QueryRegion(static_cast<uint32_t>(address));
      if (!region) break;
      address = uint64_t{region->base} + region->size;
      ++regions;
    }
  }
  state.counters["regions/walk"] = static_cast<double>(regions) / state.iterations();
  state.counters["queries/s"] =
      benchmark::Counter(static_cast<double>(regions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RegionWalk)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
