// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the largest mark file the reader accepts (256 MiB: 13.4 million
// marks with empty names) in the memory editor, with its mark list shown
// and painted, beside the same bytes read from the file and parsed alone.
// Each case reports its time; run one case per process under
// /usr/bin/time -v to see its peak memory, e.g.
//   /usr/bin/time -v build/bin/bench_mark_list_view --benchmark_filter=OpenInMemoryEditor
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/widget_benchmark_main.h"
#include "engine/code_engine.h"
#include "memedit/mark_file.h"
#include "memedit/mem_edit_state.h"
#include "memedit/ui/mark_list_view.h"
#include "memedit/ui/mem_edit_frm.h"
#include "memedit/ui/mem_edit_ids.h"
#include "platform/file_bytes.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"

namespace {

constexpr size_t kHeaderBytes = 12;
constexpr size_t kEmptyNameRecordBytes = 20;
constexpr size_t kMarks = (kMaxMarkFileBytes - kHeaderBytes) / kEmptyNameRecordBytes;

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The largest file the reader takes: as many unnamed marks as fit.
const std::string& LargestMarkFile() {
  static const std::string path = [] {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("tavrel-bench-marks-" + std::to_string(::getpid()) + ".mrk"))
                                 .string();
    std::vector<uint8_t> bytes(kHeaderBytes + kMarks * kEmptyNameRecordBytes);
    bytes[0] = 'M', bytes[1] = 'A', bytes[2] = 'R', bytes[3] = 'K';
    Put32(bytes, 4, 1);
    Put32(bytes, 8, static_cast<uint32_t>(kMarks));
    for (size_t i = 0; i < kMarks; ++i) {
      const size_t at = kHeaderBytes + i * kEmptyNameRecordBytes;
      Put32(bytes, at, 1);
      Put32(bytes, at + 4, 4);
      Put32(bytes, at + 8, 0x00400000 + 4 * static_cast<uint32_t>(i));
      Put32(bytes, at + 12, 2);
    }
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file;
  }();
  return path;
}

void ReportSize(benchmark::State& state) {
  state.counters["marks"] = static_cast<double>(kMarks);
  state.counters["file_MiB"] =
      static_cast<double>(std::filesystem::file_size(LargestMarkFile())) / (1 << 20);
}

// The physical limit: the file's bytes read into memory.
void BM_RawRead(benchmark::State& state) {
  const std::string& path = LargestMarkFile();
  for (auto _ : state) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, kMaxMarkFileBytes, bytes))
      return state.SkipWithError("cannot read the mark file");
    benchmark::DoNotOptimize(bytes.data());
  }
  ReportSize(state);
}
BENCHMARK(BM_RawRead)->Iterations(1)->Unit(benchmark::kMillisecond);

// The core reader alone: the file into the shared state's marks.
void BM_ReadMarkFile(benchmark::State& state) {
  const std::string& path = LargestMarkFile();
  for (auto _ : state) {
    CMemEditState marks;
    if (!marks.ReadMarkFile(path)) return state.SkipWithError("the mark file was refused");
    benchmark::DoNotOptimize(marks.marks.data());
  }
  ReportSize(state);
}
BENCHMARK(BM_ReadMarkFile)->Iterations(1)->Unit(benchmark::kMillisecond);

// What the user waits for: the open command of the memory editor, until
// its mark list is laid out and painted.
void BM_OpenInMemoryEditor(benchmark::State& state) {
  const std::string& path = LargestMarkFile();
  CFakeProcessServices services;
  services.AddProcess(1, "game").Map(0x00400000, CFakeTarget::kPageSize);
  CRecordingUiServices ui;
  CCodeEngine engine(services, ui);
  CMemEditState memEdit;
  memEdit.SetProcessHandle(services.OpenProcess(1));
  CMemEditFrm frame(memEdit, ui);
  frame.resize(640, 480);
  frame.show();
  QApplication::processEvents();
  for (auto _ : state) {
    ui.openFileAnswers = {path};
    frame.OnCommand(kIdMarkListOpen);
    frame.MarkList().doItemsLayout();
    frame.grab();
  }
  if (frame.MarkList().RowCount() != static_cast<int>(kMarks)) {
    return state.SkipWithError("the list does not show every mark");
  }
  ReportSize(state);
}
BENCHMARK(BM_OpenInMemoryEditor)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int exitCode = RunWidgetBenchmarks(argc, argv);
  std::filesystem::remove(LargestMarkFile());
  return exitCode;
}
