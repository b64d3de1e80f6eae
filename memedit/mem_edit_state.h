// SPDX-License-Identifier: GPL-3.0-or-later
// What the memory editor's windows share: the copy of the target process
// handle, the marks with their file, the jump log, the structure state and
// the highlight ranges the hex view draws. One object lives for the whole
// run; every window of the memory editor keeps a reference to it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process/target_address.h"

class CProcessHandle;

// A named address in the target. The name is CP932, at most
// kMaxMarkNameBytes bytes, empty for a new mark.
struct MarkEntry {
  TargetAddress address = 0;
  std::string name;
};

constexpr size_t kMaxMarkNameBytes = 63;

// Local date and time of a jump, to the millisecond.
struct JumpTime {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t dayOfWeek = 0;  // 0 = Sunday
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};

// Where a jump came from or went to.
struct JumpLogEntry {
  TargetAddress address = 0;
  JumpTime time;
  uint8_t status = 0;  // kJumpBefore or kJumpAfter
  uint8_t kind = 0;    // kJumpAddress, kJumpPointer, kJumpFromSearch or kJumpFromPointerScan
};

constexpr uint8_t kJumpBefore = 0;
constexpr uint8_t kJumpAfter = 1;
constexpr uint8_t kJumpAddress = 1;
constexpr uint8_t kJumpPointer = 2;
constexpr uint8_t kJumpFromSearch = 3;
constexpr uint8_t kJumpFromPointerScan = 4;

// A coloured span of the hex view: start and end in either order, both
// inclusive. Colours are 0x00BBGGRR.
struct HighlightRange {
  bool enabled = false;
  TargetAddress start = 0;
  TargetAddress end = 0;
  uint32_t colour = 0;
};

// The hex view appends its three ranges at creation and uses them by index.
constexpr size_t kHighlightUnused = 0;
constexpr size_t kHighlightStruct = 1;
constexpr size_t kHighlightSelection = 2;

// One member of a structure definition.
struct StructMember {
  std::string typeName;
  std::string symbolName;
  uint32_t count = 1;  // more than 1 for an array
};

struct StructDefinition {
  std::vector<StructMember> members;
  uint32_t size = 0;  // the structure's own size in bytes
};

struct BasicType {
  std::string name;
  int32_t size = 0;  // bytes
};

// One row of the struct edit pane.
struct StructRow {
  std::string typeName;
  std::string symbolName;
  uint32_t elementSize = 0;
  uint32_t count = 1;
  int level = 0;  // 0 for a member, one deeper for each array element under it
  bool isArray = false;
  bool expanded = false;
  bool hasValue = false;  // the last refresh showed a value in the value column
  std::string valueText;  // CP932
};

class CMemEditState {
 public:
  virtual ~CMemEditState() = default;

  // The engine owns the handle and closes it when it detaches; this copy is
  // never closed here, so calls on it fail once the engine has let go.
  void SetProcessHandle(std::shared_ptr<CProcessHandle> handle);
  const std::shared_ptr<CProcessHandle>& ProcessHandle() const { return processHandle_; }

  // The mark list. Every change sets markListModified.
  // An empty list without a file, not modified.
  void NewMarkList();
  // False, with the name unchanged, when index holds no mark or name (CP932)
  // has more than kMaxMarkNameBytes bytes.
  bool RenameMark(size_t index, const std::string& name);
  // Exchange the mark with its neighbour; false at the end of the list.
  bool MoveMarkUp(size_t index);
  bool MoveMarkDown(size_t index);
  bool DeleteMark(size_t index);

  // Reads a mark list file: on success the marks are the file's, the list is
  // not modified and markFilePath is path. On failure nothing changes.
  bool ReadMarkFile(const std::string& path);
  // Writes the marks to MarkFilePath(path) through a temporary file; on
  // success the list is not modified and markFilePath is that name. On
  // failure the old file stays and the list stays modified.
  bool WriteMarkFile(const std::string& path);

  // Appends a jump log entry stamped with the current local time and tells
  // the jump log pane (jumpLogChanged) to rebuild.
  void AddJumpLogEntry(TargetAddress address, uint8_t status, uint8_t kind);
  // Exchange the entry with its neighbour, or remove it; false when there
  // is none to act on.
  bool MoveJumpLogEntryUp(size_t index);
  bool MoveJumpLogEntryDown(size_t index);
  bool DeleteJumpLogEntry(size_t index);

  // The first mark in list order at address; null when none is.
  const MarkEntry* FindMark(TargetAddress address) const;
  // Removes the first mark at address, or appends an unnamed one there when
  // none is; either way the mark list becomes modified.
  void ToggleMark(TargetAddress address);
  // The nearest mark address above or below address, if any.
  std::optional<TargetAddress> NextMark(TargetAddress address) const;
  std::optional<TargetAddress> PreviousMark(TargetAddress address) const;

  // Marks, in list order.
  std::vector<MarkEntry> marks;
  bool markListModified = false;
  std::string markFilePath;  // file-system path (UTF-8); empty for a new list

  // Jump log, oldest first; never trimmed, never stored.
  std::vector<JumpLogEntry> jumpLog;
  // Called after every AddJumpLogEntry; the frame points it at the jump log pane.
  std::function<void()> jumpLogChanged;

  // Structure state.
  TargetAddress structBase = 0;
  uint32_t structSize = 0;
  std::string structName;
  std::map<std::string, StructDefinition> structStore;  // byte-wise, case-sensitive order
  std::vector<BasicType> basicTypes;
  std::vector<StructRow> structRows;

  std::vector<HighlightRange> highlightRanges;

 private:
  std::shared_ptr<CProcessHandle> processHandle_;
};

// The local date and time now.
JumpTime CurrentJumpTime();

// The texts of the jump log's columns (UTF-8).
std::string JumpKindText(uint8_t kind);
std::string JumpStatusText(uint8_t status);
