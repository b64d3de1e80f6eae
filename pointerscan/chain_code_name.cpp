#include "pointerscan/chain_code_name.h"

#include <cstdio>
#include <string_view>

#include "engine/code_line.h"
#include "platform/text_codec.h"

namespace {

std::string Step(uint32_t offset) {
  char text[16];
  std::snprintf(text, sizeof text, "+0x%X", offset);
  return text;
}

}  // namespace

std::string ChainCodeName(const ChainSet& set, const PointerChain& chain) {
  std::string steps = Step(chain.baseOffset);
  for (int i = 0; i < chain.depth; ++i) steps += Cp932("→") + Step(chain.offsets[i]);
  const std::string_view known =
      chain.module < set.modules.size() ? std::string_view(set.modules[chain.module]) : "?";
  std::string module = Utf8ToCp932(known).value_or("?");
  CutCp932Bytes(module, kMaxNameBytes > steps.size() ? kMaxNameBytes - steps.size() : 0);
  std::string name = module + steps;
  CutCp932Bytes(name, kMaxNameBytes);
  return name;
}
