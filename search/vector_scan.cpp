// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/vector_scan.h"

// Picks the widest scan kind: AVX2 only when it was compiled in and the processor reports it,
// otherwise SSE2, decided once.
bool ScanKindAvailable(ScanKind kind) {
#ifdef TAVREL_SCAN_AVX2
  return kind != ScanKind::kAvx2 || __builtin_cpu_supports("avx2");
#else
  return kind != ScanKind::kAvx2;
#endif
}

ScanKind BestScanKind() {
  static const ScanKind best =
      ScanKindAvailable(ScanKind::kAvx2) ? ScanKind::kAvx2 : ScanKind::kSse2;
  return best;
}
