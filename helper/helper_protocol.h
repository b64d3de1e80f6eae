// SPDX-License-Identifier: GPL-3.0-or-later
// The conversation between Tavrel and tavrel-ptrace-helper. Tavrel starts the
// helper with one end of a SOCK_SEQPACKET socket pair as its standard input;
// each message is one datagram, so a request has an exact length.
//
// One request: a process id. One answer: the process's memory file
// (/proc/PID/mem, opened read-write and passed with SCM_RIGHTS) or a refusal
// with its reason. Only the first request of a run can be granted; every
// later one is answered kNoPrivilege. The helper exits when Tavrel closes
// its end.
#pragma once

#include <cstdint>

namespace ptrace_helper {

inline constexpr char kExecutableName[] = "tavrel-ptrace-helper";
// Tells a request of this protocol from stray bytes ("TPH1").
inline constexpr uint32_t kMagic = 0x31485054;

struct Request {
  uint32_t magic = kMagic;
  uint32_t pid = 0;
};

enum class Reason : uint32_t {
  kGranted = 0,               // the descriptor comes with the answer
  kBadRequest = 1,            // wrong length, wrong magic or an impossible process id
  kNoProcess = 2,             // no such process (it ended, or the id names a thread)
  kNotOwner = 3,              // its /proc entry is not owned by the caller's real user id
  kProcessChanged = 4,        // it ended while being opened; its id may already be reused
  kOpenFailed = 5,            // the kernel refused the open; the answer's error says why
  kNoPrivilege = 6,           // the helper has already used its one open, or never had the right
  kPrivileged = 7,            // the caller's process, but with another user or group id among its
                              // ids, a capability, or in another user namespace
  kAttachingOff = 8,          // the administrator switched attaching off (Yama's ptrace_scope 3)
  kForeignUserNamespace = 9,  // the helper itself runs inside a user namespace (a container)
};

struct Answer {
  uint32_t magic = kMagic;
  Reason reason = Reason::kBadRequest;
  int32_t error = 0;  // errno of a failed open, else 0
};

}  // namespace ptrace_helper
