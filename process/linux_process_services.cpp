// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/linux_process_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <string_view>

#include "process/linux_process_handle.h"
#include "process/proc_files.h"

namespace {

// Enough for the first argument of any sensible command line.
constexpr size_t kCommandLineBytes = 4096;

std::optional<uint32_t> PidOfEntry(std::string_view name) {
  uint32_t pid = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || end != name.data() + name.size() || pid == 0) return std::nullopt;
  return pid;
}

// The last path component, split on '/' and on '\' so that a Windows program
// under Wine ("C:\games\game.exe") shows as "game.exe".
std::string_view BaseName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The name a user knows the process by: the base name of argv[0], else the
// kernel's command name. Kernel threads and zombies have no command line and
// are left out.
std::optional<std::string> ExecutableName(uint32_t pid) {
  std::string commandLine = ReadProcFile(pid, "cmdline", kCommandLineBytes);
  if (commandLine.empty()) return std::nullopt;
  std::string_view name = BaseName(commandLine.c_str());
  if (!name.empty()) return std::string(name);
  std::string comm = ReadProcFile(pid, "comm", kCommandLineBytes);
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

bool RefusedByKernel(int error) {
  return error == EPERM || error == EACCES;
}

// The helper's refusals that mean the target is gone rather than out of reach.
bool TargetGone(ptrace_helper::Reason reason) {
  return reason == ptrace_helper::Reason::kNoProcess ||
         reason == ptrace_helper::Reason::kProcessChanged;
}

// What a running target's refusal by the helper tells the user.
ProcessOpenFailure DenialFor(ptrace_helper::Reason reason) {
  switch (reason) {
    case ptrace_helper::Reason::kNotOwner:
    case ptrace_helper::Reason::kPrivileged:
      return ProcessOpenFailure::kOutOfUsersReach;
    case ptrace_helper::Reason::kAttachingOff:
      return ProcessOpenFailure::kAttachingSwitchedOff;
    case ptrace_helper::Reason::kForeignUserNamespace:
      return ProcessOpenFailure::kHelperInUserNamespace;
    default:
      return ProcessOpenFailure::kDenied;
  }
}

}  // namespace

int OpenMemFileDirectly(uint32_t pid) {
  int fd = open(ProcPath(pid, "mem").c_str(), O_RDWR | O_CLOEXEC);
  return fd >= 0 ? fd : -errno;
}

CLinuxProcessServices::CLinuxProcessServices(LinuxMemoryAccess access)
    : access_(std::move(access)) {}

std::shared_ptr<CProcessHandle> CLinuxProcessServices::OpenProcess(uint32_t pid) {
  lastOpenFailure_ = ProcessOpenFailure::kGone;
  if (pid == 0 || pid > INT_MAX) return nullptr;
  // The pidfd comes first: while it stays unreadable the process has not
  // exited, so its pid cannot have been reused and a mem file opened after
  // it, here or by the helper, belongs to the same process.
  int pidFd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (pidFd < 0) return nullptr;
  MemoryPath path = access_.directPath;
  int memFd = access_.openMemFile(pid);
  if (memFd < 0 && RefusedByKernel(-memFd)) {
    memFd = MemFileFromHelper(pid, pidFd);
    path = MemoryPath::kDescriptor;
  }
  if (memFd < 0) {
    close(pidFd);
    return nullptr;
  }
  std::shared_ptr<CProcessHandle> handle = CLinuxProcessHandle::Adopt(pid, pidFd, memFd, path);
  if (handle) lastOpenFailure_ = ProcessOpenFailure::kNone;
  return handle;
}

int CLinuxProcessServices::MemFileFromHelper(uint32_t pid, int pidFd) {
  HelperAnswer answer = AskPtraceHelper(access_.helperPath, pid);
  if (answer.memFd >= 0) return answer.memFd;
  const bool gone = TargetGone(answer.reason) || PidFdShowsExit(pidFd);
  lastOpenFailure_ = gone ? ProcessOpenFailure::kGone : DenialFor(answer.reason);
  return -1;
}

std::vector<ProcessEntry> CLinuxProcessServices::ListProcesses() {
  std::vector<ProcessEntry> processes;
  DIR* proc = opendir("/proc");
  if (!proc) return processes;
  while (const dirent* entry = readdir(proc)) {
    std::optional<uint32_t> pid = PidOfEntry(entry->d_name);
    if (!pid) continue;
    // A process that ends meanwhile simply has no name any more.
    if (std::optional<std::string> name = ExecutableName(*pid)) {
      processes.push_back({*pid, std::move(*name)});
    }
  }
  closedir(proc);
  std::sort(processes.begin(), processes.end(),
            [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
  return processes;
}

uint32_t CLinuxProcessServices::PageSize() {
  return static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
}

// The same bound as on Windows; Linux programs normally map nothing lower.
uint32_t CLinuxProcessServices::LowestApplicationAddress() {
  return 0x10000;
}

std::optional<uint32_t> CLinuxProcessServices::ForegroundProcessId() {
  return desktop_.ForegroundProcessId();
}

bool CLinuxProcessServices::AsyncKeyState(int virtualKey) {
  return desktop_.AsyncKeyState(virtualKey);
}

std::unique_ptr<CProcessServices> CreateSystemProcessServices() {
  return std::make_unique<CLinuxProcessServices>();
}
