// SPDX-License-Identifier: GPL-3.0-or-later
// The memory search: a snapshot of the target's memory, the first searches
// (by a typed value, or against the snapshot) and the narrowing searches
// that keep only the hits whose value now relates as asked to the value
// seen last time or to a typed value. The hit list lives here, so it
// outlasts the search window and the attachment to a target.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/target_address.h"
#include "search/read_buffer.h"
#include "search/scan_shares.h"
#include "search/snapshot_arena.h"
#include "search/snapshot_block.h"
#include "search/vector_scan.h"

class CProcessHandle;
class CUiServices;

// One hit. Values hold the bytes of the hit width (1, 2, 4 or 8), zero-extended.
struct SearchHit {
  TargetAddress address;  // 0: deleted by a narrowing search
  uint64_t previous;      // the value seen by the last search or refresh
  uint64_t recorded;      // the snapshot's value, or the value a value search found
};

// Refuses a text that is no number where a number is needed (UTF-8).
inline constexpr char kMsgNotANumber[] = "数値を入力してください。";

// The width index after 8, 16 and 32 bits (kWidth8 to kWidth32).
constexpr int32_t kWidth64 = 3;

// Format 0 compares signed, the integer formats 1 to 3 unsigned; the format
// also says how the typed value is read and how values are listed. Floating
// point is a float at 32 bits and a double at 64, and compares numerically.
enum SearchFormat : int32_t {
  kFormatSigned = 0,
  kFormatUnsigned = 1,
  kFormatHex = 2,
  kFormatCharacter = 3,
  kFormatFloat = 4,
};

// What the search window gathers for a search.
struct SearchParams {
  int32_t width = 0;  // 0 to 3 for 8, 16, 32 and 64 bits
  int32_t format = kFormatSigned;
  int32_t condition = 0;  // index in the condition list, which depends on valueGiven
  bool valueGiven = false;
  std::string valueText;  // CP932 bytes
  std::string startText;  // hexadecimal
  std::string endText;    // hexadecimal
};

// Which search the search button ran.
enum class SearchOutcome {
  kFirstSearch,   // a new hit list was made: the width and format are now fixed
  kNarrowed,      // the hit list was narrowed
  kNeedSnapshot,  // nothing could be searched without a snapshot
  kRefused,       // the type or the typed value was refused with a message; nothing changed
  kCancelled,     // a first search was stopped by the user: there is no hit list
};

// One row of the hit list as the search window shows it.
struct HitRow {
  TargetAddress address = 0;
  std::string addressText;   // AddressText
  std::string recordedText;  // by the format
  std::string valueText;     // the refreshed value, by the format
};

class CSearchEngine {
 public:
  static constexpr uint64_t kDefaultSnapshotLimit = 0x800000;  // bytes
  static constexpr uint32_t kBlockSize = 0x7FF0;
  static constexpr int32_t kHitLimit = 100000;  // a first search stops at the hit after it
  static constexpr int32_t kInitialHitCapacity = 1000;
  static constexpr int kListedHits = 1000;  // rows of the hit list

  // target is the engine's handle, read at every call (null when detached).
  CSearchEngine(const std::shared_ptr<CProcessHandle>& target, CUiServices& ui, uint32_t pageSize);

  // The most bytes a snapshot may hold ("記憶の上限"): kDefaultSnapshotLimit
  // until set; a setting is kept between kBlockSize and MaxSnapshotLimit().
  uint64_t SnapshotLimit() const { return snapshotLimit_; }
  void SetSnapshotLimit(uint64_t bytes);
  // Half of the machine's memory.
  static uint64_t MaxSnapshotLimit();

  // Replaces the snapshot by the committed memory in [start, end): resets
  // the hits, reports the byte count (and why it stopped early, if it did).
  // Always leaves a snapshot, possibly of 0 bytes.
  void TakeSnapshot(std::string_view startText, std::string_view endText);
  // Narrows an active hit list, or makes a new one: against the snapshot
  // when one was taken, else by the value when the condition is "になった".
  SearchOutcome RunSearch(const SearchParams& params, bool snapshotTaken, bool hitListActive);
  // The first (up to kListedHits) live hits with their values read anew.
  std::vector<HitRow> RefreshListedHits(int32_t format);
  void ResetHits();
  void FreeSnapshot();
  // Writes the low bytes of value at the hit width.
  bool WriteValue(TargetAddress address, uint64_t value);

  const std::vector<SearchHit>& Hits() const { return hits_; }
  int32_t HitCount() const { return static_cast<int32_t>(hits_.size()); }
  int32_t HitWidth() const { return hitWidth_; }
  int32_t HitFormat() const { return hitFormat_; }
  const std::vector<CSnapshotBlock>& Snapshot() const { return snapshot_; }
  uint32_t PageSize() const { return pageSize_; }
  // How the first searches examine places: the widest vectors the processor
  // has, unless a test or a benchmark asks for another way.
  void SetScanKind(ScanKind kind) { scanKind_ = kind; }
  // How many threads share a first search (0: as many as its size is worth,
  // see AutomaticShareCount); tests ask for several on small targets.
  void SetShareCount(size_t shares) { shareCount_ = shares; }

  // Called after every snapshot block with the end address of the block.
  std::function<void(TargetAddress blockEnd)> snapshotProgress;
  // Called as a snapshot or a first search goes on, on the thread that
  // started it, with the bytes done of all to do; false stops it. A stopped
  // snapshot keeps what it holds, as one stopped by a failed read does; a
  // stopped first search leaves no hit list.
  std::function<bool(uint64_t done, uint64_t total)> workProgress;
  // Where read failures inside a search go; never shown to the user.
  std::function<void(const char* text)> debugOutput;

  // The typed value of an integer format cut to the width (exposed for tests).
  static uint64_t ReadTypedValue(std::string_view text, int32_t format, int32_t width);
  // A hit value as the hit list shows it in the format.
  static std::string FormatValue(uint64_t value, int32_t width, int32_t format);
  static uint32_t ValueBytes(int32_t width);
  // 64-bit integers and floating point: rewritten from a checked number text.
  static bool IsWideType(int32_t width, int32_t format);
  // A rewrite's text for a wide type, decimal or (integers only) hexadecimal,
  // as the bytes to write; nullopt when the text is no number of the type.
  static std::optional<uint64_t> ReadRewriteValue(std::string_view text, bool hex, int32_t width,
                                                  int32_t format);

 private:
  struct Region {
    TargetAddress base;
    uint64_t length;
  };
  // Why a snapshot ended before the end of its range.
  enum class SnapshotStop { kNone, kLimit, kAllocation, kReadFailure, kStopped };
  // The message shown for it; nullptr for kNone.
  static const char* StopMessage(SnapshotStop stop);
  static constexpr size_t kRunBlocks = 64;   // blocks a snapshot reads at once: about 2 MiB
  static constexpr size_t kPieceBlocks = 8;  // blocks a snapshot search reads at once
  // Lays out the regions' blocks in the snapshot, each with its room, in runs
  // of up to kRunBlocks following blocks (a run's group is its first block),
  // up to the snapshot limit; why the layout ends early.
  SnapshotStop PlanSnapshot(const std::vector<Region>& regions, std::vector<ReadPiece>& runs);
  // Reads the runs, the shares taking them in turn in address order, and
  // keeps the blocks before the first that was not read; why it ended early.
  SnapshotStop ReadSnapshot(const std::vector<ReadPiece>& runs);
  // The snapshot blocks of run r.
  size_t RunBlockCount(const std::vector<ReadPiece>& runs, size_t r) const;
  // Calls visit(region) for each committed region of [start, end) until it returns false.
  template <typename Visit>
  void WalkRange(std::string_view startText, std::string_view endText, Visit visit);
  void StartHitList();
  // The snapshot's blocks as pieces of following blocks read at once; a
  // piece's group is its first block.
  std::vector<ReadPiece> SnapshotPieces() const;
  // The message refusing a search of these parameters, if it is refused.
  std::optional<std::string> Refusal(const SearchParams& params, bool hitListActive) const;
  void RunValueSearch(const SearchParams& params);
  void RunSnapshotSearch(const SearchParams& params);
  void RunNarrowingSearch(const SearchParams& params);
  template <typename T, typename Keep>
  void NarrowHits(Keep keep);
  // The end of the run of following pages, from the page first of hit i on,
  // that all hold live hits, within one large read.
  uint64_t HitPagesEnd(size_t i, uint64_t first) const;
  // The committed regions of [start, end), in address order.
  std::vector<Region> RegionsOf(std::string_view startText, std::string_view endText);
  std::vector<ReadPiece> ValueSearchPieces(const std::vector<Region>& regions) const;
  // What one share of a scan found.
  struct ShareResult {
    std::vector<SearchHit> hits;
    std::vector<size_t> readFailures;  // for each, the share's hits found before it
    std::optional<uint32_t> lastFailedGroup;
  };
  size_t ShareCount(const std::vector<ReadPiece>& pieces) const;
  template <typename ScanShare>
  std::vector<ShareResult> ScanInShares(const std::vector<ReadPiece>& pieces,
                                        const std::vector<ShareRange>& ranges, ScanShare scanShare);
  bool MergeShares(std::vector<ShareResult>& results, const char* readFailureText);
  // Scans the regions for the value; false when the hit limit was passed.
  template <typename T, typename Test>
  bool ScanRegionsForValue(const std::vector<Region>& regions, const Test& test, uint32_t step);
  bool ReadTarget(TargetAddress address, void* dest, size_t length);
  // Starts counting the bytes of a first search.
  void StartWork(const std::vector<ReadPiece>& pieces);
  // A piece of a share is done; false when the work was stopped. Only the
  // share on the starting thread (reporting) asks workProgress.
  bool PieceDone(bool reporting, uint64_t bytes);
  void ShowMessage(const std::string& text);
  void ShowHitCount();
  void Debug(const char* text);

  const std::shared_ptr<CProcessHandle>& target_;
  CUiServices& ui_;
  const uint32_t pageSize_;
  std::vector<CSnapshotBlock> snapshot_;
  CSnapshotArena snapshotArena_;  // where snapshot_ keeps its bytes
  std::vector<SearchHit> hits_;
  int32_t hitWidth_ = 0;
  int32_t hitFormat_ = kFormatSigned;
  CReadBuffer readBuffer_;  // narrowing reads pieces of the target here
  uint64_t snapshotLimit_ = kDefaultSnapshotLimit;
  std::atomic<uint64_t> workDone_{0};
  uint64_t workTotal_ = 0;
  std::atomic<bool> workStopped_{false};
  // One for each share of a scan, kept, so that their pages stay there.
  std::vector<CReadBuffer> shareBuffers_;
  ScanKind scanKind_ = BestScanKind();
  size_t shareCount_ = 0;  // 0: as the scan's size asks
};
