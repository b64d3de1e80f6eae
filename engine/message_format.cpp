#include "engine/message_format.h"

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
// - A "$n" string that brings in its own marker comes back again and again:
//   its cells are worked out once and copied after that.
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

// A text with percent signs as ring cells, each run of signs one cell,
// worked out once: a string that markers read again and again is then
// inserted by copying.
struct PreparedText {
  std::string source;
  std::vector<uint8_t> bytes;     // one per cell
  std::vector<uint16_t> lengths;  // the run at a '%' cell, 1 elsewhere
  // Bytes that the k'th halving after insertion takes off, at [k].
  std::array<uint32_t, kMaxAge + 1> dropsByAge{};
  uint32_t halvingsToSingle = 0;
};

// The bytes that each halving takes off a run of length signs, added to
// dropsByAge times over.
void AddRunDrops(uint32_t length, uint32_t times, std::array<uint32_t, kMaxAge + 1>& dropsByAge) {
  for (uint32_t now = length, age = 1; now > 1; ++age) {
    const uint32_t halved = (now + 1) / 2;
    dropsByAge[age] += (now - halved) * times;
    now = halved;
  }
}

void Prepare(std::string_view text, PreparedText& prepared) {
  prepared.source.assign(text);
  prepared.bytes.resize(text.size());
  prepared.lengths.resize(text.size());
  std::array<uint32_t, kMaxAge + 1> dropsByAge{};
  // Short runs are counted by length and booked together at the end.
  constexpr uint32_t kShortRun = 16;
  std::array<uint32_t, kShortRun + 1> shortRuns{};
  uint32_t longest = 1;
  uint8_t* const bytes = prepared.bytes.data();
  uint16_t* const lengths = prepared.lengths.data();
  size_t cells = 0;
  // The source copy ends with a '\0', which stops a run of percent signs.
  const char* next = prepared.source.data();
  const char* const stop = next + text.size();
  while (next != stop) {
    const auto byte = static_cast<uint8_t>(*next++);
    bytes[cells] = byte;
    uint32_t length = 1;
    if (byte == '%') {
      const char* const runStart = next;
      while (*next == '%') ++next;
      length += static_cast<uint32_t>(next - runStart);
      if (length <= kShortRun) {
        ++shortRuns[length];
      } else {
        AddRunDrops(length, 1, dropsByAge);
        longest = std::max(longest, length);
      }
    }
    lengths[cells++] = static_cast<uint16_t>(length);
  }
  for (uint32_t length = 2; length <= kShortRun; ++length) {
    if (shortRuns[length] == 0) continue;
    AddRunDrops(length, shortRuns[length], dropsByAge);
    longest = std::max(longest, length);
  }
  prepared.bytes.resize(cells);
  prepared.lengths.resize(cells);
  prepared.dropsByAge = dropsByAge;
  prepared.halvingsToSingle = HalvingsToSingle(longest);
}

// A stretch of the text ahead that one substitution inserted (or the
// template). Its runs are all single signs from substitution singlesFrom on;
// then each of its cells is one byte, so the limit can cut the whole
// stretch at once.
struct Stretch {
  size_t cells = 0;
  uint32_t singlesFrom = 0;
};

class CMessageExpansion {
 public:
  CMessageExpansion(const int32_t* variables, const TargetStringReader& readString)
      : variables_(variables), readString_(readString) {}

  std::optional<std::string> Expand(std::string_view text);

 private:
  size_t RingIndex(size_t i) const { return (aheadFront_ + i) & (ringBytes_.size() - 1); }
  uint8_t AheadByte(size_t i) const { return ringBytes_[RingIndex(i)]; }
  PercentRun AheadRun(size_t i) const { return ringRuns_[RingIndex(i)]; }
  uint32_t LengthNow(PercentRun run) const {
    return LengthAfterHalvings(run.length, step_ - run.birth);
  }
  uint32_t LengthOf(uint8_t byte, PercentRun run) const { return byte == '%' ? LengthNow(run) : 1; }

  std::optional<Marker> MarkerAhead() const;
  void MoveToShown(bool startsCharacter);
  void Substitute(size_t markerLength, std::string_view text);
  void HalveDoubledPercents();
  PercentRun NewRun(uint32_t length);
  void ForgetRun(PercentRun run);
  template <typename Book>
  void BookDrops(PercentRun run, Book book);
  void DropAheadFront(size_t cells);
  void InsertAhead(std::string_view text);
  const PreparedText& PreparedFor(std::string_view text);
  void CopyToRing(std::string_view text);
  uint32_t InsertPrepared(const PreparedText& text, size_t cells);
  void JoinInsertedRun(size_t at, uint32_t length);
  void MakeRingRoom(size_t cells);
  void JoinPercentsAtScanPosition();
  void CutToLimit();
  void DropAheadBack(size_t cells, size_t bytes);
  size_t TailLeadBytes();
  void StepBackOverMarkerChar();
  std::string Assemble() const;
  char* WriteCells(char* out, const uint8_t* bytes, const PercentRun* runs, size_t count) const;

  const int32_t* variables_;
  const TargetStringReader& readString_;
  std::string substitute_;  // the text of the marker being replaced

  // The text before the scan position, as it is shown.
  std::vector<uint8_t> shownBytes_;
  std::vector<PercentRun> shownRuns_;     // meaningful at '%' bytes
  std::vector<uint8_t> shownCharStarts_;  // 0 for the second byte of a character

  // The text from the scan position on, in a ring: substitutions insert at
  // its front and the length limit cuts at its back.
  std::vector<uint8_t> ringBytes_;
  std::vector<PercentRun> ringRuns_;  // meaningful at '%' bytes
  size_t aheadFront_ = 0;
  size_t aheadSize_ = 0;
  std::deque<Stretch> stretches_;  // the text ahead, newest (front) first
  // Lead bytes at the back of the text ahead; unknown until counted.
  std::optional<size_t> tailLeads_;

  uint32_t step_ = 0;  // substitutions made
  size_t totalBytes_ = 0;
  // Bytes that halving takes off the text at substitution s, at
  // [s % kFutureSteps]; a run halves away within kMaxAge substitutions.
  static constexpr size_t kFutureSteps = 32;
  std::array<size_t, kFutureSteps> futureDrops_{};

  // The texts prepared last, kept for markers that read them again; a slot
  // is prepared anew in turn, reusing its memory.
  std::array<PreparedText, 4> prepared_;
  size_t nextPrepared_ = 0;
};

std::optional<std::string> CMessageExpansion::Expand(std::string_view text) {
  std::string shortened;
  if (text.size() > kMaxMessageBytes) {
    shortened.assign(text);
    CutCp932Bytes(shortened, kMaxMessageBytes);
    text = shortened;
  }
  InsertAhead(text);
  while (aheadSize_ > 0 && step_ < kMaxMessageSubstitutions) {
    if (IsCp932LeadByte(AheadByte(0))) {
      MoveToShown(true);
      if (aheadSize_ > 0) MoveToShown(false);
      continue;
    }
    // After the first substitution the first character starts no marker.
    const bool mayStartMarker = step_ == 0 || !shownBytes_.empty();
    const std::optional<Marker> marker = mayStartMarker ? MarkerAhead() : std::nullopt;
    if (!marker) {
      MoveToShown(true);
      continue;
    }
    if (!MarkerText(*marker, variables_, readString_, substitute_)) return std::nullopt;
    Substitute(marker->length, substitute_);
  }
  return Assemble();
}

std::optional<Marker> CMessageExpansion::MarkerAhead() const {
  const uint8_t type = AheadByte(0);
  if (!IsMarkerChar(type)) return std::nullopt;
  int value = 0;
  size_t digits = 0;
  while (digits < 3 && 1 + digits < aheadSize_ && IsDigit(AheadByte(1 + digits))) {
    value = value * 10 + (AheadByte(1 + digits) - '0');
    ++digits;
  }
  if (digits == 0 || value >= kVariableCount) return std::nullopt;
  return Marker{static_cast<char>(type), value, 1 + digits};
}

void CMessageExpansion::MoveToShown(bool startsCharacter) {
  shownBytes_.push_back(AheadByte(0));
  shownRuns_.push_back(AheadRun(0));
  shownCharStarts_.push_back(startsCharacter ? 1 : 0);
  DropAheadFront(1);
}

// The marker ahead gives way to text: everything but that text has every
// "%%" made one '%', the text is cut to the limit, and the scan goes on
// where the text begins.
void CMessageExpansion::Substitute(size_t markerLength, std::string_view text) {
  HalveDoubledPercents();
  DropAheadFront(markerLength);
  totalBytes_ -= markerLength;
  // Inserted text past the limit is cut whatever follows it; one byte more
  // keeps the cut, and the character it must not split, where they were.
  InsertAhead(text.substr(0, kMaxMessageBytes + 1));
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
// their bytes stay counted.
void CMessageExpansion::DropAheadFront(size_t cells) {
  aheadFront_ = RingIndex(cells);
  aheadSize_ -= cells;
  if (tailLeads_) tailLeads_ = std::min(*tailLeads_, aheadSize_);
  while (cells > 0) {
    Stretch& newest = stretches_.front();
    const size_t taken = std::min(cells, newest.cells);
    newest.cells -= taken;
    cells -= taken;
    if (newest.cells == 0) stretches_.pop_front();
  }
}

// Puts text at the front of the text ahead, each run of percent signs as
// one '%' cell; a run at its end joins one that follows. This is where the
// bytes of every substitution go.
void CMessageExpansion::InsertAhead(std::string_view text) {
  const PreparedText* prepared =
      text.find('%') == std::string_view::npos ? nullptr : &PreparedFor(text);
  const size_t textCells = prepared ? prepared->bytes.size() : text.size();
  const bool joins = prepared && text.back() == '%' && aheadSize_ > 0 && AheadByte(0) == '%';
  const size_t cells = textCells - (joins ? 1 : 0);
  MakeRingRoom(cells);
  const size_t oldSize = aheadSize_;
  aheadFront_ = (aheadFront_ - cells) & (ringBytes_.size() - 1);
  aheadSize_ += cells;
  totalBytes_ += text.size();

  uint32_t singlesFrom = 0;
  if (prepared) {
    singlesFrom = InsertPrepared(*prepared, cells);
  } else {
    CopyToRing(text);
  }
  if (cells > 0) stretches_.push_front({cells, singlesFrom});

  // Lead bytes at the back of the text ahead run on into the text only when
  // they are all there is; the text then joins no run, and its cells end
  // with the bytes it ends with.
  if (tailLeads_ && *tailLeads_ == oldSize) *tailLeads_ += TrailingLeadBytes(text);
}

const PreparedText& CMessageExpansion::PreparedFor(std::string_view text) {
  for (const PreparedText& prepared : prepared_) {
    if (prepared.source == text) return prepared;
  }
  PreparedText& slot = prepared_[nextPrepared_++ % prepared_.size()];
  Prepare(text, slot);
  return slot;
}

// Text without percent signs fills the first cells ahead as it is.
void CMessageExpansion::CopyToRing(std::string_view text) {
  const size_t first = std::min(text.size(), ringBytes_.size() - aheadFront_);
  std::copy_n(text.data(), first, ringBytes_.data() + aheadFront_);
  std::copy_n(text.data() + first, text.size() - first, ringBytes_.data());
}

// A prepared text fills the first cells ahead; its last run joins the run
// after it when cells leave it out. Returns when its runs are all single.
uint32_t CMessageExpansion::InsertPrepared(const PreparedText& text, size_t cells) {
  const auto birth = static_cast<uint16_t>(step_);
  const size_t first = std::min(cells, ringBytes_.size() - aheadFront_);
  const auto copyCells = [&](size_t from, size_t count, size_t at) {
    std::copy_n(text.bytes.data() + from, count, ringBytes_.data() + at);
    const uint16_t* const lengths = text.lengths.data() + from;
    PercentRun* const runs = ringRuns_.data() + at;
    for (size_t i = 0; i < count; ++i) runs[i] = PercentRun{lengths[i], birth};
  };
  copyCells(0, first, aheadFront_);
  copyCells(first, cells - first, 0);
  for (uint32_t age = 1; age <= kMaxAge; ++age) {
    futureDrops_[(step_ + age) % kFutureSteps] += text.dropsByAge[age];
  }
  if (cells < text.bytes.size()) {
    const PercentRun last{text.lengths.back(), birth};
    ForgetRun(last);
    JoinInsertedRun(RingIndex(cells), last.length);
  }
  return step_ + text.halvingsToSingle;
}

// Signs that text inserted before the cell at ends with become part of the
// run that cell holds.
void CMessageExpansion::JoinInsertedRun(size_t at, uint32_t length) {
  PercentRun& joined = ringRuns_[at];
  length += LengthNow(joined);
  ForgetRun(joined);
  joined = NewRun(length);
  Stretch& holder = stretches_.front();
  holder.singlesFrom = std::max(holder.singlesFrom, step_ + HalvingsToSingle(length));
}

void CMessageExpansion::MakeRingRoom(size_t cells) {
  if (aheadSize_ + cells <= ringBytes_.size()) return;
  size_t capacity = 256;
  while (capacity < aheadSize_ + cells) capacity *= 2;
  std::vector<uint8_t> bytes(capacity);
  std::vector<PercentRun> runs(capacity);
  const size_t first = std::min(aheadSize_, ringBytes_.size() - aheadFront_);
  std::copy_n(ringBytes_.data() + aheadFront_, first, bytes.data());
  std::copy_n(ringBytes_.data(), aheadSize_ - first, bytes.data() + first);
  std::copy_n(ringRuns_.data() + aheadFront_, first, runs.data());
  std::copy_n(ringRuns_.data(), aheadSize_ - first, runs.data() + first);
  ringBytes_.swap(bytes);
  ringRuns_.swap(runs);
  aheadFront_ = 0;
}

// A run that ends the shown text and one that starts the text ahead are one
// run from now on.
void CMessageExpansion::JoinPercentsAtScanPosition() {
  while (!shownBytes_.empty() && shownBytes_.back() == '%' && aheadSize_ > 0 &&
         AheadByte(0) == '%') {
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
  while (excess > 0 && aheadSize_ > 0) {
    Stretch& oldest = stretches_.back();
    if (oldest.singlesFrom <= step_) {
      const size_t cells = std::min(excess, oldest.cells);
      excess -= cells;
      DropAheadBack(cells, cells);
      continue;
    }
    const size_t last = aheadSize_ - 1;
    const uint8_t byte = AheadByte(last);
    const uint32_t length = LengthOf(byte, AheadRun(last));
    if (length > excess) {  // only a run is longer than one byte
      PercentRun& run = ringRuns_[RingIndex(last)];
      ForgetRun(run);
      run = NewRun(length - static_cast<uint32_t>(excess));
      totalBytes_ -= excess;
      tailLeads_ = 0;
      break;
    }
    if (byte == '%') ForgetRun(AheadRun(last));
    excess -= length;
    DropAheadBack(1, length);
  }
  if (TailLeadBytes() % 2 == 1) DropAheadBack(1, 1);
}

void CMessageExpansion::DropAheadBack(size_t cells, size_t bytes) {
  aheadSize_ -= cells;
  totalBytes_ -= bytes;
  if (tailLeads_ && cells <= *tailLeads_) {
    *tailLeads_ -= cells;
  } else {
    tailLeads_.reset();
  }
  Stretch& oldest = stretches_.back();
  oldest.cells -= cells;
  if (oldest.cells == 0) stretches_.pop_back();
}

// Lead bytes right before the end of the text. They follow a non-lead byte
// or the scan position, both of which start a character.
size_t CMessageExpansion::TailLeadBytes() {
  if (!tailLeads_) {
    size_t leads = 0;
    while (leads < aheadSize_ && IsCp932LeadByte(AheadByte(aheadSize_ - 1 - leads))) ++leads;
    tailLeads_ = leads;
  }
  return *tailLeads_;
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
  ++aheadSize_;
  if (stretches_.empty()) stretches_.emplace_back();
  ++stretches_.front().cells;
  shownBytes_.pop_back();
  shownRuns_.pop_back();
  shownCharStarts_.pop_back();
}

std::string CMessageExpansion::Assemble() const {
  std::string text(totalBytes_, '\0');
  char* out = text.data();
  out = WriteCells(out, shownBytes_.data(), shownRuns_.data(), shownBytes_.size());
  const size_t first = std::min(aheadSize_, ringBytes_.size() - aheadFront_);
  out = WriteCells(out, ringBytes_.data() + aheadFront_, ringRuns_.data() + aheadFront_, first);
  WriteCells(out, ringBytes_.data(), ringRuns_.data(), aheadSize_ - first);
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
    const uint32_t length = LengthNow(runs[i]);
    std::memset(out, '%', length);
    out += length;
  }
  return out;
}

}  // namespace

std::optional<std::string> ExpandMessage(std::string_view text, const int32_t* variables,
                                         const TargetStringReader& readString) {
  return CMessageExpansion(variables, readString).Expand(text);
}
