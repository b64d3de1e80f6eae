// SPDX-License-Identifier: GPL-3.0-or-later
#include "helper/memory_opener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "helper/capabilities.h"
#include "helper/proc_text.h"
#include "helper/process_status.h"

namespace ptrace_helper {
namespace {

// Enough for the status of a process in a few thousand groups; a longer one
// is refused.
constexpr size_t kStatusLimit = 64 * 1024;

OpenedMemory Refusal(Reason reason, int error = 0) {
  return {-1, reason, error};
}

// The directory belongs to the process's effective user id even when the
// process is non-dumpable; its other entries then belong to root. The mem
// entry is looked up anew on each call, which brings its owner up to date.
bool OwnedByCaller(int procDirFd) {
  struct stat directory;
  struct stat mem;
  return fstat(procDirFd, &directory) == 0 && directory.st_uid == getuid() &&
         fstatat(procDirFd, "mem", &mem, AT_SYMLINK_NOFOLLOW) == 0 && mem.st_uid == getuid();
}

bool InHelpersUserNamespace(int procDirFd) {
  struct stat target;
  struct stat own;
  return fstatat(procDirFd, "ns/user", &target, 0) == 0 && stat("/proc/self/ns/user", &own) == 0 &&
         target.st_dev == own.st_dev && target.st_ino == own.st_ino;
}

bool HoldsNothingBeyondTheCaller(int procDirFd) {
  const std::optional<std::string> status = ReadText(procDirFd, "status", kStatusLimit);
  ProcessCredentials credentials;
  return status && ParseProcessStatus(*status, credentials) &&
         TraceableBy(credentials, getuid(), getgid()) && InHelpersUserNamespace(procDirFd);
}

// kGranted when the kernel's rule would let the caller trace the process.
Reason RuleVerdict(int procDirFd) {
  if (!OwnedByCaller(procDirFd)) return Reason::kNotOwner;
  if (!HoldsNothingBeyondTheCaller(procDirFd)) return Reason::kPrivileged;
  return Reason::kGranted;
}

// A pidfd turns readable once its process has exited.
bool HasExited(int pidFd) {
  pollfd poller{pidFd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&poller, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

}  // namespace

OpenedMemory OpenMemoryOfOwnProcess(uint32_t pid, const std::function<void()>& afterCheck) {
  // Taken before anything else: while it stays unreadable the process has not
  // exited, so its id has not passed to another process.
  CFd pidFd(static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)));
  if (pidFd.Get() < 0) return Refusal(Reason::kNoProcess, errno);
  const std::string path = "/proc/" + std::to_string(pid);
  CFd dirFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dirFd.Get() < 0) return Refusal(Reason::kNoProcess, errno);
  if (Reason verdict = RuleVerdict(dirFd.Get()); verdict != Reason::kGranted) {
    return Refusal(verdict);
  }
  if (afterCheck) afterCheck();

  const bool raised = RaisePtrace();
  CFd memFd(openat(dirFd.Get(), "mem", O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  const int openError = errno;
  DropAllCapabilities();

  if (HasExited(pidFd.Get())) return Refusal(Reason::kProcessChanged);
  if (memFd.Get() < 0) {
    return Refusal(raised ? Reason::kOpenFailed : Reason::kNoPrivilege, openError);
  }
  // Meanwhile it may have made itself non-dumpable, run a set-user-id
  // program or gained a capability; the descriptor then shows that program.
  if (Reason verdict = RuleVerdict(dirFd.Get()); verdict != Reason::kGranted) {
    return Refusal(verdict);
  }
  return {memFd.Release(), Reason::kGranted, 0};
}

}  // namespace ptrace_helper
