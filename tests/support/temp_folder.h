// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh folder of the test's own under the system's temporary folder,
// removed with everything in it when the test ends, also when the test took
// its own permissions away.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class CTempFolder {
 public:
  // The folder's name starts with prefix; a folder that cannot be made
  // throws, which fails the test that asked for it.
  explicit CTempFolder(const std::string& prefix);
  ~CTempFolder();
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string PathOf(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The bytes of the file at path; empty when it cannot be read.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path);
// Makes or replaces the file at path with bytes.
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
