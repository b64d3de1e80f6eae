#include "helper/memory_opener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "helper/capabilities.h"

namespace ptrace_helper {
namespace {

// Closes its descriptor when it goes out of scope.
class CFd {
 public:
  explicit CFd(int fd) : fd_(fd) {}
  ~CFd() {
    if (fd_ >= 0) close(fd_);
  }
  CFd(const CFd&) = delete;
  CFd& operator=(const CFd&) = delete;
  int Get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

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

OpenedMemory OpenMemoryOfOwnProcess(uint32_t pid, const std::function<void()>& afterOwnerCheck) {
  // Taken before anything else: while it stays unreadable the process has not
  // exited, so its id has not passed to another process.
  CFd pidFd(static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)));
  if (pidFd.Get() < 0) return Refusal(Reason::kNoProcess, errno);
  const std::string path = "/proc/" + std::to_string(pid);
  CFd dirFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dirFd.Get() < 0) return Refusal(Reason::kNoProcess, errno);
  if (!OwnedByCaller(dirFd.Get())) return Refusal(Reason::kNotOwner);
  if (afterOwnerCheck) afterOwnerCheck();

  const bool raised = RaisePtrace();
  CFd memFd(openat(dirFd.Get(), "mem", O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  const int openError = errno;
  DropAllCapabilities();

  if (HasExited(pidFd.Get())) return Refusal(Reason::kProcessChanged);
  if (memFd.Get() < 0) {
    return Refusal(raised ? Reason::kOpenFailed : Reason::kNoPrivilege, openError);
  }
  // It may have made itself non-dumpable or run a set-user-id program meanwhile.
  if (!OwnedByCaller(dirFd.Get())) return Refusal(Reason::kNotOwner);
  return {memFd.Release(), Reason::kGranted, 0};
}

}  // namespace ptrace_helper
