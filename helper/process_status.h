// SPDX-License-Identifier: GPL-3.0-or-later
// What a process's /proc/PID/status says about who it is and what it may
// do, and the kernel's own ptrace rule applied to it.
#pragma once

#include <cstdint>
#include <string_view>

namespace ptrace_helper {

struct ProcessCredentials {
  // Real, effective, saved and file-system ids, in the order status lists them.
  uint32_t uids[4] = {};
  uint32_t gids[4] = {};
  uint64_t capPermitted = 0;
  uint64_t capEffective = 0;
  uint64_t capAmbient = 0;
};

// The ids and capability sets of a status text; false when one of the
// lines is missing, malformed or given twice.
bool ParseProcessStatus(std::string_view text, ProcessCredentials& credentials);

// True when a caller with real user id uid, real group id gid and no
// capabilities could trace the process under the kernel's rule without
// Yama: every user id is uid, every group id is gid, and it holds no
// capability (the kernel wants the target's permitted set to be a subset of
// the caller's, which is empty). Dumpability and the user namespace are
// checked apart.
bool TraceableBy(const ProcessCredentials& credentials, uint32_t uid, uint32_t gid);

}  // namespace ptrace_helper
