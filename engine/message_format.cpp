#include "engine/message_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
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
// - Halving every "%%" only shortens runs of percent signs. Each run is kept
//   as one '%' byte with its length aside, and only runs of two or more are
//   visited when a substitution halves them.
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

std::optional<std::string> MarkerText(const Marker& marker, const int32_t* variables,
                                      const TargetStringReader& readString) {
  const int32_t value = variables[marker.variable];
  if (marker.type == '@') return std::to_string(value);
  if (marker.type == '#') {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(value));
    return std::string(buffer);
  }
  std::string read;
  if (!readString(static_cast<uint32_t>(value), read)) return std::nullopt;
  return read;
}

// A '%' byte of the working text stands for a run of percent signs: id 0 for
// a single one, otherwise the index of its PercentRun.
constexpr uint32_t kSinglePercent = 0;

struct PercentRun {
  uint32_t length = 0;   // 0 once cut off or joined to another run
  bool halving = false;  // listed among the runs that a substitution halves
};

class CMessageExpansion {
 public:
  CMessageExpansion(const int32_t* variables, const TargetStringReader& readString)
      : variables_(variables), readString_(readString), runs_(1) {}

  std::optional<std::string> Expand(std::string_view text);

 private:
  size_t RingIndex(size_t i) const { return (aheadFront_ + i) & (ringBytes_.size() - 1); }
  uint8_t AheadByte(size_t i) const { return ringBytes_[RingIndex(i)]; }
  uint32_t AheadRun(size_t i) const { return ringRuns_[RingIndex(i)]; }
  uint8_t AheadBack() const { return AheadByte(aheadSize_ - 1); }
  uint32_t LengthOf(uint8_t byte, uint32_t run) const {
    return byte == '%' && run != kSinglePercent ? runs_[run].length : 1;
  }

  std::optional<Marker> MarkerAhead() const;
  void MoveToShown(bool startsCharacter);
  void Substitute(size_t markerLength, std::string_view text);
  void HalveDoubledPercents();
  void DropAheadFront(size_t count);
  void InsertAhead(std::string_view text);
  void CopyToRing(size_t cell, std::string_view bytes);
  void MakeRingRoom(size_t cells);
  uint32_t AddToRun(uint32_t id, uint32_t extra);
  void JoinPercentsAtScanPosition();
  void CutToLimit();
  void DropAheadBack(size_t cells, size_t bytes);
  size_t TailLeadBytes();
  void StepBackOverMarkerChar();
  std::string Assemble() const;

  const int32_t* variables_;
  const TargetStringReader& readString_;

  // The text before the scan position, as it is shown.
  std::vector<uint8_t> shownBytes_;
  std::vector<uint32_t> shownRuns_;       // meaningful at '%' bytes
  std::vector<uint8_t> shownCharStarts_;  // 0 for the second byte of a character

  // The text from the scan position on, in a ring: substitutions insert at
  // its front and the length limit cuts at its back.
  std::vector<uint8_t> ringBytes_;
  std::vector<uint32_t> ringRuns_;  // meaningful at '%' bytes
  size_t aheadFront_ = 0;
  size_t aheadSize_ = 0;
  size_t aheadPercents_ = 0;  // '%' bytes ahead
  // Lead bytes at the back of the text ahead; unknown until counted.
  std::optional<size_t> tailLeads_;

  std::vector<PercentRun> runs_;  // index 0 unused: kSinglePercent
  std::vector<uint32_t> halvingRuns_;
  size_t totalBytes_ = 0;
};

std::optional<std::string> CMessageExpansion::Expand(std::string_view text) {
  std::string shortened;
  if (text.size() > kMaxMessageBytes) {
    shortened.assign(text);
    CutCp932Bytes(shortened, kMaxMessageBytes);
    text = shortened;
  }
  InsertAhead(text);
  int substitutions = 0;
  while (aheadSize_ > 0 && substitutions < kMaxMessageSubstitutions) {
    if (IsCp932LeadByte(AheadByte(0))) {
      MoveToShown(true);
      if (aheadSize_ > 0) MoveToShown(false);
      continue;
    }
    // After the first substitution the first character starts no marker.
    const bool mayStartMarker = substitutions == 0 || !shownBytes_.empty();
    const std::optional<Marker> marker = mayStartMarker ? MarkerAhead() : std::nullopt;
    if (!marker) {
      MoveToShown(true);
      continue;
    }
    const std::optional<std::string> substitute = MarkerText(*marker, variables_, readString_);
    if (!substitute) return std::nullopt;
    Substitute(marker->length, *substitute);
    ++substitutions;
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
  const uint8_t byte = AheadByte(0);
  shownBytes_.push_back(byte);
  shownRuns_.push_back(AheadRun(0));
  shownCharStarts_.push_back(startsCharacter ? 1 : 0);
  if (byte == '%') --aheadPercents_;
  aheadFront_ = RingIndex(1);
  --aheadSize_;
  if (tailLeads_) tailLeads_ = std::min(*tailLeads_, aheadSize_);
}

// The marker ahead gives way to text: everything but that text has every
// "%%" made one '%', the text is cut to the limit, and the scan goes on
// where the text begins.
void CMessageExpansion::Substitute(size_t markerLength, std::string_view text) {
  HalveDoubledPercents();
  DropAheadFront(markerLength);
  InsertAhead(text);
  JoinPercentsAtScanPosition();
  CutToLimit();
  StepBackOverMarkerChar();
}

void CMessageExpansion::HalveDoubledPercents() {
  size_t kept = 0;
  for (uint32_t id : halvingRuns_) {
    PercentRun& run = runs_[id];
    const uint32_t dropped = run.length / 2;
    run.length -= dropped;
    totalBytes_ -= dropped;
    run.halving = run.length >= 2;
    if (run.halving) halvingRuns_[kept++] = id;
  }
  halvingRuns_.resize(kept);
}

// The marker's bytes, none of them '%' or a lead byte.
void CMessageExpansion::DropAheadFront(size_t count) {
  aheadFront_ = RingIndex(count);
  aheadSize_ -= count;
  totalBytes_ -= count;
  if (tailLeads_) tailLeads_ = std::min(*tailLeads_, aheadSize_);
}

// Puts text at the front of the text ahead, each run of percent signs as
// one '%' byte; a run at its end joins one that follows. Text between the
// runs is copied whole: this is where the bytes of every substitution go.
void CMessageExpansion::InsertAhead(std::string_view text) {
  size_t cells = text.size();
  for (size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at)) {
    const size_t runStart = at;
    while (at < text.size() && text[at] == '%') ++at;
    cells -= at - runStart - 1;
  }
  const bool joinsFollowingRun =
      !text.empty() && text.back() == '%' && aheadSize_ > 0 && AheadByte(0) == '%';
  if (joinsFollowingRun) --cells;
  MakeRingRoom(cells);
  const size_t oldSize = aheadSize_;
  aheadFront_ = (aheadFront_ - cells) & (ringBytes_.size() - 1);
  aheadSize_ += cells;
  totalBytes_ += text.size();

  size_t cell = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t percent = std::min(text.find('%', i), text.size());
    CopyToRing(cell, text.substr(i, percent - i));
    cell += percent - i;
    i = percent;
    if (i == text.size()) break;
    uint32_t length = 0;
    for (; i < text.size() && text[i] == '%'; ++i) ++length;
    const size_t at = RingIndex(cell);
    if (cell == cells) {  // the run that joins the one after it
      ringRuns_[at] = AddToRun(ringRuns_[at], length);
      break;
    }
    ringBytes_[at] = '%';
    ringRuns_[at] = length == 1 ? kSinglePercent : AddToRun(kSinglePercent, length - 1);
    ++aheadPercents_;
    ++cell;
  }

  if (tailLeads_ && *tailLeads_ == oldSize) {
    size_t leads = 0;
    while (leads < cells && IsCp932LeadByte(AheadByte(cells - 1 - leads))) ++leads;
    *tailLeads_ += leads;
  }
}

// Bytes that are not '%' into the ring from the cell'th cell ahead on.
void CMessageExpansion::CopyToRing(size_t cell, std::string_view bytes) {
  const size_t at = RingIndex(cell);
  const size_t first = std::min(bytes.size(), ringBytes_.size() - at);
  std::memcpy(ringBytes_.data() + at, bytes.data(), first);
  std::memcpy(ringBytes_.data(), bytes.data() + first, bytes.size() - first);
}

void CMessageExpansion::MakeRingRoom(size_t cells) {
  if (aheadSize_ + cells <= ringBytes_.size()) return;
  size_t capacity = 64;
  while (capacity < aheadSize_ + cells) capacity *= 2;
  std::vector<uint8_t> bytes(capacity);
  std::vector<uint32_t> runs(capacity);
  for (size_t i = 0; i < aheadSize_; ++i) {
    bytes[i] = AheadByte(i);
    runs[i] = AheadRun(i);
  }
  ringBytes_.swap(bytes);
  ringRuns_.swap(runs);
  aheadFront_ = 0;
}

// The run that a '%' byte stands for, made longer by extra signs; a single
// sign becomes a run of its own.
uint32_t CMessageExpansion::AddToRun(uint32_t id, uint32_t extra) {
  if (id == kSinglePercent) {
    id = static_cast<uint32_t>(runs_.size());
    runs_.push_back({1, false});
  }
  PercentRun& run = runs_[id];
  run.length += extra;
  if (!run.halving && run.length >= 2) {
    run.halving = true;
    halvingRuns_.push_back(id);
  }
  return id;
}

// A run that ends the shown text and one that starts the text ahead are one
// run from now on.
void CMessageExpansion::JoinPercentsAtScanPosition() {
  while (!shownBytes_.empty() && shownBytes_.back() == '%' && aheadSize_ > 0 &&
         AheadByte(0) == '%') {
    const uint32_t joined = AheadRun(0);
    shownRuns_.back() = AddToRun(shownRuns_.back(), LengthOf('%', joined));
    if (joined != kSinglePercent) runs_[joined].length = 0;
    aheadFront_ = RingIndex(1);
    --aheadSize_;
    --aheadPercents_;
    if (tailLeads_) tailLeads_ = std::min(*tailLeads_, aheadSize_);
  }
}

// Keeps the longest start of the text that fits the limit and ends between
// two characters. The shown text is always shorter than the limit.
void CMessageExpansion::CutToLimit() {
  if (totalBytes_ <= kMaxMessageBytes) return;
  size_t excess = totalBytes_ - kMaxMessageBytes;
  if (aheadPercents_ == 0) {
    DropAheadBack(std::min(excess, aheadSize_), excess);
  } else {
    while (excess > 0 && aheadSize_ > 0) {
      const uint8_t byte = AheadBack();
      const uint32_t run = AheadRun(aheadSize_ - 1);
      const uint32_t length = LengthOf(byte, run);
      if (length > excess) {  // only a run is longer than one byte
        runs_[run].length -= static_cast<uint32_t>(excess);
        totalBytes_ -= excess;
        tailLeads_ = 0;
        break;
      }
      if (byte == '%') {
        --aheadPercents_;
        if (run != kSinglePercent) runs_[run].length = 0;
      }
      DropAheadBack(1, length);
      excess -= length;
    }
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
  shownBytes_.pop_back();
  shownRuns_.pop_back();
  shownCharStarts_.pop_back();
}

std::string CMessageExpansion::Assemble() const {
  std::string out;
  out.reserve(totalBytes_);
  for (size_t i = 0; i < shownBytes_.size(); ++i) {
    out.append(LengthOf(shownBytes_[i], shownRuns_[i]), static_cast<char>(shownBytes_[i]));
  }
  for (size_t i = 0; i < aheadSize_; ++i) {
    out.append(LengthOf(AheadByte(i), AheadRun(i)), static_cast<char>(AheadByte(i)));
  }
  return out;
}

}  // namespace

std::optional<std::string> ExpandMessage(std::string_view text, const int32_t* variables,
                                         const TargetStringReader& readString) {
  return CMessageExpansion(variables, readString).Expand(text);
}
