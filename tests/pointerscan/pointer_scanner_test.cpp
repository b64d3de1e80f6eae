// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer scan against in-memory targets: exact chains at the depth and
// offset limits, and, on random small memories, the same set of chains as an
// enumeration of every chain straight from the target's words.
#include "pointerscan/pointer_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "pointerscan/scan_control.h"
#include "tests/support/fake_process_services.h"

namespace {

// The fake process's id, used for both AddProcess and OpenProcess.
constexpr uint32_t kPid = 7;
constexpr uint32_t kImage = 0x400000;  // the executable's first page
constexpr uint32_t kData = 0x402000;   // its writable data: static places
constexpr uint32_t kDataSize = 0x2000;
constexpr uint32_t kHeap = 0x10000000;

class PointerScanTest : public ::testing::Test {
 protected:
  // Every test starts with the image's two pages and the writable data pages mapped; heaps are
  // mapped by each test.
  PointerScanTest() : target(services.AddProcess(kPid, "game")) {
    target.Map(kImage, 0x2000, true, false);
    target.Map(kData, kDataSize);
  }

  // The readable ranges are queried at call time, so they include whatever the test has mapped by
  // then. One module sits at kImage and one static range covers the data, so a static at
  // kData+0x10 gives base offset 0x2010.
  TargetLayout Layout(uint8_t width = 4) {
    TargetLayout layout;
    layout.pointerWidth = width;
    layout.windowBase = target.windowBase;
    layout.readable = QueryReadableRanges(*Handle());
    layout.modules = {{"GAME", kImage}};
    layout.statics = {{{kData, kData + kDataSize}, 0}};
    return layout;
  }

  // The handle is opened once and reused for the rest of the test.
  std::shared_ptr<CProcessHandle> Handle() {
    if (!handle) handle = services.OpenProcess(kPid);
    return handle;
  }

  // A fresh control per scan, so a scan is never started already cancelled.
  PointerScanResult Scan(const PointerScanParams& params, uint8_t width = 4) {
    CScanControl control;
    return ScanPointers(*Handle(), Layout(width), params, control);
  }

  // An 8-byte pointer is stored as an absolute address, windowBase + to, and a 4-byte one as to
  // itself. For example, with windowBase 0x7F3A00000000, to=0x10000010 is stored as
  // 0x7F3A10000010, and the scan must subtract the base again.
  void PokePointer(uint32_t at, uint32_t to, uint8_t width = 4) {
    if (width == 8) {
      target.PokeValue<uint64_t>(at, target.windowBase + to);
    } else {
      target.PokeValue<uint32_t>(at, to);
    }
  }

  CFakeProcessServices services;
  CFakeTarget& target;
  std::shared_ptr<CProcessHandle> handle;
};

PointerChain Chain(uint32_t baseOffset, std::vector<uint16_t> offsets) {
  PointerChain chain;
  chain.baseOffset = baseOffset;
  chain.depth = static_cast<uint8_t>(offsets.size());
  std::copy(offsets.begin(), offsets.end(), chain.offsets.begin());
  return chain;
}

// Compares without order. Duplicates collapse, which is why the cross-check also compares sizes.
std::set<PointerChain> AsSet(const std::vector<PointerChain>& chains) {
  return {chains.begin(), chains.end()};
}

TEST_F(PointerScanTest, FindsChainsUpToTheDepthAndOffsetLimitsAndNoFurther) {
  target.Map(kHeap, 0x4000);
  const uint32_t hp = kHeap + 0x3100;
  // Depth 1, exactly the largest offset below the value, and one byte more.
  PokePointer(kData + 0x10, hp - 0x100);
  // One byte further than maxOffset allows, so this pointer alone gives no chain.
  PokePointer(kData + 0x14, hp - 0x101);
  // Depth 3 through two heap objects, offset 0 included.
  PokePointer(kHeap + 0x1008, hp);              // object B + 8 → hp
  PokePointer(kHeap + 0x2020, kHeap + 0x1000);  // object A + 0x20 → B
  PokePointer(kData + 0x20, kHeap + 0x2000);    // static → A
  // Depth 4: one more object in front, so only found with depth 4.
  PokePointer(kHeap + 0x0040, kHeap + 0x2000);  // object C + 0x40 → A
  PokePointer(kData + 0x30, kHeap + 0x0000);    // static → C

  PointerScanParams params;
  params.target = hp;
  params.maxOffset = 0x100;
  params.maxDepth = 3;
  // At depth 3 the C path needs four pointers, and the static at +0x14 is one byte too far, so
  // just two chains remain.
  PointerScanResult three = Scan(params);
  EXPECT_EQ(AsSet(three.chains.chains),
            (std::set<PointerChain>{Chain(0x2010, {0x100}), Chain(0x2020, {0x20, 0x8, 0x0})}));
  EXPECT_EQ(three.chains.modules, std::vector<std::string>{"GAME"});
  EXPECT_FALSE(three.limitReached);

  params.maxDepth = 4;
  PointerScanResult four = Scan(params);
  EXPECT_EQ(AsSet(four.chains.chains),
            (std::set<PointerChain>{Chain(0x2010, {0x100}), Chain(0x2020, {0x20, 0x8, 0x0}),
                                    Chain(0x2030, {0x40, 0x20, 0x8, 0x0})}));
  // Shorter chains come first.
  EXPECT_EQ(four.chains.chains.front().depth, 1);
  EXPECT_EQ(four.chains.chains.back().depth, 4);

  // Dropping the limit by one byte loses only the chain whose offset is exactly 0x100; the others'
  // largest offset is 0x40.
  params.maxOffset = 0xFF;
  EXPECT_EQ(AsSet(Scan(params).chains.chains),
            (std::set<PointerChain>{Chain(0x2020, {0x20, 0x8, 0x0}),
                                    Chain(0x2030, {0x40, 0x20, 0x8, 0x0})}));
}

// Sixteen statics point straight at the target, giving sixteen depth-1 chains with offset 0.
TEST_F(PointerScanTest, StopsAtTheChainLimitAndWhenCancelled) {
  target.Map(kHeap, 0x1000);
  for (uint32_t i = 0; i < 16; ++i) PokePointer(kData + 4 * i, kHeap + 0x10);
  PointerScanParams params;
  params.target = kHeap + 0x10;
  params.chainLimit = 10;
  PointerScanResult capped = Scan(params);
  EXPECT_EQ(capped.chains.chains.size(), 10u);
  EXPECT_TRUE(capped.limitReached);

  params.chainLimit = 16;
  PointerScanResult exact = Scan(params);
  EXPECT_EQ(exact.chains.chains.size(), 16u);
  // A limit exactly equal to the count is not reported as reached: the flag means chains were left
  // out.
  EXPECT_FALSE(exact.limitReached);

  CScanControl control;
  // Cancelled before the scan starts, so it must return no chains at all.
  control.Cancel();
  PointerScanResult cancelled = ScanPointers(*Handle(), Layout(), params, control);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_TRUE(cancelled.chains.chains.empty());
}

// A word's address and where it points once windowBase is taken off.
struct Place {
  uint32_t address;
  uint32_t value;
};

// Every chain, found the slow way: each aligned word read alone, each
// pointer's target checked by a region query, every run of places tried.
class CBruteForce {
 public:
  // Each aligned word is read on its own, and words whose read fails are skipped, so the FailReads
  // page adds nothing. A value below windowBase wraps past UINT32_MAX and is dropped, as is one
  // landing in an unreadable region.
  CBruteForce(CProcessHandle& process, const TargetLayout& layout, const PointerScanParams& params)
      : process_(process), layout_(layout), params_(params) {
    for (const AddressRange& range : layout.readable) {
      for (uint64_t a = range.start; a + layout.pointerWidth <= range.end;
           a += layout.pointerWidth) {
        // Zeroed first, so a 4-byte read leaves the upper half zero.
        uint64_t word = 0;
        if (!process.Read(static_cast<uint32_t>(a), &word, layout.pointerWidth)) continue;
        const uint64_t value = word - layout.windowBase;
        if (value > UINT32_MAX || !IsReadable(static_cast<uint32_t>(value))) continue;
        places_.push_back({static_cast<uint32_t>(a), static_cast<uint32_t>(value)});
      }
    }
  }

  std::set<PointerChain> Chains() {
    std::set<PointerChain> chains;
    std::vector<Place> path;
    Walk(params_.target, path, chains);
    return chains;
  }

 private:
  bool IsReadable(uint32_t address) {
    std::optional<MemoryRegion> region = process_.QueryRegion(address);
    return region && region->readable;
  }

  // path holds the places from the value outwards.
  void Walk(uint32_t sought, std::vector<Place>& path, std::set<PointerChain>& chains) {
    for (const Place& place : places_) {
      // The value > sought test comes first, so the unsigned subtraction never wraps.
      if (place.value > sought || sought - place.value > params_.maxOffset) continue;
      path.push_back(place);
      if (const StaticRange* range = layout_.StaticAt(place.address)) {
        PointerChain chain;
        chain.module = range->module;
        chain.baseOffset = place.address - layout_.modules[range->module].base;
        chain.depth = static_cast<uint8_t>(path.size());
        // Offsets fill from the last slot. For the depth-3 example: slot 2 = hp − hp = 0, then
        // below = B+8 gives slot 1 = 8, then below = A+0x20 gives slot 0 = 0x20.
        uint32_t below = params_.target;
        for (size_t i = 0; i < path.size(); ++i) {
          chain.offsets[path.size() - 1 - i] = static_cast<uint16_t>(below - path[i].value);
          below = path[i].address;
        }
        // A set keeps each chain once, however many walks reach it.
        chains.insert(chain);
      } else if (static_cast<int>(path.size()) < params_.maxDepth) {
        Walk(place.address, path, chains);
      }
      path.pop_back();
    }
  }

  CProcessHandle& process_;
  const TargetLayout& layout_;
  const PointerScanParams& params_;
  std::vector<Place> places_;
};

struct RandomCase {
  uint32_t seed;
  uint8_t width;
  uint64_t windowBase;
  int maxDepth;
  uint32_t maxOffset;
};

class PointerScanCrossCheck : public PointerScanTest,
                              public ::testing::WithParamInterface<RandomCase> {};

// A small heap of objects pointing at each other, a few static pointers into
// it, words that point into unreadable memory or nowhere, an unreadable page
// and a page whose reads fail although its region counts as readable.
TEST_P(PointerScanCrossCheck, AgreesWithBruteForceEnumeration) {
  const RandomCase c = GetParam();
  // Set before any poke, so PokePointer stores addresses against this base.
  target.windowBase = c.windowBase;
  constexpr uint32_t kHeapSize = 0x6000;
  target.Map(kHeap, kHeapSize);
  // Behind the heap come an unreadable page and then a readable page; the heap's third page is
  // readable as a region but fails every read.
  target.Map(kHeap + kHeapSize, 0x1000, false, false);
  target.Map(kHeap + kHeapSize + 0x1000, 0x1000);
  target.FailReads(kHeap + 0x2000, 0x1000);
  std::mt19937 random(c.seed);
  const auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  // Reaches two pages past the heap, so some pointers land in the unreadable page.
  const auto heapAddress = [&] { return kHeap + below(kHeapSize + 0x2000); };
  for (uint32_t a = kHeap; a < kHeap + kHeapSize + 0x2000; a += c.width) {
    // Out of 100: 12 point into the heap area, 2 into unmapped memory, 6 are random 32-bit words,
    // and the rest stay as they were.
    const uint32_t roll = below(100);
    if (roll < 12) {
      PokePointer(a, heapAddress(), c.width);
    } else if (roll < 14) {
      PokePointer(a, 0x20000000 + below(0x1000), c.width);  // nowhere
    } else if (roll < 20) {
      target.PokeValue<uint32_t>(a, static_cast<uint32_t>(random()));
    }
  }
  for (int i = 0; i < 24; ++i) {
    PokePointer(kData + c.width * below(kDataSize / c.width), heapAddress(), c.width);
  }
  // One chain planted for sure, with the largest offset at its end.
  uint32_t place = kData + 8 * below(kDataSize / 8);
  for (int level = 0; level < c.maxDepth; ++level) {
    const uint32_t object = kHeap + 8 * below(0x1000 / 8) + 0x3000;
    PokePointer(place, object, c.width);
    place = object + (level + 1 == c.maxDepth ? c.maxOffset : 8 * below(c.maxOffset / 8 + 1));
  }
  PointerScanParams params;
  params.target = place;
  params.maxDepth = c.maxDepth;
  params.maxOffset = c.maxOffset;
  // High enough that limitReached stays false, so the result is the whole set.
  params.chainLimit = 1000000;

  PointerScanResult result = Scan(params, c.width);
  ASSERT_FALSE(result.limitReached);
  const std::set<PointerChain> found = AsSet(result.chains.chains);
  EXPECT_EQ(found.size(), result.chains.chains.size()) << "each chain once";
  const TargetLayout layout = Layout(c.width);
  // Built from the same handle and layout that the scan used.
  const std::set<PointerChain> expected = CBruteForce(*Handle(), layout, params).Chains();
  EXPECT_EQ(found, expected);
  EXPECT_FALSE(expected.empty()) << "a case that finds nothing checks little";
}

// The cases cover 4- and 8-byte pointers, window bases above 4 GiB for the 8-byte ones, depths 1
// to 6 and offset limits from 0 to 0xFFFF.
INSTANTIATE_TEST_SUITE_P(
    SmallMemories, PointerScanCrossCheck,
    ::testing::Values(RandomCase{1, 4, 0, 1, 0x400}, RandomCase{2, 4, 0, 3, 0x80},
                      RandomCase{3, 4, 0, 4, 0x40}, RandomCase{4, 8, 0, 4, 0x40},
                      RandomCase{5, 8, 0x7F3A00000000, 3, 0x100}, RandomCase{6, 4, 0, 6, 0x10},
                      RandomCase{7, 4, 0, 2, 0xFFFF}, RandomCase{8, 8, 0x555500000000, 4, 0}));

}  // namespace
