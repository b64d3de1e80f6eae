// SPDX-License-Identifier: GPL-3.0-or-later
// The typed-arithmetic compiler: what the dialog's OK shows, the postfix
// lists it makes, and the folding pass.
#include <gtest/gtest.h>

#include <string>

#include "engine/formula_compiler.h"
#include "platform/text_codec.h"
#include "tests/engine/formula_test_tokens.h"

namespace {

using Tokens = std::vector<FormulaToken>;

// What the dialog's OK does: Compile, then Check the new list. Returns the
// message it would show (UTF-8), empty when the line is accepted.
std::string DialogMessage(const std::string& source) {
  // The result is empty only when both Compile and Check pass. Otherwise it is errorText converted
  // to UTF-8.
  CFormulaCompiler compiler = DialogCompiler();
  CFormulaLine line;
  line.source = source;
  if (compiler.Compile(line) && compiler.Check(line.tokens)) return "";
  return Cp932ToUtf8(compiler.errorText);
}

// Runs only Compile, so it returns lists that Check would still refuse.
Tokens Compiled(const std::string& source) {
  CFormulaCompiler compiler = DialogCompiler();
  CFormulaLine line;
  line.source = source;
  EXPECT_TRUE(compiler.Compile(line)) << source;
  return line.tokens;
}

// Fold runs only after Compile and Check both pass, as it would for an accepted line.
Tokens Folded(const std::string& source) {
  CFormulaCompiler compiler = DialogCompiler();
  CFormulaLine line;
  line.source = source;
  EXPECT_TRUE(compiler.Compile(line) && compiler.Check(line.tokens)) << source;
  compiler.Fold(line);
  return line.tokens;
}

struct MessageCase {
  const char* source;
  const char* message;  // "" = accepted
};

// Empty sources and lone semicolons are accepted. A missing final ";" or text after the last one
// is a syntax error. Nested or misplaced assignments and stacked prefix operators report as
// bracket errors, and unary minus is an extra operator. Words are case-sensitive, and a stray "_"
// or "." is reported as an unknown word.
TEST(FormulaCompilerTest, DialogMessages) {
  const std::string word32(32, 'a');
  const MessageCase cases[] = {
      {"val[3]=val[3]+10;", ""},
      {"", ""},
      {";", ""},
      {"val[1]=1;;,", ""},
      {"mem[val[2]]=mem[0x500]^=1;", ""},
      {"val[1]=5", "式がおかしいです。"},
      {"1,1;1", "式がおかしいです。"},
      {"val[1]=(2+3;", "括弧が対応していません"},
      {"val[1;", "括弧が対応していません"},
      {"val[1)=2;", "括弧が対応していません"},
      {"val[(1]=2;", "括弧が対応していません"},
      {"1)(2;", "括弧が対応していません"},
      {"val[1]=val[2]+=3;", "括弧が対応していません"},
      {"val[1]+=val[2]=3;", "括弧が対応していません"},
      {"!++val[1];", "括弧が対応していません"},
      {"--~val[1];", "括弧が対応していません"},
      {"val[1]=2+3);", "余計な演算子があります。"},
      {"val[0]=-1;", "余計な演算子があります。"},
      {"=1;", "余計な演算子があります。"},
      {"++;", "余計な演算子があります。"},
      {"foo=1;", "不明な単語\nfoo"},
      {"val[1]=Val[1];", "不明な単語\nVal"},
      {"val[1]=0abc;", "不明な単語\n0abc"},
      {"val[1]=val_2;", "不明な単語\n_"},
      {"val[1]=1.5;", "不明な単語\n."},
      {"val[1]=val3;", "不明な単語\nval3"},
  };
  for (const MessageCase& c : cases) EXPECT_EQ(DialogMessage(c.source), c.message) << c.source;
}

// Only the first 32 of the 40 'v's appear in the message.
TEST(FormulaCompilerTest, LongWordsAreCutAfter32Characters) {
  EXPECT_EQ(DialogMessage(std::string(40, 'v') + ";"), "不明な単語\n" + std::string(32, 'v'));
  // A long number goes on as a second number token.
  EXPECT_EQ(Compiled(std::string(32, '1') + "2;").size(), 3u);
}

// "*" binds before "+", "^" and "-" group from the left, and "=" groups from the right. Prefix and
// postfix "++" give the same tokens, and a comma adds no token. Spaces inside a number are
// skipped. Numbers wrap to 32 bits, so 0xffffffff becomes -1 and 4294967297 becomes 1, and a
// leading zero still reads as decimal.
TEST(FormulaCompilerTest, PostfixLists) {
  const struct {
    const char* source;
    Tokens tokens;
  } cases[] = {
      {"val[3]=val[3]+10;",
       {Val(), Num(3), Index(), Val(), Num(3), Index(), Num(10), Op("+"), Op("="), End()}},
      {"1+2*3;", {Num(1), Num(2), Num(3), Op("*"), Op("+"), End()}},
      {"(1+2)*3;", {Num(1), Num(2), Op("+"), Num(3), Op("*"), End()}},
      {"1^2^3;", {Num(1), Num(2), Op("^"), Num(3), Op("^"), End()}},
      {"1-2-3;", {Num(1), Num(2), Op("-"), Num(3), Op("-"), End()}},
      {"val[1]=val[2]=4;",
       {Val(), Num(1), Index(), Val(), Num(2), Index(), Num(4), Op("="), Op("="), End()}},
      {"val[1]++;", {Val(), Num(1), Index(), Op("++"), End()}},
      {"++val[1];", {Val(), Num(1), Index(), Op("++"), End()}},
      {"!~1;", {Num(1), Op("~"), Op("!"), End()}},
      {"1<=2==3<<4;", {Num(1), Num(2), Op("<="), Num(3), Num(4), Op("<<"), Op("=="), End()}},
      {"1||2&&3|4;", {Num(1), Num(2), Num(3), Num(4), Op("|"), Op("&&"), Op("||"), End()}},
      {"mem[val[5]];", {Mem(), Val(), Num(5), Index(), Index(), End()}},
      {"1,2;3", {Num(1), Num(2), End(), Num(3)}},
      {" 1 2 ;", {Num(12), End()}},
      {"0x1F;0x;0x1x2;", {Num(0x1F), End(), Num(0), End(), Num(2), End()}},
      {"0xffffffff;0x123456789;", {Num(-1), End(), Num(0x23456789), End()}},
      {"4294967297;0123;", {Num(1), End(), Num(123), End()}},
  };
  for (const auto& c : cases) EXPECT_EQ(Compiled(c.source), c.tokens) << c.source;
}

// Only a lower-case "0x" starts hex. "0Xa" reads as 0 followed by the unknown word "Xa".
TEST(FormulaCompilerTest, UppercaseHexPrefixIsAWordAfterTheZero) {
  EXPECT_EQ(DialogMessage("0Xa;"), "不明な単語\nXa");
}

// An unclosed "(" gets through Compile and only Check refuses it. A mismatched bracket inside
// val[...] makes Compile fail, and the line keeps its earlier tokens.
TEST(FormulaCompilerTest, FailedCompileKeepsTheLinesTokens) {
  CFormulaCompiler compiler = DialogCompiler();
  CFormulaLine line;
  line.source = "val[1]=2;";
  ASSERT_TRUE(compiler.Compile(line));
  const Tokens before = line.tokens;

  line.source = "val[1]=(2;";
  line.tokens = before;
  ASSERT_TRUE(compiler.Compile(line));  // the open bracket is Check's to find
  EXPECT_FALSE(compiler.Check(line.tokens));

  line.source = "val[1)=2;";
  line.tokens = before;
  EXPECT_FALSE(compiler.Compile(line));
  EXPECT_EQ(line.tokens, before);
}

// A text cleared in the dialog must not keep running the old statements.
TEST(FormulaCompilerTest, EmptyTextReplacesTheOldTokens) {
  CFormulaCompiler compiler = DialogCompiler();
  CFormulaLine line;
  line.source = "val[1]=2;";
  ASSERT_TRUE(compiler.Compile(line));
  // Whitespace-only text compiles to an empty list.
  line.source = "  ";
  ASSERT_TRUE(compiler.Compile(line));
  EXPECT_TRUE(line.tokens.empty());
}

// Names of 32 bytes or more are refused. When a name is added twice, the first value, 7, stays in
// use.
TEST(FormulaCompilerTest, AddWordRefusesNamesOf32BytesOrMore) {
  CFormulaCompiler compiler;
  EXPECT_FALSE(compiler.AddWord(TK_VAL, 0, std::string(32, 'w')));
  EXPECT_TRUE(compiler.AddWord(TK_VAL, 0, std::string(31, 'w')));
  EXPECT_TRUE(compiler.AddWord(TK_NUMBER, 7, "seven"));
  EXPECT_TRUE(compiler.AddWord(TK_NUMBER, 8, "seven"));  // the first one wins

  CFormulaLine line;
  line.source = std::string(31, 'w') + "[seven];";
  ASSERT_TRUE(compiler.Compile(line));
  EXPECT_EQ(line.tokens, (Tokens{Val(), Num(7), Index(), End()}));
}

// Check on its own refuses a list that still holds "(" or "[", with the bracket message. An empty
// list passes.
TEST(FormulaCompilerTest, CheckRejectsBracketsLeftInAList) {
  CFormulaCompiler compiler;
  EXPECT_FALSE(compiler.Check({Num(1), Op("("), End()}));
  EXPECT_EQ(Cp932ToUtf8(compiler.errorText), "括弧が対応していません");
  EXPECT_FALSE(compiler.Check({Num(1), Op("["), End()}));
  EXPECT_TRUE(compiler.Check({}));
}

// Constant subexpressions are computed, and constant indices become Var, Mem or MemVar tokens.
// Division or remainder by zero keeps the left value, shift counts wrap at 32, and ">>" fills with
// zeros. Comparisons, "++", assignments between constants and non-constant indices are left
// unfolded.
TEST(FormulaCompilerTest, Folding) {
  const struct {
    const char* source;
    Tokens tokens;
  } cases[] = {
      {"val[3]=val[3]+10;", {Var(3), Var(3), Num(10), Op("+"), Op("="), End()}},
      {"1^2^3;", {Num(0), End()}},
      {"mem[0x500]=mem[val[5]];", {Mem(0x500), MemVar(5), Op("="), End()}},
      {"mem[val[5]]=1;", {MemVar(5), Num(1), Op("="), End()}},
      {"mem[0x500+4]=1;", {Mem(0x504), Num(1), Op("="), End()}},
      {"val[2+3]=!0+~0;", {Var(5), Num(0), Op("="), End()}},
      {"val[0]=7/0;", {Var(0), Num(7), Op("="), End()}},
      {"val[0]=7%0;", {Var(0), Num(7), Op("="), End()}},
      {"val[0]=1<<33;", {Var(0), Num(2), Op("="), End()}},
      {"val[0]=0x80000000>>31;", {Var(0), Num(1), Op("="), End()}},
      {"val[0]=2&&0||3;", {Var(0), Num(1), Op("="), End()}},
      {"val[0]=0-1>1;", {Var(0), Num(-1), Num(1), Op(">"), Op("="), End()}},
      {"val[0]=1==1;", {Var(0), Num(1), Num(1), Op("=="), Op("="), End()}},
      {"val[val[1]]=5++;", {Val(), Var(1), Index(), Num(5), Op("++"), Op("="), End()}},
      {"mem[val[1]+1]=2;", {Mem(), Var(1), Num(1), Op("+"), Index(), Num(2), Op("="), End()}},
      {"5=3;", {Num(5), Num(3), Op("="), End()}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Folded(c.source), c.tokens) << c.source;
}

// ptr[] and mod[] make addresses, which only take offsets and go into mem[]
// and ptr[]; anything else with them is refused with a message.
TEST(FormulaCompilerTest, AddressesOnlyTakeOffsetsAndGoIntoMemOrPtr) {
  // The single message shown for every misuse of an address.
  const std::string kRefused =
      "アドレス(ptr[]、mod[])は、数を足し引きしてmem[]かptr[]に入れることしかできません。";
  // An address may have numbers added to or subtracted from it and be used inside mem[] or ptr[],
  // and ptr[] may stand alone. Scaling, subtracting it from a number, adding two addresses,
  // storing it as a value, negating or comparing it, and a non-string argument to mod[] are all
  // refused. An unclosed string makes the rest of the line an unknown word.
  const struct {
    const char* source;
    std::string message;
  } cases[] = {
      {"mem[ptr[ptr[mod[\"GAME.EXE\"]+0x4088]+0x1A8]+0x5C4]=999;", ""},
      {"mem[ptr[mod[\"My Game.exe\"]]-8]+=val[1];", ""},
      {"val[1]=mem[0x10+ptr[val[2]]];", ""},
      {"ptr[0x1000];", ""},
      {"val[0]=ptr[0x10];", kRefused},
      {"mem[ptr[1]*2]=1;", kRefused},
      {"mem[8-ptr[1]]=1;", kRefused},
      {"mem[ptr[1]+ptr[2]]=1;", kRefused},
      {"mem[ptr[1]]=ptr[2];", kRefused},
      {"mem[mod[1]]=1;", kRefused},
      {"mem[\"GAME\"]=1;", kRefused},
      {"val[\"GAME\"]=1;", kRefused},
      {"mem[mod[\"A\"+1]]=1;", kRefused},
      {"mem[!ptr[1]]=1;", kRefused},
      {"ptr[1]==0;", kRefused},
      {"mem[mod[\"GAME]]=1;", "不明な単語\n\"GAME]]=1;"},
  };
  for (const auto& c : cases) EXPECT_EQ(DialogMessage(c.source), c.message) << c.source;
}

}  // namespace
