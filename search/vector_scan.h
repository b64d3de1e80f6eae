// SPDX-License-Identifier: GPL-3.0-or-later
// Scanning a run of values 16 or 32 bytes at a time. A filter compares whole
// vectors of values at once and may let through more than the search keeps,
// never less; the places it lets through are then examined one by one by the
// scalar test, so a scan gives exactly the hits, in exactly the order, of
// examining every place by itself. SSE2 is always there on x86-64; AVX2 is
// used where the processor has it.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

enum class ScanKind {
  kScalar,  // every place by itself: the reference
  kSse2,
  kAvx2,
};

// The widest kind this processor runs.
ScanKind BestScanKind();
bool ScanKindAvailable(ScanKind kind);

namespace vector_scan {

namespace sse2 {
constexpr uint32_t kVectorBytes = 16;
inline uint32_t Movemask(__m128i mask) {
  return static_cast<uint32_t>(_mm_movemask_epi8(mask));
}
#include "search/vector_scan_kernel.inc"
}  // namespace sse2

// GCC inlines the callers' filters, built for the base instruction set, into
// this AVX2 kernel; clang will not, so a clang build (the fuzz build) scans
// with SSE2 alone.
#if defined(__GNUC__) && !defined(__clang__)
#define TAVREL_SCAN_AVX2 1
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
constexpr uint32_t kVectorBytes = 32;
inline uint32_t Movemask(__m256i mask) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(mask));
}
#include "search/vector_scan_kernel.inc"
}  // namespace avx2
#pragma GCC pop_options
#endif

}  // namespace vector_scan

// Calls visit(i) in ascending order for the i in [0, count) that the filter
// lets through (every i for kScalar); false when visit stopped the scan.
template <typename T, typename Filter, typename Visit>
bool ScanLanes(ScanKind kind, const uint8_t* now, const uint8_t* then, uint32_t count,
               Filter filter, Visit visit) {
  switch (kind) {
    case ScanKind::kAvx2:
#ifdef TAVREL_SCAN_AVX2
      return vector_scan::avx2::ScanLanes<T>(now, then, count, filter, visit);
#else
      [[fallthrough]];
#endif
    case ScanKind::kSse2:
      return vector_scan::sse2::ScanLanes<T>(now, then, count, filter, visit);
    case ScanKind::kScalar:
      break;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (!visit(i)) return false;
  }
  return true;
}
