// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/memory_window.h"

#include <algorithm>
#include <cstring>

#include "process/process_services.h"

CMemoryWindow::CMemoryWindow(uint32_t pageSize) : pageSize_(pageSize) {
  window_.bytes.assign(size_t{3} * pageSize_, 0);
  reference_ = window_;
}

void CMemoryWindow::Reread(CProcessHandle& process, TargetAddress top) {
  const TargetAddress base = top - top % pageSize_;
  if (base == window_.base) {
    ReadAll(process);
  } else if (base == window_.base - pageSize_) {
    ShiftBack(process);
  } else if (base == window_.base + pageSize_) {
    ShiftOn(process);
  } else {
    window_.base = base;
    ReadAll(process);
    ResetReference();
  }
}

void CMemoryWindow::ReadPage(CProcessHandle& process, MemoryPages::Page page) {
  const TargetAddress address = window_.base + (TargetAddress{page} - 1) * pageSize_;
  uint8_t* dest = window_.bytes.data() + size_t{page} * pageSize_;
  const bool ok = process.Read(address, dest, pageSize_);
  // A failed read shows zeros rather than whatever the page held before.
  if (!ok) std::memset(dest, 0, pageSize_);
  window_.readable[page] = ok;
}

void CMemoryWindow::ReadAll(CProcessHandle& process) {
  for (auto page : {MemoryPages::kPrevious, MemoryPages::kCurrent, MemoryPages::kNext}) {
    ReadPage(process, page);
  }
}

// The base moves one page back: previous -> current -> next.
void CMemoryWindow::ShiftBack(CProcessHandle& process) {
  for (MemoryPages* pages : {&window_, &reference_}) {
    std::memmove(pages->bytes.data() + pageSize_, pages->bytes.data(), size_t{2} * pageSize_);
    pages->readable = {false, pages->readable[0], pages->readable[1]};
    pages->base -= pageSize_;
  }
  ReadPage(process, MemoryPages::kPrevious);
  CopyPageToReference(MemoryPages::kPrevious);
}

// The base moves one page on: next -> current -> previous.
void CMemoryWindow::ShiftOn(CProcessHandle& process) {
  for (MemoryPages* pages : {&window_, &reference_}) {
    std::memmove(pages->bytes.data(), pages->bytes.data() + pageSize_, size_t{2} * pageSize_);
    pages->readable = {pages->readable[1], pages->readable[2], false};
    pages->base += pageSize_;
  }
  ReadPage(process, MemoryPages::kNext);
  CopyPageToReference(MemoryPages::kNext);
}

void CMemoryWindow::CopyPageToReference(MemoryPages::Page page) {
  const size_t from = size_t{page} * pageSize_;
  std::memcpy(reference_.bytes.data() + from, window_.bytes.data() + from, pageSize_);
  reference_.readable[page] = window_.readable[page];
}

int64_t CMemoryWindow::OffsetOf(TargetAddress address) const {
  const TargetAddress offset = address - (window_.base - pageSize_);
  return offset < window_.bytes.size() ? static_cast<int64_t>(offset) : -1;
}

bool CMemoryWindow::IsReadable(TargetAddress address) const {
  const int64_t offset = OffsetOf(address);
  return offset >= 0 && window_.readable[offset / pageSize_];
}

uint8_t CMemoryWindow::ByteAt(TargetAddress address) const {
  const int64_t offset = OffsetOf(address);
  return offset >= 0 ? window_.bytes[offset] : 0;
}

void CMemoryWindow::SetByte(TargetAddress address, uint8_t value) {
  const int64_t offset = OffsetOf(address);
  if (offset >= 0) window_.bytes[offset] = value;
}

uint32_t CMemoryWindow::ValueAt(TargetAddress address, int size) const {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | ByteAt(address + static_cast<TargetAddress>(i));
  }
  return value;
}
