// SPDX-License-Identifier: GPL-3.0-or-later
#include "helper/capabilities.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace ptrace_helper {
namespace {

constexpr uint32_t kPtraceBit = 1u << CAP_SYS_PTRACE;  // in the first 32-bit word
static_assert(CAP_SYS_PTRACE < 32);

// The first words of the three sets; the second words are always left empty.
struct FirstWords {
  uint32_t effective = 0;
  uint32_t permitted = 0;
};

bool Get(FirstWords& words) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  words.effective = data[0].effective;
  words.permitted = data[0].permitted;
  return true;
}

bool Set(const FirstWords& words) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  data[0].effective = words.effective;
  data[0].permitted = words.permitted;
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

void KeepOnlyPtracePermitted() {
  FirstWords now;
  const uint32_t kept = Get(now) ? now.permitted & kPtraceBit : 0;
  if (!Set({0, kept})) DropAllCapabilities();
}

bool RaisePtrace() {
  FirstWords now;
  if (!Get(now) || !(now.permitted & kPtraceBit)) return false;
  return Set({kPtraceBit, kPtraceBit});
}

void DropAllCapabilities() {
  // Should the kernel refuse, nothing may go on with a capability left.
  if (!Set({0, 0})) _exit(1);
}

}  // namespace ptrace_helper
