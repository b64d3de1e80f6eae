// SPDX-License-Identifier: GPL-3.0-or-later
// What tests and benchmarks type into the search window: addresses in
// hexadecimal, and the inputs of a search over a range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "search/search_engine.h"

// The address as a user types it: upper-case hexadecimal digits, no leading zeros.
std::string HexText(uint64_t address);

// A search of [start, end) by the width, format and condition; value is the
// typed value, nullopt when 「値を指定」 is off.
SearchParams RangeSearchParams(int32_t width, int32_t format, int32_t condition,
                               std::optional<std::string> value, uint64_t start, uint64_t end);
