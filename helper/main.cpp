// tavrel-ptrace-helper: the one program of Tavrel that carries a capability
// (cap_sys_ptrace). Tavrel starts it with a socket as standard input and
// asks it for the memory file of one of the user's own processes; see
// helper_protocol.h and memory_opener.h. It reads nothing but that socket.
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

}  // namespace

int main() {
  clearenv();
  ptrace_helper::KeepOnlyPtracePermitted();
  bool opened = false;
  for (;;) {
    // One byte more than a request: a longer datagram is then seen as one.
    unsigned char buffer[sizeof(ptrace_helper::Request) + 1];
    ssize_t length = recv(kSocket, buffer, sizeof buffer, MSG_TRUNC);
    if (length < 0 && errno == EINTR) continue;
    if (length == 0) return 0;  // Tavrel closed its end
    if (length < 0) {
      if (errno == ENOTSOCK)
        std::fputs("tavrel-ptrace-helper: only Tavrel starts this program\n", stderr);
      return 1;
    }
    const size_t got = static_cast<size_t>(length);
    ptrace_helper::ParsedRequest request =
        ptrace_helper::ParseRequest(buffer, std::min(got, sizeof buffer), got);
    Answer answer = Refusal(request.verdict);
    int fd = -1;
    if (request.verdict == Reason::kGranted && opened) answer = Refusal(Reason::kNoPrivilege);
    if (request.verdict == Reason::kGranted && !opened) {
      opened = true;  // one open per run: the capability is gone after it
      ptrace_helper::OpenedMemory memory = ptrace_helper::OpenMemoryOfOwnProcess(request.pid);
      ptrace_helper::DropAllCapabilities();  // also after a refusal that came before the open
      answer = Refusal(memory.reason, memory.error);
      fd = memory.fd;
    }
    const bool sent = SendAnswer(answer, fd);
    if (fd >= 0) close(fd);
    if (!sent) return 1;
  }
}
