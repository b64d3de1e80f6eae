#include "pointerscan/chain_code.h"

#include <cstdio>

#include "engine/formula_compiler.h"
#include "engine/run_context.h"
#include "pointerscan/chain_rescan.h"

namespace {

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// A typed-arithmetic line compiled, checked and folded as its dialog does.
std::unique_ptr<CCodeLine> FormulaLine(const std::string& source, uint8_t width) {
  CFormulaCompiler compiler;
  compiler.AddWord(TK_VAL, 0, "val");
  compiler.AddWord(TK_MEM, 0, "mem");
  auto line = std::make_unique<CFormulaLine>();
  line->source = source;
  line->width = width;
  if (!compiler.Compile(*line) || !compiler.Check(line->tokens)) return nullptr;
  compiler.Fold(*line);
  return line;
}

// Skips the next line while the variable holds 0.
std::unique_ptr<CCodeLine> UnlessZero(int32_t variable) {
  auto line = std::make_unique<CConditionLine>();
  line->op1Kind = Variable;
  line->op1 = variable;
  line->compare = kCmpNe;
  line->op2Kind = LiteralHex;
  line->op2 = 0;
  return line;
}

}  // namespace

std::optional<std::string> ChainCodeRefusal(CProcessHandle& process, const TargetLayout& layout,
                                            const ChainSet& set, const PointerChain& chain) {
  if (layout.windowBase != 0) return "基準が0でない対象では作れません";
  // With the window at 0, every pointer that leads somewhere fits 32 bits.
  if (!FollowChain(process, layout, set, chain)) return "今の対象ではたどれません";
  return std::nullopt;
}

std::unique_ptr<CCode> MakeChainCode(const TargetLayout& layout, const ChainSet& set,
                                     const PointerChain& chain, const ChainCodeParams& params) {
  if (chain.module >= set.modules.size() || chain.depth < 1 || params.variable < 0 ||
      params.variable >= kVariableCount) {
    return nullptr;
  }
  const TargetModule* module = layout.FindModule(set.modules[chain.module]);
  if (!module) return nullptr;
  const std::string var = "val[" + std::to_string(params.variable) + "]";
  auto code = std::make_unique<CCode>();
  code->name = params.name;
  code->activation = params.activation;
  std::string source = var + "=mem[" + Hex(module->base + chain.baseOffset) + "];";
  for (int i = 0; i + 1 < chain.depth; ++i) {
    code->lines.push_back(FormulaLine(source, kWidth32));
    code->lines.push_back(UnlessZero(params.variable));
    source = var + "=mem[" + var + "+" + Hex(chain.offsets[i]) + "];";
  }
  code->lines.push_back(FormulaLine(source, kWidth32));
  code->lines.push_back(UnlessZero(params.variable));
  source =
      "mem[" + var + "+" + Hex(chain.offsets[chain.depth - 1]) + "]=" + Hex(params.value) + ";";
  code->lines.push_back(FormulaLine(source, params.width));
  for (const auto& line : code->lines) {
    if (!line) return nullptr;
  }
  return code;
}
