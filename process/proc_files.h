// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the per-process files of /proc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "/proc/<pid>/<entry>".
std::string ProcPath(uint32_t pid, const char* entry);

// The first maxBytes bytes of /proc/<pid>/<entry>; "" when it cannot be read.
std::string ReadProcFile(uint32_t pid, const char* entry, size_t maxBytes);

// All of /proc/<pid>/<entry>, however long; nullopt when it cannot be read.
std::optional<std::string> ReadWholeProcFile(uint32_t pid, const char* entry);

// 8 for a process whose executable is a 64-bit ELF file, 4 for a 32-bit
// one (a Windows program under Wine runs in Wine's loader, whose class is
// the program's); nullopt otherwise.
std::optional<uint8_t> ElfPointerWidth(uint32_t pid);

// A file's base name with a-z upper-cased, as modules are named.
std::string UpperBaseName(std::string_view path);
