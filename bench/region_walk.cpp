// SPDX-License-Identifier: GPL-3.0-or-later
// A region walk over the 4 GiB window of a process with many mappings, as
// the memory search does it: one query per mapping and per gap, from the
// window's start to its end. The benchmark maps single pages, each followed
// by a one-page gap, into its own window (which starts at its executable
// when it is position-independent) and walks itself, once with a query that
// reads /proc/PID/maps afresh each time and once with a walk that reads it
// once. Beside them, the raw read of the same maps file: the kernel's part
// of a walk, which grows with the mappings too, and the floor of a walk.
//
//   build-release/bench/bin/bench_region_walk
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "process/linux_process_services.h"

namespace {

// Where in the window the pages go: past the executable and its heap.
constexpr uint64_t kFirstMappingOffset = 0x50000000;

// count single pages from window offset kFirstMappingOffset on, each
// followed by a one-page gap; unmapped again when it goes.
class CSpacedPages {
 public:
  CSpacedPages(uint64_t windowBase, int count)
      : first_(windowBase + kFirstMappingOffset),
        page_(static_cast<uint64_t>(sysconf(_SC_PAGESIZE))),
        count_(count) {
    for (int i = 0; i < count_ && ok_; ++i) {
      void* wanted = reinterpret_cast<void*>(first_ + 2 * page_ * static_cast<uint64_t>(i));
      ok_ = mmap(wanted, page_, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0) == wanted;
    }
  }
  ~CSpacedPages() { munmap(reinterpret_cast<void*>(first_), 2 * page_ * count_); }
  CSpacedPages(const CSpacedPages&) = delete;
  CSpacedPages& operator=(const CSpacedPages&) = delete;

  bool Ok() const { return ok_; }

 private:
  uint64_t first_;
  uint64_t page_;
  int count_;
  bool ok_ = true;
};

// Steps through the window by region size; the number of regions.
template <typename Query>
int64_t WalkWindow(Query query) {
  int64_t regions = 0;
  for (uint64_t address = 0; address < (uint64_t{1} << 32);) {
    std::optional<MemoryRegion> region = query(static_cast<uint32_t>(address));
    if (!region) break;
    address = uint64_t{region->base} + region->size;
    ++regions;
  }
  return regions;
}

// Maps the pages, then runs walk over the own process once per iteration;
// the sum of what the walks return.
template <typename Walk>
int64_t WalkOwnWindow(benchmark::State& state, Walk walk) {
  CLinuxProcessServices services;
  std::shared_ptr<CProcessHandle> handle = services.OpenProcess(static_cast<uint32_t>(getpid()));
  if (!handle) {
    state.SkipWithError("cannot open own process");
    return 0;
  }
  CSpacedPages pages(handle->WindowBase(), static_cast<int>(state.range(0)));
  if (!pages.Ok()) {
    state.SkipWithError("the pages could not be mapped into the window");
    return 0;
  }
  int64_t total = 0;
  for (auto _ : state) total += walk(*handle);
  return total;
}

void ReportRegionsPerWalk(benchmark::State& state, int64_t regions) {
  state.counters["regions/walk"] =
      static_cast<double>(regions) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

// Every query reads the mappings from the top.
void BM_RegionWalkQueryEach(benchmark::State& state) {
  const int64_t regions = WalkOwnWindow(state, [](CProcessHandle& handle) {
    return WalkWindow([&](uint32_t address) { return handle.QueryRegion(address); });
  });
  ReportRegionsPerWalk(state, regions);
}
BENCHMARK(BM_RegionWalkQueryEach)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

// One read of the mappings answers the whole walk.
void BM_RegionWalkOneRead(benchmark::State& state) {
  const int64_t regions = WalkOwnWindow(state, [](CProcessHandle& handle) {
    const std::unique_ptr<CRegionWalk> walk = handle.BeginRegionWalk();
    return WalkWindow([&](uint32_t address) { return walk->QueryRegion(address); });
  });
  ReportRegionsPerWalk(state, regions);
}
BENCHMARK(BM_RegionWalkOneRead)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

// Only the read of the maps file: opened, read to its end in 64 KiB
// pieces, closed.
void BM_MapsRawRead(benchmark::State& state) {
  const int64_t bytes = WalkOwnWindow(state, [](CProcessHandle&) {
    static char buffer[64 * 1024];
    int64_t length = 0;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) length += got;
    close(fd);
    return length;
  });
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MapsRawRead)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
