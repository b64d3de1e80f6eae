// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/search_engine.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>

#include <unistd.h>

#include "engine/code_line.h"
#include "platform/number_text.h"
#include "platform/ui_services.h"
#include "process/process_services.h"
#include "search/scan_shares.h"
#include "search/value_text.h"
#include "search/vector_scan.h"

static_assert(std::endian::native == std::endian::little, "target values are little-endian");

// The vector filters are lambdas taking and returning vectors: always inlined
// into the scan kernels, so no vector crosses a call.
#define INLINE __attribute__((always_inline))
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// How far the range walk moves on, besides the last region's size, past an
// address whose region cannot be queried.
constexpr uint32_t kQueryFailureStep = 0xFFFF;
// The value search reads this much at once and falls back to single pages
// only when such a read fails, which gives the results of page-by-page reading.
constexpr uint32_t kLargeReadSize = 256 * 1024;

const char kMsgSnapshotLimit[] = "最大記憶量を超えるので、中断します。";
const char kMsgAllocationFailed[] = "メモリ確保に失敗しました。";
const char kMsgReadFailed[] = "メモリ読み取りに失敗しました。";  // string 4000
const char kMsgSnapshotBytes[] = "%llu byte記憶しました。";
const char kMsgSnapshotStopped[] = "記憶を中断しました。";
const char kMsgSearchStopped[] = "サーチを中断しました。";
const char kMsgNeedSnapshot[] = "サーチの前に、記憶してください。";
const char kMsgHitLimit[] = "ヒット数が100000件を超えたので、中断します。";
const char kMsgHitLimitNoValue[] = "ヒット数が100000件を超えたので中断します。";
const char kMsgHitCount[] = "%d件ヒットしました。";
const char kDebugPageReadFailed[] = "メモリ読み取りに失敗しました。\n";
const char kDebugBlockReadFailed[] = "サーチ時、メモリ読み取りに失敗しました";

const char kMsgFloatWidth[] = "浮動小数点は32bitか64bitでサーチしてください。";

uint64_t WidthMask(int32_t width) {
  return width == kWidth64 ? UINT64_MAX : (uint64_t{1} << 8 * CSearchEngine::ValueBytes(width)) - 1;
}

std::string Printf(const char* format, auto value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

bool ReadFrom(CProcessHandle* target, uint64_t address, void* dest, size_t length) {
  return target && target->Read(address, dest, length);
}

// Reads a piece of whole pages at once or, failing that, page by page up to
// the first page that cannot be read; the bytes read.
uint32_t ReadUpToFailure(CProcessHandle* target, const ReadPiece& piece, uint8_t* dest,
                         uint32_t pageSize) {
  if (ReadFrom(target, piece.address, dest, piece.length)) return piece.length;
  uint32_t done = 0;
  while (done < piece.length && ReadFrom(target, piece.address + done, dest + done, pageSize)) {
    done += pageSize;
  }
  return done;
}

template <typename T>
T Load(const uint8_t* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <typename T>
using BitsOf =
    std::conditional_t<sizeof(T) == 8, uint64_t,
                       std::conditional_t<sizeof(T) == 4, uint32_t,
                                          std::conditional_t<sizeof(T) == 2, uint16_t, uint8_t>>>;

// The value's bytes, zero-extended, as hits keep them.
template <typename T>
uint64_t Bits(T value) {
  return std::bit_cast<BitsOf<T>>(value);
}

// The value whose bytes a hit keeps.
template <typename T>
T FromBits(uint64_t bits) {
  return std::bit_cast<T>(static_cast<BitsOf<T>>(bits));
}

// op(a, b) in the wrapping arithmetic of T's unsigned twin, for one value
// or a vector of values of T: the vector filters of "増えた" and "減った" by
// a value wrap at the lane's width, which signed arithmetic may not do.
template <typename V, typename T, typename Op>
inline INLINE V Wrapping(V a, T b, Op op) {
  using U = std::make_unsigned_t<T>;
  if constexpr (std::is_arithmetic_v<V>) {
    return static_cast<V>(static_cast<U>(op(static_cast<U>(a), static_cast<U>(b))));
  } else {
    using UnsignedVector [[gnu::vector_size(sizeof(V))]] = U;
    return reinterpret_cast<V>(op(reinterpret_cast<UnsignedVector>(a), static_cast<U>(b)));
  }
}

// Widened for "増えた" and "減った" by a value: to 32 bits (sign-extended for
// a signed T, zero-extended otherwise), and 64-bit values stay as they are.
template <typename T>
auto Widen(T value) {
  if constexpr (sizeof(T) == 8) {
    return static_cast<uint64_t>(value);
  } else {
    return static_cast<uint32_t>(
        static_cast<std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>>(value));
  }
}

// Appends a hit; false when it is the one beyond the limit, which ends the search.
inline bool AddHit(std::vector<SearchHit>& hits, TargetAddress address, uint64_t previous,
                   uint64_t recorded) {
  hits.push_back({address, previous, recorded});
  return hits.size() <= static_cast<size_t>(CSearchEngine::kHitLimit);
}

// Calls fn(T{}) with the value type of the width and format: a float or a
// double for floating point, else the integer of the width, signed or not.
template <typename Fn>
void WithValueType(int32_t width, int32_t format, bool isSigned, Fn&& fn) {
  if (format == kFormatFloat) {
    width == kWidth64 ? fn(double{}) : fn(float{});
  } else if (width == kWidth64) {
    isSigned ? fn(int64_t{}) : fn(uint64_t{});
  } else if (width == kWidth32) {
    isSigned ? fn(int32_t{}) : fn(uint32_t{});
  } else if (width == kWidth16) {
    isSigned ? fn(int16_t{}) : fn(uint16_t{});
  } else {
    isSigned ? fn(int8_t{}) : fn(uint8_t{});
  }
}

// A typed value as the conditions of floating point use it.
template <typename T>
struct FloatOperand {
  RoundingRange<T> range;        // "になった": the values that round to it
  RoundingRange<double> change;  // "増えた" and "減った" by it, as a difference
  T nearest;                     // the ordering conditions
};

template <typename T>
FloatOperand<T> FloatOperandOf(const std::optional<DecimalNumber>& number) {
  if (!number) return {};
  return {RoundingRangeOf<T>(*number), RoundingRangeOf<double>(*number), NearestValue<T>(*number)};
}

// How a condition tests places: keep(cur, base) decides for one place;
// filter(cur, base) takes vectors of values and lets through at least every
// place that keep keeps (vector_scan.h); leadByte, for "になった" with an
// integer value, is the value's first byte, which a place examined at every
// byte must start with.
template <typename Keep, typename Filter>
struct PlaceTest {
  Keep keep;
  Filter filter;
  std::optional<uint8_t> leadByte;
};
template <typename Keep, typename Filter>
PlaceTest(Keep, Filter, std::optional<uint8_t>) -> PlaceTest<Keep, Filter>;

// Every lane: for tests that no filter narrows.
inline auto AllLanes(auto values) {
  const auto same = values == values;
  return same | ~same;
}

// Calls fn(test) with the PlaceTest of the condition list's index (its
// entries depend on valueGiven). Tests written once for both serve values
// and vectors of them alike.
template <typename T, typename Fn>
requires std::is_integral_v<T>
void WithCondition(int32_t condition, bool valueGiven, T v, Fn&& fn) {
  const auto both = [&fn](auto test, std::optional<uint8_t> leadByte = std::nullopt) {
    fn(PlaceTest{test, test, leadByte});
  };
  if (valueGiven) {
    switch (condition) {
      case 0:  // "になった"
        return both([v](auto cur, auto) INLINE { return cur == v; }, static_cast<uint8_t>(v));
      case 1:  // "以外"
        return both([v](auto cur, auto) INLINE { return cur != v; });
      case 2:  // "増えた" by v: widened, so 8 and 16 bits never wrap; the filter wraps
        return fn(PlaceTest{[v](T cur, T base) { return Widen(cur) == Widen(base) + Widen(v); },
                            [v](auto cur, auto base) INLINE {
                              return cur ==
                                     Wrapping(base, v, [](auto x, auto y) INLINE { return x + y; });
                            },
                            std::optional<uint8_t>()});
      case 3:  // "減った" by v
        return fn(PlaceTest{[v](T cur, T base) { return Widen(cur) == Widen(base) - Widen(v); },
                            [v](auto cur, auto base) INLINE {
                              return cur ==
                                     Wrapping(base, v, [](auto x, auto y) INLINE { return x - y; });
                            },
                            std::optional<uint8_t>()});
      case 4:  // "以上"
        return both([v](auto cur, auto) INLINE { return cur >= v; });
      case 5:  // "より大きい"
        return both([v](auto cur, auto) INLINE { return cur > v; });
      case 6:  // "以下"
        return both([v](auto cur, auto) INLINE { return cur <= v; });
      case 7:  // "より小さい"
        return both([v](auto cur, auto) INLINE { return cur < v; });
    }
  } else {
    switch (condition) {
      case 0:  // "前回と同じ"
        return both([](auto cur, auto base) INLINE { return cur == base; });
      case 1:  // "違う"
        return both([](auto cur, auto base) INLINE { return cur != base; });
      case 2:  // "増えた"
        return both([](auto cur, auto base) INLINE { return cur > base; });
      case 3:  // "減った"
        return both([](auto cur, auto base) INLINE { return cur < base; });
    }
  }
  both([](auto cur, auto) INLINE { return cur != cur; });
}

// The same for floating point: "になった" and "以外" by the typed number's
// rounding, changes by it as differences that round to it, orderings
// numerically (so NaN is kept only by "以外" and "違う"), and "前回と同じ"
// and "違う" by the bits.
template <typename T, typename Fn>
requires std::is_floating_point_v<T>
void WithCondition(int32_t condition, bool valueGiven, const FloatOperand<T>& v, Fn&& fn) {
  const auto both = [&fn](auto test) { fn(PlaceTest{test, test, std::nullopt}); };
  // The bits of a vector of T, as unsigned integers of the same size.
  const auto bits = [](auto values) INLINE {
    using Lanes [[gnu::vector_size(sizeof values)]] = BitsOf<T>;
    return reinterpret_cast<Lanes>(values);
  };
  const RoundingRange<T> range = v.range;
  const auto inRange = [range](auto cur) INLINE {
    return (cur >= range.low) & (cur < range.high);  // NaN never
  };
  if (valueGiven) {
    switch (condition) {
      case 0:
        return both([inRange](auto cur, auto) INLINE { return inRange(cur); });
      case 1:
        return both([inRange](auto cur, auto) INLINE { return inRange(cur) == 0; });
      case 2:
        return fn(PlaceTest{
            [change = v.change](T cur, T base) { return change.Holds(double{cur} - double{base}); },
            [](auto cur, auto) INLINE { return AllLanes(cur); }, std::nullopt});
      case 3:
        return fn(PlaceTest{
            [change = v.change](T cur, T base) { return change.Holds(double{base} - double{cur}); },
            [](auto cur, auto) INLINE { return AllLanes(cur); }, std::nullopt});
      case 4:
        return both([n = v.nearest](auto cur, auto) INLINE { return cur >= n; });
      case 5:
        return both([n = v.nearest](auto cur, auto) INLINE { return cur > n; });
      case 6:
        return both([n = v.nearest](auto cur, auto) INLINE { return cur <= n; });
      case 7:
        return both([n = v.nearest](auto cur, auto) INLINE { return cur < n; });
    }
  } else {
    switch (condition) {
      case 0:
        return fn(PlaceTest{[](T cur, T base) { return Bits(cur) == Bits(base); },
                            [bits](auto cur, auto base) INLINE { return bits(cur) == bits(base); },
                            std::nullopt});
      case 1:
        return fn(PlaceTest{[](T cur, T base) { return Bits(cur) != Bits(base); },
                            [bits](auto cur, auto base) INLINE { return bits(cur) != bits(base); },
                            std::nullopt});
      case 2:
        return both([](auto cur, auto base) INLINE { return cur > base; });
      case 3:
        return both([](auto cur, auto base) INLINE { return cur < base; });
    }
  }
  both([](auto cur, auto) INLINE { return (cur != cur) & (cur == cur); });
}

// Calls fn(test) for the condition of the parameters at the value type T,
// with the typed value read by the format.
template <typename T, typename Fn>
void WithTypedCondition(const SearchParams& params, int32_t width, Fn&& fn) {
  if constexpr (std::is_floating_point_v<T>) {
    const std::optional<DecimalNumber> number =
        params.valueGiven ? ParseDecimalNumber(params.valueText) : std::nullopt;
    WithCondition<T>(params.condition, params.valueGiven, FloatOperandOf<T>(number), fn);
  } else {
    const uint64_t value =
        params.valueGiven ? CSearchEngine::ReadTypedValue(params.valueText, params.format, width)
                          : 0;
    WithCondition<T>(params.condition, params.valueGiven, static_cast<T>(value), fn);
  }
}

// Examines the places 0, step, ... last of a run of bytes, comparing now
// with then, and adds a hit for each place the test keeps, in order; false
// at the hit limit. Runs of whole values go through vectors, and so do
// values examined at every byte when they must start with a known byte.
template <typename T, typename Test>
bool ScanPlaces(ScanKind kind, const uint8_t* now, const uint8_t* then, TargetAddress address,
                uint32_t last, uint32_t step, const Test& test, std::vector<SearchHit>& hits) {
  const auto visit = [&](uint32_t i) {
    const uint32_t pos = i * step;
    const T cur = Load<T>(now + pos);
    const T base = Load<T>(then + pos);
    return !test.keep(cur, base) || AddHit(hits, address + pos, Bits(cur), Bits(base));
  };
  const uint32_t count = last / step + 1;
  if (step == sizeof(T)) return ScanLanes<T>(kind, now, then, count, test.filter, visit);
  if (test.leadByte) {
    const uint8_t lead = *test.leadByte;
    return ScanLanes<uint8_t>(
        kind, now, now, count, [lead](auto cur, auto) INLINE { return cur == lead; }, visit);
  }
  return ScanLanes<T>(ScanKind::kScalar, now, then, count, test.filter, visit);
}

// The places of one page read by the value search: 0, step, ... up to
// examined - width, and at least place 0. False at the hit limit.
template <typename T, typename Test>
bool ScanPageForValue(ScanKind kind, const uint8_t* page, TargetAddress pageAddress,
                      uint32_t examined, uint32_t step, const Test& test,
                      std::vector<SearchHit>& hits) {
  const uint32_t last = examined >= sizeof(T) ? examined - sizeof(T) : 0;
  return ScanPlaces<T>(kind, page, page, pageAddress, last, step, test, hits);
}

// The places of one snapshot block. False at the hit limit.
template <typename T, typename Test>
bool ScanBlock(ScanKind kind, const uint8_t* now, const CSnapshotBlock& block, uint32_t step,
               const Test& test, std::vector<SearchHit>& hits) {
  if (block.size < sizeof(T)) return true;
  return ScanPlaces<T>(kind, now, block.data.get(), block.address, block.size - sizeof(T), step,
                       test, hits);
}

}  // namespace

CSearchEngine::CSearchEngine(const std::shared_ptr<CProcessHandle>& target, CUiServices& ui,
                             uint32_t pageSize)
    : target_(target), ui_(ui), pageSize_(pageSize) {}

uint32_t CSearchEngine::ValueBytes(int32_t width) {
  return width == kWidth64 ? 8 : static_cast<uint32_t>(WidthBytes(static_cast<uint8_t>(width)));
}

bool CSearchEngine::IsWideType(int32_t width, int32_t format) {
  return width == kWidth64 || format == kFormatFloat;
}

uint64_t CSearchEngine::ReadTypedValue(std::string_view text, int32_t format, int32_t width) {
  uint64_t value = 0;
  switch (format) {
    case kFormatSigned:
    case kFormatUnsigned:
      value = width == kWidth64 ? ParseDecimalText64(text, format == kFormatSigned)
                                : static_cast<uint32_t>(ParseDecimalText(text));
      break;
    case kFormatHex:
      value = width == kWidth64 ? ParseHexText64(text) : ParseHexText(text);
      break;
    default:  // the first bytes of the text, little-endian; missing bytes are 0
      std::memcpy(&value, text.data(), std::min<size_t>(text.size(), ValueBytes(width)));
      break;
  }
  return value & WidthMask(width);
}

std::string CSearchEngine::FormatValue(uint64_t value, int32_t width, int32_t format) {
  value &= WidthMask(width);
  if (format == kFormatFloat) {
    return width == kWidth64 ? FormatDouble(std::bit_cast<double>(value))
                             : FormatFloat(std::bit_cast<float>(static_cast<uint32_t>(value)));
  }
  if (width == kWidth64) {
    switch (format) {
      case kFormatSigned:
        return Printf("%" PRId64, static_cast<int64_t>(value));
      case kFormatUnsigned:
        return Printf("%" PRIu64, value);
      default:  // sixteen digits
        return Printf("0x%016" PRIX64, value);
    }
  }
  const auto narrow = static_cast<uint32_t>(value);
  switch (format) {
    case kFormatSigned: {
      const int32_t shift = 32 - 8 * static_cast<int32_t>(ValueBytes(width));
      return Printf("%d", static_cast<int32_t>(narrow << shift) >> shift);
    }
    case kFormatUnsigned:
      return Printf("%u", narrow);
    default:  // hexadecimal, and characters too
      return Printf("0x%X", narrow);
  }
}

std::optional<uint64_t> CSearchEngine::ReadRewriteValue(std::string_view text, bool hex,
                                                        int32_t width, int32_t format) {
  if (format == kFormatFloat) {
    const std::optional<DecimalNumber> number = ParseDecimalNumber(text);
    if (hex || !number) return std::nullopt;
    if (width == kWidth64) {
      const double value = NearestValue<double>(*number);
      if (std::isinf(value)) return std::nullopt;
      return std::bit_cast<uint64_t>(value);
    }
    const float value = NearestValue<float>(*number);
    if (std::isinf(value)) return std::nullopt;
    return std::bit_cast<uint32_t>(value);
  }
  const std::optional<uint64_t> value = hex ? ParseWholeHex64(text) : ParseWholeDecimal64(text);
  if (!value || (width != kWidth64 && *value > WidthMask(width))) return std::nullopt;
  return value;
}

void CSearchEngine::ShowMessage(const std::string& text) {
  ui_.ShowMessage(text);
}

void CSearchEngine::ShowHitCount() {
  ShowMessage(Printf(kMsgHitCount, HitCount()));
}

void CSearchEngine::Debug(const char* text) {
  if (debugOutput) {
    debugOutput(text);
  } else {
    std::fputs(text, stderr);
  }
}

bool CSearchEngine::ReadTarget(TargetAddress address, void* dest, size_t length) {
  return ReadFrom(target_.get(), address, dest, length);
}

template <typename Visit>
void CSearchEngine::WalkRange(std::string_view startText, std::string_view endText, Visit visit) {
  const TargetAddress start = ParseAddressText(startText) & ~TargetAddress{3};
  const TargetAddress end = ParseAddressText(endText);
  uint64_t lastSize = 0;
  // The walk keeps the handle it began on; detaching closes it, and then
  // every query fails, as it does with no target.
  const std::shared_ptr<CProcessHandle> target = target_;
  const std::unique_ptr<CRegionWalk> walk = target ? target->BeginRegionWalk() : nullptr;
  for (TargetAddress a = start; a < end;) {
    std::optional<MemoryRegion> region;
    if (walk) region = walk->QueryRegion(a);
    TargetAddress next;
    if (!region || region->size == 0) {
      next = a + kQueryFailureStep + lastSize;
    } else {
      lastSize = region->size;
      if (region->committed) {
        const uint64_t length = region->size > end - a ? end - a : region->size;
        if (!visit(Region{region->base, length})) return;
      }
      next = a + region->size;
    }
    if (next <= a) return;  // past the top of the address space
    a = next;
  }
}

void CSearchEngine::SetSnapshotLimit(uint64_t bytes) {
  snapshotLimit_ = std::clamp<uint64_t>(bytes, kBlockSize, MaxSnapshotLimit());
}

uint64_t CSearchEngine::MaxSnapshotLimit() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return kDefaultSnapshotLimit;
  return std::max(kDefaultSnapshotLimit,
                  static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 2);
}

void CSearchEngine::StartWork(const std::vector<ReadPiece>& pieces) {
  workDone_ = 0;
  workStopped_ = false;
  workTotal_ = 0;
  for (const ReadPiece& piece : pieces) workTotal_ += piece.length;
}

bool CSearchEngine::PieceDone(bool reporting, uint64_t bytes) {
  const uint64_t done = workDone_ += bytes;
  if (reporting && workProgress && !workProgress(done, workTotal_)) workStopped_ = true;
  return !workStopped_;
}

void CSearchEngine::TakeSnapshot(std::string_view startText, std::string_view endText) {
  ResetHits();
  snapshot_.clear();
  snapshotArena_.Rewind();
  std::vector<ReadPiece> runs;
  const SnapshotStop planned = PlanSnapshot(RegionsOf(startText, endText), runs);
  const SnapshotStop read = ReadSnapshot(runs);
  snapshotArena_.Trim();
  if (const char* why = StopMessage(read == SnapshotStop::kNone ? planned : read)) ShowMessage(why);
  uint64_t total = 0;
  for (const CSnapshotBlock& block : snapshot_) total += block.size;
  ShowMessage(Printf(kMsgSnapshotBytes, static_cast<unsigned long long>(total)));
}

const char* CSearchEngine::StopMessage(SnapshotStop stop) {
  switch (stop) {
    case SnapshotStop::kLimit:
      return kMsgSnapshotLimit;
    case SnapshotStop::kAllocation:
      return kMsgAllocationFailed;
    case SnapshotStop::kReadFailure:
      return kMsgReadFailed;
    case SnapshotStop::kStopped:
      return kMsgSnapshotStopped;
    case SnapshotStop::kNone:
      break;
  }
  return nullptr;
}

CSearchEngine::SnapshotStop CSearchEngine::PlanSnapshot(const std::vector<Region>& regions,
                                                        std::vector<ReadPiece>& runs) {
  uint64_t total = 0;
  for (const Region& region : regions) {
    for (uint64_t offset = 0; offset < region.length;) {
      std::vector<uint32_t> sizes;
      bool overLimit = false;
      uint32_t runBytes = 0;
      while (sizes.size() < kRunBlocks && offset + runBytes < region.length) {
        const auto size = static_cast<uint32_t>(
            std::min<uint64_t>(kBlockSize, region.length - offset - runBytes));
        if (total + runBytes + size > snapshotLimit_) {
          overLimit = true;
          break;
        }
        sizes.push_back(size);
        runBytes += size;
      }
      if (runBytes > 0) {
        const TargetAddress first = region.base + offset;
        std::shared_ptr<uint8_t[]> room = snapshotArena_.Take(runBytes, first);
        if (!room) return SnapshotStop::kAllocation;
        const size_t runCount = runs.size();
        const size_t blockCount = snapshot_.size();
        try {
          runs.push_back({first, runBytes, static_cast<uint32_t>(blockCount)});
          uint32_t at = 0;
          for (const uint32_t size : sizes) {
            snapshot_.emplace_back(first + at, size,
                                   std::shared_ptr<uint8_t[]>(room, room.get() + at));
            at += size;
          }
        } catch (const std::bad_alloc&) {
          runs.resize(runCount);
          snapshot_.erase(snapshot_.begin() + static_cast<ptrdiff_t>(blockCount), snapshot_.end());
          return SnapshotStop::kAllocation;
        }
        total += runBytes;
        offset += runBytes;
      }
      if (overLimit) return SnapshotStop::kLimit;
    }
  }
  return SnapshotStop::kNone;
}

size_t CSearchEngine::RunBlockCount(const std::vector<ReadPiece>& runs, size_t r) const {
  const size_t end = r + 1 < runs.size() ? runs[r + 1].group : snapshot_.size();
  return end - runs[r].group;
}

// A run that cannot be read at once is read block by block, so that the
// blocks before the first that fails are kept, as reading every block by
// itself keeps them. Runs are handed out in address order and every run
// taken is read to its end, so that what has been read when the work stops
// is the start of the snapshot.
CSearchEngine::SnapshotStop CSearchEngine::ReadSnapshot(const std::vector<ReadPiece>& runs) {
  const std::shared_ptr<CProcessHandle> target = target_;
  std::vector<std::atomic<size_t>> blocksRead(runs.size());
  std::atomic<size_t> nextRun{0};
  std::atomic<size_t> failedBlock{SIZE_MAX};
  const auto readRun = [&](size_t r) {
    const ReadPiece& run = runs[r];
    const size_t blocks = RunBlockCount(runs, r);
    if (ReadFrom(target.get(), run.address, snapshot_[run.group].data.get(), run.length)) {
      blocksRead[r] = blocks;
      return true;
    }
    for (size_t b = 0; b < blocks; ++b) {
      const CSnapshotBlock& block = snapshot_[run.group + b];
      if (!ReadFrom(target.get(), block.address, block.data.get(), block.size)) {
        size_t failed = failedBlock;
        while (run.group + b < failed &&
               !failedBlock.compare_exchange_weak(failed, run.group + b)) {
        }
        return false;
      }
      blocksRead[r] = b + 1;
    }
    return true;
  };
  size_t shownRuns = 0;  // the runs read from the start on, as far as progress has shown
  TargetAddress shownEnd = 0;
  const auto showEnd = [&](TargetAddress end) {
    if (end == shownEnd || !snapshotProgress) return;
    shownEnd = end;
    snapshotProgress(end);
  };
  const auto showProgress = [&] {
    while (shownRuns < runs.size() && blocksRead[shownRuns] == RunBlockCount(runs, shownRuns)) {
      ++shownRuns;
    }
    if (shownRuns > 0) showEnd(runs[shownRuns - 1].address + runs[shownRuns - 1].length);
  };
  StartWork(runs);
  const size_t shares = target && target->ParallelReadsHelp() ? ShareCount(runs) : 1;
  RunShares(shares, [&](size_t share) {
    const bool reporting = share == 0;
    while (!workStopped_ && failedBlock == SIZE_MAX) {
      const size_t r = nextRun++;
      if (r >= runs.size() || runs[r].group > failedBlock || !readRun(r)) return;
      PieceDone(reporting, runs[r].length);
      if (reporting) showProgress();
    }
  });
  size_t kept = 0;
  for (size_t r = 0; r < runs.size() && kept == runs[r].group; ++r) kept += blocksRead[r];
  const bool whole = kept == snapshot_.size();
  snapshot_.erase(snapshot_.begin() + static_cast<ptrdiff_t>(kept), snapshot_.end());
  if (!snapshot_.empty()) showEnd(snapshot_.back().address + snapshot_.back().size);
  if (whole) return SnapshotStop::kNone;
  return failedBlock == kept ? SnapshotStop::kReadFailure : SnapshotStop::kStopped;
}

std::optional<std::string> CSearchEngine::Refusal(const SearchParams& params,
                                                  bool hitListActive) const {
  const int32_t width = hitListActive ? hitWidth_ : params.width;
  const int32_t format = hitListActive ? hitFormat_ : params.format;
  if (format != kFormatFloat) return std::nullopt;
  if (width != kWidth32 && width != kWidth64) return kMsgFloatWidth;
  if (params.valueGiven && !ParseDecimalNumber(params.valueText)) return kMsgNotANumber;
  return std::nullopt;
}

SearchOutcome CSearchEngine::RunSearch(const SearchParams& params, bool snapshotTaken,
                                       bool hitListActive) {
  if (const std::optional<std::string> refusal = Refusal(params, hitListActive)) {
    ShowMessage(*refusal);
    return SearchOutcome::kRefused;
  }
  if (hitListActive) {
    RunNarrowingSearch(params);
    return SearchOutcome::kNarrowed;
  }
  ResetHits();
  hitWidth_ = params.width;
  hitFormat_ = params.format;
  if (snapshotTaken) {
    RunSnapshotSearch(params);
  } else if (params.condition == 0 && params.valueGiven) {
    RunValueSearch(params);
  } else {
    ShowMessage(kMsgNeedSnapshot);
    return SearchOutcome::kNeedSnapshot;
  }
  if (workStopped_) {
    ResetHits();
    ShowMessage(kMsgSearchStopped);
    return SearchOutcome::kCancelled;
  }
  return SearchOutcome::kFirstSearch;
}

void CSearchEngine::StartHitList() {
  hits_.clear();
  hits_.reserve(kInitialHitCapacity);
}

std::vector<CSearchEngine::Region> CSearchEngine::RegionsOf(std::string_view startText,
                                                            std::string_view endText) {
  std::vector<Region> regions;
  WalkRange(startText, endText, [&](const Region& region) {
    regions.push_back(region);
    return true;
  });
  return regions;
}

// Each region in large reads of whole pages, as page-by-page reading reads
// them.
std::vector<ReadPiece> CSearchEngine::ValueSearchPieces(const std::vector<Region>& regions) const {
  std::vector<ReadPiece> pieces;
  for (uint32_t i = 0; i < regions.size(); ++i) {
    const uint64_t end = regions[i].base + regions[i].length;
    for (uint64_t piece = regions[i].base; piece < end; piece += kLargeReadSize) {
      const uint64_t pieceEnd = std::min<uint64_t>(end, piece + kLargeReadSize);
      const uint64_t readLength = (pieceEnd - piece + pageSize_ - 1) / pageSize_ * pageSize_;
      pieces.push_back({piece, static_cast<uint32_t>(readLength), i});
    }
  }
  return pieces;
}

size_t CSearchEngine::ShareCount(const std::vector<ReadPiece>& pieces) const {
  if (shareCount_ != 0) return shareCount_;
  uint64_t bytes = 0;
  for (const ReadPiece& piece : pieces) bytes += piece.length;
  return AutomaticShareCount(bytes);
}

// Runs scan(range, buffer, result) for each share of the pieces, each with
// a buffer of its own that holds the longest piece.
template <typename ScanShare>
std::vector<CSearchEngine::ShareResult> CSearchEngine::ScanInShares(
    const std::vector<ReadPiece>& pieces, const std::vector<ShareRange>& ranges,
    ScanShare scanShare) {
  uint32_t longest = 0;
  for (const ReadPiece& piece : pieces) longest = std::max(longest, piece.length);
  if (shareBuffers_.size() < ranges.size()) shareBuffers_.resize(ranges.size());
  std::vector<ShareResult> results(ranges.size());
  RunShares(ranges.size(), [&](size_t share) {
    CReadBuffer& buffer = shareBuffers_[share];
    buffer.Reserve(longest);
    results[share].hits.reserve(kInitialHitCapacity);
    scanShare(ranges[share], buffer, results[share]);
  });
  return results;
}

// The shares' hits in order, up to the one beyond the limit, with a debug
// line for each read failure that scanning the pieces one after the other
// would have met before stopping there. False when the limit was passed.
bool CSearchEngine::MergeShares(std::vector<ShareResult>& results, const char* readFailureText) {
  for (ShareResult& share : results) {
    for (size_t hitsBefore : share.readFailures) {
      if (hits_.size() + hitsBefore <= static_cast<size_t>(kHitLimit)) Debug(readFailureText);
    }
    hits_.insert(hits_.end(), share.hits.begin(), share.hits.end());
    if (hits_.size() > static_cast<size_t>(kHitLimit)) {
      hits_.resize(kHitLimit + 1);
      return false;
    }
  }
  return true;
}

// A page that cannot be read ends its region: the region's pieces after it
// are skipped. When that region goes on in a later share, which did not
// skip them, the search is made again in one share.
template <typename T, typename Test>
bool CSearchEngine::ScanRegionsForValue(const std::vector<Region>& regions, const Test& test,
                                        uint32_t step) {
  const std::vector<ReadPiece> pieces = ValueSearchPieces(regions);
  const std::shared_ptr<CProcessHandle> target = target_;
  const auto scanShare = [&](ShareRange range, CReadBuffer& room, ShareResult& result) {
    for (size_t i = range.begin; i < range.end; ++i) {
      const ReadPiece& piece = pieces[i];
      if (!PieceDone(range.begin == 0, piece.length)) return;
      if (result.lastFailedGroup == piece.group) continue;
      uint8_t* buffer = room.For(piece.address);
      const uint32_t read = ReadUpToFailure(target.get(), piece, buffer, pageSize_);
      const Region& region = regions[piece.group];
      const uint64_t end = region.base + region.length;
      for (uint32_t offset = 0; offset < read; offset += pageSize_) {
        const TargetAddress page = piece.address + offset;
        const auto examined = static_cast<uint32_t>(std::min<uint64_t>(pageSize_, end - page));
        if (!ScanPageForValue<T>(scanKind_, buffer + offset, page, examined, step, test,
                                 result.hits)) {
          return;
        }
      }
      if (read < piece.length) {
        result.readFailures.push_back(result.hits.size());
        result.lastFailedGroup = piece.group;
      }
    }
  };
  StartWork(pieces);
  std::vector<ShareRange> ranges = SplitIntoShares(pieces, ShareCount(pieces));
  std::vector<ShareResult> results = ScanInShares(pieces, ranges, scanShare);
  for (size_t share = 0; share + 1 < ranges.size() && !workStopped_; ++share) {
    if (results[share].lastFailedGroup == pieces[ranges[share + 1].begin].group) {
      StartWork(pieces);
      ranges = SplitIntoShares(pieces, 1);
      results = ScanInShares(pieces, ranges, scanShare);
      break;
    }
  }
  return workStopped_ || MergeShares(results, kDebugPageReadFailed);
}

void CSearchEngine::RunValueSearch(const SearchParams& params) {
  StartHitList();
  const uint32_t step = params.format == kFormatCharacter ? 1 : ValueBytes(params.width);
  const std::vector<Region> regions = RegionsOf(params.startText, params.endText);
  bool complete = true;
  // Only "になった" runs here: integers compare equal whatever their sign.
  WithValueType(params.width, params.format, false, [&](auto zero) {
    using T = decltype(zero);
    WithTypedCondition<T>(params, params.width, [&](const auto& test) {
      complete = ScanRegionsForValue<T>(regions, test, step);
    });
  });
  if (workStopped_) return;
  if (complete) {
    ShowHitCount();
  } else {
    ShowMessage(kMsgHitLimit);
  }
}

std::vector<ReadPiece> CSearchEngine::SnapshotPieces() const {
  std::vector<ReadPiece> pieces;
  for (uint32_t i = 0; i < snapshot_.size(); ++i) {
    const CSnapshotBlock& block = snapshot_[i];
    if (!pieces.empty()) {
      ReadPiece& last = pieces.back();
      const bool follows = last.address + last.length == block.address;
      if (follows && i - last.group < kPieceBlocks) {
        last.length += block.size;
        continue;
      }
    }
    pieces.push_back({block.address, block.size, i});
  }
  return pieces;
}

void CSearchEngine::RunSnapshotSearch(const SearchParams& params) {
  StartHitList();
  const uint32_t step =
      params.valueGiven && params.format == kFormatCharacter ? 1 : ValueBytes(params.width);
  const std::vector<ReadPiece> pieces = SnapshotPieces();
  const std::shared_ptr<CProcessHandle> target = target_;
  bool complete = true;
  WithValueType(params.width, params.format, params.format == kFormatSigned, [&](auto zero) {
    using T = decltype(zero);
    WithTypedCondition<T>(params, params.width, [&](const auto& test) {
      // A piece that cannot be read at once is read block by block, so that
      // a failure costs only the blocks that fail.
      const auto scanShare = [&](ShareRange range, CReadBuffer& room, ShareResult& result) {
        for (size_t p = range.begin; p < range.end; ++p) {
          const ReadPiece& piece = pieces[p];
          if (!PieceDone(range.begin == 0, piece.length)) return;
          uint8_t* now = room.For(piece.address);
          const bool whole = ReadFrom(target.get(), piece.address, now, piece.length);
          for (uint32_t b = piece.group, offset = 0; offset < piece.length; ++b) {
            const CSnapshotBlock& block = snapshot_[b];
            uint8_t* bytes = now + offset;
            offset += block.size;
            if (!whole && !ReadFrom(target.get(), block.address, bytes, block.size)) {
              result.readFailures.push_back(result.hits.size());
              continue;
            }
            if (!ScanBlock<T>(scanKind_, bytes, block, step, test, result.hits)) return;
          }
        }
      };
      StartWork(pieces);
      std::vector<ShareResult> results =
          ScanInShares(pieces, SplitIntoShares(pieces, ShareCount(pieces)), scanShare);
      complete = workStopped_ || MergeShares(results, kDebugBlockReadFailed);
    });
  });
  if (workStopped_) return;
  if (complete) {
    ShowHitCount();
  } else {
    ShowMessage(params.valueGiven ? kMsgHitLimit : kMsgHitLimitNoValue);
  }
}

// Pages with hits that follow each other are read at once, up to a large
// read; when such a read fails, page by page, which gives what reading every
// page by itself gives.
template <typename T, typename Keep>
void CSearchEngine::NarrowHits(Keep keep) {
  uint8_t* buffer = readBuffer_.For(0);  // the reads start at page boundaries
  const size_t count = hits_.size();
  for (size_t i = 0; i < count;) {
    if (hits_[i].address == 0) {
      ++i;
      continue;
    }
    const uint64_t first = hits_[i].address - hits_[i].address % pageSize_;
    const uint64_t end = HitPagesEnd(i, first);
    const bool whole = ReadTarget(first, buffer, end - first);
    for (uint64_t pageBase = first; pageBase < end; pageBase += pageSize_) {
      const uint8_t* bytes = buffer + (pageBase - first);
      bool pageRead = true;
      if (!whole) {
        bytes = buffer;
        pageRead = ReadTarget(pageBase, buffer, pageSize_);
      }
      const uint64_t readEnd = whole ? end : pageBase + pageSize_;
      // This page's hits, deleted ones skipped.
      for (; i < count; ++i) {
        SearchHit& hit = hits_[i];
        if (hit.address == 0) continue;
        if (hit.address >= pageBase + pageSize_) break;
        if (!pageRead) {
          hit.address = 0;
          continue;
        }
        T cur;
        if (hit.address + sizeof(T) <= readEnd) {
          cur = Load<T>(bytes + (hit.address - pageBase));
        } else if (!ReadTarget(hit.address, &cur, sizeof cur)) {
          // A value running into a page that was not read is read by itself.
          hit.address = 0;
          continue;
        }
        if (keep(cur, FromBits<T>(hit.previous))) {
          hit.previous = Bits(cur);
        } else {
          hit.address = 0;
        }
      }
    }
  }
}

uint64_t CSearchEngine::HitPagesEnd(size_t i, uint64_t first) const {
  uint64_t end = first + pageSize_;
  for (size_t j = i + 1; j < hits_.size() && end - first < kLargeReadSize; ++j) {
    const TargetAddress address = hits_[j].address;
    if (address == 0 || address < end) continue;
    if (address >= end + pageSize_) break;
    end += pageSize_;
  }
  return end;
}

void CSearchEngine::RunNarrowingSearch(const SearchParams& params) {
  readBuffer_.Reserve(kLargeReadSize + pageSize_);
  // The hit list's width and type stay; the format's sign is the one asked for.
  WithValueType(hitWidth_, hitFormat_, params.format == kFormatSigned, [&](auto zero) {
    using T = decltype(zero);
    WithTypedCondition<T>(params, hitWidth_, [&](const auto& test) { NarrowHits<T>(test.keep); });
  });
}

std::vector<HitRow> CSearchEngine::RefreshListedHits(int32_t format) {
  std::vector<HitRow> rows;
  const uint32_t bytes = ValueBytes(hitWidth_);
  for (SearchHit& hit : hits_) {
    if (rows.size() == static_cast<size_t>(kListedHits)) break;
    if (hit.address == 0) continue;
    uint64_t now = 0;
    if (ReadTarget(hit.address, &now, bytes)) hit.previous = now;
    HitRow& row = rows.emplace_back();
    row.address = hit.address;
    row.addressText = AddressText(hit.address);
    row.recordedText = FormatValue(hit.recorded, hitWidth_, format);
    row.valueText = FormatValue(hit.previous, hitWidth_, format);
  }
  return rows;
}

void CSearchEngine::ResetHits() {
  hits_ = {};
}

void CSearchEngine::FreeSnapshot() {
  snapshot_.clear();
  snapshotArena_ = {};
}

bool CSearchEngine::WriteValue(TargetAddress address, uint64_t value) {
  return target_ && target_->Write(address, &value, ValueBytes(hitWidth_));
}
