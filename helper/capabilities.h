// SPDX-License-Identifier: GPL-3.0-or-later
// The helper's one capability, CAP_SYS_PTRACE, held in the permitted set
// and made effective only around the open that needs it.
#pragma once

namespace ptrace_helper {

// At start: keeps CAP_SYS_PTRACE permitted when the helper has it, drops
// every other capability and leaves none effective.
void KeepOnlyPtracePermitted();
// Makes CAP_SYS_PTRACE effective; false when it is not permitted.
bool RaisePtrace();
// Empties the effective and permitted sets for good.
void DropAllCapabilities();

}  // namespace ptrace_helper
