// SPDX-License-Identifier: GPL-3.0-or-later
// The typed-arithmetic compiler and evaluator on arbitrary bytes.
//
// The first byte picks the line's width (bits 0-1) and what the rest is
// (bit 2): the text of a line, taken through Compile, Check and Fold as the
// dialog does, or a token list as a damaged code file may hold it, run as
// it stands. Text that compiles runs twice, as compiled and folded; when
// the compiled list runs clean, the folded one must run clean too and leave
// the same variables and memory behind. Lists folded to a reference through
// a variable (mem[val[c]]) are left out of that comparison: such a reference
// reads its variable when it is used, not when it is indexed, and may also
// not be indexed again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/code_engine.h"
#include "engine/formula_compiler.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"

namespace {

constexpr uint32_t kPage = CFakeTarget::kPageSize;
constexpr uint32_t kData = 0x1000;      // readable and writable
constexpr uint32_t kReadOnly = 0x2000;  // refuses writes
constexpr uint32_t kHidden = 0x3000;    // neither readable nor writable
constexpr size_t kTokenBytes = 5;

struct Target {
  Target() : game(services.AddProcess(1, "game.exe")) {
    game.Map(kData, kPage);
    game.Map(kReadOnly, kPage, true, false);
    game.Map(kHidden, kPage, false, false);
    if (!engine.Attach(1, "GAME.EXE")) __builtin_trap();
    AddTypedArithmeticWords(compiler);
  }

  void Reset() {
    std::fill(std::begin(engine.variables), std::end(engine.variables), 0);
    if (game.writeCount == writesAtReset) return;
    const std::vector<uint8_t> zeros(kPage);
    game.Poke(kData, zeros.data(), zeros.size());
    writesAtReset = game.writeCount;
  }

  // Runs a code of one line; returns its last error.
  int32_t Run(std::vector<FormulaToken> tokens, uint8_t width) {
    auto line = std::make_unique<CFormulaLine>();
    line->tokens = std::move(tokens);
    line->width = width;
    code.lines.clear();
    code.lines.push_back(std::move(line));
    engine.Run(code);
    return code.lastError;
  }

  std::vector<uint8_t> Page() const {
    std::vector<uint8_t> bytes(kPage);
    game.Peek(kData, bytes.data(), bytes.size());
    return bytes;
  }

  CFakeProcessServices services;
  CRecordingUiServices ui;
  CFakeTarget& game;
  CCodeEngine engine{services, ui};
  CFormulaCompiler compiler;
  CCode code;
  int writesAtReset = 0;
};

bool HasReferenceThroughVariable(const std::vector<FormulaToken>& tokens) {
  return std::any_of(tokens.begin(), tokens.end(),
                     [](const FormulaToken& token) { return token.kind == TK_MEM_VAR; });
}

std::vector<FormulaToken> DecodeTokens(const uint8_t* data, size_t size) {
  std::vector<FormulaToken> tokens(size / kTokenBytes);
  for (size_t i = 0; i < tokens.size(); ++i) {
    tokens[i].kind = data[i * kTokenBytes];
    std::memcpy(&tokens[i].value, data + i * kTokenBytes + 1, sizeof(int32_t));
  }
  return tokens;
}

void RunTokenList(Target& target, const uint8_t* data, size_t size, uint8_t width) {
  CFormulaLine line;
  line.tokens = DecodeTokens(data, size);
  target.compiler.Check(line.tokens);
  target.Reset();
  target.Run(line.tokens, width);
  const size_t before = line.tokens.size();
  target.compiler.Fold(line);
  if (line.tokens.size() > before) __builtin_trap();
  target.Run(line.tokens, width);
}

void RunText(Target& target, const uint8_t* data, size_t size, uint8_t width) {
  CFormulaLine line;
  line.source.assign(reinterpret_cast<const char*>(data), size);
  if (!target.compiler.Compile(line) || !target.compiler.Check(line.tokens)) return;

  target.Reset();
  const int32_t compiledError = target.Run(line.tokens, width);
  const std::vector<int32_t> variables(std::begin(target.engine.variables),
                                       std::end(target.engine.variables));
  const std::vector<uint8_t> page = target.Page();

  const size_t before = line.tokens.size();
  target.compiler.Fold(line);
  if (line.tokens.size() > before) __builtin_trap();
  target.Reset();
  const int32_t foldedError = target.Run(line.tokens, width);
  if (compiledError != kErrNone || HasReferenceThroughVariable(line.tokens)) return;
  if (foldedError != kErrNone || target.Page() != page ||
      !std::equal(variables.begin(), variables.end(), std::begin(target.engine.variables)))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target target;
  if (size == 0) return 0;
  const uint8_t width = data[0] & 3;
  if (data[0] & 4) {
    RunTokenList(target, data + 1, size - 1, width);
  } else {
    RunText(target, data + 1, size - 1, width);
  }
  return 0;
}
