// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/mem_edit_state.h"

#include <time.h>

#include <algorithm>
#include <utility>

#include "memedit/mark_file.h"
#include "platform/file_bytes.h"

namespace {

// Exchanges the elements at index and index + 1; false when there is no pair.
template <typename T>
bool SwapWithNext(std::vector<T>& list, size_t index) {
  if (index >= list.size() || index + 1 >= list.size()) return false;
  std::swap(list[index], list[index + 1]);
  return true;
}

template <typename T>
bool EraseAt(std::vector<T>& list, size_t index) {
  if (index >= list.size()) return false;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

}  // namespace

void CMemEditState::SetProcessHandle(std::shared_ptr<CProcessHandle> handle) {
  processHandle_ = std::move(handle);
}

void CMemEditState::NewMarkList() {
  marks.clear();
  markFilePath.clear();
  markListModified = false;
}

bool CMemEditState::RenameMark(size_t index, const std::string& name) {
  if (index >= marks.size() || name.size() > kMaxMarkNameBytes) return false;
  marks[index].name = name;
  markListModified = true;
  return true;
}

bool CMemEditState::MoveMarkUp(size_t index) {
  const bool moved = index > 0 && SwapWithNext(marks, index - 1);
  markListModified |= moved;
  return moved;
}

bool CMemEditState::MoveMarkDown(size_t index) {
  const bool moved = SwapWithNext(marks, index);
  markListModified |= moved;
  return moved;
}

bool CMemEditState::DeleteMark(size_t index) {
  const bool deleted = EraseAt(marks, index);
  markListModified |= deleted;
  return deleted;
}

bool CMemEditState::ReadMarkFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::vector<MarkEntry> read;
  if (!ReadFileBytes(path, kMaxMarkFileBytes, bytes) || !ParseMarkFile(bytes, read)) return false;
  marks = std::move(read);
  markListModified = false;
  markFilePath = path;
  return true;
}

bool CMemEditState::WriteMarkFile(const std::string& path) {
  const std::string named = MarkFilePath(path);
  std::vector<uint8_t> bytes;
  if (!MarkFileBytes(marks, bytes) || !ReplaceFileContents(named, bytes)) return false;
  markListModified = false;
  markFilePath = named;
  return true;
}

void CMemEditState::AddJumpLogEntry(TargetAddress address, uint8_t status, uint8_t kind) {
  jumpLog.push_back(JumpLogEntry{address, CurrentJumpTime(), status, kind});
  if (jumpLogChanged) jumpLogChanged();
}

const MarkEntry* CMemEditState::FindMark(TargetAddress address) const {
  auto it = std::find_if(marks.begin(), marks.end(),
                         [address](const MarkEntry& mark) { return mark.address == address; });
  return it == marks.end() ? nullptr : &*it;
}

void CMemEditState::ToggleMark(TargetAddress address) {
  if (const MarkEntry* mark = FindMark(address)) {
    marks.erase(marks.begin() + (mark - marks.data()));
  } else {
    marks.push_back(MarkEntry{address, {}});
  }
  markListModified = true;
}

std::optional<TargetAddress> CMemEditState::NextMark(TargetAddress address) const {
  std::optional<TargetAddress> next;
  for (const MarkEntry& mark : marks) {
    if (mark.address > address && (!next || mark.address < *next)) next = mark.address;
  }
  return next;
}

std::optional<TargetAddress> CMemEditState::PreviousMark(TargetAddress address) const {
  std::optional<TargetAddress> previous;
  for (const MarkEntry& mark : marks) {
    if (mark.address < address && (!previous || mark.address > *previous)) previous = mark.address;
  }
  return previous;
}

bool CMemEditState::MoveJumpLogEntryUp(size_t index) {
  return index > 0 && SwapWithNext(jumpLog, index - 1);
}

bool CMemEditState::MoveJumpLogEntryDown(size_t index) {
  return SwapWithNext(jumpLog, index);
}

bool CMemEditState::DeleteJumpLogEntry(size_t index) {
  return EraseAt(jumpLog, index);
}

JumpTime CurrentJumpTime() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  JumpTime time;
  time.year = static_cast<uint16_t>(local.tm_year + 1900);
  time.month = static_cast<uint16_t>(local.tm_mon + 1);
  time.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
  time.day = static_cast<uint16_t>(local.tm_mday);
  time.hour = static_cast<uint16_t>(local.tm_hour);
  time.minute = static_cast<uint16_t>(local.tm_min);
  time.second = static_cast<uint16_t>(local.tm_sec);
  time.milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
  return time;
}

std::string JumpKindText(uint8_t kind) {
  switch (kind) {
    case kJumpAddress:
      return "アドレスジャンプ";
    case kJumpPointer:
      return "ポインタジャンプ";
    case kJumpFromSearch:
      return "検索結果から";
    case kJumpFromPointerScan:
      return "ポインタ検索から";
    default:
      return "不明";
  }
}

std::string JumpStatusText(uint8_t status) {
  return status == kJumpBefore ? "ジャンプ前" : "ジャンプ後";
}
