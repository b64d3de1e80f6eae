// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointerscan/chain_code_name.h"

#include <string_view>

#include "engine/code_line.h"
#include "platform/text_codec.h"

std::string ChainCodeName(const ChainSet& set, const PointerChain& chain) {
  const std::string_view known =
      chain.module < set.modules.size() ? std::string_view(set.modules[chain.module]) : "?";
  // The chain as it is copied, without its module and without the spaces
  // around its arrows: "+0x4088→+0x18→+0x30".
  std::string steps = ChainText(set, chain).substr(known.size());
  for (size_t space; (space = steps.find(' ')) != std::string::npos;) steps.erase(space, 1);
  steps = Cp932(steps);
  std::string module = Utf8ToCp932(known).value_or("?");
  CutCp932Bytes(module, kMaxNameBytes > steps.size() ? kMaxNameBytes - steps.size() : 0);
  std::string name = module + steps;
  CutCp932Bytes(name, kMaxNameBytes);
  return name;
}
