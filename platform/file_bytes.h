// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a whole file, and replacing a file's contents so that a failed
// write never leaves a truncated or mixed file behind. Paths are UTF-8
// file-system paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The whole contents of a regular file; false when it cannot be opened or
// read, is not a regular file, or is larger than maxBytes.
bool ReadFileBytes(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out);

// Writes bytes to a new file in path's folder, flushes it to the disk and
// renames it over path. When path is a symbolic link (or a chain of them),
// the file it finally names is replaced the same way, in that file's folder,
// and the link stays. An existing file keeps its permission bits. On
// failure path is untouched and the new file is removed. Every file the
// program writes goes through here.
bool ReplaceFileContents(const std::string& path, std::span<const uint8_t> bytes);
