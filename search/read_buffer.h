// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Room that a target's bytes are read into. The kernel copies fastest when
// the room lies at the same place in a cache line as the bytes it copies
// (a room off by 16 bytes costs a fifth of the read on huge pages), so the
// place for a read depends on the address it reads from.
class CReadBuffer {
 public:
  static constexpr size_t kLineBytes = 64;

  // Makes room for reads of up to bytes at any address.
  void Reserve(size_t bytes) {
    if (storage_.size() < bytes + 2 * kLineBytes) storage_.resize(bytes + 2 * kLineBytes);
  }
  // Where a read from address goes: as far into a cache line as the address.
  uint8_t* For(uint64_t address) {
    const auto start = reinterpret_cast<uintptr_t>(storage_.data());
    return storage_.data() + (kLineBytes - start % kLineBytes) + address % kLineBytes;
  }

 private:
  std::vector<uint8_t> storage_;
};
