// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/linux_process_handle.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "process/proc_files.h"
#include "process/proc_maps.h"
#include "process/region_map.h"

namespace {

uint32_t SystemPageSize() {
  static const uint32_t pageSize = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
  return pageSize;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Calls visit(line) for each line of the file until visit returns false,
// so that a lookup near the bottom of the address space stops reading early.
// The lines pass through buffer, read a buffer's length at a time; a line
// longer than buffer is visited with its first buffer.size() bytes only,
// which is where a mapping's range stands.
template <typename Visit>
bool ForEachLine(int fd, std::span<char> buffer, Visit visit) {
  size_t held = 0;        // the start of an unfinished line, at the buffer's front
  bool skipping = false;  // dropping the rest of a line longer than the buffer
  for (;;) {
    const ssize_t got = read(fd, buffer.data() + held, buffer.size() - held);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    const char* line = buffer.data();
    const char* end = line + held + got;
    while (const void* found = memchr(line, '\n', static_cast<size_t>(end - line))) {
      const char* newline = static_cast<const char*>(found);
      if (!skipping && !visit(std::string_view(line, static_cast<size_t>(newline - line)))) {
        return true;
      }
      skipping = false;
      line = newline + 1;
    }
    held = skipping ? 0 : static_cast<size_t>(end - line);
    if (held == buffer.size()) {
      if (!visit(std::string_view(buffer.data(), held))) return true;
      skipping = true;
      held = 0;
    }
    std::memmove(buffer.data(), line, held);
  }
  if (held > 0) visit(std::string_view(buffer.data(), held));
  return true;
}

// A lookup usually stops within the first lines; a walk reads them all.
constexpr size_t kLookupBufferBytes = 16 * 1024;
constexpr size_t kWalkBufferBytes = 64 * 1024;

// Room for a walk's mappings: as many as the last walk read, and some more,
// so that the list is not grown and copied on the way.
size_t ExpectedMappings(size_t lastWalk) {
  return lastWalk + lastWalk / 8 + 64;
}

// The path of the process's executable as its mappings name it; "" when
// it has none (it is gone, or the process is a kernel thread).
std::string ExecutablePath(uint32_t pid) {
  char path[PATH_MAX];
  ssize_t length = readlink(ProcPath(pid, "exe").c_str(), path, sizeof path);
  if (length < 0 || static_cast<size_t>(length) >= sizeof path) return {};
  return std::string(path, static_cast<size_t>(length));
}

// Where the window of the process lies, decided from its executable and its
// mappings as they are when it is opened; nullopt when the mappings cannot
// be read.
std::optional<CAddressWindow> DecideWindow(uint32_t pid) {
  std::optional<std::string> maps = ReadWholeProcFile(pid, "maps");
  if (!maps) return std::nullopt;
  return CAddressWindow::ForExecutable(ParseMaps(*maps), ExecutablePath(pid));
}

// Whether the process has begun to exit, from /proc/PID/stat ("pid (comm)
// S ppid pgrp session tty tpgid flags ..."): a zombie, gone, or marked
// PF_EXITING. That mark comes before the kernel frees the process's memory,
// while the pidfd turns readable only after it, so a read or write that fails
// in between already sees the process as ended. The command name may itself
// hold parentheses, so the fields follow the last ')'.
bool ProcessIsEnding(uint32_t pid) {
  constexpr unsigned long kExitingFlag = 0x4;  // PF_EXITING
  std::string stat = ReadProcFile(pid, "stat", 512);
  size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size()) return true;
  const char state = stat[paren + 2];
  if (state == 'Z' || state == 'X') return true;
  const char* field = stat.c_str() + paren + 2;
  for (int skip = 0; skip < 6 && field; ++skip) {
    field = std::strchr(field, ' ');
    if (field) ++field;
  }
  if (!field) return true;
  unsigned long flags = 0;
  const char* last = stat.c_str() + stat.size();
  if (std::from_chars(field, last, flags).ec != std::errc()) return true;
  return (flags & kExitingFlag) != 0;
}

}  // namespace

std::shared_ptr<CLinuxProcessHandle> CLinuxProcessHandle::Adopt(uint32_t pid, int pidFd, int memFd,
                                                                MemoryPath path) {
  std::shared_ptr<CLinuxProcessHandle> handle(new CLinuxProcessHandle(pid, pidFd, memFd, path));
  // Kept open for the reads, which ask it before every pread.
  if (path == MemoryPath::kDescriptor) {
    handle->mapsFd_ = open(ProcPath(pid, "maps").c_str(), O_RDONLY | O_CLOEXEC);
    if (handle->mapsFd_ < 0) return nullptr;
  }
  std::optional<CAddressWindow> window = DecideWindow(pid);
  if (!window || handle->HasExited()) return nullptr;
  handle->window_ = *window;
  handle->pointerWidth_ = ElfPointerWidth(pid).value_or(window->Base() == 0 ? 4 : 8);
  return handle;
}

CLinuxProcessHandle::CLinuxProcessHandle(uint32_t pid, int pidFd, int memFd, MemoryPath path)
    : pid_(pid), pidFd_(pidFd), memFd_(memFd), path_(path) {}

CLinuxProcessHandle::~CLinuxProcessHandle() {
  Close();
}

void CLinuxProcessHandle::Close() {
  CloseIfOpen(pidFd_);
  CloseIfOpen(memFd_);
  CloseIfOpen(mapsFd_);
}

bool PidFdShowsExit(int pidFd) {
  pollfd poller{pidFd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&poller, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

bool CLinuxProcessHandle::IsAlive() {
  return IsOpen() && !HasExited() && !ProcessIsEnding(pid_);
}

bool CLinuxProcessHandle::ReadFromProcess(uint64_t address, void* dest, size_t length) const {
  iovec local{dest, length};
  iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), length};
  ssize_t got = process_vm_readv(static_cast<pid_t>(pid_), &local, 1, &remote, 1, 0);
  return got >= 0 && static_cast<size_t>(got) == length;
}

// The mem file reads even pages the target cannot read itself (PROT_NONE
// guard pages, for one), which a read must not: the mappings are asked first.
bool CLinuxProcessHandle::ReadFromMemFile(uint64_t address, void* dest, size_t length) const {
  if (length == 0) return true;
  if (!MappingsReadable(address, length)) return false;
  char* bytes = static_cast<char*>(dest);
  // The kernel reads the mem file a page's length at a time from the offset
  // asked: from inside a page, every such step takes two pages. Reading up
  // to the first page boundary by itself keeps the rest to one page a step.
  const uint64_t pageSize = SystemPageSize();
  const size_t head =
      static_cast<size_t>(std::min<uint64_t>(length, (pageSize - address % pageSize) % pageSize));
  size_t done = 0;
  while (done < length) {
    const size_t step = done < head ? head - done : length - done;
    ssize_t got = pread(memFd_, bytes + done, step, static_cast<off_t>(address + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool CLinuxProcessHandle::Read(TargetAddress address, void* dest, size_t length) {
  std::optional<uint64_t> absolute = window_.ToAbsolute(address, length);
  if (!IsOpen() || !absolute) return false;
  // process_vm_readv goes by pid: only a process that has not exited after
  // the read guarantees that the bytes came from our target.
  const bool read = path_ == MemoryPath::kDescriptor ? ReadFromMemFile(*absolute, dest, length)
                                                     : ReadFromProcess(*absolute, dest, length);
  return read && !HasExited();
}

bool CLinuxProcessHandle::AllPagesReadable(uint64_t address, size_t length) const {
  return path_ == MemoryPath::kDescriptor ? MappingsReadable(address, length)
                                          : ProbePages(address, length);
}

// Whether mappings that allow reading cover the range without a gap: asked
// of the kernel one mapping at a time where it can answer, else read from
// the lines of the maps file.
bool CLinuxProcessHandle::MappingsReadable(uint64_t address, size_t length) const {
  if (mapsFd_ < 0) return false;
  const uint64_t end = address + length;
  std::optional<bool> readable = QueryRangeReadable(mapsFd_, address, end);
  if (!readable) {
    // The file offset is shared by the threads of a search that read at once.
    const std::lock_guard lock(mapsFileMutex_);
    if (lseek(mapsFd_, 0, SEEK_SET) != 0) return false;
    CReadableCover cover(address, end);
    char buffer[kLookupBufferBytes];
    ForEachLine(mapsFd_, buffer, [&](std::string_view line) {
      std::optional<MappingRange> mapping = ParseMapsLineRange(line);
      return !mapping || cover.Take(*mapping);
    });
    readable = cover.Readable();
  }
  return *readable;
}

// Reads one byte of every page of the range, up to IOV_MAX pages per call.
bool CLinuxProcessHandle::ProbePages(uint64_t address, size_t length) const {
  const uint64_t pageSize = SystemPageSize();
  constexpr size_t kBatch = 1024;
  iovec remote[kBatch];
  char probe[kBatch];
  uint64_t page = address - address % pageSize;
  const uint64_t end = address + length;
  while (page < end) {
    size_t count = 0;
    for (; count < kBatch && page < end; ++count, page += pageSize) {
      remote[count] = {reinterpret_cast<void*>(static_cast<uintptr_t>(page)), 1};
    }
    iovec local{probe, count};
    ssize_t got = process_vm_readv(static_cast<pid_t>(pid_), &local, 1, remote, count, 0);
    if (got < 0 || static_cast<size_t>(got) != count) return false;
  }
  return true;
}

// The mem file writes even read-only pages (the kernel makes a private
// copy), and it would write pages that cannot be read at all, which the
// target never meant to be touched: those are refused first.
bool CLinuxProcessHandle::Write(TargetAddress address, const void* src, size_t length) {
  std::optional<uint64_t> absolute = window_.ToAbsolute(address, length);
  if (!IsOpen() || !absolute) return false;
  if (length == 0) return true;
  if (!AllPagesReadable(*absolute, length) || HasExited()) return false;
  const char* bytes = static_cast<const char*>(src);
  size_t done = 0;
  while (done < length) {
    ssize_t wrote =
        pwrite(memFd_, bytes + done, length - done, static_cast<off_t>(*absolute + done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

std::optional<MemoryRegion> CLinuxProcessHandle::QueryRegion(TargetAddress address) {
  return BeginRegionWalk()->QueryRegion(address);
}

std::vector<Mapping> CLinuxProcessHandle::Mappings() {
  const std::optional<std::string> maps = IsOpen() ? ReadWholeProcFile(pid_, "maps") : std::nullopt;
  if (!maps || HasExited()) return {};
  return ParseMaps(*maps);
}

std::optional<TargetAddress> CLinuxProcessHandle::ModuleBase(const std::string& upperName) {
  auto known = moduleBases_.find(upperName);
  if (known != moduleBases_.end()) return known->second;
  // Not loaded when last looked: the maps are read again, as it may be now.
  moduleBases_.clear();
  for (const Mapping& mapping : Mappings()) {
    if (mapping.path.empty() || mapping.path[0] != '/') continue;
    moduleBases_.emplace(UpperBaseName(mapping.path), window_.ToWindow(mapping.start));
  }
  known = moduleBases_.find(upperName);
  if (known == moduleBases_.end()) return std::nullopt;
  return known->second;
}

std::optional<std::vector<MappingRange>> CLinuxProcessHandle::ReadMappings() {
  const int mapsFd = IsOpen() ? open(ProcPath(pid_, "maps").c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (mapsFd < 0) return std::nullopt;
  std::vector<MappingRange> mappings;
  mappings.reserve(ExpectedMappings(walkMappings_.load(std::memory_order_relaxed)));
  char buffer[kWalkBufferBytes];
  const bool readOk = ForEachLine(mapsFd, buffer, [&](std::string_view line) {
    if (std::optional<MappingRange> mapping = ParseMapsLineRange(line))
      mappings.push_back(*mapping);
    return true;
  });
  close(mapsFd);
  walkMappings_.store(mappings.size(), std::memory_order_relaxed);
  // As after a query, the mappings are the target's only if it has not
  // exited after they were read. A target that exits during the walk
  // fails the reads that follow, as it would between a query and a read.
  if (!readOk || HasExited()) return std::nullopt;
  return mappings;
}

std::unique_ptr<CRegionWalk> CLinuxProcessHandle::BeginRegionWalk() {
  std::optional<CRegionMap> map;
  if (std::optional<std::vector<MappingRange>> mappings = ReadMappings()) {
    map.emplace(std::move(*mappings), window_, SystemPageSize());
  }
  return std::make_unique<CRegionMapWalk>(std::move(map), [this] { return IsOpen(); });
}
