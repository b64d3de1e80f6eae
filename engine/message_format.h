// SPDX-License-Identifier: GPL-3.0-or-later
// The text a message line shows: its template with the variable markers
// replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Reads the string a "$n" marker shows from target memory at address; false
// when that memory cannot be read.
using TargetStringReader = std::function<bool(uint32_t address, std::string& out)>;

// Bounds that keep a template whose substitutions bring in more markers
// (a "$n" string that holds "@1", say) from growing or looping for ever.
constexpr size_t kMaxMessageBytes = 4096;
constexpr int kMaxMessageSubstitutions = 256;

// Replaces "@n" by variable n in decimal, "#n" by it in upper-case
// hexadecimal and "$n" by the string at the address it holds (n: 1 to 3
// digits, 0-255; more digits stay as text). After each substitution "%%"
// elsewhere in the text becomes "%" and the scan starts again at the second
// character, so substituted text is scanned too. Any other "%" stays as it
// is. After each substitution the text is cut to kMaxMessageBytes without
// splitting a two-byte character (a longer template, which a message line
// cannot hold, is cut so first). Takes time linear in the bytes that
// substitutions bring in. nullopt when a "$n" string cannot be read.
std::optional<std::string> ExpandMessage(std::string_view text, const int32_t* variables,
                                         const TargetStringReader& readString);
