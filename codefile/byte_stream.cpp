// SPDX-License-Identifier: GPL-3.0-or-later
#include "codefile/byte_stream.h"

#include <iterator>

// Checks count against the bytes left rather than adding it to position_, so a huge count cannot
// wrap the sum. Once failed, every call returns nullptr and position_ stays where the first short
// read left it.
const uint8_t* CByteReader::Take(size_t count) {
  if (failed_ || count > bytes_.size() - position_) {
    failed_ = true;
    return nullptr;
  }
  const uint8_t* at = bytes_.data() + position_;
  position_ += count;
  return at;
}

bool CByteReader::ReadU8(uint8_t& value) {
  const uint8_t* at = Take(1);
  if (!at) return false;
  value = *at;
  return true;
}

bool CByteReader::ReadU32(uint32_t& value) {
  const uint8_t* at = Take(4);
  if (!at) return false;
  // Little-endian: the bytes 01 02 03 04 give 0x04030201.
  value = uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
  return true;
}

// Reinterprets the four bytes as two's complement, so FF FF FF FF reads as -1.
bool CByteReader::ReadI32(int32_t& value) {
  uint32_t bits = 0;
  if (!ReadU32(bits)) return false;
  value = static_cast<int32_t>(bits);
  return true;
}

// A failed count read leaves value untouched. A count of 0 or less consumes no further bytes.
bool CByteReader::ReadString(std::string& value, size_t maxBytes) {
  int32_t count = 0;
  if (!ReadI32(count)) return false;
  const size_t length = count > 0 ? static_cast<size_t>(count) : 0;
  // The limit is checked before Take, so an oversized count fails the reader without touching the
  // buffer.
  if (length > maxBytes) {
    failed_ = true;
    return false;
  }
  const uint8_t* at = Take(length);
  if (!at) return false;
  value.assign(reinterpret_cast<const char*>(at), length);
  return true;
}

bool CByteReader::Skip(size_t count) {
  return Take(count) != nullptr;
}

void CByteWriter::WriteU8(uint8_t value) {
  if (!failed_) bytes_.push_back(value);
}

void CByteWriter::WriteU32(uint32_t value) {
  if (failed_) return;
  const uint8_t le[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                         static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  bytes_.insert(bytes_.end(), std::begin(le), std::end(le));
}

void CByteWriter::WriteI32(int32_t value) {
  WriteU32(static_cast<uint32_t>(value));
}

// The limit is checked first, so a refused string writes neither its count nor its bytes.
void CByteWriter::WriteString(const std::string& value, size_t maxBytes) {
  if (value.size() > maxBytes) failed_ = true;
  if (failed_) return;
  WriteI32(static_cast<int32_t>(value.size()));
  bytes_.insert(bytes_.end(), value.begin(), value.end());
}

void CByteWriter::WriteZeros(size_t count) {
  if (!failed_) bytes_.insert(bytes_.end(), count, 0);
}
