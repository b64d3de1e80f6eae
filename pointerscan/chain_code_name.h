// SPDX-License-Identifier: GPL-3.0-or-later
// The name a code made of a chain is first given: the whole chain, so that
// codes made of chains that start at one global still differ.
#pragma once

#include <string>

#include "pointerscan/pointer_chain.h"

// "GAME+0x4088→+0x18→+0x30" in CP932, at most as long as a code name may
// be. A longer chain first loses the end of its module's name, since the
// base offset and the offsets are what tell chains apart; what still does
// not fit is cut at the end.
std::string ChainCodeName(const ChainSet& set, const PointerChain& chain);
