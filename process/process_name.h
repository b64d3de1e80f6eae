// SPDX-License-Identifier: GPL-3.0-or-later
// The name under which the engine knows a process.
#pragma once

#include <cstddef>
#include <string>

// The longest name the engine keeps, in bytes: what the dedicated process's
// name may hold in code files and in the code settings.
constexpr size_t kEngineExeNameBytes = 259;

// The system's executable name (UTF-8) as the engine keeps it: in CP932,
// with a-z upper-cased and both bytes of every two-byte character left
// alone, cut to kEngineExeNameBytes without splitting a character. A name
// CP932 cannot hold keeps its bytes.
std::string EngineExeName(const std::string& systemName);
