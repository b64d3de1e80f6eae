// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the hex view does, without the window: the three-page memory
// window with its change reference, the top row and the scroll requests,
// the caret and the selection, the keys, the mouse cells, typing into the
// target, undo, copy and paste, the jumps, the marks and the notice counter.
// The target is read only through the process handle of the shared state,
// once per re-read; painting reads what the last re-read holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "memedit/hex_layout.h"
#include "memedit/memory_window.h"

class CMemEditState;
class CProcessHandle;
class CUiServices;
struct HighlightRange;

// The bytes at address as they were before a change.
struct UndoRecord {
  TargetAddress address = 0;
  std::vector<uint8_t> bytes;
};

// One displayed row as the last re-read left it.
struct HexRow {
  TargetAddress address = 0;
  bool readable = false;
  bool startsPage = false;             // the first row of the next page: a line above it
  const uint8_t* bytes = nullptr;      // 16 bytes when readable
  const uint8_t* reference = nullptr;  // the change reference of the same 16 bytes
};

// How a shown byte compares with its change reference: grown bytes show
// red, shrunk ones blue.
enum class ByteChange { Same, Grown, Shrunk };
constexpr ByteChange CompareWithReference(uint8_t value, uint8_t reference) {
  return value == reference  ? ByteChange::Same
         : value > reference ? ByteChange::Grown
                             : ByteChange::Shrunk;
}

enum class HexKey { Tab, PageUp, PageDown, Left, Right, Up, Down };
enum class ScrollRequest { LineUp, LineDown, PageUp, PageDown };

// The notices of the status bar's notice pane (UTF-8).
namespace hex_notice {
constexpr int kIdsReadFailed = 4000;
constexpr int kIdsWriteFailed = 4001;
constexpr int kIdsSizeOver = 4002;
inline constexpr char kReadFailed[] = "メモリ読み取りに失敗しました。";
inline constexpr char kWriteFailed[] = "メモリ書き込みに失敗しました。";
inline constexpr char kSizeOver[] = "サイズオーバーです。";
inline constexpr char kCopied[] = "コピーしました。";
inline constexpr char kPasted[] = "貼り付けました。";
inline constexpr char kNotPasted[] = "貼り付けられませんでした。";
inline constexpr char kUndone[] = "元に戻しました。";
}  // namespace hex_notice

class CHexViewModel {
 public:
  static constexpr uint64_t kCopyLimit = 0xC000;  // bytes, and characters of clipboard text
  // Three characters per byte: a longer hexadecimal copy would not fit the text limit.
  static constexpr uint64_t kHexCopyLimit = kCopyLimit / 3;
  static constexpr int kThumbCentre = 500;
  static constexpr int kThumbRange = 1000;
  static constexpr uint32_t kThumbStep = 33554;  // bytes per thumb position
  static constexpr int kNoticeTicks = 10;        // notice timer ticks until the pane clears
  // Colours of the three highlight ranges (0x00BBGGRR).
  static constexpr uint32_t kUnusedColour = 0x404040;
  static constexpr uint32_t kStructColour = 0xCCCCCC;
  static constexpr uint32_t kSelectionColour = 0xFF8000;

  // Appends the view's three highlight ranges to the state when they are not there yet.
  CHexViewModel(CMemEditState& state, CUiServices& ui, uint32_t pageSize);

  // Status pane 1 shows text (UTF-8).
  std::function<void(const std::string& text)> onNotice;
  // A mark was set or removed: the mark list rebuilds.
  std::function<void()> onMarksChanged;

  // Reads the window and resets the change marking (the view's creation).
  void Start();

  bool HasTarget() const;
  TargetAddress Top() const { return top_; }
  TargetAddress Caret() const { return caret_; }
  bool IsCharMode() const { return charMode_; }
  bool IsHighDigit() const { return highDigit_; }
  int Rows() const { return rows_; }
  bool IsCaretVisible() const;
  const CMemoryWindow& Window() const { return window_; }
  const HighlightRange& Selection() const;
  // Row r of the view (0 to Rows() - 1).
  HexRow Row(int r) const;
  const std::vector<UndoRecord>& UndoRecords() const { return undo_; }
  bool IsDragging() const { return dragging_; }

  // Rows that fit the view (at least 1); the top moves back so the last
  // screen stays full.
  void SetRows(int rows);
  // The window is read again at the same top; the reference stays.
  void Reread();
  // The reference becomes a copy of the window.
  void ResetChanges();
  // Caret to address, the view moved there when the caret is not on screen.
  void GoTo(TargetAddress address);
  void Scroll(ScrollRequest request);
  // The relative scroll bar's thumb released at position (0-1000, centre 500).
  void ScrollThumb(int position);

  void PressKey(HexKey key, bool shift);
  void MouseDown(const CHexLayout& layout, int x, int y, bool shift);
  // True when the view must repaint.
  bool MouseMove(const CHexLayout& layout, int x, int y);
  void MouseUp(const CHexLayout& layout, int x, int y);
  // One byte of a character message (CP932 bytes of typed text one by one).
  void TypeChar(uint8_t code, bool ctrl);

  void Undo();
  void Copy();
  void Paste();
  // Writes bytes at address as one change that undo takes back, and re-reads
  // the window; false, with the notice, when they cannot be read or written.
  bool WriteChange(TargetAddress address, const std::vector<uint8_t>& bytes);
  // After the address dialog's OK: logged as an address jump.
  void JumpToAddress(TargetAddress address);
  void PointerJump();
  void ToggleMark();
  void NextMark();
  void PreviousMark();

  // One tick of the notice timer; true when the notice pane is to be cleared.
  bool NoticeTick();
  // Status pane 0's text (UTF-8): the selection, or the caret's values
  // (the float among them when its four bytes can be read); nullopt leaves
  // the pane as it is.
  std::optional<std::string> StatusLine() const;

 private:
  CProcessHandle* Process() const;
  std::optional<float> FloatAtCaret() const;
  HighlightRange& SelectionRange();
  TargetAddress LastTop() const;
  void SetTop(TargetAddress top);
  void ShowCaret();
  void StepBack();
  void StepOn();
  void UpdateSelectionAfterKey(bool shift);
  TargetAddress CellAddress(const CHexLayout& layout, int x, int y);
  std::optional<uint8_t> TypedByte(uint8_t code, uint8_t old) const;
  void PushUndo(UndoRecord record);
  void DropUndoOfEarlierTarget();
  void Notice(const char* text);

  CMemEditState& state_;
  CUiServices& ui_;
  CMemoryWindow window_;
  TargetAddress top_ = 0;
  TargetAddress caret_ = 0;
  bool charMode_ = false;
  bool highDigit_ = true;
  int rows_ = 1;
  bool dragging_ = false;
  HexCell lastDragCell_;
  int noticeTicks_ = 0;
  std::vector<UndoRecord> undo_;              // newest last
  std::weak_ptr<CProcessHandle> undoTarget_;  // the process the records were taken from
};
