// SPDX-License-Identifier: GPL-3.0-or-later
// Compiles the text of a typed-arithmetic line into its postfix token list,
// checks a list's structure, and folds constant indexes and constant
// subexpressions away so that running the line does less work.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/code_line.h"
#include "engine/formula_token.h"

class CFormulaCompiler {
 public:
  // Registers a word of the language ("val", "mem"); refuses names of 32
  // bytes or more.
  bool AddWord(int32_t kind, int32_t value, const std::string& name);
  // Compiles line.source. On success the line gets the new token list (an
  // empty text gives an empty list); on failure errorText says why and the
  // line keeps the tokens it had.
  bool Compile(CFormulaLine& line);
  // Structural check of a postfix list: no bracket left open, enough
  // operands for every operator, and a ";" after every statement; and that
  // addresses (ptr[], mod[]) are only offset and put into mem[] or ptr[].
  bool Check(const std::vector<FormulaToken>& tokens);
  // Rewrites line.tokens in place; the list never grows.
  void Fold(CFormulaLine& line);

  std::string errorText;  // CP932: the reason of the last failed Compile or Check

 private:
  struct Word {
    int32_t kind;
    int32_t value;
    std::string name;
  };

  bool Classify(std::string_view text, FormulaToken& token);
  bool CheckAddresses(const std::vector<FormulaToken>& tokens);
  bool ArriveOperator(const FormulaToken& arriving);
  bool CloseBracket(const FormulaToken& arriving);
  void EndStatement(bool withStatementEnd);
  void MoveOperatorsToOutput(bool stopAtOpenParenthesis);

  std::vector<Word> words_;
  std::vector<FormulaToken> operators_;  // the floor marker stays at the bottom
  std::vector<FormulaToken> output_;     // postfix order
  int32_t texts_ = 0;                    // quoted texts met so far
};

// Registers the words of typed arithmetic: val, mem, ptr and mod.
void AddTypedArithmeticWords(CFormulaCompiler& compiler);
