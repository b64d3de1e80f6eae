// SPDX-License-Identifier: GPL-3.0-or-later
// The memory search against real children holding 64 MiB with the 32-bit
// value 0x1BADB002 planted at 0x100 of every MiB, one on 4 KiB pages, one on
// transparent huge pages (madvise(MADV_HUGEPAGE); the "huge_kB" counter says
// how much the kernel gave). Each search is timed beside the raw read of the
// same bytes in 256 KiB pieces, interleaved in the same iterations, and the
// "vs_raw" counter is the ratio: value searches of each type over the
// 64 MiB (also with the scalar scan, as it was before the vector scans),
// an 8 MiB snapshot and searches against it, and narrowing 100001 hits.
// The searches against the snapshot also stand beside the least such a
// search can do ("vs_floor"): the raw read with a memcmp of each piece.
// Each runs on both read paths: process_vm_readv by process id, and pread on
// the mem file descriptor (the helper's), each beside its own raw read.
// Debian's scanmem, when installed, finds the same value in the same region.
//
//   bench/bin/bench_search --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/code_engine.h"
#include "process/linux_process_services.h"
#include "process/process_services.h"
#include "search/read_buffer.h"
#include "search/scan_shares.h"
#include "search/vector_scan.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/search_params.h"
#include "tests/support/target_process.h"

namespace {

constexpr uint32_t kMiB = 1024 * 1024;
constexpr uint32_t kBigSize = 64 * kMiB;
constexpr uint32_t kPlanted = 0x1BADB002;
constexpr int kPlantedCount = 64;
constexpr uint32_t kSnapshotSize = 8 * kMiB;
constexpr uint32_t kPage = 4096;

enum class Layout { kSmallPages, kHugePages };
const char* const kLayoutNames[] = {"4KiB", "huge"};
enum class Path { kProcessVm, kDescriptor };
const char* const kPathNames[] = {"vm", "fd"};

// One child per page layout, started once for all benchmarks.
struct Child {
  explicit Child(Layout layout)
      : process({}, {"--big", "64", layout == Layout::kHugePages ? "huge" : "small"}) {
    big = process.Address("big");
    memFd = open(("/proc/" + std::to_string(process.Pid()) + "/mem").c_str(), O_RDONLY);
    hugeKiB = HugeKiB();
  }
  ~Child() {
    if (memFd >= 0) close(memFd);
  }
  // AnonHugePages of the 64 MiB mapping, from the child's smaps.
  uint64_t HugeKiB() const {
    std::ifstream smaps("/proc/" + std::to_string(process.Pid()) + "/smaps");
    char start[32];
    std::snprintf(start, sizeof start, "%x-", big);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
      if (line.find('-') != std::string::npos && line.find(' ') > line.find('-') &&
          std::isxdigit(static_cast<unsigned char>(line[0]))) {
        inside = line.rfind(start, 0) == 0;
      } else if (inside && line.rfind("AnonHugePages:", 0) == 0) {
        return std::stoull(line.substr(14));
      }
    }
    return 0;
  }
  // Reads [address, address + length) in 256 KiB pieces as the path's raw
  // call, each into the place the kernel copies it fastest, and hands each
  // piece to take(offset, room, bytes).
  template <typename Take>
  bool RawRead(Path path, uint32_t address, uint64_t length, CReadBuffer& buffer, Take take) const {
    buffer.Reserve(kRawPiece);
    for (uint64_t offset = 0; offset < length; offset += kRawPiece) {
      const size_t piece = std::min<uint64_t>(kRawPiece, length - offset);
      uint8_t* room = buffer.For(address + offset);
      ssize_t got;
      if (path == Path::kProcessVm) {
        iovec local{room, piece};
        iovec remote{reinterpret_cast<void*>(uintptr_t{address} + offset), piece};
        got = process_vm_readv(static_cast<pid_t>(process.Pid()), &local, 1, &remote, 1, 0);
      } else {
        got = pread(memFd, room, piece, static_cast<off_t>(address + offset));
      }
      if (got != static_cast<ssize_t>(piece)) return false;
      take(offset, room, piece);
    }
    return true;
  }
  bool RawRead(Path path, uint32_t address, uint64_t length, CReadBuffer& buffer) const {
    return RawRead(path, address, length, buffer,
                   [](uint64_t, uint8_t* room, size_t) { benchmark::DoNotOptimize(room); });
  }

  static constexpr size_t kRawPiece = 256 << 10;
  CTargetProcess process;
  uint32_t big = 0;
  int memFd = -1;
  uint64_t hugeKiB = 0;
};

Child& TheChild(Layout layout) {
  static Child small(Layout::kSmallPages);
  static Child huge(Layout::kHugePages);
  return layout == Layout::kHugePages ? huge : small;
}

// An engine attached to a child through one read path.
struct Attached {
  Attached(Child& child, Path path)
      : child(child),
        services(LinuxMemoryAccess{path == Path::kProcessVm ? MemoryPath::kProcessVm
                                                            : MemoryPath::kDescriptor}),
        engine(services, ui) {
    ready = child.process.Ready() && child.big != 0 && child.memFd >= 0 &&
            engine.Attach(child.process.Pid(), "TEST_TARGET");
  }
  SearchParams Params(int32_t width, int32_t format, int32_t condition,
                      std::optional<std::string> value, uint32_t length = kBigSize) const {
    return RangeSearchParams(width, format, condition, std::move(value), child.big,
                             uint64_t{child.big} + length);
  }

  Child& child;
  CLinuxProcessServices services;
  CRecordingUiServices ui;
  CCodeEngine engine;
  bool ready = false;
};

Attached& TheAttached(Layout layout, Path path) {
  static std::map<std::pair<Layout, Path>, std::unique_ptr<Attached>> attached;
  auto& made = attached[{layout, path}];
  if (!made) made = std::make_unique<Attached>(TheChild(layout), path);
  return *made;
}

using Seconds = std::chrono::duration<double>;

// Runs work in each iteration beside the raw read of [address, address +
// length), each timed by itself, and reports the ratio of their sums. A
// floor, when given, is timed in the same iterations too: "vs_floor" sets
// the work beside it.
template <typename Work, typename Floor = std::nullptr_t>
void TimeBesideRawRead(benchmark::State& state, Attached& at, Path path, uint32_t address,
                       uint64_t length, Work work, Floor floor = nullptr) {
  CReadBuffer buffer;
  Seconds raw{};
  Seconds searched{};
  Seconds floored{};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!at.child.RawRead(path, address, length, buffer)) {
      state.SkipWithError("raw read failed");
      return;
    }
    const auto t1 = std::chrono::steady_clock::now();
    work();
    const auto t2 = std::chrono::steady_clock::now();
    raw += t1 - t0;
    searched += t2 - t1;
    state.SetIterationTime(Seconds(t2 - t1).count());
    if constexpr (!std::is_null_pointer_v<Floor>) {
      if (!floor()) {
        state.SkipWithError("the floor's read failed or found a change");
        return;
      }
      floored += std::chrono::steady_clock::now() - t2;
    }
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["raw_ms"] = raw.count() * 1000 / n;
  state.counters["vs_raw"] = searched / raw;
  if constexpr (!std::is_null_pointer_v<Floor>) state.counters["vs_floor"] = searched / floored;
  state.counters["huge_kB"] = static_cast<double>(at.child.hugeKiB);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
  at.ui.messages.clear();
}

struct ValueCase {
  const char* name;
  int32_t width;
  int32_t format;
  std::string value;
  int32_t hits;  // -1: not checked
};

void BM_ValueSearch(benchmark::State& state, Layout layout, Path path, ValueCase c, ScanKind kind) {
  Attached& at = TheAttached(layout, path);
  if (!at.ready) return state.SkipWithError("the child did not start or attach");
  CSearchEngine& search = at.engine.search;
  search.SetScanKind(kind);
  const SearchParams params = at.Params(c.width, c.format, 0, c.value);
  TimeBesideRawRead(state, at, path, at.child.big, kBigSize,
                    [&] { search.RunSearch(params, false, false); });
  if (c.hits >= 0 && search.HitCount() != c.hits) state.SkipWithError("wrong hit count");
  search.SetScanKind(BestScanKind());
  search.ResetHits();
}

void BM_Snapshot8MiB(benchmark::State& state, Layout layout, Path path) {
  Attached& at = TheAttached(layout, path);
  if (!at.ready) return state.SkipWithError("the child did not start or attach");
  CSearchEngine& search = at.engine.search;
  TimeBesideRawRead(state, at, path, at.child.big, kSnapshotSize, [&] {
    search.TakeSnapshot(HexText(at.child.big), HexText(at.child.big + kSnapshotSize));
  });
  uint64_t total = 0;
  for (const CSnapshotBlock& block : search.Snapshot()) total += block.size;
  if (total != kSnapshotSize) state.SkipWithError("the snapshot is not 8 MiB");
  search.FreeSnapshot();
}

// The milliseconds one thread takes to read the snapshot's bytes once
// (the fewest of a few passes).
double SnapshotReadMs(const CSearchEngine& search) {
  double fewest = 1e9;
  for (int pass = 0; pass < 20; ++pass) {
    const auto t0 = std::chrono::steady_clock::now();
    uint64_t sum = 0;
    for (const CSnapshotBlock& block : search.Snapshot()) {
      const uint8_t* bytes = block.data.get();
      for (uint32_t at = 0; at + 8 <= block.size; at += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        sum += word;
      }
    }
    benchmark::DoNotOptimize(sum);
    fewest = std::min(fewest, Seconds(std::chrono::steady_clock::now() - t0).count() * 1000);
  }
  return fewest;
}

// The least a search against the snapshot can do: as many threads as the
// search uses each read their share of the target as the raw read does and
// compare it with the snapshot's bytes by memcmp, which finds nothing to
// stop at in memory that has not changed. The snapshot of one range lies in
// one stretch of memory; empty when it does not. Calls are false when a read
// failed or the bytes differ.
class CLeastSnapshotSearch {
 public:
  CLeastSnapshotSearch(const Child& child, Path path, const std::vector<CSnapshotBlock>& snapshot)
      : child_(child), path_(path) {
    if (snapshot.empty()) return;
    const uint8_t* start = snapshot.front().data.get();
    for (const CSnapshotBlock& block : snapshot) {
      if (block.data.get() != start + (block.address - snapshot.front().address)) return;
      bytes_ += block.size;
    }
    then_ = start;
    buffers_.resize(AutomaticShareCount(bytes_));
  }
  bool Empty() const { return then_ == nullptr; }
  bool operator()() {
    std::atomic<bool> same{true};
    const auto readShare = [&](size_t share) {
      const uint64_t begin = ShareStart(share);
      const bool read =
          child_.RawRead(path_, child_.big + begin, ShareStart(share + 1) - begin, buffers_[share],
                         [&](uint64_t offset, const uint8_t* room, size_t bytes) {
                           if (std::memcmp(room, then_ + begin + offset, bytes) != 0) same = false;
                         });
      if (!read) same = false;
    };
    std::vector<std::thread> others;
    for (size_t share = 1; share < buffers_.size(); ++share) others.emplace_back(readShare, share);
    readShare(0);
    for (std::thread& other : others) other.join();
    return same;
  }

 private:
  uint64_t ShareStart(size_t share) const {
    return bytes_ * share / buffers_.size() / kPage * kPage;
  }

  const Child& child_;
  const Path path_;
  const uint8_t* then_ = nullptr;
  uint64_t bytes_ = 0;
  std::vector<CReadBuffer> buffers_;
};

// Against an 8 MiB snapshot of memory that has not changed: "違う" keeps
// nothing, "前回と同じ" would keep too many; the float "増えた" compares
// numerically. A snapshot search reads the target and the snapshot:
// "vs_both" sets it beside the raw read of the target's bytes and one read
// of the snapshot's, "vs_floor" beside the least such a search can do.
void BM_SnapshotSearch8MiB(benchmark::State& state, Layout layout, Path path, int32_t width,
                           int32_t format, int32_t condition) {
  Attached& at = TheAttached(layout, path);
  if (!at.ready) return state.SkipWithError("the child did not start or attach");
  CSearchEngine& search = at.engine.search;
  search.TakeSnapshot(HexText(at.child.big), HexText(at.child.big + kSnapshotSize));
  const SearchParams params = at.Params(width, format, condition, std::nullopt, kSnapshotSize);
  CLeastSnapshotSearch least(at.child, path, search.Snapshot());
  if (least.Empty()) return state.SkipWithError("the snapshot is not in one stretch of memory");
  TimeBesideRawRead(
      state, at, path, at.child.big, kSnapshotSize, [&] { search.RunSearch(params, true, false); },
      std::ref(least));
  const double searchMs = state.counters["raw_ms"] * state.counters["vs_raw"];
  state.counters["vs_both"] = searchMs / (state.counters["raw_ms"] + SnapshotReadMs(search));
  if (search.HitCount() != 0) state.SkipWithError("the unchanged memory gave hits");
  search.ResetHits();
  search.FreeSnapshot();
}

// The pattern byte 3 comes back every 256 bytes: an 8-bit search for it
// stops at 100001 hits spread over 6251 pages, and every narrowing keeps
// them; the raw read covers those pages.
void BM_Narrow100001Hits(benchmark::State& state, Layout layout, Path path) {
  Attached& at = TheAttached(layout, path);
  if (!at.ready) return state.SkipWithError("the child did not start or attach");
  CSearchEngine& search = at.engine.search;
  const SearchParams params = at.Params(0, kFormatUnsigned, 0, "3");
  search.RunSearch(params, false, false);
  if (search.HitCount() != CSearchEngine::kHitLimit + 1) {
    return state.SkipWithError("the first search did not stop at the hit limit");
  }
  const TargetAddress last = search.Hits().back().address;
  const uint64_t span = (last - at.child.big) / kPage * kPage + kPage;
  TimeBesideRawRead(state, at, path, at.child.big, span,
                    [&] { search.RunSearch(params, false, true); });
  int64_t live = 0;
  for (const SearchHit& hit : search.Hits()) live += hit.address != 0;
  if (live != CSearchEngine::kHitLimit + 1) state.SkipWithError("narrowing lost hits");
  search.ResetHits();
}

void RegisterSearches() {
  const ValueCase values[] = {
      {"int32", 2, kFormatHex, HexText(kPlanted), kPlantedCount},
      {"int64", kWidth64, kFormatUnsigned, "1", -1},
      {"float", 2, kFormatFloat, "1.5", -1},
      {"double", kWidth64, kFormatFloat, "1.5", -1},
  };
  for (Layout layout : {Layout::kSmallPages, Layout::kHugePages}) {
    for (Path path : {Path::kProcessVm, Path::kDescriptor}) {
      const std::string suffix = std::string("/") + kLayoutNames[static_cast<int>(layout)] + "/" +
                                 kPathNames[static_cast<int>(path)];
      for (const ValueCase& c : values) {
        std::vector<std::pair<const char*, ScanKind>> kinds = {{"", BestScanKind()}};
        if (path == Path::kProcessVm) kinds.emplace_back("_scalar", ScanKind::kScalar);
        for (const auto& [kindName, kind] : kinds) {
          benchmark::RegisterBenchmark(
              ("ValueSearch64MiB_" + std::string(c.name) + kindName + suffix).c_str(),
              BM_ValueSearch, layout, path, c, kind)
              ->UseManualTime()
              ->Unit(benchmark::kMillisecond);
        }
      }
      benchmark::RegisterBenchmark(("Snapshot8MiB" + suffix).c_str(), BM_Snapshot8MiB, layout, path)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("SnapshotSearch8MiB_int32_differs" + suffix).c_str(),
                                   BM_SnapshotSearch8MiB, layout, path, 2, kFormatSigned, 1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("SnapshotSearch8MiB_float_increased" + suffix).c_str(),
                                   BM_SnapshotSearch8MiB, layout, path, 2, kFormatFloat, 2)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("Narrow100001Hits" + suffix).c_str(), BM_Narrow100001Hits,
                                   layout, path)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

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
  Child& child = TheChild(Layout::kSmallPages);
  if (!child.process.Ready()) return state.SkipWithError("the child did not start");
  const std::optional<std::string> region = ScanmemRegionId(child.process.Pid(), child.big);
  if (!region) {
    state.SkipWithError("scanmem is not installed or did not list the region");
    return;
  }
  const std::string commands =
      "option scan_data_type int32;dregion !" + *region + ";" + std::to_string(kPlanted);
  std::string output;
  for (auto _ : state) {
    output = RunScanmem(child.process.Pid(), commands).value_or("");
  }
  if (output.find("we currently have 64 matches") == std::string::npos) {
    state.SkipWithError("scanmem did not find the 64 values");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBigSize);
}
BENCHMARK(BM_ScanmemValueSearch64MiB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterSearches();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
