// SPDX-License-Identifier: GPL-3.0-or-later
// How much of a real target's writable memory Tavrel's region walk reaches.
#pragma once

#include <cstdint>

class CProcessHandle;

// The share of the writable bytes of the process's mappings (below the
// kernel's half) that committed, writable regions of the handle's walk cover.
double ReachableShare(uint32_t pid, CProcessHandle& handle);
