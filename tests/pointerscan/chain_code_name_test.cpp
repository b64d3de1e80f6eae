// SPDX-License-Identifier: GPL-3.0-or-later
// The name first suggested for a code made of a chain.
#include "pointerscan/chain_code_name.h"

#include <gtest/gtest.h>

#include "engine/code_line.h"
#include "platform/text_codec.h"

namespace {

struct NameCase {
  const char* module;  // UTF-8
  uint32_t baseOffset;
  std::vector<uint16_t> offsets;
  const char* name;  // UTF-8
};

PointerChain Chain(const NameCase& given) {
  PointerChain chain;
  chain.baseOffset = given.baseOffset;
  chain.depth = static_cast<uint8_t>(given.offsets.size());
  std::copy(given.offsets.begin(), given.offsets.end(), chain.offsets.begin());
  return chain;
}

const NameCase kNames[] = {
    {"GAME", 0x4088, {0x18, 0x30, 0x24}, "GAME+0x4088→+0x18→+0x30→+0x24"},
    {"GAME", 0x4088, {0x18, 0x38, 0x24}, "GAME+0x4088→+0x18→+0x38→+0x24"},
    {"GAME", 0x4088, {0}, "GAME+0x4088→+0x0"},
    // Too long: the module's name gives way to the offsets.
    {"LIBSOMETHINGQUITELONG-2.0.SO",
     0x12345678,
     {0xFFFF, 0x10, 0x2000, 0x8, 0x100},
     "LIBSOMETHINGQ+0x12345678→+0xFFFF→+0x10→+0x2000→+0x8→+0x100"},
    // A Japanese name is shortened between its characters.
    {"ゲーム本体のとても長い名前",
     0x10,
     {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
     "ゲーム本体の+0x10→+0xFFFF→+0xFFFF→+0xFFFF→+0xFFFF→+0xFFFF"},
    // Six long offsets fill the field alone: the end is cut.
    {"GAME",
     0x12345678,
     {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
     "+0x12345678→+0xFFFF→+0xFFFF→+0xFFFF→+0xFFFF→+0xFFFF→+0xFF"},
};

TEST(ChainCodeNameTest, TheWholeChainCutToTheNameField) {
  for (const NameCase& given : kNames) {
    ChainSet set;
    set.modules = {given.module};
    const std::string name = ChainCodeName(set, Chain(given));
    EXPECT_EQ(Cp932ToUtf8(name), given.name);
    EXPECT_LE(name.size(), kMaxNameBytes) << given.name;
  }
}

}  // namespace
