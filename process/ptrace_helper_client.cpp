// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/ptrace_helper_client.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

using ptrace_helper::Answer;
using ptrace_helper::Reason;

// The helper answers at once; a helper that does not is given up on.
constexpr int kAnswerTimeoutMs = 5000;

// Only errno is set: memFd stays -1 and reason keeps its default kNoPrivilege, the reason the
// header gives for a helper that could not start or broke off.
HelperAnswer Failure(int error) {
  HelperAnswer failed;
  failed.error = error;
  return failed;
}

// The helper's process id; -1 with errno set when it could not be started.
pid_t StartHelper(const std::string& helperPath, int socketFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The helper's end of the pair becomes its standard input, its one channel. dup2 leaves the copy
  // without close-on-exec, while both originals carry SOCK_CLOEXEC and close at exec.
  posix_spawn_file_actions_adddup2(&actions, socketFd, STDIN_FILENO);
  char* argv[] = {const_cast<char*>(ptrace_helper::kExecutableName), nullptr};
  char* noEnvironment[] = {nullptr};
  pid_t pid = -1;
  // posix_spawn returns its error number rather than setting errno, so it is copied into errno for
  // the caller.
  int error = posix_spawn(&pid, helperPath.c_str(), &actions, nullptr, argv, noEnvironment);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return pid;
}

bool SendRequest(int socketFd, uint32_t pid) {
  ptrace_helper::Request request;
  request.pid = pid;
  ssize_t sent;
  do {
    // MSG_NOSIGNAL makes a helper that has already died give EPIPE instead of a SIGPIPE that would
    // end this program; a short send counts as failure.
    sent = send(socketFd, &request, sizeof request, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(sizeof request);
}

bool WaitReadable(int fd) {
  pollfd poller{fd, POLLIN, 0};
  int ready;
  do {
    // An interrupted poll starts over with the full timeout.
    ready = poll(&poller, 1, kAnswerTimeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

void EndHelper(pid_t helper, bool answered) {
  // An answered helper ends by itself on the closed socket; one that did not
  // answer is stopped.
  if (!answered) kill(helper, SIGKILL);
  // Reaping the helper leaves no zombie behind; it is retried on EINTR.
  while (waitpid(helper, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::string RunningExecutableFolder() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // readlink adds no terminator, and a result that fills the buffer may be cut, so it is refused.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return {};
  std::string executable(path, static_cast<size_t>(length));
  return executable.substr(0, executable.find_last_of('/'));
}

}  // namespace

HelperAnswer ReceiveHelperAnswer(int socketFd) {
  Answer answer;
  iovec payload{&answer, sizeof answer};
  // Room for exactly one descriptor, aligned as the control headers need.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &payload;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  do {
    got = recvmsg(socketFd, &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  int fd = -1;
  for (cmsghdr* header = got > 0 ? CMSG_FIRSTHDR(&message) : nullptr; header;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
        header->cmsg_len == CMSG_LEN(sizeof(int))) {
      std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    }
  }
  // A whole record, the protocol's magic, and a descriptor exactly when the reason is kGranted.
  const bool wellFormed = got == static_cast<ssize_t>(sizeof answer) &&
                          answer.magic == ptrace_helper::kMagic &&
                          (answer.reason == Reason::kGranted) == (fd >= 0);
  if (!wellFormed) {
    // A descriptor from a malformed answer is closed so it does not leak.
    if (fd >= 0) close(fd);
    return Failure(EPROTO);
  }
  return {fd, answer.reason, answer.error};
}

HelperAnswer AskPtraceHelper(const std::string& helperPath, uint32_t pid) {
  if (helperPath.empty()) return Failure(ENOENT);
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) return Failure(errno);
  const pid_t helper = StartHelper(helperPath, sockets[1]);
  // Saved at once, because the close below may change errno.
  const int startError = errno;
  // The parent keeps no copy of the helper's end, so that closing sockets[0] is the end of file
  // that tells an answered helper to finish.
  close(sockets[1]);
  if (helper < 0) {
    close(sockets[0]);
    return Failure(startError);
  }
  const bool sent = SendRequest(sockets[0], pid);
  // An unsent request fails with EPIPE; a request sent but not answered within kAnswerTimeoutMs
  // fails with ETIMEDOUT.
  const bool answered = sent && WaitReadable(sockets[0]);
  HelperAnswer answer =
      answered ? ReceiveHelperAnswer(sockets[0]) : Failure(sent ? ETIMEDOUT : EPIPE);
  // Closing comes before EndHelper: an answered helper only exits on the closed socket, so waitpid
  // would otherwise wait for ever.
  close(sockets[0]);
  EndHelper(helper, answered);
  return answer;
}

std::string PtraceHelperPath() {
  const std::string folder = RunningExecutableFolder();
  if (folder.empty()) return {};
  const std::string name = ptrace_helper::kExecutableName;
  // The build folder is tried before the installed one; the first executable candidate wins.
  for (const std::string& candidate : {folder + "/" + name, folder + "/../lib/tavrel/" + name}) {
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}
