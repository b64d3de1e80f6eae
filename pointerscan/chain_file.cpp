// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointerscan/chain_file.h"

#include <array>
#include <cstring>

#include "codefile/byte_stream.h"
#include "platform/file_bytes.h"

namespace {

// Compared byte for byte with the start of a file before anything else is read.
constexpr char kMagic[8] = {'T', 'V', 'R', 'L', 'P', 'T', 'R', '\x1A'};
// A file of another version is refused, not read.
constexpr uint32_t kVersion = 1;
// Header, names and chains at their largest, with room to spare.
constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;

// CRC-32 as zlib and PNG compute it.
uint32_t Crc32(std::span<const uint8_t> bytes) {
  // Built once on first use: each entry is a byte run through the eight shift-and-xor steps, so
  // the loop below handles a whole byte per lookup.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Pointer width in bytes; a set with any other width is refused.
bool ValidWidth(uint8_t width) {
  return width == 4 || width == 8;
}

bool ValidChain(const PointerChain& chain, size_t moduleCount) {
  if (chain.module >= moduleCount || chain.depth < 1 || chain.depth > kMaxChainDepth) return false;
  // Offsets past the depth are never written to the file, so they must be zero.
  for (int i = chain.depth; i < kMaxChainDepth; ++i) {
    if (chain.offsets[i] != 0) return false;
  }
  return true;
}

bool ReadChain(CByteReader& in, size_t moduleCount, PointerChain& chain) {
  // The module index is one byte on disk; it is read into a local and widened into the chain.
  uint8_t module = 0;
  in.ReadU8(module);
  in.ReadU8(chain.depth);
  in.ReadU32(chain.baseOffset);
  chain.module = module;
  // Module and depth are checked before the depth is used as the bound of the offset loop.
  if (!in.Ok() || !ValidChain(chain, moduleCount)) return false;
  for (int i = 0; i < chain.depth; ++i) {
    uint32_t offset = 0;
    // Offsets are four bytes on disk but held in 16 bits; a larger one is refused rather than cut.
    if (!in.ReadU32(offset) || offset > kMaxChainOffset) return false;
    chain.offsets[i] = static_cast<uint16_t>(offset);
  }
  return true;
}

}  // namespace

bool ChainFileBytes(const ChainSet& set, std::vector<uint8_t>& out) {
  // Only sets that ParseChainFile would accept are written: a valid width, 1 to kMaxChainModules
  // modules, at most kMaxChainFileChains chains.
  if (!ValidWidth(set.pointerWidth) || set.modules.empty() ||
      set.modules.size() > kMaxChainModules || set.chains.size() > kMaxChainFileChains) {
    return false;
  }
  CByteWriter writer;
  for (char c : kMagic) writer.WriteU8(static_cast<uint8_t>(c));
  writer.WriteU32(kVersion);
  writer.WriteU8(set.pointerWidth);
  writer.WriteU32(static_cast<uint32_t>(set.modules.size()));
  for (const std::string& name : set.modules) {
    if (name.empty()) return false;
    writer.WriteString(name, kMaxModuleNameBytes);
  }
  writer.WriteU32(static_cast<uint32_t>(set.chains.size()));
  for (const PointerChain& chain : set.chains) {
    if (!ValidChain(chain, set.modules.size())) return false;
    writer.WriteU8(static_cast<uint8_t>(chain.module));
    writer.WriteU8(chain.depth);
    writer.WriteU32(chain.baseOffset);
    for (int i = 0; i < chain.depth; ++i) writer.WriteU32(chain.offsets[i]);
  }
  if (!writer.Ok()) return false;
  std::vector<uint8_t> bytes = writer.TakeBytes();
  const uint32_t crc = Crc32(bytes);
  // The CRC of everything before it follows as four bytes, low byte first: 0x12345678 is written
  // 78 56 34 12.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(crc >> 8 * i));
  out = std::move(bytes);
  return true;
}

bool ParseChainFile(std::span<const uint8_t> bytes, ChainSet& out) {
  CByteReader in(bytes);
  // Read into a local set, so out is left untouched when the file is refused.
  ChainSet set;
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    return false;
  }
  in.Skip(sizeof kMagic);
  uint32_t version = 0;
  uint32_t moduleCount = 0;
  in.ReadU32(version);
  in.ReadU8(set.pointerWidth);
  in.ReadU32(moduleCount);
  if (!in.Ok() || version != kVersion || !ValidWidth(set.pointerWidth) || moduleCount == 0 ||
      moduleCount > kMaxChainModules) {
    return false;
  }
  set.modules.resize(moduleCount);
  for (std::string& name : set.modules) {
    if (!in.ReadString(name, kMaxModuleNameBytes) || name.empty()) return false;
  }
  uint32_t chainCount = 0;
  // Each chain takes at least 10 bytes: a count beyond what is left is damage.
  if (!in.ReadU32(chainCount) || chainCount > kMaxChainFileChains ||
      chainCount > in.Remaining() / 10) {
    return false;
  }
  set.chains.resize(chainCount);
  for (PointerChain& chain : set.chains) {
    if (!ReadChain(in, set.modules.size(), chain)) return false;
  }
  // The bytes consumed so far, from the magic through the last chain, are what the CRC covers.
  const size_t checked = bytes.size() - in.Remaining();
  uint32_t crc = 0;
  // Trailing bytes after the CRC also refuse the file.
  if (!in.ReadU32(crc) || in.Remaining() != 0 || crc != Crc32(bytes.first(checked))) return false;
  out = std::move(set);
  return true;
}

bool WriteChainFile(const std::string& path, const ChainSet& set) {
  std::vector<uint8_t> bytes;
  // Nothing is written when the set is refused.
  return ChainFileBytes(set, bytes) && ReplaceFileContents(path, bytes);
}

bool ReadChainFile(const std::string& path, ChainSet& out) {
  std::vector<uint8_t> bytes;
  return ReadFileBytes(path, kMaxFileBytes, bytes) && ParseChainFile(bytes, out);
}
