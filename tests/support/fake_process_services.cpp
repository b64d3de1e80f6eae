// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_process_services.h"

#include <algorithm>

namespace {

// Rounds down to a page multiple: 0x12345 becomes 0x12000.
constexpr TargetAddress PageBase(TargetAddress address) {
  return address - address % CFakeTarget::kPageSize;
}

// One handle to a shared fake target. Memory, mapping and module calls fail or come back empty
// once the handle is closed or the process has ended.
class CFakeHandle : public CProcessHandle {
 public:
  explicit CFakeHandle(std::shared_ptr<CFakeTarget> target) : target_(std::move(target)) {}
  uint32_t Pid() const override { return target_->pid; }
  uint64_t WindowBase() const override { return target_->windowBase; }
  uint8_t PointerWidth() const override { return target_->pointerWidth; }
  std::vector<Mapping> Mappings() override {
    return IsAlive() ? target_->mappings : std::vector<Mapping>{};
  }
  // The name is matched exactly, so the caller must upper-case it.
  std::optional<TargetAddress> ModuleBase(const std::string& upperName) override {
    auto found = target_->modules.find(upperName);
    if (!IsAlive() || found == target_->modules.end()) return std::nullopt;
    return found->second;
  }
  // open_ belongs to this handle and alive to the process, so closing one handle leaves the others
  // working.
  bool IsAlive() override { return open_ && target_->alive; }
  bool Read(TargetAddress address, void* dest, size_t length) override {
    return IsAlive() && target_->Read(address, dest, length);
  }
  bool ParallelReadsHelp() const override { return target_->parallelReadsHelp; }
  bool Write(TargetAddress address, const void* src, size_t length) override {
    return IsAlive() && target_->Write(address, src, length);
  }
  std::optional<MemoryRegion> QueryRegion(TargetAddress address) override {
    if (!IsAlive()) return std::nullopt;
    return target_->QueryRegion(address);
  }
  void Close() override { open_ = false; }

 private:
  std::shared_ptr<CFakeTarget> target_;
  bool open_ = true;
};

}  // namespace

// Missing pages are created zero-filled. Pages that already exist keep their bytes and readFails
// flag but take the new protections.
void CFakeTarget::Map(TargetAddress base, uint64_t size, bool readable, bool writable) {
  const uint64_t end = base + size;
  // The end is not rounded, yet every touched page is covered: Map(0x1800, 0x1000) maps the pages
  // at 0x1000 and 0x2000.
  for (uint64_t page = PageBase(base); page < end; page += kPageSize) {
    Page& p = pages_[page];
    p.readable = readable;
    p.writable = writable;
  }
}

void CFakeTarget::Unmap(TargetAddress base, uint64_t size) {
  const uint64_t end = base + size;
  for (uint64_t page = PageBase(base); page < end; page += kPageSize) {
    // The bytes are discarded, so mapping the same range again gives zeros.
    pages_.erase(page);
  }
}

// Only pages already mapped are marked. A page mapped later reads normally.
void CFakeTarget::FailReads(TargetAddress base, uint64_t size) {
  const uint64_t end = base + size;
  for (uint64_t page = PageBase(base); page < end; page += kPageSize) {
    if (Page* p = PageAt(page)) p->readFails = true;
  }
}

CFakeTarget::Page* CFakeTarget::PageAt(TargetAddress address) {
  auto it = pages_.find(PageBase(address));
  return it == pages_.end() ? nullptr : &it->second;
}

const CFakeTarget::Page* CFakeTarget::PageAt(TargetAddress address) const {
  auto it = pages_.find(PageBase(address));
  return it == pages_.end() ? nullptr : &it->second;
}

// Ignores protections and readFails. Bytes that fall on unmapped pages are dropped.
void CFakeTarget::Poke(TargetAddress address, const void* src, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(src);
  for (size_t i = 0; i < length; ++i) {
    const TargetAddress at = address + i;
    if (Page* page = PageAt(at)) page->bytes[at % kPageSize] = bytes[i];
  }
}

// Bytes on unmapped pages read as 0.
void CFakeTarget::Peek(TargetAddress address, void* dest, size_t length) const {
  auto* bytes = static_cast<uint8_t*>(dest);
  for (size_t i = 0; i < length; ++i) {
    const TargetAddress at = address + i;
    const Page* page = PageAt(at);
    bytes[i] = page ? page->bytes[at % kPageSize] : 0;
  }
}

bool CFakeTarget::Accessible(TargetAddress address, size_t length, bool forWrite) const {
  // An empty access succeeds even on unmapped memory.
  if (length == 0) return true;
  if (length - 1 > UINT64_MAX - address) return false;
  const uint64_t end = address + length;
  // Checks every page the range touches: address 0x1FFE with length 4 checks the pages at 0x1000
  // and 0x2000.
  for (uint64_t page = PageBase(address); page < end; page += kPageSize) {
    const Page* p = PageAt(page);
    if (!p || !p->readable || p->readFails || (forWrite && !p->writable)) return false;
  }
  return true;
}

bool CFakeTarget::Read(TargetAddress address, void* dest, size_t length) {
  // Counted before the check, so failed reads count too. A failed read leaves dest untouched.
  ++readCount;
  if (!Accessible(address, length, false)) return false;
  Peek(address, dest, length);
  return true;
}

bool CFakeTarget::Write(TargetAddress address, const void* src, size_t length) {
  ++writeCount;
  if (!Accessible(address, length, true)) return false;
  Poke(address, src, length);
  return true;
}

// Like the system's region query: the region starts at the page that holds
// the address and runs to the end of its run of like pages (or of the gap).
std::optional<MemoryRegion> CFakeTarget::QueryRegion(TargetAddress address) const {
  const TargetAddress base = PageBase(address);
  MemoryRegion region;
  region.base = base;
  // end wraps to 0 when a run reaches the top of the address space, and end - base is then still
  // its size.
  uint64_t end = 0;  // 0: the end of the address space
  auto it = pages_.find(base);
  if (it == pages_.end()) {
    // A gap runs up to the next mapped page, and its flags are left at MemoryRegion's defaults.
    auto next = pages_.upper_bound(base);
    if (next != pages_.end()) end = next->first;
  } else {
    // readFails is not compared, so failing pages merge into their neighbours' region.
    const auto same = [&](const Page& p) {
      return p.readable == it->second.readable && p.writable == it->second.writable;
    };
    end = base + kPageSize;
    for (auto fwd = std::next(it); fwd != pages_.end() && fwd->first == end && same(fwd->second);
         ++fwd) {
      end += kPageSize;
    }
    region.committed = true;
    region.readable = it->second.readable;
    // A page is reported writable only when it is also readable.
    region.writable = it->second.readable && it->second.writable;
  }
  // A gap over the whole address space leaves its last page to the next query.
  region.size = end - base == 0 ? 0 - uint64_t{kPageSize} : end - base;
  return region;
}

CFakeTarget& CFakeProcessServices::AddProcess(uint32_t pid, const std::string& exeName) {
  // Targets are held by shared pointer, so handles keep them alive, and the returned reference
  // survives later additions.
  processes_.push_back(std::make_shared<CFakeTarget>(pid, exeName));
  return *processes_.back();
}

void CFakeProcessServices::EndProcess(uint32_t pid) {
  // The target is kept, only marked dead, so handles that are already open see the exit.
  if (CFakeTarget* target = Find(pid)) target->alive = false;
}

// Only live processes match, so a pid can be added again after its process ended.
CFakeTarget* CFakeProcessServices::Find(uint32_t pid) {
  for (auto& process : processes_) {
    if (process->pid == pid && process->alive) return process.get();
  }
  return nullptr;
}

std::shared_ptr<CProcessHandle> CFakeProcessServices::OpenProcess(uint32_t pid) {
  ++openCount;
  // kGone is kept when no live process has this pid. openDenial applies only to live ones.
  lastOpenFailure_ = ProcessOpenFailure::kGone;
  for (auto& process : processes_) {
    if (process->pid != pid || !process->alive) continue;
    if (openDenial != ProcessOpenFailure::kNone) {
      lastOpenFailure_ = openDenial;
      return nullptr;
    }
    lastOpenFailure_ = ProcessOpenFailure::kNone;
    return std::make_shared<CFakeHandle>(process);
  }
  return nullptr;
}

std::vector<ProcessEntry> CFakeProcessServices::ListProcesses() {
  ++listCount;
  std::vector<ProcessEntry> list;
  for (const auto& process : processes_) {
    // Live processes only, in the order they were added.
    if (process->alive) list.push_back({process->pid, process->exeName});
  }
  return list;
}

void CFakeProcessServices::SetKeyDown(int virtualKey, bool down) {
  if (down) {
    keysDown_.insert(virtualKey);
  } else {
    keysDown_.erase(virtualKey);
  }
}

void CFakeProcessServices::TapKey(int virtualKey) {
  keysTapped_.insert(virtualKey);
}

// A held key reads as pressed on every query. A tap reads as pressed once, because the query
// consumes it.
bool CFakeProcessServices::AsyncKeyState(int virtualKey) {
  const bool pressed = keysDown_.count(virtualKey) || keysTapped_.count(virtualKey);
  keysTapped_.erase(virtualKey);
  return pressed;
}
