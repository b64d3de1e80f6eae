// SPDX-License-Identifier: GPL-3.0-or-later
// The two ways a handle reads a target's memory, beside the raw system call
// of each: process_vm_readv by process id (Tavrel's own ptrace right) and
// pread on the mem file (the helper's descriptor, which also asks the
// mappings whether the range may be read). Both on contiguous memory (64 KiB
// reads over 64 MiB) and on scattered memory (one page from each of 1000
// mappings with gaps between them). The benchmark reads its own pages.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "process/linux_process_services.h"

namespace {

constexpr uint64_t kContiguousBytes = 64 << 20;
constexpr size_t kChunk = 64 << 10;
constexpr int kScatteredPages = 1000;
constexpr uint32_t kContiguousAt = 0x20000000;  // window addresses
constexpr uint32_t kScatteredAt = 0x30000000;

uint64_t PageSize() {
  return static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// The pages the benchmark reads, mapped once into its own address space
// inside the window of a handle on itself.
struct Layout {
  std::shared_ptr<CProcessHandle> processVm;
  std::shared_ptr<CProcessHandle> descriptor;
  uint64_t base = 0;  // where window address 0 lies
  int memFd = -1;
  bool ready = false;
};

bool MapAt(uint64_t absolute, uint64_t size) {
  void* wanted = reinterpret_cast<void*>(absolute);
  void* got = mmap(wanted, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE | MAP_POPULATE, -1, 0);
  return got == wanted;
}

Layout& TheLayout() {
  static Layout layout = [] {
    Layout made;
    const auto pid = static_cast<uint32_t>(getpid());
    CLinuxProcessServices byPid;
    CLinuxProcessServices byDescriptor(LinuxMemoryAccess{MemoryPath::kDescriptor});
    made.processVm = byPid.OpenProcess(pid);
    made.descriptor = byDescriptor.OpenProcess(pid);
    if (!made.processVm || !made.descriptor) return made;
    made.base = made.processVm->WindowBase();
    bool mapped = MapAt(made.base + kContiguousAt, kContiguousBytes);
    for (int i = 0; i < kScatteredPages && mapped; ++i) {
      mapped =
          MapAt(made.base + kScatteredAt + 2 * PageSize() * static_cast<uint64_t>(i), PageSize());
    }
    made.memFd = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    made.ready = mapped && made.memFd >= 0;
    return made;
  }();
  return layout;
}

// The window addresses and lengths of one pass.
struct Read {
  uint32_t address;
  size_t length;
};

std::vector<Read> Pass(bool scattered) {
  std::vector<Read> reads;
  if (scattered) {
    for (int i = 0; i < kScatteredPages; ++i) {
      reads.push_back({static_cast<uint32_t>(kScatteredAt + 2 * PageSize() * i),
                       static_cast<size_t>(PageSize())});
    }
  } else {
    for (uint64_t offset = 0; offset < kContiguousBytes; offset += kChunk) {
      reads.push_back({static_cast<uint32_t>(kContiguousAt + offset), kChunk});
    }
  }
  return reads;
}

enum Way { kRawProcessVm, kRawPread, kHandleProcessVm, kHandleDescriptor };

bool ReadOnce(Layout& layout, Way way, const Read& read, char* buffer) {
  const uint64_t absolute = layout.base + read.address;
  switch (way) {
    case kRawProcessVm: {
      iovec local{buffer, read.length};
      iovec remote{reinterpret_cast<void*>(absolute), read.length};
      return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) ==
             static_cast<ssize_t>(read.length);
    }
    case kRawPread:
      return pread(layout.memFd, buffer, read.length, static_cast<off_t>(absolute)) ==
             static_cast<ssize_t>(read.length);
    case kHandleProcessVm:
      return layout.processVm->Read(read.address, buffer, read.length);
    case kHandleDescriptor:
      return layout.descriptor->Read(read.address, buffer, read.length);
  }
  return false;
}

// range(0): the way; range(1): 1 for scattered memory, 0 for contiguous.
void BM_Read(benchmark::State& state) {
  Layout& layout = TheLayout();
  if (!layout.ready) {
    state.SkipWithError("cannot map or open the benchmark's own pages");
    return;
  }
  const auto way = static_cast<Way>(state.range(0));
  const std::vector<Read> reads = Pass(state.range(1) != 0);
  std::vector<char> buffer(kChunk);
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (const Read& read : reads) {
      if (!ReadOnce(layout, way, read, buffer.data())) {
        state.SkipWithError("a read failed");
        return;
      }
      bytes += read.length;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void Ways(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"way", "scattered"});
  for (int scattered : {0, 1}) {
    for (int way : {kRawProcessVm, kRawPread, kHandleProcessVm, kHandleDescriptor}) {
      bench->Args({way, scattered});
    }
  }
}
BENCHMARK(BM_Read)->Apply(Ways)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
