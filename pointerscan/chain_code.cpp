// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointerscan/chain_code.h"

#include <cstdio>

#include "engine/formula_compiler.h"

namespace {

// Uppercase hex with the 0x prefix, e.g. 0x4088; 16 chars hold the longest, 0xFFFFFFFF, and its
// terminator.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// A typed-arithmetic line compiled, checked and folded as its dialog does.
std::unique_ptr<CCodeLine> FormulaLine(const std::string& source, uint8_t width) {
  CFormulaCompiler compiler;
  AddTypedArithmeticWords(compiler);
  auto line = std::make_unique<CFormulaLine>();
  line->source = source;
  line->width = width;
  // A line that fails to compile or check yields nullptr; folding runs only on a checked line.
  if (!compiler.Compile(*line) || !compiler.Check(line->tokens)) return nullptr;
  compiler.Fold(*line);
  return line;
}

// A module name fits between the quotes of mod[""].
bool FitsQuotes(const std::string& name) {
  // A quote inside the name would end the module string early and change what the line says.
  return !name.empty() && name.find('"') == std::string::npos;
}

}  // namespace

std::optional<std::string> ChainCodeRefusal(const ChainSet& set, const PointerChain& chain) {
  // An out-of-range module index or a depth outside 1..kMaxChainDepth is refused too, with the
  // same message.
  if (chain.module >= set.modules.size() || !FitsQuotes(set.modules[chain.module]) ||
      chain.depth < 1 || chain.depth > kMaxChainDepth) {
    return "チェーンのモジュールがわかりません";
  }
  return std::nullopt;
}

std::unique_ptr<CCode> MakeChainCode(const ChainSet& set, const PointerChain& chain,
                                     const ChainCodeParams& params) {
  if (ChainCodeRefusal(set, chain)) return nullptr;
  std::string place = "mod[\"" + set.modules[chain.module] + "\"]+" + Hex(chain.baseOffset);
  // Each step wraps the place so far in ptr[] and adds the next offset: base 0x4088 with offsets
  // 0x1A8 and 0x5C4 gives ptr[ptr[mod["GAME.EXE"]+0x4088]+0x1A8]+0x5C4.
  for (int i = 0; i < chain.depth; ++i) place = "ptr[" + place + "]+" + Hex(chain.offsets[i]);
  std::unique_ptr<CCodeLine> line =
      FormulaLine("mem[" + place + "]=" + Hex(params.value) + ";", params.width);
  if (!line) return nullptr;
  auto code = std::make_unique<CCode>();
  code->name = params.name;
  code->activation = params.activation;
  code->lines.push_back(std::move(line));
  return code;
}
