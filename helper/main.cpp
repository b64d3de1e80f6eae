// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-ptrace-helper: the one program of Tavrel that carries a capability
// (cap_sys_ptrace). Tavrel starts it with a socket as standard input and
// asks it for the memory file of one of the user's own processes; see
// helper_protocol.h and memory_opener.h. It reads nothing but that socket
// and the /proc files that tell whom it may serve.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "helper/capabilities.h"
#include "helper/memory_opener.h"
#include "helper/request_reader.h"
#include "helper/system_policy.h"

namespace {

using ptrace_helper::Answer;
using ptrace_helper::Reason;

constexpr int kSocket = STDIN_FILENO;

bool SendAnswer(const Answer& answer, int fd) {
  iovec payload{const_cast<Answer*>(&answer), sizeof answer};
  msghdr message{};
  message.msg_iov = &payload;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
  }
  ssize_t sent;
  do {
    sent = sendmsg(kSocket, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(sizeof answer);
}

Answer Refusal(Reason reason, int error = 0) {
  Answer answer;
  answer.reason = reason;
  answer.error = error;
  return answer;
}

// Tavrel hands over one end of a socket pair of this kind; on anything else
// (a datagram socket delivers empty messages, and never an end) the
// conversation cannot be held.
bool InputIsSeqPacketSocket() {
  int type = 0;
  int domain = 0;
  socklen_t typeLength = sizeof type;
  socklen_t domainLength = sizeof domain;
  return getsockopt(kSocket, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 &&
         getsockopt(kSocket, SOL_SOCKET, SO_DOMAIN, &domain, &domainLength) == 0 &&
         type == SOCK_SEQPACKET && domain == AF_UNIX;
}

// The answer to the first request of the run, the only one that can open.
Answer AnswerFirst(const ptrace_helper::ParsedRequest& request, Reason systemRefusal, int& fd) {
  if (request.verdict != Reason::kGranted) return Refusal(request.verdict);
  if (systemRefusal != Reason::kGranted) return Refusal(systemRefusal);
  ptrace_helper::OpenedMemory memory = ptrace_helper::OpenMemoryOfOwnProcess(request.pid);
  fd = memory.fd;
  return Refusal(memory.reason, memory.error);
}

}  // namespace

int main() {
  clearenv();
  ptrace_helper::KeepOnlyPtracePermitted();
  if (!InputIsSeqPacketSocket()) {
    ptrace_helper::DropAllCapabilities();
    std::fputs("tavrel-ptrace-helper: only Tavrel starts this program\n", stderr);
    return 1;
  }
  const Reason systemRefusal = ptrace_helper::SystemRefusal();
  if (systemRefusal != Reason::kGranted) ptrace_helper::DropAllCapabilities();
  bool first = true;
  for (;;) {
    // One byte more than a request: a longer datagram is then seen as one.
    unsigned char buffer[sizeof(ptrace_helper::Request) + 1];
    ssize_t length = recv(kSocket, buffer, sizeof buffer, MSG_TRUNC);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) return length == 0 ? 0 : 1;  // 0: Tavrel closed its end
    const size_t got = static_cast<size_t>(length);
    const ptrace_helper::ParsedRequest request =
        ptrace_helper::ParseRequest(buffer, std::min(got, sizeof buffer), got);
    int fd = -1;
    const Answer answer = first ? AnswerFirst(request, systemRefusal, fd)
                          : request.verdict == Reason::kGranted ? Refusal(Reason::kNoPrivilege)
                                                                : Refusal(request.verdict);
    // Whatever the first datagram was, the capability is gone after it.
    ptrace_helper::DropAllCapabilities();
    first = false;
    const bool sent = SendAnswer(answer, fd);
    if (fd >= 0) close(fd);
    if (!sent) return 1;
  }
}
