// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointerscan/pointer_chain.h"

#include <cstdio>

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  // Sixteen bytes hold "0x", at most eight hex digits of a uint32 and the terminator.
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

std::string ChainBaseText(const ChainSet& set, const PointerChain& chain) {
  // An index past the names shows "?" rather than failing.
  const std::string module = chain.module < set.modules.size() ? set.modules[chain.module] : "?";
  return module + "+" + Hex(chain.baseOffset);
}

std::string ChainOffsetsText(const PointerChain& chain) {
  std::string text;
  for (int i = 0; i < chain.depth; ++i) {
    if (i > 0) text += ", ";
    text += Hex(chain.offsets[i]);
  }
  return text;
}

std::string ChainText(const ChainSet& set, const PointerChain& chain) {
  std::string text = ChainBaseText(set, chain);
  // Unlike ChainOffsetsText, each offset here gets an arrow and a plus sign.
  for (int i = 0; i < chain.depth; ++i) text += " → +" + Hex(chain.offsets[i]);
  return text;
}
