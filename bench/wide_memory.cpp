// SPDX-License-Identifier: GPL-3.0-or-later
// The whole 64-bit target, against a native stand-in for a 64-bit Windows
// game under Wine (wine_game):
//
//   ValueSearch   a first value search for 0x1BADB002 over 1 GiB spread over
//                 3000 mappings below and above 4 GiB, and over 1 GiB in one
//                 mapping above 4 GiB, beside the raw read of the same bytes
//                 (process_vm_readv in 256 KiB pieces, as the search reads);
//   Snapshot      a snapshot of 256 MiB above 4 GiB (記憶の上限 256 MB) beside
//                 the raw read of the same bytes, the first one (Fresh) and
//                 one taken again (Again), with the memory it takes:
//                 mem_over_kept is the growth of this process's resident
//                 memory over the bytes the snapshot keeps. A fresh snapshot
//                 waits for the kernel to clear the pages it is given;
//                 on a virtual machine that hands freed memory back to its
//                 host, also for the host to give them again;
//   Formula       one run of a code whose line follows a chain with ptr[]
//                 and mod[], beside a code whose line writes the same place
//                 with mem[] of a fixed address.
//
// vs_raw is the program's time over the raw read's (or the plain line's),
// both measured in the same iterations.
//
//   bench/bin/bench_wide_memory --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <sys/uio.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/code_engine.h"
#include "engine/formula_compiler.h"
#include "process/linux_process_services.h"
#include "search/read_buffer.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/search_params.h"
#include "tests/support/target_process.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kPage = 4096;
constexpr size_t kSpreadCount = 3000;
constexpr uint64_t kSpreadMiB = 1024;
constexpr uint64_t kBigMiB = 1024;
constexpr uint64_t kSnapshotBytes = 256 * kMiB;
constexpr size_t kRawPiece = 256 * 1024;

using Seconds = std::chrono::duration<double>;

struct Range {
  uint64_t start;
  uint64_t length;
};

// The child with its memory, and an engine attached to it.
struct Game {
  Game()
      : process("C:\\Games\\game.exe",
                {"--spread", std::to_string(kSpreadMiB), std::to_string(kSpreadCount), "--big",
                 std::to_string(kBigMiB)},
                TAVREL_WINE_GAME_PATH),
        engine(services, ui) {
    ready = process.Ready() && engine.Attach(process.Pid(), "GAME.EXE");
    const uint64_t length = (kSpreadMiB * kMiB / kSpreadCount + kPage - 1) / kPage * kPage;
    for (size_t i = 0; i < kSpreadCount; ++i) {
      const bool low = i < kSpreadCount / 2;
      const size_t index = low ? i : i - kSpreadCount / 2;
      const uint64_t first = process.Offered(low ? "spreadlow" : "spreadhigh");
      spread.push_back({first + index * (length + kPage), length});
    }
  }
  // Reads the ranges in 256 KiB pieces, each into the place the kernel
  // copies it fastest; false when a read fails.
  bool RawRead(const std::vector<Range>& ranges, CReadBuffer& buffer) const {
    buffer.Reserve(kRawPiece);
    for (const Range& range : ranges) {
      for (uint64_t offset = 0; offset < range.length; offset += kRawPiece) {
        const size_t piece = std::min<uint64_t>(kRawPiece, range.length - offset);
        uint8_t* room = buffer.For(range.start + offset);
        iovec local{room, piece};
        iovec remote{reinterpret_cast<void*>(range.start + offset), piece};
        if (process_vm_readv(static_cast<pid_t>(process.Pid()), &local, 1, &remote, 1, 0) !=
            static_cast<ssize_t>(piece)) {
          return false;
        }
        benchmark::DoNotOptimize(room);
      }
    }
    return true;
  }

  CTargetProcess process;
  CLinuxProcessServices services;
  CRecordingUiServices ui;
  CCodeEngine engine;
  std::vector<Range> spread;
  bool ready = false;
};

Game& TheGame() {
  static Game game;
  return game;
}

uint64_t TotalBytes(const std::vector<Range>& ranges) {
  uint64_t total = 0;
  for (const Range& range : ranges) total += range.length;
  return total;
}

// Runs work in each iteration beside the raw read of the ranges.
template <typename Work>
void TimeBesideRawRead(benchmark::State& state, Game& game, const std::vector<Range>& ranges,
                       Work work) {
  CReadBuffer buffer;
  Seconds raw{};
  Seconds worked{};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!game.RawRead(ranges, buffer)) return state.SkipWithError("raw read failed");
    const auto t1 = std::chrono::steady_clock::now();
    work();
    const auto t2 = std::chrono::steady_clock::now();
    raw += t1 - t0;
    worked += t2 - t1;
    state.SetIterationTime(Seconds(t2 - t1).count());
  }
  state.counters["raw_ms"] = raw.count() * 1000 / static_cast<double>(state.iterations());
  state.counters["vs_raw"] = worked / raw;
  state.counters["mappings"] = static_cast<double>(ranges.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes(ranges)));
  game.ui.messages.clear();
}

SearchParams ValueParams(uint64_t start, uint64_t end) {
  return RangeSearchParams(kWidth32, kFormatHex, 0, "1BADB002", start, end);
}

void BM_ValueSearch(benchmark::State& state, bool spread) {
  Game& game = TheGame();
  if (!game.ready) return state.SkipWithError("the game did not start or attach");
  const uint64_t big = game.process.Offered("big");
  const std::vector<Range> ranges =
      spread ? game.spread : std::vector<Range>{{big, kBigMiB * kMiB}};
  const SearchParams params =
      spread ? ValueParams(game.spread.front().start,
                           game.spread.back().start + game.spread.back().length)
             : ValueParams(big, big + kBigMiB * kMiB);
  const int32_t expected =
      spread ? static_cast<int32_t>(kSpreadCount) : static_cast<int32_t>(kBigMiB);
  TimeBesideRawRead(state, game, ranges,
                    [&] { game.engine.search.RunSearch(params, false, false); });
  if (game.engine.search.HitCount() != expected) state.SkipWithError("wrong hit count");
}
BENCHMARK_CAPTURE(BM_ValueSearch, Spread3000Mappings, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ValueSearch, OneMappingAbove4GiB, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

uint64_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

// fresh: the first snapshot since the search window opened, into memory new
// to the program; else 記憶 once more, into the memory of the last snapshot.
void BM_Snapshot(benchmark::State& state, bool fresh) {
  Game& game = TheGame();
  if (!game.ready) return state.SkipWithError("the game did not start or attach");
  CSearchEngine& search = game.engine.search;
  search.SetSnapshotLimit(kSnapshotBytes);
  const uint64_t big = game.process.Offered("big");
  double overKept = 0;
  search.FreeSnapshot();
  const uint64_t before = ResidentBytes();
  TimeBesideRawRead(state, game, {{big, kSnapshotBytes}}, [&] {
    if (fresh) search.FreeSnapshot();
    search.TakeSnapshot(HexText(big), HexText(big + kSnapshotBytes));
    uint64_t kept = 0;
    for (const CSnapshotBlock& block : search.Snapshot()) kept += block.size;
    overKept = static_cast<double>(ResidentBytes() - before) / static_cast<double>(kept) - 1;
  });
  state.counters["mem_over_kept"] = overKept;
  search.FreeSnapshot();
}
BENCHMARK_CAPTURE(BM_Snapshot, Fresh, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Snapshot, Again, false)->UseManualTime()->Unit(benchmark::kMillisecond);

std::unique_ptr<CCode> CodeOf(const std::string& source) {
  CFormulaCompiler compiler;
  AddTypedArithmeticWords(compiler);
  auto line = std::make_unique<CFormulaLine>();
  line->source = source;
  compiler.Compile(*line);
  compiler.Fold(*line);
  auto code = std::make_unique<CCode>();
  code->lines.push_back(std::move(line));
  return code;
}

void BM_Formula(benchmark::State& state) {
  Game& game = TheGame();
  if (!game.ready) return state.SkipWithError("the game did not start or attach");
  const std::unique_ptr<CCode> chain =
      CodeOf("mem[ptr[ptr[mod[\"GAME.EXE\"]+0x3088]+0x1A8]+0x5C4]=999;");
  const std::unique_ptr<CCode> plain =
      CodeOf("mem[" + std::to_string(game.process.Offered("hp")) + "]=999;");
  Seconds plainTime{};
  Seconds chainTime{};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    game.engine.currentRow = 0;
    game.engine.Run(*plain);
    const auto t1 = std::chrono::steady_clock::now();
    game.engine.currentRow = 0;
    if (!game.engine.Run(*chain)) return state.SkipWithError("the chain's line failed");
    const auto t2 = std::chrono::steady_clock::now();
    plainTime += t1 - t0;
    chainTime += t2 - t1;
    state.SetIterationTime(Seconds(t2 - t1).count());
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["plain_us"] = plainTime.count() * 1e6 / n;
  state.counters["vs_plain"] = chainTime / plainTime;
}
BENCHMARK(BM_Formula)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
