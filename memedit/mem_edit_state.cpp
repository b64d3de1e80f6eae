#include "memedit/mem_edit_state.h"

#include <time.h>

#include <algorithm>
#include <utility>

void CMemEditState::SetProcessHandle(std::shared_ptr<CProcessHandle> handle) {
  processHandle_ = std::move(handle);
}

void CMemEditState::AddJumpLogEntry(uint32_t address, uint8_t status, uint8_t kind) {
  jumpLog.push_back(JumpLogEntry{address, CurrentJumpTime(), status, kind});
  if (jumpLogChanged) jumpLogChanged();
}

const MarkEntry* CMemEditState::FindMark(uint32_t address) const {
  auto it = std::find_if(marks.begin(), marks.end(),
                         [address](const MarkEntry& mark) { return mark.address == address; });
  return it == marks.end() ? nullptr : &*it;
}

void CMemEditState::ToggleMark(uint32_t address) {
  if (const MarkEntry* mark = FindMark(address)) {
    marks.erase(marks.begin() + (mark - marks.data()));
  } else {
    marks.push_back(MarkEntry{address, {}});
  }
  markListModified = true;
}

std::optional<uint32_t> CMemEditState::NextMark(uint32_t address) const {
  std::optional<uint32_t> next;
  for (const MarkEntry& mark : marks) {
    if (mark.address > address && (!next || mark.address < *next)) next = mark.address;
  }
  return next;
}

std::optional<uint32_t> CMemEditState::PreviousMark(uint32_t address) const {
  std::optional<uint32_t> previous;
  for (const MarkEntry& mark : marks) {
    if (mark.address < address && (!previous || mark.address > *previous)) previous = mark.address;
  }
  return previous;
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
    default:
      return "不明";
  }
}

std::string JumpStatusText(uint8_t status) {
  return status == kJumpBefore ? "ジャンプ前" : "ジャンプ後";
}
