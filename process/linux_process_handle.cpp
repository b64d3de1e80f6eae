#include "process/linux_process_handle.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "process/proc_files.h"

namespace {

constexpr uint64_t kAddressLimit = uint64_t{1} << 32;

uint32_t SystemPageSize() {
  static const uint32_t pageSize = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
  return pageSize;
}

bool RangeFits(uint32_t address, size_t length) {
  return length <= kAddressLimit - address;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// One line of /proc/PID/maps: "start-end perms offset dev inode path".
struct Mapping {
  uint64_t start = 0;
  uint64_t end = 0;
  bool readable = false;
  bool writable = false;
};

std::optional<Mapping> ParseMapsLine(std::string_view line) {
  Mapping mapping;
  const char* p = line.data();
  const char* last = p + line.size();
  auto [afterStart, e1] = std::from_chars(p, last, mapping.start, 16);
  if (e1 != std::errc() || afterStart == last || *afterStart != '-') return std::nullopt;
  auto [afterEnd, e2] = std::from_chars(afterStart + 1, last, mapping.end, 16);
  if (e2 != std::errc() || last - afterEnd < 3 || *afterEnd != ' ') return std::nullopt;
  mapping.readable = afterEnd[1] == 'r';
  mapping.writable = afterEnd[2] == 'w';
  return mapping;
}

// Calls visit(line) for each line of the file until visit returns false,
// so that a lookup near the bottom of the address space stops reading early.
template <typename Visit>
bool ForEachLine(int fd, Visit visit) {
  std::string pending;
  char chunk[16384];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    pending.append(chunk, static_cast<size_t>(got));
    size_t begin = 0;
    for (size_t newline; (newline = pending.find('\n', begin)) != std::string::npos;
         begin = newline + 1) {
      if (!visit(std::string_view(pending).substr(begin, newline - begin))) return true;
    }
    pending.erase(0, begin);
  }
  if (!pending.empty()) visit(std::string_view(pending));
  return true;
}

// Regions are reported from the page that holds the queried address to the
// end of the mapping or gap, so a walk may step on by the size alone and a
// start address inside a region starts at its page.
MemoryRegion RegionFrom(uint32_t address, uint64_t end) {
  MemoryRegion region;
  region.base = address - address % SystemPageSize();
  // A gap over all of the low 4 GiB would be 4 GiB long, which a 32-bit size
  // cannot hold: its last page is then left to the next query.
  uint64_t size = std::min(end, kAddressLimit) - region.base;
  region.size = static_cast<uint32_t>(std::min<uint64_t>(size, kAddressLimit - SystemPageSize()));
  return region;
}

std::optional<MemoryRegion> FindRegion(int mapsFd, uint32_t address) {
  std::optional<MemoryRegion> found;
  bool anyMapping = false;
  bool readOk = ForEachLine(mapsFd, [&](std::string_view line) {
    std::optional<Mapping> mapping = ParseMapsLine(line);
    if (!mapping) return true;
    anyMapping = true;
    if (address < mapping->start) {
      found = RegionFrom(address, mapping->start);
      return false;
    }
    if (address < mapping->end) {
      found = RegionFrom(address, mapping->end);
      found->committed = true;
      found->readable = mapping->readable;
      found->writable = mapping->writable;
      return false;
    }
    return true;
  });
  if (!readOk || !anyMapping) return std::nullopt;
  if (!found) found = RegionFrom(address, kAddressLimit);
  return found;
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

std::shared_ptr<CLinuxProcessHandle> CLinuxProcessHandle::Open(uint32_t pid) {
  if (pid == 0 || pid > INT_MAX) return nullptr;
  // The pidfd comes first: while it stays unreadable the process has not
  // exited, so its pid cannot have been reused and the mem file opened after
  // it belongs to the same process.
  int pidFd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (pidFd < 0) return nullptr;
  int memFd = open(ProcPath(pid, "mem").c_str(), O_RDWR | O_CLOEXEC);
  if (memFd < 0) {
    close(pidFd);
    return nullptr;
  }
  std::shared_ptr<CLinuxProcessHandle> handle(new CLinuxProcessHandle(pid, pidFd, memFd));
  if (handle->HasExited()) return nullptr;
  return handle;
}

CLinuxProcessHandle::CLinuxProcessHandle(uint32_t pid, int pidFd, int memFd)
    : pid_(pid), pidFd_(pidFd), memFd_(memFd) {}

CLinuxProcessHandle::~CLinuxProcessHandle() {
  Close();
}

void CLinuxProcessHandle::Close() {
  CloseIfOpen(pidFd_);
  CloseIfOpen(memFd_);
}

bool CLinuxProcessHandle::HasExited() const {
  pollfd poller{pidFd_, POLLIN, 0};
  int ready;
  do {
    ready = poll(&poller, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

bool CLinuxProcessHandle::IsAlive() {
  return IsOpen() && !HasExited() && !ProcessIsEnding(pid_);
}

bool CLinuxProcessHandle::ReadFromProcess(uint32_t address, void* dest, size_t length) const {
  iovec local{dest, length};
  iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), length};
  ssize_t got = process_vm_readv(static_cast<pid_t>(pid_), &local, 1, &remote, 1, 0);
  return got >= 0 && static_cast<size_t>(got) == length;
}

bool CLinuxProcessHandle::Read(uint32_t address, void* dest, size_t length) {
  if (!IsOpen() || !RangeFits(address, length)) return false;
  // process_vm_readv goes by pid: only a process that has not exited after
  // the read guarantees that the bytes came from our target.
  return ReadFromProcess(address, dest, length) && !HasExited();
}

// Reads one byte of every page of the range, up to IOV_MAX pages per call.
bool CLinuxProcessHandle::AllPagesReadable(uint32_t address, size_t length) const {
  const uint64_t pageSize = SystemPageSize();
  constexpr size_t kBatch = 1024;
  iovec remote[kBatch];
  char probe[kBatch];
  uint64_t page = address - address % pageSize;
  const uint64_t end = uint64_t{address} + length;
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
bool CLinuxProcessHandle::Write(uint32_t address, const void* src, size_t length) {
  if (!IsOpen() || !RangeFits(address, length)) return false;
  if (length == 0) return true;
  if (!AllPagesReadable(address, length) || HasExited()) return false;
  const char* bytes = static_cast<const char*>(src);
  size_t done = 0;
  while (done < length) {
    ssize_t wrote = pwrite(memFd_, bytes + done, length - done, static_cast<off_t>(address + done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

std::optional<MemoryRegion> CLinuxProcessHandle::QueryRegion(uint32_t address) {
  if (!IsOpen()) return std::nullopt;
  int mapsFd = open(ProcPath(pid_, "maps").c_str(), O_RDONLY | O_CLOEXEC);
  if (mapsFd < 0) return std::nullopt;
  std::optional<MemoryRegion> region = FindRegion(mapsFd, address);
  close(mapsFd);
  if (HasExited()) return std::nullopt;
  return region;
}
