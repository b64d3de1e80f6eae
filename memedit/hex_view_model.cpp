// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/hex_view_model.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>

#include "memedit/hex_clipboard_text.h"
#include "memedit/mem_edit_state.h"
#include "platform/number_text.h"
#include "platform/text_codec.h"
#include "platform/ui_services.h"
#include "process/address_window.h"
#include "process/process_services.h"
#include "search/value_text.h"

namespace {

constexpr TargetAddress kLastAddress = UINT64_MAX;

// Typing takes only 0-9 and a-f; every other character, A-F included, types nothing.
int TypedDigitValue(uint8_t code) {
  if (code >= 'A' && code <= 'F') return -1;
  return HexDigitValue(static_cast<char>(code));
}

std::string Format(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

// Grows the shared highlight list to at least three entries so the three fixed slots can be
// indexed, and sets their colours on every construction.
CHexViewModel::CHexViewModel(CMemEditState& state, CUiServices& ui, uint32_t pageSize)
    : state_(state), ui_(ui), window_(pageSize) {
  if (state_.highlightRanges.size() < 3) state_.highlightRanges.resize(3);
  state_.highlightRanges[kHighlightUnused].colour = kUnusedColour;
  state_.highlightRanges[kHighlightStruct].colour = kStructColour;
  state_.highlightRanges[kHighlightSelection].colour = kSelectionColour;
}

// Reread comes first, so ResetChanges works on the freshly read window.
void CHexViewModel::Start() {
  Reread();
  ResetChanges();
}

CProcessHandle* CHexViewModel::Process() const {
  return state_.ProcessHandle().get();
}

bool CHexViewModel::HasTarget() const {
  return Process() != nullptr;
}

// Uses unsigned differences. For example, with top 0x1000 and 4 rows, the caret is visible from
// 0x1000 to 0x103F.
bool CHexViewModel::IsCaretVisible() const {
  return top_ <= caret_ && caret_ - top_ < 16 * uint64_t(rows_);
}

const HighlightRange& CHexViewModel::Selection() const {
  return state_.highlightRanges[kHighlightSelection];
}

HighlightRange& CHexViewModel::SelectionRange() {
  return state_.highlightRanges[kHighlightSelection];
}

// In the window's buffers the current page starts at index page, followed by the next page. A row
// whose 16 bytes would run past the next page gets only its address. For example, with page 4096,
// Base 0x10000, top 0x10FF0 and r 1, the offset is 0x1000, so readable comes from kNext and
// startsPage is true.
HexRow CHexViewModel::Row(int r) const {
  HexRow row;
  row.address = top_ + 16 * static_cast<TargetAddress>(r);
  const uint32_t page = window_.PageSize();
  // Offset from the current page's start; the row belongs to the page it starts in.
  const uint64_t offset = top_ - window_.Base() + 16 * uint64_t(r);
  if (offset + 16 > 2 * uint64_t{page}) return row;
  const MemoryPages& pages = window_.Pages();
  row.readable = pages.readable[offset < page ? MemoryPages::kCurrent : MemoryPages::kNext];
  row.startsPage = offset == page;
  row.bytes = pages.bytes.data() + page + offset;
  row.reference = window_.Reference().bytes.data() + page + offset;
  return row;
}

// The highest top whose last row still ends at UINT64_MAX; with 4 rows it is UINT64_MAX - 63.
TargetAddress CHexViewModel::LastTop() const {
  return kLastAddress - 16 * uint64_t(rows_) + 1;
}

// The window.

void CHexViewModel::Reread() {
  // A target found dead is cleared from the shared state, so later HasTarget checks fail.
  CProcessHandle* process = Process();
  if (!process) return;
  if (!process->IsAlive()) {
    state_.SetProcessHandle(nullptr);
    return;
  }
  window_.Reread(*process, top_);
}

void CHexViewModel::ResetChanges() {
  window_.ResetReference();
}

// More rows lower LastTop, so a top beyond it is pulled back and the pages are read again.
void CHexViewModel::SetRows(int rows) {
  rows_ = std::max(1, rows);
  if (top_ > LastTop()) {
    top_ = LastTop();
    Reread();
  }
}

// Near the end the top is pinned to LastTop. Otherwise the view moves only when the caret has left
// the screen, and the top is aligned to the caret's 16-byte row.
void CHexViewModel::GoTo(TargetAddress address) {
  caret_ = address;
  if (address >= LastTop()) {
    top_ = LastTop();
    Reread();
  } else if (!IsCaretVisible()) {
    top_ = address & ~TargetAddress{15};
    Reread();
  }
}

// A scroll re-reads only when the top moves to another page.
void CHexViewModel::SetTop(TargetAddress top) {
  // Compares page numbers. With page 4096, moving the top from 0x1FF0 to 0x2000 re-reads, while
  // moving from 0x2000 to 0x2010 does not.
  const uint32_t page = window_.PageSize();
  const bool otherPage = top / page != top_ / page;
  top_ = top;
  if (otherPage) Reread();
}

// Each step saturates at 0 and at LastTop instead of wrapping. The comparisons subtract from
// LastTop, so no sum can overflow.
void CHexViewModel::Scroll(ScrollRequest request) {
  if (!HasTarget()) return;
  const uint64_t screen = 16 * uint64_t(rows_);
  switch (request) {
    case ScrollRequest::LineUp:
      return SetTop(top_ <= 16 ? 0 : top_ - 16);
    case ScrollRequest::LineDown:
      return SetTop(top_ >= LastTop() - 16 ? LastTop() : top_ + 16);
    case ScrollRequest::PageUp:
      return SetTop(top_ <= screen ? 0 : top_ - screen);
    case ScrollRequest::PageDown:
      return SetTop(top_ >= LastTop() - screen ? LastTop() : top_ + screen);
  }
}

// Positions count from kThumbCentre: each step away moves the top by kThumbStep bytes, downward
// above the centre and upward below it. The result saturates like Scroll.
void CHexViewModel::ScrollThumb(int position) {
  if (!HasTarget()) return;
  position = std::clamp(position, 0, kThumbRange);
  if (position >= kThumbCentre) {
    const uint64_t distance = uint64_t{kThumbStep} * uint64_t(position - kThumbCentre);
    SetTop(top_ >= LastTop() - distance ? LastTop() : top_ + distance);
  } else {
    const uint64_t distance = uint64_t{kThumbStep} * uint64_t(kThumbCentre - position);
    SetTop(top_ < distance ? 0 : top_ - distance);
  }
}

// Keys.

void CHexViewModel::ShowCaret() {
  if (!IsCaretVisible()) GoTo(caret_);
}

// At address 0 nothing changes. At the screen's top the view scrolls a line first, so the caret
// lands on a shown row. The caret ends on the low digit of the previous byte.
void CHexViewModel::StepBack() {
  if (caret_ == 0) return;
  highDigit_ = false;
  if (caret_ == top_) Scroll(ScrollRequest::LineUp);
  --caret_;
}

// The caret lands on a high digit; at kLastAddress only the digit resets. The view scrolls once
// the caret reaches the first byte past the screen.
void CHexViewModel::StepOn() {
  highDigit_ = true;
  if (caret_ == kLastAddress) return;
  ++caret_;
  if (caret_ == top_ + 16 * uint64_t(rows_)) Scroll(ScrollRequest::LineDown);
}

// Every key except Tab first brings the caret on screen. After the move, shift extends the
// selection to the caret, and any other press collapses it.
void CHexViewModel::PressKey(HexKey key, bool shift) {
  if (!HasTarget()) return;
  if (key != HexKey::Tab) ShowCaret();
  const uint64_t screen = 16 * uint64_t(rows_);
  switch (key) {
    case HexKey::Tab:
      charMode_ = !charMode_;
      break;
    case HexKey::PageUp:
      // PageUp and PageDown move both the caret and the top by one screen, saturating at 0 and at
      // kLastAddress.
      caret_ = caret_ > screen ? caret_ - screen : 0;
      Scroll(ScrollRequest::PageUp);
      break;
    case HexKey::PageDown:
      caret_ = caret_ < kLastAddress - screen ? caret_ + screen : kLastAddress;
      Scroll(ScrollRequest::PageDown);
      break;
    case HexKey::Left:
      // In hex mode, Left first moves from the low digit to the high digit of the same byte, and
      // only then to the previous byte; Right mirrors this.
      if (!charMode_ && !highDigit_) {
        highDigit_ = true;
      } else {
        StepBack();
      }
      break;
    case HexKey::Right:
      if (!charMode_ && highDigit_) {
        highDigit_ = false;
      } else {
        StepOn();
      }
      break;
    case HexKey::Up:
      // Up and Down do nothing when a full row would pass address 0 or kLastAddress.
      if (caret_ >= 16) {
        caret_ -= 16;
        if (caret_ < top_) Scroll(ScrollRequest::LineUp);
      }
      break;
    case HexKey::Down:
      if (caret_ < kLastAddress - 15) {
        caret_ += 16;
        if (caret_ >= top_ + screen) Scroll(ScrollRequest::LineDown);
      }
      break;
  }
  UpdateSelectionAfterKey(shift);
}

void CHexViewModel::UpdateSelectionAfterKey(bool shift) {
  HighlightRange& selection = SelectionRange();
  if (shift) {
    selection.end = caret_;
    selection.enabled = true;
  } else {
    selection.start = selection.end = caret_;
    selection.enabled = false;
  }
}

// Mouse.

TargetAddress CHexViewModel::CellAddress(const CHexLayout& layout, int x, int y) {
  const HexCell cell = layout.CellAt(x, y, charMode_, rows_);
  // A click in hex mode always lands on a byte's high digit.
  if (!charMode_) highDigit_ = true;
  return top_ + 16 * static_cast<TargetAddress>(cell.row) + static_cast<TargetAddress>(cell.column);
}

void CHexViewModel::MouseDown(const CHexLayout& layout, int x, int y, bool shift) {
  // charMode_ is set from x before CellAt, so the column is measured in the area that was hit.
  // Without shift a new selection starts at the clicked byte; with shift the old start is kept.
  charMode_ = layout.IsInCharArea(x);
  const TargetAddress address = CellAddress(layout, x, y);
  HighlightRange& selection = SelectionRange();
  if (!shift) selection.start = address;
  selection.end = address;
  selection.enabled = true;
  caret_ = address;
  dragging_ = true;
  lastDragCell_ = layout.CellAt(x, y, charMode_, rows_);
}

// A drag over the header scrolls up a line, and one over the last row scrolls down a line, once
// per move. The end is taken after the scroll, so it is relative to the new top. Returns whether
// to repaint.
bool CHexViewModel::MouseMove(const CHexLayout& layout, int x, int y) {
  if (!dragging_) return false;
  const TargetAddress topBefore = top_;
  const HexCell cell = layout.CellAt(x, y, charMode_, rows_);
  if (y < layout.CellHeight()) {
    Scroll(ScrollRequest::LineUp);
  } else if (cell.row == rows_ - 1) {
    Scroll(ScrollRequest::LineDown);
  }
  SelectionRange().end = CellAddress(layout, x, y);
  // The shown rows also change when the drag scrolled, even over the same cell.
  bool repaint = top_ != topBefore;
  if (cell != lastDragCell_) {
    lastDragCell_ = cell;
    repaint = true;
  }
  return repaint;
}

// Releasing on the starting byte switches the selection off, so a plain click leaves no highlight.
void CHexViewModel::MouseUp(const CHexLayout& layout, int x, int y) {
  if (!dragging_) return;
  caret_ = CellAddress(layout, x, y);
  if (caret_ == SelectionRange().start) SelectionRange().enabled = false;
  dragging_ = false;
}

// Typing.

std::optional<uint8_t> CHexViewModel::TypedByte(uint8_t code, uint8_t old) const {
  // In character mode the code itself is the byte. In hex mode the digit replaces one nibble: with
  // old 0x3C and digit A, the result is 0xAC on the high digit and 0x3A on the low one.
  if (charMode_) return code;
  const int digit = TypedDigitValue(code);
  if (digit < 0) return std::nullopt;
  return static_cast<uint8_t>(highDigit_ ? (digit << 4) | (old & 0x0F) : (old & 0xF0) | digit);
}

void CHexViewModel::TypeChar(uint8_t code, bool ctrl) {
  CProcessHandle* process = Process();
  if (!process) return;
  ShowCaret();
  // Only bytes the window holds as readable are typed over.
  if (!window_.IsReadable(caret_)) return;
  // Control codes type nothing in character mode; backspace only moves the caret back.
  if (charMode_ && code < 0x20) {
    if (code == '\b' && caret_ > 0) --caret_;
    return;
  }
  if (!charMode_ && ctrl) return;
  const uint8_t old = window_.ByteAt(caret_);
  const std::optional<uint8_t> typed = TypedByte(code, old);
  if (!typed) return;

  const bool lowDigit = !charMode_ && !highDigit_;
  // The window shows the new byte before the write and gets the old byte back if the write fails.
  window_.SetByte(caret_, *typed);
  if (!process->Write(caret_, &*typed, 1)) {
    window_.SetByte(caret_, old);
    Notice(hex_notice::kWriteFailed);
  } else {
    DropUndoOfEarlierTarget();
    // The second digit of a byte joins the record its first digit made.
    const bool joinsFirstDigit = lowDigit && !undo_.empty() && undo_.back().address == caret_ &&
                                 (undo_.back().bytes[0] & 0x0F) == (old & 0x0F);
    if (!joinsFirstDigit) PushUndo(UndoRecord{caret_, {old}});
  }
  // After a high digit the caret stays on the byte for its low digit; after a low digit or a
  // character it moves on.
  if (!charMode_ && highDigit_) {
    highDigit_ = false;
  } else {
    StepOn();
  }
  SelectionRange().enabled = false;
}

// Undo.

void CHexViewModel::PushUndo(UndoRecord record) {
  // Clears records of an earlier target before binding the list to the current one, so one list
  // never mixes two processes.
  DropUndoOfEarlierTarget();
  undoTarget_ = state_.ProcessHandle();
  undo_.push_back(std::move(record));
}

// Records of a process that is no longer the target would write into a
// program they were never taken from.
void CHexViewModel::DropUndoOfEarlierTarget() {
  // undoTarget_ is weak, so an ended handle locks to null, which differs from any current handle.
  if (!undo_.empty() && undoTarget_.lock() != state_.ProcessHandle()) undo_.clear();
}

// Writes the saved bytes back, moves the view to them and re-reads. The record is popped even
// after a failed write.
void CHexViewModel::Undo() {
  CProcessHandle* process = Process();
  if (!process) return;
  DropUndoOfEarlierTarget();
  if (undo_.empty()) return;
  const UndoRecord& record = undo_.back();
  const bool written = process->Write(record.address, record.bytes.data(), record.bytes.size());
  Notice(written ? hex_notice::kUndone : hex_notice::kWriteFailed);
  GoTo(record.address);
  Reread();
  undo_.pop_back();
}

// Clipboard.

void CHexViewModel::Copy() {
  CProcessHandle* process = Process();
  const HighlightRange& selection = Selection();
  if (!process || !selection.enabled) return;
  const TargetAddress lower = std::min(selection.start, selection.end);
  const TargetAddress higher = std::max(selection.start, selection.end);
  // count wraps to 0 only when the selection covers all 2^64 addresses. Hex text has its own,
  // separate limit.
  const uint64_t count = higher - lower + 1;
  if (count == 0 || count > kCopyLimit || (!charMode_ && count > kHexCopyLimit)) {
    return Notice(hex_notice::kSizeOver);
  }
  std::vector<uint8_t> bytes(count);
  if (!process->Read(lower, bytes.data(), bytes.size())) return Notice(hex_notice::kReadFailed);
  std::string text;
  if (charMode_) {
    // The text ends at the first zero byte, as a zero-terminated text does.
    const auto end = std::find(bytes.begin(), bytes.end(), 0);
    text = Cp932ToUtf8(std::string(bytes.begin(), end));
  } else {
    text = HexCopyText(bytes);
  }
  // Reports success only when the clipboard accepted the text.
  if (ui_.SetClipboardText(text)) Notice(hex_notice::kCopied);
}

void CHexViewModel::Paste() {
  CProcessHandle* process = Process();
  if (!process) return;
  const TargetAddress destination = caret_;
  const std::optional<std::string> text = ui_.ClipboardText();
  std::vector<uint8_t> data;
  // Character mode converts the clipboard from UTF-8 to CP932 and cuts at the first zero byte; hex
  // mode parses tokens. A failed conversion, or an empty result, pastes nothing.
  if (text && charMode_) {
    if (std::optional<std::string> cp932 = Utf8ToCp932(*text)) {
      data.assign(cp932->begin(), std::find(cp932->begin(), cp932->end(), '\0'));
    }
  } else if (text) {
    data = ParseHexPasteText(*text);
  }
  if (data.empty()) return Notice(hex_notice::kNotPasted);

  UndoRecord record{destination, std::vector<uint8_t>(data.size())};
  // Rejects a paste that would run past UINT64_MAX; for example, 4 bytes at UINT64_MAX - 2 give 3
  // > 2. The old bytes are read first so the undo record can restore them.
  if (data.size() - 1 > kLastAddress - destination ||
      !process->Read(destination, record.bytes.data(), record.bytes.size())) {
    return Notice(hex_notice::kReadFailed);
  }
  if (!process->Write(destination, data.data(), data.size())) {
    return Notice(hex_notice::kWriteFailed);
  }
  // The record is pushed only after the write succeeded.
  PushUndo(std::move(record));
  Notice(hex_notice::kPasted);
  Reread();
}

// Same steps as Paste for bytes supplied by the caller. Returns true only when they were written
// and recorded.
bool CHexViewModel::WriteChange(TargetAddress address, const std::vector<uint8_t>& bytes) {
  CProcessHandle* process = Process();
  if (!process || bytes.empty()) return false;
  UndoRecord record{address, std::vector<uint8_t>(bytes.size())};
  if (bytes.size() - 1 > kLastAddress - address ||
      !process->Read(address, record.bytes.data(), record.bytes.size())) {
    Notice(hex_notice::kReadFailed);
    return false;
  }
  if (!process->Write(address, bytes.data(), bytes.size())) {
    Notice(hex_notice::kWriteFailed);
    return false;
  }
  PushUndo(std::move(record));
  Reread();
  return true;
}

// Jumps and marks.

void CHexViewModel::JumpToAddress(TargetAddress address) {
  if (!HasTarget()) return;
  // Logs the caret before the jump and the address after it.
  state_.AddJumpLogEntry(caret_, kJumpBefore, kJumpAddress);
  state_.AddJumpLogEntry(address, kJumpAfter, kJumpAddress);
  GoTo(address);
}

void CHexViewModel::PointerJump() {
  CProcessHandle* process = Process();
  if (!process) return;
  // Jumps to the pointer read at the caret; if it cannot be read, nothing happens.
  const std::optional<TargetAddress> pointer = ReadPointer(*process, caret_);
  if (!pointer) return;
  state_.AddJumpLogEntry(caret_, kJumpBefore, kJumpPointer);
  state_.AddJumpLogEntry(*pointer, kJumpAfter, kJumpPointer);
  GoTo(*pointer);
}

void CHexViewModel::ToggleMark() {
  if (!HasTarget()) return;
  state_.ToggleMark(caret_);
  // onMarksChanged is optional.
  if (onMarksChanged) onMarksChanged();
}

void CHexViewModel::NextMark() {
  if (!HasTarget()) return;
  if (std::optional<TargetAddress> mark = state_.NextMark(caret_)) GoTo(*mark);
}

void CHexViewModel::PreviousMark() {
  if (!HasTarget()) return;
  if (std::optional<TargetAddress> mark = state_.PreviousMark(caret_)) GoTo(*mark);
}

// Status texts.

void CHexViewModel::Notice(const char* text) {
  if (onNotice) onNotice(text);
}

// Returns true on every kNoticeTicks-th call and false on the others; for example, with 3 it
// returns true on the third and sixth calls.
bool CHexViewModel::NoticeTick() {
  if (noticeTicks_ == kNoticeTicks - 1) {
    noticeTicks_ = 0;
    return true;
  }
  ++noticeTicks_;
  return false;
}

std::optional<float> CHexViewModel::FloatAtCaret() const {
  // Each of the four bytes must be readable. The test caret_ + offset < caret_ catches a float
  // that would run past UINT64_MAX.
  for (uint32_t offset = 0; offset < sizeof(float); ++offset) {
    if (caret_ + offset < caret_ || !window_.IsReadable(caret_ + offset)) return std::nullopt;
  }
  return std::bit_cast<float>(window_.ValueAt(caret_, sizeof(float)));
}

std::optional<std::string> CHexViewModel::StatusLine() const {
  const HighlightRange& selection = Selection();
  if (selection.enabled) {
    const TargetAddress lower = std::min(selection.start, selection.end);
    const TargetAddress higher = std::max(selection.start, selection.end);
    const uint64_t count = higher - lower + 1;
    // A selection shows its lower and upper ends and its size in hex and decimal; 0x10 to 0x1F
    // gives 0x10(16).
    return Format("0x%s ～ 0x%s  0x%" PRIX64 "(%" PRIu64 ")byte", AddressText(lower).c_str(),
                  AddressText(higher).c_str(), count, count);
  }
  if (!IsCaretVisible()) return std::nullopt;
  // Shows the 1-, 2- and 4-byte values at the caret, read from the window.
  std::string line =
      Format("0x%s  %u : %u : %u", AddressText(caret_).c_str(), window_.ValueAt(caret_, 1),
             window_.ValueAt(caret_, 2), window_.ValueAt(caret_, 4));
  if (const MarkEntry* mark = state_.FindMark(caret_)) line += " Mark: " + Cp932ToUtf8(mark->name);
  // After the line as it always was, so that nothing before it moves.
  if (const std::optional<float> value = FloatAtCaret()) line += "  float: " + FormatFloat(*value);
  return line;
}
