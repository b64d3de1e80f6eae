// The helper's one privileged act: opening the memory file of a process that
// the caller's real user id owns, exactly as the kernel would let that user
// open it without Yama's ptrace restriction, and nothing more.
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

// Opens /proc/PID as a directory, checks that it and its mem entry are owned
// by the caller's real user id (the kernel gives them to another user for
// that user's process, to root for a root process, and the mem entry to root
// for a non-dumpable process), opens "mem" relative to it with
// CAP_SYS_PTRACE effective for that call alone, then checks that the process
// still runs (a pidfd taken first) and still passes the owner check. Every
// capability is dropped for good after the open, whatever its outcome.
// afterOwnerCheck runs between the check and the open (tests act out a
// process that ends and whose id is reused there).
OpenedMemory OpenMemoryOfOwnProcess(uint32_t pid,
                                    const std::function<void()>& afterOwnerCheck = {});

}  // namespace ptrace_helper
