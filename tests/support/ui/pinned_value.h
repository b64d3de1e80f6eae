// SPDX-License-Identifier: GPL-3.0-or-later
// What a timer code that pins a game's 32-bit value looks like from outside.
#pragma once

#include <cstdint>

#include "process/target_address.h"

class CProcessHandle;

// The value at address, or -1 when it cannot be read.
int32_t ReadInt32(CProcessHandle& game, TargetAddress address);

// The value at address comes to pinned, and over four ticks of the game
// (its count of ticks at ticks grows by four) it is never below one less:
// a tick takes one off, the next run of the code puts it back, which it
// then has again.
void ExpectPinned(CProcessHandle& game, TargetAddress address, TargetAddress ticks, int32_t pinned);
