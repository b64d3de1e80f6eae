// SPDX-License-Identifier: GPL-3.0-or-later
// What the system around the helper allows, whatever the request: it works
// only in the initial user namespace, where its ids and its capability mean
// what they say, and not when the administrator switched attaching off.
#pragma once

#include <string_view>

#include "helper/helper_protocol.h"

namespace ptrace_helper {

// True for the identity map of the initial user namespace: one line
// mapping 0 to 0 for all 4294967295 ids.
bool IsIdentityIdMap(std::string_view uidMap);

// True for Yama's ptrace_scope 3, where no process may attach to another.
bool AttachingSwitchedOff(std::string_view ptraceScope);

// kGranted when requests may be considered; else the refusal every request
// gets. Reads the helper's own uid_map and Yama's setting (absent without
// Yama, which then restricts nothing).
Reason SystemRefusal();

}  // namespace ptrace_helper
