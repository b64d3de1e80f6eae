// SPDX-License-Identifier: GPL-3.0-or-later
// Chain files: a set of chains round-trips byte for byte through a file,
// and every damaged file is refused whole, leaving what the caller held.
#include "pointerscan/chain_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/temp_folder.h"

namespace {

// Depth is the number of offsets given, and the offsets are copied into the front of
// chain.offsets, so the list must fit that array; the longest chain in this file has six.
PointerChain Chain(uint32_t module, uint32_t baseOffset, std::vector<uint16_t> offsets) {
  PointerChain chain;
  chain.module = module;
  chain.baseOffset = baseOffset;
  chain.depth = static_cast<uint8_t>(offsets.size());
  std::copy(offsets.begin(), offsets.end(), chain.offsets.begin());
  return chain;
}

// Covers the edge values a reader must keep: module indices 0 and 1, a base offset of 0 and of
// 0xFFFFFFFF, an offset of 0 and of 0xFFFF, and depths 1, 3 and 6, all with 8-byte pointers.
ChainSet Sample() {
  ChainSet set;
  set.pointerWidth = 8;
  set.modules = {"CHAIN_GAME", "GAME.EXE"};
  set.chains = {Chain(0, 0x4A10, {0x18, 0x30, 0x24}), Chain(1, 0, {0}),
                Chain(0, 0xFFFFFFFF, {0xFFFF, 1, 2, 3, 4, 5})};
  return set;
}

// CRC-32 (zlib's), written here again so that a damaged field can carry a
// right checksum and the reader's own checks are what refuses it.
uint32_t Crc32(const std::vector<uint8_t>& bytes, size_t length) {
  // Reflected CRC-32 with polynomial 0xEDB88320, started at all ones and inverted at the end, over
  // only the first length bytes.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// Rewrites the last four bytes as the CRC of everything before them, least significant byte first
// (byte i gets crc >> 8*i), so a file damaged elsewhere passes the checksum again.
void Reseal(std::vector<uint8_t>& bytes) {
  const uint32_t crc = Crc32(bytes, bytes.size() - 4);
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<uint8_t>(crc >> 8 * i);
}

TEST(ChainFileTest, RoundTripsByteForByteThroughAFile) {
  const ChainSet set = Sample();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ChainFileBytes(set, bytes));
  // The first eight bytes are the file's magic.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), std::string("TVRLPTR\x1A"));

  CTempFolder folder("tavrel-chains");
  const std::string path = folder.PathOf("hp.ptr");
  // The file on disk must equal ChainFileBytes exactly, and decoding then re-encoding must give
  // the same bytes again.
  ASSERT_TRUE(WriteChainFile(path, set));
  EXPECT_EQ(FileBytes(path), bytes);
  ChainSet read;
  ASSERT_TRUE(ReadChainFile(path, read));
  EXPECT_EQ(read, set);
  std::vector<uint8_t> again;
  ASSERT_TRUE(ChainFileBytes(read, again));
  EXPECT_EQ(again, bytes);

  // A set with modules but no chains is still valid and round-trips.
  ChainSet empty = set;
  empty.chains.clear();
  ASSERT_TRUE(WriteChainFile(path, empty));
  ASSERT_TRUE(ReadChainFile(path, read));
  EXPECT_EQ(read, empty);

  // The "missing" subfolder is never created, so the write must fail.
  EXPECT_FALSE(WriteChainFile(folder.PathOf("missing/hp.ptr"), set));
}

TEST(ChainFileTest, RefusesEveryTruncationChangedByteAndExtraByte) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ChainFileBytes(Sample(), bytes));
  const ChainSet kept = Sample();
  // A refusal counts only when the parse returns false and out still equals kept, so a reader that
  // half-fills the caller's set fails here.
  const auto refused = [&](const std::vector<uint8_t>& damaged) {
    ChainSet out = kept;
    return !ParseChainFile(damaged, out) && out == kept;
  };
  // Every proper prefix, from zero bytes up to one byte short, is tried.
  for (size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_TRUE(refused({bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length)})) << length;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    // 0x01 and 0x80 flip the lowest and highest bit and 0xFF flips all eight; each is a change
    // within one byte, which CRC-32 always detects.
    for (uint8_t flip : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> damaged = bytes;
      damaged[i] ^= flip;
      EXPECT_TRUE(refused(damaged)) << i;
    }
  }
  // One zero byte after the checksum.
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_TRUE(refused(longer));
}

// Fields out of their range, each in a file whose checksum is right.
TEST(ChainFileTest, RefusesFieldsOutOfRangeEvenWithARightChecksum) {
  // One module and one chain with 4-byte pointers keep every field at the fixed byte positions
  // listed below.
  ChainSet one;
  one.pointerWidth = 4;
  one.modules = {"GAME"};
  one.chains = {Chain(0, 0x10, {0x20})};
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ChainFileBytes(one, bytes));
  // magic 0-7, version 8-11, width 12, module count 13-16, name length 17-20,
  // "GAME" 21-24, chain count 25-28, module 29, depth 30, base 31-34, offset 35-38.
  struct Damage {
    const char* what;
    size_t at;
    uint8_t value;
  };
  // Each entry sets one byte before resealing. For example, the offset 0x20 is stored at 35-38 low
  // byte first, so setting byte 37 to 1 makes it 0x00010020, more than 16 bits hold. "two chains"
  // claims a chain whose bytes are absent, and "module 1" names a module past the only one. Sample
  // shows that depth 6 is accepted.
  const Damage damages[] = {
      {"version 2", 8, 2},   {"width 5", 12, 5},    {"no module", 13, 0},
      {"empty name", 17, 0}, {"two chains", 25, 2}, {"module 1", 29, 1},
      {"depth 0", 30, 0},    {"depth 7", 30, 7},    {"offset 0x10000", 37, 1},
  };
  ChainSet out;
  // The undamaged bytes must parse first, so each later refusal comes from the one changed byte.
  ASSERT_TRUE(ParseChainFile(bytes, out));
  for (const Damage& damage : damages) {
    std::vector<uint8_t> damaged = bytes;
    damaged[damage.at] = damage.value;
    Reseal(damaged);
    EXPECT_FALSE(ParseChainFile(damaged, out)) << damage.what;
  }
}

// Bytes stays empty through the three refusals: an empty module name, a chain naming a module past
// the list, and a pointer width of 2.
TEST(ChainFileTest, WritesOnlyWhatItCanReadBack) {
  ChainSet set = Sample();
  std::vector<uint8_t> bytes;
  set.modules.push_back("");
  EXPECT_FALSE(ChainFileBytes(set, bytes));
  set = Sample();
  // Sample has modules 0 and 1, so index 2 names none.
  set.chains.push_back(Chain(2, 0, {1}));  // no such module
  EXPECT_FALSE(ChainFileBytes(set, bytes));
  set = Sample();
  set.pointerWidth = 2;
  EXPECT_FALSE(ChainFileBytes(set, bytes));
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
