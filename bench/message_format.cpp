// SPDX-License-Identifier: GPL-3.0-or-later
// Time to expand one message line whose "$n" strings bring in markers again,
// so that every line takes the full 256 substitutions and fills the 4096
// bytes of working text. Templates and strings stay within their 259 bytes.
// The regrowing cases read one string over and over; the chains read a
// different string at every substitution. A read copies the string out of
// a table indexed by address, standing in for the target's memory.
//
//   build-release/bench/bin/bench_message_format
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/message_format.h"

namespace {

constexpr size_t kStringBytes = 259;

struct Case {
  std::string text;
  std::vector<std::string> strings;  // by the address that variable n holds: n
};

// The string at variable 1 starts with a marker that reads it again and is
// filled up to 259 bytes with filler, so every substitution happens near the
// front and pushes the filler towards the end of the working text.
Case Regrowing(const std::string& lead, const std::string& filler) {
  std::string string = lead + "$1";
  while (string.size() + filler.size() <= kStringBytes) string += filler;
  return {"x$1", {"", string}};
}

// The marker sits at the end of the string, so every substitution happens
// further back and the whole text is scanned.
Case GrowingAtTheEnd() {
  std::string string(kStringBytes - 2, 'a');
  for (size_t i = 0; i < string.size(); i += 9) string[i] = '@';  // "@aaa": not a marker
  return {"x$1", {"", string + "$1"}};
}

// Every substitution reads a string it has not read before: variable n
// holds address n, whose string starts with a marker for variable n + 1.
Case ChainOfStrings(const std::string& filler) {
  Case c{"x$1", std::vector<std::string>(256)};
  for (int n = 1; n < 256; ++n) {
    std::string string = "$";
    string += std::to_string(n % 255 + 1);
    while (string.size() + filler.size() <= kStringBytes) string += filler;
    c.strings[n] = string;
  }
  return c;
}

void Expand(benchmark::State& state, const Case& c) {
  int32_t variables[256] = {};
  for (int n = 0; n < 256; ++n) variables[n] = n;
  variables[2] = c.strings.size() > 2 ? 2 : 123456;
  const auto readString = [&](uint32_t address, std::string& out) {
    if (address >= c.strings.size()) return false;
    out = c.strings[address];
    return true;
  };
  size_t shown = 0;
  for (auto _ : state) {
    std::optional<std::string> text = ExpandMessage(c.text, variables, readString);
    shown = text ? text->size() : 0;
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(shown);
}

BENCHMARK_CAPTURE(Expand, regrowing_plain, Regrowing("", "abcdefgh"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Expand, regrowing_numbers, Regrowing("", "@2#2"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Expand, regrowing_percent_runs, Regrowing("", "%%%%%%%x"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Expand, regrowing_single_percents, Regrowing("", "%x"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Expand, regrowing_percent_pairs, Regrowing("", "%%x"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Expand, regrowing_lead_bytes, Regrowing("", "\x81\x81\x81\x81\x81\x81\x81x"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Expand, regrowing_dangling_lead, Regrowing("y", "\x81"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Expand, chain_of_percent_pairs, ChainOfStrings("%%x"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Expand, chain_of_percent_runs, ChainOfStrings("%%%%%%%x"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Expand, growing_at_the_end, GrowingAtTheEnd())->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
