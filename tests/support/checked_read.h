// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a real target's value from outside where the test needs it read.
#pragma once

#include <cstdint>

#include "process/target_address.h"

class CProcessHandle;

// The 32-bit value at address; a read that fails fails the test and gives -1.
int32_t ReadCheckedInt32(CProcessHandle& target, TargetAddress address);
