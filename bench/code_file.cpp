// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and opening a large code file: 10000 codes of 20 lines of mixed
// kinds, through the engine (with the flush to disk) and in memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "codefile/code_file.h"
#include "engine/code_engine.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"

namespace {

constexpr int kCodes = 10000;
constexpr int kLinesPerCode = 20;

// A line of the given kind with its strings and tokens filled in.
std::unique_ptr<CCodeLine> SampleLine(unsigned kind, int index) {
  // CreateLine picks the line class from kind; each dynamic_cast below fills only the fields of
  // the class it returned, and kinds that match none of them keep their defaults.
  std::unique_ptr<CCodeLine> line = CreateLine(kind);
  // The indent cycles through 0 to 3 with the line's position in the code.
  line->indent = static_cast<uint8_t>(index % 4);
  if (auto* label = dynamic_cast<CLabelLine*>(line.get())) label->name = "loop";
  if (auto* jump = dynamic_cast<CJumpLine*>(line.get())) jump->label = "loop";
  if (auto* save = dynamic_cast<CSaveLine*>(line.get())) save->fileName = "hp.dat";
  if (auto* load = dynamic_cast<CLoadLine*>(line.get())) load->fileName = "hp.dat";
  if (auto* message = dynamic_cast<CMessageLine*>(line.get())) message->text = "HP @1 / @2";
  if (auto* formula = dynamic_cast<CFormulaLine*>(line.get())) {
    formula->source = "val[3] = val[3] + mem[0x500] * 2";
    // The tokens are set by hand next to the source text; they are not produced by compiling it.
    formula->tokens = {{3, 3}, {3, 3}, {102, 0x500}, {1, 2}, {2, '*'}, {2, '+'}, {2, '='}};
  }
  return line;
}

std::vector<std::unique_ptr<CCode>> SampleCodes() {
  std::vector<std::unique_ptr<CCode>> codes;
  for (int c = 0; c < kCodes; ++c) {
    auto code = std::make_unique<CCode>();
    code->name = "code " + std::to_string(c);
    // Activation alternates 0 and 1 from one code to the next.
    code->activation = c % 2;
    for (int i = 0; i < kLinesPerCode; ++i) {
      code->lines.push_back(SampleLine(static_cast<unsigned>((c + i) % 11), i));
    }
    codes.push_back(std::move(code));
  }
  return codes;
}

std::string ScratchPath() {
  // The process id in the name keeps benchmark processes running at the same time from writing to
  // one file.
  return (std::filesystem::temp_directory_path() /
          ("tavrel-bench-" + std::to_string(::getpid()) + ".cod"))
      .string();
}

struct EngineWithCodes {
  // Members are built in declaration order, so processes and ui exist before engine is given
  // references to them; the body then puts the 10000 sample codes into the engine.
  EngineWithCodes() { engine.codes = SampleCodes(); }
  CFakeProcessServices processes;
  CRecordingUiServices ui;
  CCodeEngine engine{processes, ui};
};

void ReportFileSize(benchmark::State& state, const std::string& path) {
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
  state.counters["file_bytes"] = static_cast<double>(bytes);
  // Each iteration saves or loads the whole file once, so its size times the iteration count gives
  // the throughput.
  state.SetBytesProcessed(bytes * static_cast<int64_t>(state.iterations()));
}

void BM_SaveFile(benchmark::State& state) {
  EngineWithCodes fixture;
  const std::string path = ScratchPath();
  for (auto _ : state) {
    // SaveFile gets a new copy of the path each iteration, so every save starts from the same
    // path.
    std::string target = path;
    if (!fixture.engine.SaveFile(target)) state.SkipWithError("save failed");
  }
  ReportFileSize(state, path);
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);

void BM_LoadFile(benchmark::State& state) {
  EngineWithCodes fixture;
  std::string path = ScratchPath();
  // The file is written once before timing, and every iteration loads that same file.
  if (!fixture.engine.SaveFile(path)) state.SkipWithError("save failed");
  for (auto _ : state) {
    if (!fixture.engine.LoadFile(path)) state.SkipWithError("load failed");
  }
  ReportFileSize(state, path);
  std::filesystem::remove(path);
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

void BM_WriteInMemory(benchmark::State& state) {
  const std::vector<std::unique_ptr<CCode>> codes = SampleCodes();
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    // The bytes vector is reused from one iteration to the next.
    if (!WriteCodeFile({}, codes, bytes)) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(bytes.data());
  }
  // The byte count is taken from the last write and multiplied by the iteration count.
  state.SetBytesProcessed(static_cast<int64_t>(bytes.size() * state.iterations()));
}
BENCHMARK(BM_WriteInMemory)->Unit(benchmark::kMillisecond);

void BM_ReadInMemory(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  // The input is built and encoded once, outside the timed loop.
  WriteCodeFile({}, SampleCodes(), bytes);
  for (auto _ : state) {
    // A new contents object each iteration means every read starts from an empty result.
    CodeFileContents contents;
    if (ReadCodeFile(bytes, contents) != CodeFileStatus::kOk) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(contents.codes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes.size() * state.iterations()));
}
BENCHMARK(BM_ReadInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
