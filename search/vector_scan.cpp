#include "search/vector_scan.h"

bool ScanKindAvailable(ScanKind kind) {
  return kind != ScanKind::kAvx2 || __builtin_cpu_supports("avx2");
}

ScanKind BestScanKind() {
  static const ScanKind best =
      ScanKindAvailable(ScanKind::kAvx2) ? ScanKind::kAvx2 : ScanKind::kSse2;
  return best;
}
