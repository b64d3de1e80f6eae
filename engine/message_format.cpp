// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/message_format.h"

#include <emmintrin.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/run_context.h"
#include "platform/text_codec.h"

// How the expansion stays linear. Each substitution used to rebuild and
// rescan the whole text; its results follow from a few facts instead:
//
// - Dropping one sign of a "%%" neither makes nor breaks a marker, and a
//   lead byte always swallows the byte after it, so the text before a
//   substitution holds no marker, except that its last character may start
//   one with digits that the inserted text brings. The scan goes on from the
//   inserted text (or that character); it never goes back further.
// - After a non-lead byte a new character always starts, so whether the
//   length limit falls inside a character depends only on the lead bytes
//   right before it.
// - Halving every "%%" only shortens runs of percent signs, and halving a
//   run k times is one division: ceil(ceil(n / 2) / 2) = ceil(n / 4). Each
//   run is kept as one '%' byte with its length and the substitution it was
//   made at; nothing visits it when it halves. What the halvings to come
//   take off the text's length is booked ahead, per substitution.
// - The limit cuts at the end, where the oldest text is. The text ahead is
//   kept as the stretches that substitutions inserted; once a stretch's runs
//   are all single signs, each of its cells is one byte and the cut takes
//   them by count.
// - Most inserted text is pushed past the limit before the scan ever
//   reaches it. A text with percent signs is kept raw, as it was read; what
//   its runs take off the length as they halve is counted on bit masks, and
//   its cells are made only where the scan or a cut that must look at runs
//   reaches them.
// - A "$n" string that brings in its own marker comes back again and again:
//   its count is worked out once and reused after that.
namespace {

struct Marker {
  char type = 0;  // '@', '#' or '$'
  int variable = 0;
  size_t length = 0;  // the marker character and its digits
};

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

bool IsMarkerChar(uint8_t c) {
  return c == '@' || c == '#' || c == '$';
}

// Puts the text that marker stands for in out, reusing its memory; false
// when a "$n" string cannot be read.
bool MarkerText(const Marker& marker, const int32_t* variables,
                const TargetStringReader& readString, std::string& out) {
  const int32_t value = variables[marker.variable];
  if (marker.type == '$') return readString(static_cast<uint32_t>(value), out);
  if (marker.type == '@') {
    out = std::to_string(value);
  } else {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(value));
    out.assign(buffer);
  }
  return true;
}

// What a '%' byte of the working text stands for: a run of length signs as
// it was when substitution `birth` had been made.
struct PercentRun {
  uint16_t length = 1;
  uint16_t birth = 0;
};

// A run never outgrows the text, which the limit keeps below two limits'
// worth of bytes (the text kept plus one inserted text), and it is halved at
// most kMaxAge times before it is a single sign.
static_assert(2 * kMaxMessageBytes + 1 <= UINT16_MAX);
static_assert(kMaxMessageSubstitutions <= UINT16_MAX);
constexpr uint32_t kMaxAge = 16;

uint32_t LengthAfterHalvings(uint32_t length, uint32_t halvings) {
  if (halvings >= kMaxAge) return 1;
  return (length + (1u << halvings) - 1) >> halvings;
}

// Halvings after which a run of length signs is a single sign.
uint32_t HalvingsToSingle(uint32_t length) {
  return static_cast<uint32_t>(std::bit_width(length - 1));
}

// Whether all eight bytes of word are lead bytes, tested together: each
// byte's top bit carries the answer for that byte.
bool AllLeadBytes(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHigh = 0x8080808080808080;
  const uint64_t flipped = word ^ kHigh;  // lead bytes become 0x01-0x1F and 0x60-0x7C
  const uint64_t low = flipped & ~kHigh;
  const auto atLeast = [&](uint64_t bound) { return low + (0x80 - bound) * kOnes; };
  const uint64_t inRanges = (atLeast(0x01) & ~atLeast(0x20)) | (atLeast(0x60) & ~atLeast(0x7D));
  return (inRanges & ~flipped & kHigh) == kHigh;
}

size_t TrailingLeadBytes(std::string_view text) {
  const auto* const bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t end = text.size();
  for (uint64_t word; end >= sizeof word; end -= sizeof word) {
    std::memcpy(&word, bytes + end - sizeof word, sizeof word);
    if (!AllLeadBytes(word)) break;
  }
  while (end > 0 && IsCp932LeadByte(bytes[end - 1])) --end;
  return text.size() - end;
}

// What the runs of percent signs in a text do to its length: its cells,
// and the bytes that each halving takes off.
struct RunSummary {
  size_t cells = 0;  // bytes, each run of percent signs counted once
  // Bytes that the k'th halving after insertion takes off, at [k].
  std::array<uint32_t, kMaxAge + 1> dropsByAge{};
  uint32_t halvingsToSingle = 0;
  bool hasLeadBytes = false;
};

// std::popcount without a processor instruction to count with is a call.
size_t CountBits(uint64_t word) {
  word -= (word >> 1) & 0x5555555555555555;
  word = (word & 0x3333333333333333) + ((word >> 2) & 0x3333333333333333);
  word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<size_t>((word * 0x0101010101010101) >> 56);
}

// One bit per byte of a text that the limit allows, plus one, and a word
// of clear bits after them.
constexpr size_t kMaskWords = (kMaxMessageBytes + 1 + 63) / 64 + 1;
using TextMask = std::array<uint64_t, kMaskWords>;

// Marks the percent signs of text in signs; true when it has a byte with
// the top bit set, which every lead byte has.
bool MarkPercentSigns(std::string_view text, TextMask& signs) {
  const __m128i percent = _mm_set1_epi8('%');
  int topBits = 0;
  for (size_t w = 0; w * 64 < text.size(); ++w) {
    const std::string_view part = text.substr(w * 64, 64);
    uint64_t bits = 0;
    size_t i = 0;
    for (; i + 16 <= part.size(); i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(part.data() + i));
      bits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, percent)))}
              << i;
      topBits |= _mm_movemask_epi8(bytes);
    }
    for (; i < part.size(); ++i) {
      bits |= uint64_t{part[i] == '%'} << i;
      topBits |= static_cast<uint8_t>(part[i]) & 0x80;
    }
    signs[w] = bits;
  }
  signs[(text.size() + 63) / 64] = 0;
  return topBits != 0;
}

// The percent signs in a row from place from on; the bits past the text
// are clear.
size_t SignsFrom(const TextMask& signs, size_t from) {
  size_t w = from / 64;
  const uint64_t gaps = ~signs[w] >> (from % 64);
  if (gaps != 0) return static_cast<size_t>(std::countr_zero(gaps));
  while (~signs[++w] == 0) {
  }
  return w * 64 + static_cast<size_t>(std::countr_zero(~signs[w])) - from;
}

// The signs of a text that the halvings keep, worked out on bit masks.
// Starting from the first sign of every run, marks move two places along
// their runs at a time; the places they pass that are a multiple of 2^a
// into a run are the ceil(n / 2^a) signs that a run of n keeps after a
// halvings. Runs longer than kShortRun are measured one by one.
RunSummary SummarizeRuns(std::string_view text) {
  // Short runs are at most kShortRun = 2^(kTracked + 1) signs long; after
  // kTracked + 1 halvings they are single signs.
  constexpr uint32_t kTracked = 2;
  constexpr uint32_t kShortRun = 2u << kTracked;
  const size_t words = (text.size() + 63) / 64;
  TextMask signs, longMarks;
  const bool hasTopBits = MarkPercentSigns(text, signs);
  size_t signCount = 0;
  size_t runs = 0;
  std::array<size_t, kTracked + 1> keptCounts{};  // at [a], for a = 1..kTracked
  bool hasLongRuns = false;
  uint64_t signBefore = 0;
  // Bits 2k and 2k + 1: marks that left the word before in move k.
  uint64_t carriesIn = 0;
  for (size_t w = 0; w < words; ++w) {
    const uint64_t wordSigns = signs[w];
    const uint64_t signsAfterSign = wordSigns & (wordSigns << 1 | signBefore);
    uint64_t marks = wordSigns & ~(wordSigns << 1 | signBefore);
    signBefore = wordSigns >> 63;
    signCount += CountBits(wordSigns);
    runs += CountBits(marks);
    std::array<uint64_t, kTracked + 1> kept;
    kept.fill(marks);
    uint64_t carriesOut = 0;
    for (uint32_t move = 0; move < kShortRun / 2; ++move) {
      carriesOut |= (marks >> 62) << (2 * move);
      marks = (marks << 2 | ((carriesIn >> (2 * move)) & 3)) & signsAfterSign;
      if (marks == 0 && carriesIn >> (2 * move + 2) == 0) break;
      const uint32_t place = 2 * move + 2;
      for (uint32_t a = 1; a <= kTracked; ++a) {
        if (place % (1u << a) == 0) kept[a] |= marks;
      }
    }
    longMarks[w] = marks;  // at place kShortRun when there are any
    hasLongRuns = hasLongRuns || marks != 0;
    carriesIn = carriesOut;
    for (uint32_t a = 1; a <= kTracked; ++a) keptCounts[a] += CountBits(kept[a]);
  }
  // Halvings after which the short runs are single signs.
  uint32_t longest = 1;
  if (signCount > runs) longest = 2;
  for (uint32_t a = 1; a <= kTracked; ++a) {
    if (keptCounts[a] > runs) longest = 2u << a;
  }

  // kept[a]: the signs left after a halvings.
  std::array<size_t, kMaxAge + 1> kept{};
  kept[0] = signCount;
  for (uint32_t a = 1; a <= kMaxAge; ++a) {
    kept[a] = a <= kTracked ? keptCounts[a] : runs;
  }
  // The kept signs already count the first kShortRun + 1 signs of a long
  // run for the tracked halvings, and one sign for the others.
  const auto addLongRuns = [&](uint32_t length, size_t times) {
    for (uint32_t a = 1; a <= HalvingsToSingle(length); ++a) {
      const size_t counted = a <= kTracked ? (kShortRun >> a) + 1 : 1;
      kept[a] += (LengthAfterHalvings(length, a) - counted) * times;
    }
    longest = std::max(longest, length);
  };
  if (hasLongRuns) {
    // The marks sit on the sign after the first kShortRun of each long run.
    // Runs up to kCountedRun long are counted by length, in turn in one of
    // kTallies tallies so that runs of one length in a row do not wait for
    // each other.
    constexpr uint32_t kCountedRun = 16;
    constexpr size_t kTallies = 4;
    std::array<std::array<size_t, kCountedRun + 1>, kTallies> longRuns{};
    size_t tally = 0;
    for (size_t w = 0; w < words; ++w) {
      for (uint64_t bits = longMarks[w]; bits != 0; bits &= bits - 1) {
        const size_t mark = w * 64 + static_cast<size_t>(std::countr_zero(bits));
        const auto length = static_cast<uint32_t>(kShortRun + SignsFrom(signs, mark));
        if (length <= kCountedRun) {
          ++longRuns[tally++ % kTallies][length];
        } else {
          addLongRuns(length, 1);
        }
      }
    }
    for (uint32_t length = kShortRun + 1; length <= kCountedRun; ++length) {
      size_t runs = 0;
      for (const auto& counts : longRuns) runs += counts[length];
      if (runs > 0) addLongRuns(length, runs);
    }
  }

  RunSummary summary;
  summary.cells = text.size() - signCount + runs;
  for (uint32_t a = 1; a <= kMaxAge; ++a) {
    summary.dropsByAge[a] = static_cast<uint32_t>(kept[a - 1] - kept[a]);
  }
  summary.halvingsToSingle = HalvingsToSingle(longest);
  summary.hasLeadBytes = hasTopBits && std::any_of(text.begin(), text.end(), [](char c) {
                           return IsCp932LeadByte(static_cast<uint8_t>(c));
                         });
  return summary;
}

// Up to count cells of the raw text from begin to end, each run of percent
// signs one cell made at substitution birth, and where they end.
struct RawCells {
  size_t count = 0;
  const char* end = nullptr;
};

RawCells WriteRawCells(const char* begin, const char* end, size_t count, uint16_t birth,
                       uint8_t* bytes, PercentRun* runs) {
  size_t cells = 0;
  for (; cells < count && begin != end; ++cells) {
    const char* const cellStart = begin++;
    if (*cellStart == '%') {
      while (begin != end && *begin == '%') ++begin;
    }
    bytes[cells] = static_cast<uint8_t>(*cellStart);
    runs[cells] = PercentRun{static_cast<uint16_t>(begin - cellStart), birth};
  }
  return {cells, begin};
}

// A stretch of the text ahead that one substitution inserted (or the
// template). Its runs are all single signs from substitution singlesFrom on;
// then each of its cells is one byte, so the limit can cut the stretch by
// count.
//
// Most inserted text is pushed past the limit before the scan reaches it,
// so a text with percent signs is kept raw, as it was read: only what its
// runs take off the length is worked out at once. Its cells are made when
// the scan reaches them, a few at a time, or when the cut must look at its
// runs one by one; the cells made are in the ring.
struct Stretch {
  size_t cells = 0;
  uint32_t singlesFrom = 0;
  // A raw stretch: its cells are the first ones of the rawBytes bytes at
  // rawBegin (the cut drops cells at the back by count alone, unless the
  // text has lead bytes); when they were inserted, and the text slot that
  // holds them (none for the template).
  const char* rawBegin = nullptr;
  uint32_t rawBytes = 0;
  int32_t slot = -1;
  uint16_t birth = 0;
  bool rawHasLeadBytes = false;

  bool IsRaw() const { return rawBegin != nullptr; }
  const char* RawEnd() const { return rawBegin + rawBytes; }
  RawCells WriteCells(uint8_t* bytes, PercentRun* runs) const {
    return WriteRawCells(rawBegin, RawEnd(), cells, birth, bytes, runs);
  }
};

// The start of the last count cells of the raw text from begin to end.
const char* BeforeRawCells(const char* begin, const char* end, size_t count) {
  for (; count > 0; --count) {
    if (*--end != '%') continue;
    while (end != begin && end[-1] == '%') --end;
  }
  return end;
}

constexpr size_t kSignsAtOnce = 16;
char* WriteSigns(char* out, uint32_t count);

class CMessageExpansion {
 public:
  CMessageExpansion(const int32_t* variables, const TargetStringReader& readString)
      : variables_(variables), readString_(readString) {}

  std::optional<std::string> Expand(std::string_view text);

 private:
  static constexpr int32_t kNoSlot = -1;
  // Cells of raw text that the scan makes at a time.
  static constexpr size_t kScanChunk = 4;

  size_t RingIndex(size_t i) const { return (aheadFront_ + i) & (ringBytes_.size() - 1); }
  // The first cells ahead; the first n of them are in the ring after
  // EnsureAhead(n).
  uint8_t AheadByte(size_t i) const { return ringBytes_[RingIndex(i)]; }
  PercentRun AheadRun(size_t i) const { return ringRuns_[RingIndex(i)]; }
  void EnsureAhead(size_t cells) {
    while (frontReady_ < std::min(cells, aheadCells_)) MakeFrontCells();
  }
  bool AheadStartsWithPercent() {
    if (aheadCells_ == 0) return false;
    EnsureAhead(1);
    return AheadByte(0) == '%';
  }
  uint32_t LengthNow(PercentRun run) const {
    return LengthAfterHalvings(run.length, step_ - run.birth);
  }
  uint32_t LengthOf(uint8_t byte, PercentRun run) const { return byte == '%' ? LengthNow(run) : 1; }

  int32_t TakeTextSlot();
  void ReleaseTextSlot(int32_t slot);
  std::optional<Marker> MarkerAhead();
  void MoveToShown(bool startsCharacter);
  void Substitute(size_t markerLength, int32_t slot);
  void HalveDoubledPercents();
  PercentRun NewRun(uint32_t length);
  void ForgetRun(PercentRun run);
  template <typename Book>
  void BookDrops(PercentRun run, Book book);
  void DropAheadFront(size_t cells);
  void InsertAhead(std::string_view text, int32_t slot);
  void CopyToRing(std::string_view text);
  void InsertRaw(std::string_view text, int32_t slot);
  const RunSummary& SummaryFor(std::string_view text);
  void JoinInsertedRun(uint32_t length);
  void MakeFrontCells();
  void MakeBackCells();
  void RecountFrontReady();
  void MakeRingRoom(size_t cells);
  void JoinPercentsAtScanPosition();
  void CutToLimit();
  void DropAheadBack(size_t cells, size_t bytes);
  size_t TailLeadBytes();
  void StepBackOverMarkerChar();
  std::string Assemble() const;
  char* WriteCells(char* out, const uint8_t* bytes, const PercentRun* runs, size_t count) const;
  char* WriteRaw(char* out, const Stretch& stretch) const;

  const int32_t* variables_;
  const TargetStringReader& readString_;
  // The texts of substitutions, reused once the text ahead no longer holds
  // them.
  std::deque<std::string> texts_;
  std::vector<int32_t> freeTexts_;

  // The text before the scan position, as it is shown.
  std::vector<uint8_t> shownBytes_;
  std::vector<PercentRun> shownRuns_;     // meaningful at '%' bytes
  std::vector<uint8_t> shownCharStarts_;  // 0 for the second byte of a character

  // The text from the scan position on: the stretches, newest (front)
  // first, and the cells made of them in a ring, in the same order.
  // Substitutions insert at the front and the length limit cuts at the back.
  std::deque<Stretch> stretches_;
  std::vector<uint8_t> ringBytes_;
  std::vector<PercentRun> ringRuns_;  // meaningful at '%' bytes
  size_t aheadFront_ = 0;
  size_t ringCells_ = 0;
  size_t aheadCells_ = 0;  // raw ones included
  size_t frontReady_ = 0;  // the cells before the first raw stretch
  // Lead bytes at the back of the text ahead; unknown until counted.
  std::optional<size_t> tailLeads_;
  // Where raw cells are made before they go into the ring.
  std::vector<uint8_t> madeBytes_;
  std::vector<PercentRun> madeRuns_;

  uint32_t step_ = 0;  // substitutions made
  size_t totalBytes_ = 0;
  // Bytes that halving takes off the text at substitution s, at
  // [s % kFutureSteps]; a run halves away within kMaxAge substitutions.
  static constexpr size_t kFutureSteps = 32;
  std::array<size_t, kFutureSteps> futureDrops_{};

  // The texts summarized last, kept for markers that read them again.
  struct SummarizedText {
    std::string source;
    RunSummary summary;
  };
  std::array<SummarizedText, 4> summaries_;
  size_t nextSummary_ = 0;
};

std::optional<std::string> CMessageExpansion::Expand(std::string_view text) {
  std::string shortened;
  if (text.size() > kMaxMessageBytes) {
    shortened.assign(text);
    CutCp932Bytes(shortened, kMaxMessageBytes);
    text = shortened;
  }
  InsertAhead(text, kNoSlot);
  while (aheadCells_ > 0 && step_ < kMaxMessageSubstitutions) {
    EnsureAhead(1);
    if (IsCp932LeadByte(AheadByte(0))) {
      MoveToShown(true);
      if (aheadCells_ > 0) MoveToShown(false);
      continue;
    }
    // After the first substitution the first character starts no marker.
    const bool mayStartMarker = step_ == 0 || !shownBytes_.empty();
    const std::optional<Marker> marker = mayStartMarker ? MarkerAhead() : std::nullopt;
    if (!marker) {
      MoveToShown(true);
      continue;
    }
    const int32_t slot = TakeTextSlot();
    if (!MarkerText(*marker, variables_, readString_, texts_[slot])) return std::nullopt;
    Substitute(marker->length, slot);
  }
  return Assemble();
}

int32_t CMessageExpansion::TakeTextSlot() {
  if (freeTexts_.empty()) {
    texts_.emplace_back();
    return static_cast<int32_t>(texts_.size() - 1);
  }
  const int32_t slot = freeTexts_.back();
  freeTexts_.pop_back();
  return slot;
}

void CMessageExpansion::ReleaseTextSlot(int32_t slot) {
  if (slot != kNoSlot) freeTexts_.push_back(slot);
}

std::optional<Marker> CMessageExpansion::MarkerAhead() {
  const uint8_t type = AheadByte(0);
  if (!IsMarkerChar(type)) return std::nullopt;
  EnsureAhead(4);
  int value = 0;
  size_t digits = 0;
  while (digits < 3 && 1 + digits < aheadCells_ && IsDigit(AheadByte(1 + digits))) {
    value = value * 10 + (AheadByte(1 + digits) - '0');
    ++digits;
  }
  if (digits == 0 || value >= kVariableCount) return std::nullopt;
  return Marker{static_cast<char>(type), value, 1 + digits};
}

void CMessageExpansion::MoveToShown(bool startsCharacter) {
  EnsureAhead(1);
  shownBytes_.push_back(AheadByte(0));
  shownRuns_.push_back(AheadRun(0));
  shownCharStarts_.push_back(startsCharacter ? 1 : 0);
  DropAheadFront(1);
}

// The marker ahead gives way to the text in slot: everything but that text
// has every "%%" made one '%', the text is cut to the limit, and the scan
// goes on where the text begins.
void CMessageExpansion::Substitute(size_t markerLength, int32_t slot) {
  HalveDoubledPercents();
  DropAheadFront(markerLength);
  totalBytes_ -= markerLength;
  // Inserted text past the limit is cut whatever follows it; one byte more
  // keeps the cut, and the character it must not split, where they were.
  InsertAhead(std::string_view(texts_[slot]).substr(0, kMaxMessageBytes + 1), slot);
  // The cut comes first: a run that joins the shown text may reach past the
  // limit, and only the text ahead is cut.
  CutToLimit();
  JoinPercentsAtScanPosition();
  StepBackOverMarkerChar();
}

void CMessageExpansion::HalveDoubledPercents() {
  ++step_;
  size_t& drops = futureDrops_[step_ % kFutureSteps];
  totalBytes_ -= drops;
  drops = 0;
}

// A run of length signs made now, its halvings booked.
PercentRun CMessageExpansion::NewRun(uint32_t length) {
  const PercentRun run{static_cast<uint16_t>(length), static_cast<uint16_t>(step_)};
  BookDrops(run, [](size_t& drops, size_t bytes) { drops += bytes; });
  return run;
}

// A run that leaves the text, or becomes part of another, takes back the
// halvings it had booked.
void CMessageExpansion::ForgetRun(PercentRun run) {
  BookDrops(run, [](size_t& drops, size_t bytes) { drops -= bytes; });
}

template <typename Book>
void CMessageExpansion::BookDrops(PercentRun run, Book book) {
  for (uint32_t age = step_ - run.birth;; ++age) {
    const uint32_t length = LengthAfterHalvings(run.length, age);
    if (length == 1) return;
    const size_t step = run.birth + age + 1;
    book(futureDrops_[step % kFutureSteps], length - LengthAfterHalvings(run.length, age + 1));
  }
}

// Cells leave the front of the text ahead for the shown text or for good;
// their bytes stay counted. They are all in the ring.
void CMessageExpansion::DropAheadFront(size_t cells) {
  aheadFront_ = RingIndex(cells);
  ringCells_ -= cells;
  aheadCells_ -= cells;
  frontReady_ -= cells;
  if (tailLeads_) tailLeads_ = std::min(*tailLeads_, aheadCells_);
  while (cells > 0) {
    Stretch& newest = stretches_.front();
    const size_t taken = std::min(cells, newest.cells);
    newest.cells -= taken;
    cells -= taken;
    if (newest.cells == 0) stretches_.pop_front();
  }
}

// Puts text at the front of the text ahead; a run of percent signs at its
// end joins one that follows. This is where the bytes of every substitution
// go. The text stays raw in slot when it has percent signs; slot is free
// again otherwise.
void CMessageExpansion::InsertAhead(std::string_view text, int32_t slot) {
  const size_t oldCells = aheadCells_;
  totalBytes_ += text.size();
  if (text.find('%') == std::string_view::npos) {
    CopyToRing(text);
    ReleaseTextSlot(slot);
  } else {
    InsertRaw(text, slot);
  }
  // Lead bytes at the back of the text ahead run on into the text only when
  // they are all there is; the text then joins no run, and its cells end
  // with the bytes it ends with.
  if (tailLeads_ && *tailLeads_ == oldCells) *tailLeads_ += TrailingLeadBytes(text);
}

// Text without percent signs fills the first cells ahead as it is.
void CMessageExpansion::CopyToRing(std::string_view text) {
  const size_t cells = text.size();
  if (cells == 0) return;
  MakeRingRoom(cells);
  aheadFront_ = (aheadFront_ - cells) & (ringBytes_.size() - 1);
  const size_t first = std::min(cells, ringBytes_.size() - aheadFront_);
  std::copy_n(text.data(), first, ringBytes_.data() + aheadFront_);
  std::copy_n(text.data() + first, cells - first, ringBytes_.data());
  ringCells_ += cells;
  aheadCells_ += cells;
  frontReady_ += cells;
  stretches_.push_front({cells, 0});
}

const RunSummary& CMessageExpansion::SummaryFor(std::string_view text) {
  for (const SummarizedText& summarized : summaries_) {
    if (summarized.source == text) return summarized.summary;
  }
  SummarizedText& slot = summaries_[nextSummary_++ % summaries_.size()];
  slot.source.assign(text);
  slot.summary = SummarizeRuns(text);
  return slot.summary;
}

void CMessageExpansion::InsertRaw(std::string_view text, int32_t slot) {
  const RunSummary& summary = SummaryFor(text);
  for (uint32_t age = 1; age <= kMaxAge; ++age) {
    futureDrops_[(step_ + age) % kFutureSteps] += summary.dropsByAge[age];
  }
  const auto birth = static_cast<uint16_t>(step_);
  size_t cells = summary.cells;
  size_t rawSize = text.size();
  if (text.back() == '%' && AheadStartsWithPercent()) {
    const size_t runStart = text.find_last_not_of('%') + 1;  // npos + 1 is 0
    const PercentRun last{static_cast<uint16_t>(rawSize - runStart), birth};
    ForgetRun(last);
    JoinInsertedRun(last.length);
    rawSize = runStart;
    --cells;
  }
  if (cells == 0) {
    ReleaseTextSlot(slot);
    return;
  }
  Stretch raw{cells, step_ + summary.halvingsToSingle};
  raw.rawBegin = text.data();
  raw.rawBytes = static_cast<uint32_t>(rawSize);
  raw.rawHasLeadBytes = summary.hasLeadBytes;
  raw.birth = birth;
  raw.slot = slot;
  stretches_.push_front(raw);
  aheadCells_ += cells;
  frontReady_ = 0;
}

// Signs that inserted text ends with become part of the run that the first
// cell ahead holds.
void CMessageExpansion::JoinInsertedRun(uint32_t length) {
  PercentRun& joined = ringRuns_[RingIndex(0)];
  length += LengthNow(joined);
  ForgetRun(joined);
  joined = NewRun(length);
  Stretch& holder = stretches_.front();
  holder.singlesFrom = std::max(holder.singlesFrom, step_ + HalvingsToSingle(length));
}

// Makes cells of the start of the first raw stretch, which the scan has
// reached, and puts them in the ring after the cells before it.
void CMessageExpansion::MakeFrontCells() {
  size_t index = 0;
  for (size_t before = 0; before < frontReady_; ++index) before += stretches_[index].cells;
  Stretch& raw = stretches_[index];
  std::array<uint8_t, kScanChunk> bytes;
  std::array<PercentRun, kScanChunk> runs;
  const auto [cells, end] =
      WriteRawCells(raw.rawBegin, raw.RawEnd(), std::min(raw.cells, kScanChunk), raw.birth,
                    bytes.data(), runs.data());
  MakeRingRoom(cells);
  const size_t oldFront = aheadFront_;
  aheadFront_ = (aheadFront_ - cells) & (ringBytes_.size() - 1);
  for (size_t i = 0; i < frontReady_; ++i) {
    const size_t from = (oldFront + i) & (ringBytes_.size() - 1);
    ringBytes_[RingIndex(i)] = ringBytes_[from];
    ringRuns_[RingIndex(i)] = ringRuns_[from];
  }
  for (size_t i = 0; i < cells; ++i) {
    ringBytes_[RingIndex(frontReady_ + i)] = bytes[i];
    ringRuns_[RingIndex(frontReady_ + i)] = runs[i];
  }
  ringCells_ += cells;
  const Stretch made{cells, raw.singlesFrom};
  raw.cells -= cells;
  raw.rawBytes -= static_cast<uint32_t>(end - raw.rawBegin);
  raw.rawBegin = end;
  if (raw.cells > 0) {
    stretches_.insert(stretches_.begin() + static_cast<std::ptrdiff_t>(index), made);
    frontReady_ += cells;
    return;
  }
  ReleaseTextSlot(raw.slot);
  raw = made;
  RecountFrontReady();
}

// Makes all cells of the raw stretch at the back, whose runs the cut must
// look at one by one.
void CMessageExpansion::MakeBackCells() {
  Stretch& raw = stretches_.back();
  madeBytes_.resize(std::max(madeBytes_.size(), raw.cells));
  madeRuns_.resize(madeBytes_.size());
  raw.WriteCells(madeBytes_.data(), madeRuns_.data());
  MakeRingRoom(raw.cells);
  for (size_t i = 0; i < raw.cells; ++i) {
    ringBytes_[RingIndex(ringCells_ + i)] = madeBytes_[i];
    ringRuns_[RingIndex(ringCells_ + i)] = madeRuns_[i];
  }
  ringCells_ += raw.cells;
  ReleaseTextSlot(raw.slot);
  raw = Stretch{raw.cells, raw.singlesFrom};
  RecountFrontReady();
}

void CMessageExpansion::RecountFrontReady() {
  frontReady_ = 0;
  for (const Stretch& stretch : stretches_) {
    if (stretch.IsRaw()) return;
    frontReady_ += stretch.cells;
  }
}

void CMessageExpansion::MakeRingRoom(size_t cells) {
  if (ringCells_ + cells <= ringBytes_.size()) return;
  size_t capacity = 256;
  while (capacity < ringCells_ + cells) capacity *= 2;
  std::vector<uint8_t> bytes(capacity);
  std::vector<PercentRun> runs(capacity);
  const size_t first = std::min(ringCells_, ringBytes_.size() - aheadFront_);
  std::copy_n(ringBytes_.data() + aheadFront_, first, bytes.data());
  std::copy_n(ringBytes_.data(), ringCells_ - first, bytes.data() + first);
  std::copy_n(ringRuns_.data() + aheadFront_, first, runs.data());
  std::copy_n(ringRuns_.data(), ringCells_ - first, runs.data() + first);
  ringBytes_.swap(bytes);
  ringRuns_.swap(runs);
  aheadFront_ = 0;
}

// A run that ends the shown text and one that starts the text ahead are one
// run from now on.
void CMessageExpansion::JoinPercentsAtScanPosition() {
  while (!shownBytes_.empty() && shownBytes_.back() == '%' && AheadStartsWithPercent()) {
    PercentRun& shown = shownRuns_.back();
    const PercentRun ahead = AheadRun(0);
    const uint32_t length = LengthNow(shown) + LengthNow(ahead);
    ForgetRun(shown);
    ForgetRun(ahead);
    shown = NewRun(length);
    DropAheadFront(1);
  }
}

// Keeps the longest start of the text that fits the limit and ends between
// two characters. The shown text is always shorter than the limit.
void CMessageExpansion::CutToLimit() {
  if (totalBytes_ <= kMaxMessageBytes) return;
  size_t excess = totalBytes_ - kMaxMessageBytes;
  while (excess > 0 && aheadCells_ > 0) {
    const Stretch& oldest = stretches_.back();
    if (oldest.singlesFrom <= step_) {
      const size_t cells = std::min(excess, oldest.cells);
      excess -= cells;
      DropAheadBack(cells, cells);
      continue;
    }
    if (oldest.IsRaw()) {
      MakeBackCells();
      continue;
    }
    const size_t last = RingIndex(ringCells_ - 1);
    const uint8_t byte = ringBytes_[last];
    PercentRun& run = ringRuns_[last];
    const uint32_t length = LengthOf(byte, run);
    if (length > excess) {  // only a run is longer than one byte
      ForgetRun(run);
      run = NewRun(length - static_cast<uint32_t>(excess));
      totalBytes_ -= excess;
      tailLeads_ = 0;
      break;
    }
    if (byte == '%') ForgetRun(run);
    excess -= length;
    DropAheadBack(1, length);
  }
  if (TailLeadBytes() % 2 == 1) DropAheadBack(1, 1);
}

// Cells leave the back of the text ahead.
void CMessageExpansion::DropAheadBack(size_t cells, size_t bytes) {
  aheadCells_ -= cells;
  totalBytes_ -= bytes;
  frontReady_ = std::min(frontReady_, aheadCells_);
  if (tailLeads_ && cells <= *tailLeads_) {
    *tailLeads_ -= cells;
  } else {
    tailLeads_.reset();
  }
  Stretch& oldest = stretches_.back();
  oldest.cells -= cells;
  if (oldest.cells == 0) {
    if (!oldest.IsRaw()) ringCells_ -= cells;
    ReleaseTextSlot(oldest.slot);
    stretches_.pop_back();
  } else if (!oldest.IsRaw()) {
    ringCells_ -= cells;
  } else if (oldest.rawHasLeadBytes) {
    // Where the cells end is needed to count lead bytes at the back.
    const char* const end = BeforeRawCells(oldest.rawBegin, oldest.RawEnd(), cells);
    oldest.rawBytes = static_cast<uint32_t>(end - oldest.rawBegin);
  }
}

// Lead bytes right before the end of the text. They follow a non-lead byte
// or the scan position, both of which start a character.
size_t CMessageExpansion::TailLeadBytes() {
  if (tailLeads_) return *tailLeads_;
  size_t leads = 0;
  size_t ringEnd = ringCells_;
  for (auto stretch = stretches_.rbegin(); stretch != stretches_.rend(); ++stretch) {
    size_t counted = 0;
    if (stretch->IsRaw()) {
      if (stretch->rawHasLeadBytes) {
        // Lead bytes are never '%', so each is a cell.
        counted = TrailingLeadBytes({stretch->rawBegin, stretch->rawBytes});
      }
    } else {
      ringEnd -= stretch->cells;
      while (counted < stretch->cells &&
             IsCp932LeadByte(ringBytes_[RingIndex(ringEnd + stretch->cells - 1 - counted)])) {
        ++counted;
      }
    }
    leads += counted;
    if (counted < stretch->cells) break;
  }
  tailLeads_ = leads;
  return leads;
}

// A marker character that ends the shown text may start a marker with
// digits that the inserted text brought, unless it is the first character.
void CMessageExpansion::StepBackOverMarkerChar() {
  if (shownBytes_.size() < 2 || !shownCharStarts_.back() || !IsMarkerChar(shownBytes_.back())) {
    return;
  }
  MakeRingRoom(1);
  aheadFront_ = (aheadFront_ - 1) & (ringBytes_.size() - 1);
  ringBytes_[aheadFront_] = shownBytes_.back();
  ++ringCells_;
  ++aheadCells_;
  ++frontReady_;
  if (stretches_.empty() || stretches_.front().IsRaw()) stretches_.emplace_front();
  ++stretches_.front().cells;
  shownBytes_.pop_back();
  shownRuns_.pop_back();
  shownCharStarts_.pop_back();
}

std::string CMessageExpansion::Assemble() const {
  // Room for writing a short run of signs whole at the end.
  std::string text(totalBytes_ + kSignsAtOnce, '\0');
  char* out = WriteCells(text.data(), shownBytes_.data(), shownRuns_.data(), shownBytes_.size());
  size_t ringAt = 0;
  for (const Stretch& stretch : stretches_) {
    if (stretch.IsRaw()) {
      out = WriteRaw(out, stretch);
      continue;
    }
    const size_t at = RingIndex(ringAt);
    const size_t first = std::min(stretch.cells, ringBytes_.size() - at);
    out = WriteCells(out, ringBytes_.data() + at, ringRuns_.data() + at, first);
    out = WriteCells(out, ringBytes_.data(), ringRuns_.data(), stretch.cells - first);
    ringAt += stretch.cells;
  }
  text.resize(totalBytes_);
  return text;
}

// Writes count cells, each run of percent signs as long as it is now, and
// returns where the next byte goes.
char* CMessageExpansion::WriteCells(char* out, const uint8_t* bytes, const PercentRun* runs,
                                    size_t count) const {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != '%') {
      *out++ = static_cast<char>(bytes[i]);
      continue;
    }
    out = WriteSigns(out, LengthNow(runs[i]));
  }
  return out;
}

// Writes the first count cells of raw text whose runs of percent signs are
// all single signs by now: each sign that continues a run is left out.
char* WriteSingleSignCells(char* out, const char* raw, size_t rawBytes, size_t count) {
  TextMask signs;
  MarkPercentSigns({raw, rawBytes}, signs);
  uint64_t signBefore = 0;
  for (const char* block = raw; count > 0; block += 64) {
    const uint64_t blockSigns = signs[static_cast<size_t>(block - raw) / 64];
    const uint64_t continuing = blockSigns & (blockSigns << 1 | signBefore);
    signBefore = blockSigns >> 63;
    if (continuing == 0 && count >= 64) {
      out = std::copy_n(block, 64, out);
      count -= 64;
      continue;
    }
    for (uint64_t kept = ~continuing; kept != 0 && count > 0; kept &= kept - 1, --count) {
      *out++ = block[std::countr_zero(kept)];
    }
  }
  return out;
}

// Writes count percent signs, as many as kSignsAtOnce past them too.
char* WriteSigns(char* out, uint32_t count) {
  static constexpr char kSigns[kSignsAtOnce + 1] = "%%%%%%%%%%%%%%%%";
  if (count <= kSignsAtOnce) {
    std::memcpy(out, kSigns, kSignsAtOnce);
  } else {
    std::memset(out, '%', count);
  }
  return out + count;
}

char* CMessageExpansion::WriteRaw(char* out, const Stretch& stretch) const {
  const char* next = stretch.rawBegin;
  if (stretch.singlesFrom <= step_)
    return WriteSingleSignCells(out, stretch.rawBegin, stretch.rawBytes, stretch.cells);
  for (size_t cell = 0; cell < stretch.cells; ++cell) {
    const char* const cellStart = next++;
    if (*cellStart != '%') {
      *out++ = *cellStart;
      continue;
    }
    while (next != stretch.RawEnd() && *next == '%') ++next;
    const auto length = static_cast<uint16_t>(next - cellStart);
    out = WriteSigns(out, LengthNow(PercentRun{length, stretch.birth}));
  }
  return out;
}

}  // namespace

std::optional<std::string> ExpandMessage(std::string_view text, const int32_t* variables,
                                         const TargetStringReader& readString) {
  return CMessageExpansion(variables, readString).Expand(text);
}
