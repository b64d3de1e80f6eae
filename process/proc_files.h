// Reading the per-process files of /proc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// "/proc/<pid>/<entry>".
std::string ProcPath(uint32_t pid, const char* entry);

// The first maxBytes bytes of /proc/<pid>/<entry>; "" when it cannot be read.
std::string ReadProcFile(uint32_t pid, const char* entry, size_t maxBytes);

// All of /proc/<pid>/<entry>, however long; nullopt when it cannot be read.
std::optional<std::string> ReadWholeProcFile(uint32_t pid, const char* entry);
