// SPDX-License-Identifier: GPL-3.0-or-later
// Little-endian byte streams for the code file records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Reads little-endian values from a byte buffer that it does not own. The
// first read that runs past the end (or a string over its limit) fails the
// reader for good: every later read fails too and changes nothing, so a
// record can read all its fields and ask Ok() once at the end.
class CByteReader {
 public:
  explicit CByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool ReadU8(uint8_t& value);
  bool ReadI32(int32_t& value);
  bool ReadU32(uint32_t& value);
  // An int32 byte count and that many bytes. A count of 0 or less gives an
  // empty string; a count above maxBytes fails the reader.
  bool ReadString(std::string& value, size_t maxBytes);
  bool Skip(size_t count);
  // Fails the reader, e.g. for a count that breaks a limit.
  void Fail() { failed_ = true; }

  bool Ok() const { return !failed_; }
  size_t Remaining() const { return failed_ ? 0 : bytes_.size() - position_; }

 private:
  // The next count bytes, or nullptr (and the reader failed) when fewer are left.
  const uint8_t* Take(size_t count);

  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  bool failed_ = false;
};

// Appends little-endian values to a growing buffer. A string over its limit
// fails the writer for good; later writes are ignored.
class CByteWriter {
 public:
  void WriteU8(uint8_t value);
  void WriteI32(int32_t value);
  void WriteU32(uint32_t value);
  // An int32 byte count and the bytes; a string longer than maxBytes is
  // refused (nothing written, the writer failed).
  void WriteString(const std::string& value, size_t maxBytes);
  void WriteZeros(size_t count);
  void Fail() { failed_ = true; }

  bool Ok() const { return !failed_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  bool failed_ = false;
};
