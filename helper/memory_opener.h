// SPDX-License-Identifier: GPL-3.0-or-later
// The helper's one privileged act: opening the memory file of a process that
// the caller could trace under the kernel's own rule without Yama's ptrace
// restriction, and nothing more.
#pragma once

#include <cstdint>
#include <functional>

#include "helper/helper_protocol.h"

namespace ptrace_helper {

struct OpenedMemory {
  int fd = -1;  // /proc/PID/mem, read-write, close-on-exec; -1 when refused
  Reason reason = Reason::kNoProcess;
  int error = 0;  // errno of a failed open
};

// Opens /proc/PID as a directory and applies the kernel's rule through it:
// the directory and its mem entry are owned by the caller's real user id
// (the kernel gives them to another user for that user's process, to root
// for a root process, and the mem entry to root for a non-dumpable process);
// its status names the caller's real user id and real group id as every one
// of its ids and no capability in its permitted, effective and ambient sets;
// it lives in the helper's user namespace. Then it opens "mem" relative to
// the directory with CAP_SYS_PTRACE effective for that call alone, and
// checks that the process still runs (a pidfd taken first) and still passes
// the rule. Every capability is dropped for good after the open, whatever
// its outcome. afterCheck runs between the check and the open (tests act out
// there a process that ends and whose id is reused, or one that runs a
// set-user-id program).
OpenedMemory OpenMemoryOfOwnProcess(uint32_t pid, const std::function<void()>& afterCheck = {});

}  // namespace ptrace_helper
