// SPDX-License-Identifier: GPL-3.0-or-later
// Running codes against the in-memory target: the line walk, skips, jumps,
// calls and returns, the step limit, arithmetic, memory widths and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "platform/text_codec.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/line_builders.h"

namespace {

using namespace lines;

using InterpreterTest = EngineTest;

// The error fields are preset to nonzero values, so the test shows that running no lines touches
// none of them and still returns true.
TEST_F(InterpreterTest, EmptyCodeSucceedsAndChangesNothing) {
  auto code = CodeOf();
  code->lastError = 7;
  code->errorLine = 3;
  engine.errorCode = 6;
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(code->lastError, 7);
  EXPECT_EQ(code->errorLine, 3);
  EXPECT_EQ(engine.errorCode, 6);
}

// End makes Run return false, yet lastError is cleared to kErrNone and errorLine points at the End
// line (index 1). The line after End never sets var1.
TEST_F(InterpreterTest, EndLineStopsWithoutError) {
  auto code = CodeOf(Copy(ToVar(0), Dec(1)), End(), Copy(ToVar(1), Dec(1)));
  code->lastError = 5;
  EXPECT_FALSE(Run(*code));
  EXPECT_EQ(code->lastError, kErrNone);
  EXPECT_EQ(code->errorLine, 1);
  EXPECT_EQ(engine.variables[0], 1);
  EXPECT_EQ(engine.variables[1], 0);
}

// Running past the last line returns true and clears lastError and errorCode. The preset errorLine
// of 4 stays.
TEST_F(InterpreterTest, RunningPastTheLastLineClearsTheErrorButKeepsTheErrorLine) {
  auto code = CodeOf(Copy(ToVar(0), Dec(1)));
  code->lastError = 5;
  code->errorLine = 4;
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(code->lastError, kErrNone);
  EXPECT_EQ(code->errorLine, 4);
  EXPECT_EQ(engine.errorCode, kErrNone);
}

TEST_F(InterpreterTest, StepLimitStopsAfterTheLineThatReachesIt) {
  struct Case {
    uint32_t maxSteps;
    bool limitOn;
    bool result;
    int32_t errorLine;
    int variablesSet;
  };
  const Case cases[] = {
      {3, true, false, 2, 3}, {4, true, true, 0, 3},  {3, false, true, 0, 3},
      {1, true, false, 0, 1}, {0, true, false, 0, 1},
  };
  for (const Case& c : cases) {
    std::fill(std::begin(engine.variables), std::end(engine.variables), 0);
    auto code = CodeOf(Copy(ToVar(0), Dec(1)), Copy(ToVar(1), Dec(1)), Copy(ToVar(2), Dec(1)));
    engine.maxSteps = c.maxSteps;
    engine.stepLimitOn = c.limitOn;
    SCOPED_TRACE(testing::Message() << "maxSteps " << c.maxSteps << " on " << c.limitOn);
    EXPECT_EQ(Run(*code), c.result);
    EXPECT_EQ(code->lastError, c.result ? kErrNone : kErrStepLimit);
    EXPECT_EQ(code->errorLine, c.errorLine);
    EXPECT_EQ(engine.variables[0] + engine.variables[1] + engine.variables[2], c.variablesSet);
  }
}

TEST_F(InterpreterTest, StepLimitRightAfterAJumpReportsTheLabel) {
  // 0: label, 1: var0 += 1, 2: jump to 0. Steps: label 1, then the
  // addition and the jump alternate (the label is not run again).
  struct Case {
    uint32_t maxSteps;
    int32_t errorLine;
    int32_t count;
  };
  for (const Case& c : {Case{4, 1, 2}, Case{5, 0, 2}, Case{1000000, 1, 500000}}) {
    engine.variables[0] = 0;
    engine.maxSteps = c.maxSteps;
    auto code = CodeOf(Label("L"), Assign(ToVar(0), Var(0), kOpAdd, Dec(1)), JumpTo(0));
    EXPECT_FALSE(Run(*code));
    EXPECT_EQ(code->lastError, kErrStepLimit);
    EXPECT_EQ(code->errorLine, c.errorLine) << c.maxSteps;
    EXPECT_EQ(engine.variables[0], c.count) << c.maxSteps;
  }
}

// Each helper builds a fresh line per call, because CodeOf takes ownership of what it is given.
TEST_F(InterpreterTest, FalseConditionSkipsExactlyOneLineWhateverItIs) {
  const auto isFalse = [] { return Condition(Dec(1), kCmpEq, Dec(2)); };
  const auto isTrue = [] { return Condition(Dec(1), kCmpEq, Dec(1)); };
  const auto mark = [](int var) { return Copy(ToVar(var), Dec(1)); };

  // A false condition skips the next condition, so the line after runs.
  auto chain = CodeOf(isFalse(), isFalse(), mark(0));
  EXPECT_TRUE(Run(*chain));
  EXPECT_EQ(engine.variables[0], 1);
  // Steps counted here are the first condition and mark(0).
  EXPECT_EQ(engine.steps, 2u);  // the skipped line is not counted

  // The false condition skips JumpTo(3), so mark(1) runs and the label ends the code.
  auto skipsJump = CodeOf(isFalse(), JumpTo(3), mark(1), Label("L"));
  EXPECT_TRUE(Run(*skipsJump));
  EXPECT_EQ(engine.variables[1], 1);

  auto trueRuns = CodeOf(isTrue(), mark(2), mark(3));
  EXPECT_TRUE(Run(*trueRuns));
  EXPECT_EQ(engine.variables[2], 1);

  auto falseLast = CodeOf(mark(4), isFalse());
  EXPECT_TRUE(Run(*falseLast));
  // The skip left pending does not reach the next run.
  auto next = CodeOf(mark(5));
  EXPECT_TRUE(Run(*next));
  EXPECT_EQ(engine.variables[5], 1);
}

// errorLine 2 is the End line reached after the return. callDepth is back to 0 because the return
// popped the only call.
TEST_F(InterpreterTest, CallRunsTheSubroutineAndReturnContinuesAfterTheCall) {
  // 0: call sub, 1: var0 = 1, 2: end, 3: label sub, 4: var1 = 5, 5: return
  auto code = CodeOf(CallTo(3, "sub"), Copy(ToVar(0), Dec(1)), End(), Label("sub"),
                     Copy(ToVar(1), Dec(5)), Return());
  EXPECT_FALSE(Run(*code));
  EXPECT_EQ(code->lastError, kErrNone);
  EXPECT_EQ(code->errorLine, 2);
  EXPECT_EQ(engine.variables[0], 1);
  EXPECT_EQ(engine.variables[1], 5);
  EXPECT_EQ(engine.callDepth, 0);
}

// The label is the last line, so the run ends without a return. The call stack keeps one entry,
// which holds the calling line's index 0.
TEST_F(InterpreterTest, CallToALabelOnTheLastLineEndsTheRun) {
  auto code = CodeOf(CallTo(2, "sub"), Copy(ToVar(0), Dec(1)), Label("sub"));
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(engine.variables[0], 0);
  EXPECT_EQ(engine.callDepth, 1);
  EXPECT_EQ(engine.callStack[0], 0);
}

TEST_F(InterpreterTest, ControlFlowErrorsStopAtTheFailingLine) {
  struct Case {
    const char* name;
    std::unique_ptr<CCode> code;
    int32_t error;
    int32_t errorLine;
  };
  Case cases[] = {
      {"return without call", CodeOf(Copy(ToVar(0), Dec(1)), Return()), kErrCannotReturn, 1},
      {"65 nested calls", CodeOf(Label("L"), CallTo(0)), kErrCallNesting, 1},
      {"jump past the end", CodeOf(Label("L"), JumpTo(2)), kErrLabelNotFound, 1},
      {"jump before the start", CodeOf(JumpTo(-2)), kErrLabelNotFound, 0},
      {"call past the end", CodeOf(CallTo(INT_MAX)), kErrLabelNotFound, 0},
  };
  for (Case& c : cases) {
    EXPECT_FALSE(Run(*c.code)) << c.name;
    EXPECT_EQ(c.code->lastError, c.error) << c.name;
    EXPECT_EQ(engine.errorCode, c.error) << c.name;
    EXPECT_EQ(c.code->errorLine, c.errorLine) << c.name;
  }
  // Every run resets the call stack, so only the last case contributes this entry.
  EXPECT_EQ(engine.callDepth, 1);  // the failed call past the end was recorded first
}

// The call runs while var0 <= 64, which covers var0 = 1 to 64. When var0 reaches 65, the condition
// skips the call and the code ends with 64 calls waiting and no error.
TEST_F(InterpreterTest, SixtyFourCallsMayWait) {
  auto code = CodeOf(Label("L"), Assign(ToVar(0), Var(0), kOpAdd, Dec(1)),
                     Condition(Var(0), kCmpLe, Dec(64)), CallTo(0));
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(engine.callDepth, 64);
}

// The previous run leaves depth 1, but the next run starts with an empty stack, so its Return
// fails.
TEST_F(InterpreterTest, EveryRunStartsWithAFreshCursorAndCallStack) {
  auto deep = CodeOf(CallTo(1), Label("L"));
  ASSERT_TRUE(Run(*deep));
  ASSERT_EQ(engine.callDepth, 1);
  auto returns = CodeOf(Return());
  EXPECT_FALSE(Run(*returns));
  EXPECT_EQ(returns->lastError, kErrCannotReturn);
}

// With no run under way, JumpTo returns 0 and sets kErrLabelNotFound.
TEST_F(InterpreterTest, AJumpOutsideARunFindsNoCode) {
  engine.lineIndex = 0;
  EXPECT_EQ(engine.JumpTo(0, false), 0);
  EXPECT_EQ(engine.errorCode, kErrLabelNotFound);
}

// Codes 0 to 12 each have their own text. 13, -1 and INT_MIN all share the text of 13. The string
// starts as "old" to show that the call replaces it, even with the empty text for 0.
TEST(ErrorTextTest, EveryCodeHasItsText) {
  const std::pair<int, const char*> cases[] = {
      {0, ""},
      {1, "エラー: メモリ読み取りに失敗"},
      {2, "エラー: メモリ書き込みに失敗"},
      {3, "エラー: ラベルが見つかりません"},
      {4, "エラー: ラベルが重複しています"},
      {5, "エラー: 限界ステップ数を超えました"},
      {6, "エラー: ファイル読み込みに失敗"},
      {7, "エラー: ファイル保存に失敗"},
      {8, "エラー: リターン出来ません"},
      {9, "エラー: コールのネスト回数がオーバー"},
      {10, "エラー: 式のスタックがオーバー"},
      {11, "エラー: 式がおかしいです"},
      {12, "エラー: 変数のインデックスが無効です"},
      {13, "エラー: 不明なエラー"},
      {-1, "エラー: 不明なエラー"},
      {INT_MIN, "エラー: 不明なエラー"},
  };
  for (const auto& [code, text] : cases) {
    std::string out = "old";
    CCodeEngine::GetErrorText(out, code);
    // The engine's texts are compared after Cp932 conversion of the expected literals.
    EXPECT_EQ(out, Cp932(text)) << code;
  }
}

// One assignment variable 2 = variable 0 op variable 1.
struct ArithmeticCase {
  // Whether variable 0 and variable 1 are taken as signed or unsigned is chosen by isSigned, which
  // maps to kS32 or kU32.
  uint8_t op;
  bool isSigned;
  uint32_t a, b, expected;
};

// Worked values: signed -7/2 is -3 and -7%2 is -1. Unsigned 0xFFFFFFF9/2 is 0x7FFFFFFC and %2 is
// 1. Any division or remainder by 0 leaves operand 1. Signed 0x80000000 / -1 stays 0x80000000 with
// remainder 0. Shift counts wrap at 32: 1<<33 is 2, >>32 leaves the value, and signed >>63 shifts
// by 31 to 0xFFFFFFFF.
const ArithmeticCase kArithmetic[] = {
    {kOpAdd, false, 0x7FFFFFFF, 1, 0x80000000},
    {kOpAdd, true, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE},
    {kOpSub, false, 3, 5, 0xFFFFFFFE},
    {kOpMul, false, 0x10000, 0x10000, 0},
    {kOpMul, true, 0xFFFFFFFD, 7, static_cast<uint32_t>(-21)},
    {kOpDiv, true, static_cast<uint32_t>(-7), 2, static_cast<uint32_t>(-3)},
    {kOpDiv, false, static_cast<uint32_t>(-7), 2, 0x7FFFFFFC},
    {kOpMod, true, static_cast<uint32_t>(-7), 2, static_cast<uint32_t>(-1)},
    {kOpMod, false, static_cast<uint32_t>(-7), 2, 1},
    {kOpDiv, true, 9, 0, 9},
    {kOpDiv, false, 9, 0, 9},
    {kOpMod, true, 9, 0, 9},
    {kOpMod, false, 9, 0, 9},
    {kOpDiv, true, 0x80000000, 0xFFFFFFFF, 0x80000000},
    {kOpMod, true, 0x80000000, 0xFFFFFFFF, 0},
    {kOpDiv, false, 0x80000000, 0xFFFFFFFF, 0},
    {kOpAnd, false, 0xF0F0, 0xFF00, 0xF000},
    {kOpOr, false, 0xF0F0, 0x0F00, 0xFFF0},
    {kOpShl, false, 1, 33, 2},
    {kOpShl, true, 1, 31, 0x80000000},
    {kOpShr, true, static_cast<uint32_t>(-8), 1, static_cast<uint32_t>(-4)},
    {kOpShr, false, static_cast<uint32_t>(-8), 1, 0x7FFFFFFC},
    {kOpShr, false, 0x80000000, 32, 0x80000000},
    {kOpShr, true, 0x80000000, 63, 0xFFFFFFFF},
    {99, false, 5, 6, 5},  // an operator no dialog makes leaves operand 1
};

TEST_F(InterpreterTest, AssignmentArithmetic) {
  for (const ArithmeticCase& c : kArithmetic) {
    engine.variables[0] = static_cast<int32_t>(c.a);
    engine.variables[1] = static_cast<int32_t>(c.b);
    auto code = CodeOf(Assign(ToVar(2), Var(0), c.op, Var(1), c.isSigned ? kS32 : kU32));
    EXPECT_TRUE(Run(*code));
    EXPECT_EQ(static_cast<uint32_t>(engine.variables[2]), c.expected)
        << "op " << int{c.op} << (c.isSigned ? " signed " : " unsigned ") << std::hex << c.a << ", "
        << c.b;
  }
}

TEST_F(InterpreterTest, MemoryOperandsByWidthAndSign) {
  // In memory order the bytes are FF 8F 01 80, so 8 bits read 0xFF and 16 bits read 0x8FFF. As
  // signed values these are -1 and 0x8FFF - 0x10000 = -28673.
  target.PokeValue<uint32_t>(kData, 0x80018FFF);  // bytes FF 8F 01 80
  struct Case {
    Typed typed;
    int32_t expected;
  };
  const Case cases[] = {
      {kU8, 255},
      {kS8, -1},
      {kU16, 0x8FFF},
      {kS16, -28673},
      {kU32, static_cast<int32_t>(0x80018FFF)},
      {kS32, static_cast<int32_t>(0x80018FFF)},
  };
  for (const Case& c : cases) {
    engine.variables[1] = kData;
    // The same read is made at a literal address and through the address held in var1, and both
    // must give the same value.
    auto code = CodeOf(Copy(ToVar(0), Mem(kData), c.typed), Copy(ToVar(2), MemAtVar(1), c.typed));
    EXPECT_TRUE(Run(*code));
    EXPECT_EQ(engine.variables[0], c.expected) << int{c.typed.width} << c.typed.isSigned;
    EXPECT_EQ(engine.variables[2], c.expected) << int{c.typed.width} << c.typed.isSigned;
  }
}

TEST_F(InterpreterTest, MemoryDestinationsWriteTheLowBytesOfTheWidth) {
  target.PokeValue<uint32_t>(kData, 0xAAAAAAAA);
  target.PokeValue<uint32_t>(kData + 8, 0xAAAAAAAA);
  engine.variables[4] = kData + 8;
  // U16 stores only 0x5678 and S8 stores only 0xFE (-2). The surrounding 0xAA bytes show that
  // nothing past the width is written.
  auto code = CodeOf(Copy(ToMem(kData), Hex(0x12345678), kU16), Copy(ToMemAtVar(4), Dec(-2), kS8),
                     Copy(ToVar(5), Hex(0x12345678), kU8));  // variables take all 32 bits
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(target.PeekValue<uint32_t>(kData), 0xAAAA5678u);
  EXPECT_EQ(target.PeekValue<uint32_t>(kData + 8), 0xAAAAAAFEu);
  EXPECT_EQ(engine.variables[5], 0x12345678);
}

// Unsigned reads go through the run's page cache, which writes leave alone;
// signed reads always see the target as it is now.
TEST_F(InterpreterTest, UnsignedReadsKeepThePageCachedBeforeAWriteOfTheRun) {
  // Trace: var0 reads 0x72 and caches the page, then 0x5A is written. Unsigned var1 still gets the
  // cached 0x72, while signed var2 sees 0x5A.
  target.PokeValue<uint8_t>(kData, 0x72);
  auto code = CodeOf(Copy(ToVar(0), Mem(kData), kU8), Copy(ToMem(kData), Hex(0x5A), kU8),
                     Copy(ToVar(1), Mem(kData), kU8), Copy(ToVar(2), Mem(kData), kS8));
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(engine.variables[0], 0x72);
  EXPECT_EQ(engine.variables[1], 0x72);
  EXPECT_EQ(engine.variables[2], 0x5A);
  EXPECT_EQ(target.PeekValue<uint8_t>(kData), 0x5A);
  // The next run starts with an empty cache.
  auto again = CodeOf(Copy(ToVar(3), Mem(kData), kU8));
  EXPECT_TRUE(Run(*again));
  EXPECT_EQ(engine.variables[3], 0x5A);
}

// var0 is set to 77 before each case so the test can show that a failed line stores nothing, not
// even into a variable.
TEST_F(InterpreterTest, MemoryFailuresStopTheLine) {
  struct Case {
    const char* name;
    std::unique_ptr<CCodeLine> line;
    int32_t error;
  };
  Case cases[] = {
      {"unsigned read of a hole", Copy(ToVar(0), Mem(kHole)), kErrMemoryRead},
      {"signed read of a hole", Copy(ToVar(0), Mem(kHole), kS32), kErrMemoryRead},
      {"second operand unreadable", Assign(ToVar(0), Dec(1), kOpAdd, Mem(kHole)), kErrMemoryRead},
      {"condition read", Condition(Mem(kHole), kCmpEq, Dec(0)), kErrMemoryRead},
      {"write to read-only", Copy(ToMem(kReadOnly), Dec(1)), kErrMemoryWrite},
      {"write to a hole through a variable", Copy(ToMemAtVar(9), Dec(1)), kErrMemoryWrite},
  };
  engine.variables[9] = kHole;
  for (Case& c : cases) {
    engine.variables[0] = 77;
    auto code = CodeOf(std::move(c.line));
    EXPECT_FALSE(Run(*code)) << c.name;
    EXPECT_EQ(code->lastError, c.error) << c.name;
    EXPECT_EQ(engine.variables[0], 77) << c.name;
  }
  // After Detach, even a read of mapped kData fails with kErrMemoryRead.
  engine.Detach();
  auto detached = CodeOf(Copy(ToVar(0), Mem(kData)));
  EXPECT_FALSE(Run(*detached));
  EXPECT_EQ(detached->lastError, kErrMemoryRead);
}

// 256 and 1000 are past the last index; -1, -5 and INT_MIN are negative.
TEST_F(InterpreterTest, VariableIndexOutsideTheRangeStopsBeforeTouchingAnything) {
  std::unique_ptr<CCodeLine> lines[] = {
      Copy(ToVar(256), Dec(1)),
      Copy(ToMemAtVar(-1), Dec(1)),
      Copy(ToMem(kData), Var(256)),
      Copy(ToMem(kData), MemAtVar(INT_MIN)),
      Assign(ToMem(kData), Dec(1), kOpAdd, Var(1000)),
      Condition(Var(256), kCmpEq, Dec(0)),
      Condition(Dec(0), kCmpEq, MemAtVar(-5)),
  };
  for (auto& line : lines) {
    const int writesBefore = target.writeCount;
    const int readsBefore = target.readCount;
    auto code = CodeOf(std::move(line));
    EXPECT_FALSE(Run(*code));
    EXPECT_EQ(code->lastError, kErrBadVariableIndex);
    EXPECT_EQ(target.writeCount, writesBefore);
    EXPECT_EQ(target.readCount, readsBefore);
    // A condition with a bad index must not leave a skip pending.
    EXPECT_FALSE(engine.skipNext);
  }
}

// A destination of kind value 3 stores nothing, yet the run still succeeds, with no write to the
// target and no change to var0.
TEST_F(InterpreterTest, ADestinationNoDialogMakesStoresNothing) {
  auto code = CodeOf(Assign({3, 0}, Dec(5), kOpAdd, Dec(0)));
  const int writesBefore = target.writeCount;
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(engine.variables[0], 0);
  EXPECT_EQ(target.writeCount, writesBefore);
}

// -1 read unsigned is 0xFFFFFFFF, so -1 > 1 holds unsigned but not signed, and the reverse holds
// for <. Compare code 6 never holds.
TEST_F(InterpreterTest, ConditionsCompareSignedOrUnsigned) {
  struct Case {
    int32_t a;
    uint8_t compare;
    int32_t b;
    bool isSigned;
    bool holds;
  };
  const Case cases[] = {
      {5, kCmpEq, 5, false, true}, {5, kCmpEq, 6, false, false},  {5, kCmpNe, 6, false, true},
      {5, kCmpNe, 5, true, false}, {-1, kCmpGt, 1, false, true},  {-1, kCmpGt, 1, true, false},
      {-1, kCmpLt, 1, true, true}, {-1, kCmpLt, 1, false, false}, {3, kCmpGe, 3, true, true},
      {2, kCmpGe, 3, true, false}, {3, kCmpLe, 3, false, true},   {4, kCmpLe, 3, false, false},
      {1, 6, 1, false, false},  // a comparison no dialog makes never holds
  };
  for (const Case& c : cases) {
    engine.variables[0] = c.a;
    engine.variables[1] = 0;
    auto code = CodeOf(Condition(Var(0), c.compare, Dec(c.b), {kWidth32, c.isSigned}),
                       Copy(ToVar(1), Dec(1)));
    EXPECT_TRUE(Run(*code));
    EXPECT_EQ(engine.variables[1], c.holds ? 1 : 0)
        << c.a << " cmp " << int{c.compare} << " " << c.b << (c.isSigned ? " signed" : "");
  }
}

// A run carries out assignments and conditions on variables and literals
// by its own route; each must give what the line computes when it executes
// alone.
TEST_F(InterpreterTest, RunsComputeWhatEachLineComputesAlone) {
  // The values cover shift counts 31, 32, 33 and 63 and the INT_MIN and -1 edge. The loops also go
  // one past the last operator and the last comparison.
  const int32_t values[] = {0, 1, 2, 7, -1, -7, 31, 32, 33, 63, INT_MAX, INT_MIN};
  for (const bool isSigned : {false, true}) {
    const Typed typed = isSigned ? kS32 : kU32;
    for (const int32_t a : values) {
      for (const int32_t b : values) {
        for (uint8_t op = kOpAdd; op <= kOpShr + 1; ++op) {
          engine.variables[0] = a;
          auto code = CodeOf(Assign(ToVar(2), Var(0), op, Hex(b), typed));
          ASSERT_TRUE(Run(*code));
          const int32_t ran = engine.variables[2];
          // var2 is cleared so that the value Execute stores alone is the only one compared.
          engine.variables[2] = 0;
          ASSERT_EQ(code->lines[0]->Execute(), 1);
          EXPECT_EQ(ran, engine.variables[2])
              << a << " op " << int{op} << " " << b << " " << isSigned;
        }
        for (uint8_t compare = kCmpEq; compare <= kCmpLt + 1; ++compare) {
          engine.variables[1] = b;
          engine.variables[2] = 0;
          auto code = CodeOf(Condition(Dec(a), compare, Var(1), {kWidth32, isSigned}),
                             Copy(ToVar(2), Dec(1)));
          ASSERT_TRUE(Run(*code));
          // skipNext is cleared first, so after Execute it reflects only this condition. var2 == 1
          // means the run did not skip the mark.
          engine.skipNext = false;
          ASSERT_EQ(code->lines[0]->Execute(), 1);
          EXPECT_EQ(engine.variables[2] == 1, !engine.skipNext)
              << a << " cmp " << int{compare} << " " << b << " " << isSigned;
        }
      }
    }
  }
}

TEST_F(InterpreterTest, ConditionOnAByteOfMemory) {
  target.PokeValue<uint8_t>(kData, 0xFF);
  // Byte 0xFF is -1 as kS8, so it is less than 0, and 255 as kU8, so both marks run.
  auto code = CodeOf(Condition(Mem(kData), kCmpLt, Dec(0), kS8), Copy(ToVar(0), Dec(1)),
                     Condition(Mem(kData), kCmpEq, Dec(255), kU8), Copy(ToVar(1), Dec(1)));
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(engine.variables[0], 1);
  EXPECT_EQ(engine.variables[1], 1);
}

}  // namespace
