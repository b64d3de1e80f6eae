// SPDX-License-Identifier: GPL-3.0-or-later
// Running typed-arithmetic lines against an in-memory target, and once
// against a real child process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "engine/code_engine.h"
#include "tests/engine/formula_test_tokens.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/target_process.h"

namespace {

using Tokens = std::vector<FormulaToken>;

// The fixture maps these three regions, so formula sources can spell kData + 0x500 as the literal
// 0x400500. The two pages of kData end exactly at kReadOnly, which puts kReadOnly one page size of
// 0x1000 above kData.
constexpr uint32_t kData = 0x400000;      // two readable, writable pages
constexpr uint32_t kReadOnly = 0x402000;  // one page that refuses writes
constexpr uint32_t kHidden = 0x403000;    // one page that can be neither read nor written

// Uses EXPECT_TRUE, not ASSERT_TRUE, because gtest's ASSERT macros can only be used in functions
// returning void. A failed compile is reported, and whatever tokens were produced are still
// returned.
Tokens CompiledTokens(const std::string& source, bool fold) {
  CFormulaCompiler compiler = DialogCompiler();
  CFormulaLine line;
  line.source = source;
  EXPECT_TRUE(compiler.Compile(line) && compiler.Check(line.tokens))
      << source << ": " << compiler.errorText;
  // Folding runs only on request, so tests can run the same source both folded and unfolded and
  // compare the results.
  if (fold) compiler.Fold(line);
  return line.tokens;
}

// Runs a code of one typed-arithmetic line; returns the code's last error.
int32_t RunLine(CCodeEngine& engine, Tokens tokens, uint8_t width = kWidth32) {
  // Wraps the tokens in a one-line CCode so they go through engine.Run like any other line. The
  // code's lastError is returned rather than Run's bool, so callers can tell the error kinds
  // apart.
  auto line = std::make_unique<CFormulaLine>();
  line->tokens = std::move(tokens);
  line->width = width;
  CCode code;
  code.lines.push_back(std::move(line));
  engine.Run(code);
  return code.lastError;
}

int32_t RunLine(CCodeEngine& engine, const std::string& source, uint8_t width = kWidth32,
                bool fold = true) {
  return RunLine(engine, CompiledTokens(source, fold), width);
}

class FormulaLineTest : public ::testing::Test {
 protected:
  // game is a reference into services, so services must be declared before game. engine takes
  // services and ui, so both must be declared before engine; reordering the members would bind to
  // unconstructed objects. Attach is expected to succeed even though the name differs in case from
  // the registered "game.exe".
  FormulaLineTest() : game(services.AddProcess(100, "game.exe")) {
    game.Map(kData, 2 * CFakeTarget::kPageSize);
    game.Map(kReadOnly, CFakeTarget::kPageSize, true, false);
    game.Map(kHidden, CFakeTarget::kPageSize, false, false);
    EXPECT_TRUE(engine.Attach(100, "GAME.EXE"));
  }

  int32_t RunTokens(Tokens tokens, uint8_t width = kWidth32) {
    return RunLine(engine, std::move(tokens), width);
  }
  int32_t Run(const std::string& source, uint8_t width = kWidth32, bool fold = true) {
    return RunLine(engine, source, width, fold);
  }

  CFakeProcessServices services;
  CRecordingUiServices ui;
  CFakeTarget& game;
  CCodeEngine engine{services, ui};
};

struct VariableCase {
  const char* source;
  std::vector<std::pair<int, int32_t>> expected;  // variable index, value
};

// Each case runs from zeroed variables, once folded and once as compiled,
// so folding can never change what a line does.
TEST_F(FormulaLineTest, ArithmeticOnVariables) {
  // Worked results: 7/0 and 7%0 leave 7. 0-1>1 is 1 because 0xFFFFFFFF > 1 compares unsigned.
  // 1<<33 is 2 and 0-1>>33 is 0x7FFFFFFF, so the shift count wraps at 32 and >> is logical.
  // val[2]++ stores 8 into val[1], so it yields the new value. 5, ++, --, -- ends at 4. 1^2^3 is
  // 0. An unset val[9] reads as 0.
  const VariableCase cases[] = {
      {"val[3]=5;val[3]=val[3]+10;", {{3, 15}}},
      {"val[0]=7/0;val[1]=7%0;", {{0, 7}, {1, 7}}},
      {"val[0]=7/val[9];val[1]=7%val[9];", {{0, 7}, {1, 7}}},
      {"val[0]=0-1>1;", {{0, 1}}},
      {"val[2]=val[1]=4;", {{1, 4}, {2, 4}}},
      {"val[1]=10;val[1]-=3;val[1]*=4;val[1]%=5;", {{1, 3}}},
      {"val[1]=9;val[1]/=val[2];val[3]=9;val[3]%=val[2];", {{1, 9}, {3, 9}}},
      {"val[1]=6;val[1]^=3;val[1]|=8;val[1]&=12;", {{1, 12}}},
      {"val[2]=33;val[1]=1<<val[2];val[3]=0-1>>val[2];", {{1, 2}, {3, 0x7FFFFFFF}}},
      {"val[2]=0x80000000;val[1]=val[2]>>31;", {{1, 1}}},
      {"val[2]=0x80000000;val[3]=0xffffffff;val[1]=val[2]/val[3];val[4]=val[2]%val[3];",
       {{1, 0}, {4, INT32_MIN}}},
      {"val[2]=0x10000;val[1]=val[2]*val[2];val[3]=0x7fffffff;val[3]+=1;",
       {{1, 0}, {3, INT32_MIN}}},
      {"val[1]=!val[2];val[3]=~val[2];val[4]=!3;", {{1, 1}, {2, 0}, {3, -1}, {4, 0}}},
      {"val[1]=5;val[1]++;--val[1];val[1]--;", {{1, 4}}},
      {"val[2]=7;val[1]=val[2]++;", {{1, 8}, {2, 8}}},
      {"val[2]=0xffffffff;val[1]=val[2]<1;val[3]=val[2]>=1;val[4]=val[2]==0-1;",
       {{1, 0}, {3, 1}, {4, 1}}},
      {"val[2]=3;val[1]=val[2]&&0;val[3]=0||val[2];val[4]=val[2]!=3;", {{1, 0}, {3, 1}, {4, 0}}},
      {"val[1]=2;val[val[1]]=9;val[val[1]+1]=val[val[1]]*2;", {{2, 9}, {3, 18}}},
      {"val[1]=1+2*3-(4-1)*2;", {{1, 1}}},
      {"val[1]=1^2^3;val[2]=val[1]|1^3;", {{1, 0}, {2, 2}}},
      {"1,2,3;val[1]=4;", {{1, 4}}},
  };
  // Every case runs twice, once folded and once unfolded, and the expected values are the same
  // both times.
  for (const VariableCase& c : cases) {
    for (bool fold : {true, false}) {
      // Variables are zeroed before each pass, because cases such as val[9] and val[2] read unset
      // variables as 0, and a previous pass would otherwise leak in.
      std::fill(std::begin(engine.variables), std::end(engine.variables), 0);
      ASSERT_EQ(Run(c.source, kWidth32, fold), kErrNone) << c.source << " fold=" << fold;
      for (auto [index, value] : c.expected)
        EXPECT_EQ(engine.variables[index], value)
            << c.source << " fold=" << fold << " val[" << index << "]";
    }
  }
}

// Writing 100 (0x64) over 0xFFFFFFFF shows which bytes each width replaces. The bytes are the low,
// little-endian bytes of the value, and the bytes past the width are left as they were.
TEST_F(FormulaLineTest, MemoryWritesMoveTheLineWidth) {
  const struct {
    uint8_t width;
    uint8_t bytes[4];
  } cases[] = {
      {kWidth8, {0x64, 0xFF, 0xFF, 0xFF}},
      {kWidth16, {0x64, 0x00, 0xFF, 0xFF}},
      {kWidth32, {0x64, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    // The word is refilled each pass so a wider write from the previous case cannot hide bytes
    // that this width should have left alone.
    game.PokeValue<uint32_t>(kData + 0x500, 0xFFFFFFFF);
    ASSERT_EQ(Run("mem[0x400500]=100;", c.width), kErrNone);
    uint8_t written[4];
    game.Peek(kData + 0x500, written, 4);
    EXPECT_EQ(0, std::memcmp(written, c.bytes, 4)) << "width " << int{c.width};
  }
}

// 0xFFFFFFFE is read back as 0xFE at 8 bits and 0xFFFE at 16 bits, with no sign extension. At 32
// bits it reads as -2.
TEST_F(FormulaLineTest, MemoryReadsAreZeroExtendedAndUnreadableMemoryReadsAsZero) {
  game.PokeValue<uint32_t>(kData + 0x10, 0xFFFFFFFE);
  ASSERT_EQ(Run("val[1]=mem[0x400010];", kWidth8), kErrNone);
  EXPECT_EQ(engine.variables[1], 0xFE);
  ASSERT_EQ(Run("val[1]=mem[0x400010];", kWidth16), kErrNone);
  EXPECT_EQ(engine.variables[1], 0xFFFE);
  ASSERT_EQ(Run("val[1]=mem[0x400010];", kWidth32), kErrNone);
  EXPECT_EQ(engine.variables[1], -2);

  // Neither read sets an error: the hidden page and the unmapped address 0x10 both read as 0, so
  // val[2] ends as 0 + 1.
  ASSERT_EQ(Run("val[1]=mem[0x403000];val[2]=mem[0x10]+1;"), kErrNone);
  EXPECT_EQ(engine.variables[1], 0);
  EXPECT_EQ(engine.variables[2], 1);
}

// The line runs twice, so 41 becomes 42 and then 43. The address is restored in val[5] before each
// pass.
TEST_F(FormulaLineTest, AddressesHeldInVariables) {
  game.PokeValue<uint32_t>(kData + 0x20, 41);
  for (bool fold : {true, false}) {
    engine.variables[5] = kData + 0x20;
    ASSERT_EQ(Run("mem[val[5]]=mem[val[5]]+1;mem[val[5]+4]=7;", kWidth32, fold), kErrNone);
  }
  EXPECT_EQ(game.PeekValue<uint32_t>(kData + 0x20), 43u);
  EXPECT_EQ(game.PeekValue<uint32_t>(kData + 0x24), 7u);
}

// Memory reads inside one run come from the page as it was first read.
TEST_F(FormulaLineTest, IncrementsInOneRunReadThePageCachedBeforeTheirWrites) {
  // With width 8, both increments read 0x72 from the page cached at the first read, so each writes
  // 0x73. The next run starts a fresh cache and turns 0x73 into 0x74.
  game.PokeValue<uint32_t>(kData + 0x30, 0x72);
  ASSERT_EQ(Run("mem[0x400030]++;mem[0x400030]++;", kWidth8), kErrNone);
  EXPECT_EQ(game.PeekValue<uint32_t>(kData + 0x30), 0x73u);
  ASSERT_EQ(Run("mem[0x400030]++;"), kErrNone);
  EXPECT_EQ(game.PeekValue<uint32_t>(kData + 0x30), 0x74u);
}

// A value that starts in the last bytes of a page and runs into the next one.
TEST_F(FormulaLineTest, ValuesAcrossAPageBoundary) {
  // Address 0x400ffe runs to 0x401001, crossing from the first page of kData into its second. Both
  // pages are mapped, so neither the write nor the read fails.
  ASSERT_EQ(Run("mem[0x400ffe]=0x12345678;"), kErrNone);
  ASSERT_EQ(Run("val[1]=mem[0x400ffe];"), kErrNone);
  EXPECT_EQ(game.PeekValue<uint32_t>(kData + 0xFFE), 0x12345678u);
  EXPECT_EQ(engine.variables[1], 0x12345678);
}

struct ErrorCase {
  const char* source;
  int32_t error;
};

// Index 256 and above, or a negative index such as 0-1, is a bad variable index. mem[0x403000]++
// reads the hidden page as 0 without error, and only its write fails.
TEST_F(FormulaLineTest, RunTimeErrorsOfCompiledLines) {
  const ErrorCase cases[] = {
      {"5=3;", kErrBadExpression},
      {"val=1;", kErrBadExpression},
      {"1[2]=3;", kErrBadExpression},
      {"val[1]=2)3;", kErrBadExpression},
      {"val[300]=1;", kErrBadVariableIndex},
      {"val[1]=val[256];", kErrBadVariableIndex},
      {"val[1]=0-1;val[val[1]]=1;", kErrBadVariableIndex},
      {"val[1]=256;val[2]=val[val[1]];", kErrBadVariableIndex},
      {"val[1]=mem[val[300]];", kErrBadVariableIndex},
      {"mem[0]=1;", kErrMemoryWrite},
      {"mem[0x402000]=1;", kErrMemoryWrite},
      {"mem[0x403000]++;", kErrMemoryWrite},
      {"mem=1;", kErrMemoryWrite},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(Run(c.source), c.error) << c.source;
}

TEST_F(FormulaLineTest, EarlierStatementsKeepTheirEffectAfterAnError) {
  CCode code;
  for (const char* source : {"val[1]=1;", "val[2]=2;5=3;val[3]=3;", "val[4]=4;"}) {
    auto line = std::make_unique<CFormulaLine>();
    line->tokens = CompiledTokens(source, true);
    code.lines.push_back(std::move(line));
  }
  EXPECT_FALSE(engine.Run(code));
  EXPECT_EQ(code.lastError, kErrBadExpression);
  EXPECT_EQ(code.errorLine, 1);
  EXPECT_EQ(engine.variables[1], 1);
  EXPECT_EQ(engine.variables[2], 2);
  EXPECT_EQ(engine.variables[3], 0);
  EXPECT_EQ(engine.variables[4], 0);
}

// Produces count operands, each followed by a comma, and one statement end. For example, 2 gives
// "1,1,;".
std::string Operands(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "1,";
  return text + ";";
}

// Sixty-three pushed operands fit; the sixty-fourth overflows the expression stack.
TEST_F(FormulaLineTest, AtMost63OperandsStayOnTheStack) {
  EXPECT_EQ(Run(Operands(63)), kErrNone);
  EXPECT_EQ(Run(Operands(64)), kErrExprStackOverflow);
  // A statement end empties the stack.
  EXPECT_EQ(Run(Operands(63) + Operands(63)), kErrNone);
}

// An empty source compiles to no tokens, so nothing is written and no error is raised.
TEST_F(FormulaLineTest, EmptyLineDoesNothing) {
  EXPECT_EQ(Run(""), kErrNone);
  EXPECT_EQ(game.writeCount, 0);
}

// errorCode is preset to a nonzero value so the test can see that a successful Execute, called
// directly rather than through a run, resets it to kErrNone and returns 1.
TEST_F(FormulaLineTest, SuccessfulLineLeavesNoErrorCode) {
  CFormulaLine line;
  line.tokens = CompiledTokens("val[1]=1;", true);
  engine.errorCode = kErrStepLimit;
  EXPECT_EQ(line.Execute(), 1);
  EXPECT_EQ(engine.errorCode, kErrNone);
}

// Token lists as a damaged code file may hold them.
TEST_F(FormulaLineTest, MalformedTokenListsStopWithoutTouchingAnything) {
  // Each list is built by hand, skipping the compiler's checks. Examples are an operator with too
  // few operands, the token kind 200, an unknown operator value, and variable indexes out of
  // range. The last case shows that a list with no statement end still succeeds.
  const struct {
    Tokens tokens;
    int32_t error;
  } cases[] = {
      {{Op("+")}, kErrBadExpression},
      {{Op("++")}, kErrBadExpression},
      {{Num(1), Op("=")}, kErrBadExpression},
      {{Num(1), Num(2), Op("(")}, kErrBadExpression},
      {{Num(1), Num(2), {TK_OPERATOR, 0x7777}}, kErrBadExpression},
      {{Num(1), Num(2), {TK_OPERATOR, kFloorMarker}}, kErrBadExpression},
      {{Num(1), Num(2), Index()}, kErrBadExpression},
      {{{TK_SEPARATOR, ';'}, Op("!")}, kErrBadExpression},
      {{{200, 0}, Num(1), Op("=")}, kErrBadExpression},
      {{Num(1), End(), Op("~")}, kErrBadExpression},
      {{Var(1000), Num(1), Op("=")}, kErrBadVariableIndex},
      {{Var(-1), Op("++")}, kErrBadVariableIndex},
      {{MemVar(256), Num(1), Op("=")}, kErrBadVariableIndex},
      {{Num(0x7FFFFFFF), Op("!")}, kErrNone},  // no statement end: still fine
  };
  // Variables are zeroed before each case so that the check after it catches any partial store.
  // The write count must stay 0 across all cases.
  for (const auto& c : cases) {
    std::fill(std::begin(engine.variables), std::end(engine.variables), 0);
    EXPECT_EQ(RunTokens(c.tokens), c.error) << ::testing::PrintToString(c.tokens);
    EXPECT_EQ(game.writeCount, 0);
    for (int32_t value : engine.variables) ASSERT_EQ(value, 0);
  }
}

TEST(FormulaLineRealTargetTest, WritesIntoARunningChildAndFailsWhereNothingCanBeWritten) {
  CTargetProcess child;
  ASSERT_TRUE(child.Ready());
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CCodeEngine engine(*services, ui);
  ASSERT_TRUE(engine.Attach(child.Pid(), "TEST_TARGET"));
  // Each call builds a one-line code with width 32, folded, and returns its last error.
  auto run = [&engine](const std::string& source) { return RunLine(engine, source); };

  // Address 0 and the child's "hole" cannot be written, so both lines report kErrMemoryWrite.
  EXPECT_EQ(run("mem[0]=1;"), kErrMemoryWrite);
  EXPECT_EQ(run("mem[" + std::to_string(child.Address("hole")) + "]=1;"), kErrMemoryWrite);

  const std::string pattern = std::to_string(child.Address("pattern"));
  // The read happens before the write in the same run, so val[1] gets the pattern's original word.
  // The next run reads back the value that was written.
  EXPECT_EQ(run("val[1]=mem[" + pattern + "];mem[" + pattern + "]=0x12345678;"), kErrNone);
  EXPECT_EQ(run("val[2]=mem[" + pattern + "];"), kErrNone);
  // Assembles the first four pattern bytes little-endian, with byte 0 lowest, to match a 32-bit
  // read.
  const int32_t firstWord = CTargetProcess::PatternByte(0) | CTargetProcess::PatternByte(1) << 8 |
                            CTargetProcess::PatternByte(2) << 16 |
                            CTargetProcess::PatternByte(3) << 24;
  EXPECT_EQ(engine.variables[1], firstWord);
  EXPECT_EQ(engine.variables[2], 0x12345678);
}

// ptr[] and mod[] on a position-independent target with 8-byte pointers:
// addresses beyond 4 GiB and below the base are reached; a chain that leads
// nowhere yet makes its line do nothing, without an error.
class AddressWordsTest : public ::testing::Test {
 protected:
  // Offsets given to Map, modules and PokeValue are relative to kBase. kHigh lies more than 4 GiB
  // above the base.
  static constexpr uint64_t kBase = 0x555500000000;
  static constexpr TargetAddress kHigh = 0x7F0000000000 - kBase;  // a library's data
  AddressWordsTest() : game(services.AddProcess(100, "hero")) {
    game.windowBase = kBase;
    game.pointerWidth = 8;
    game.modules["HERO"] = 0;
    game.modules["LIBGAME.SO"] = kHigh;
    game.Map(0, CFakeTarget::kPageSize);
    game.Map(kHigh, CFakeTarget::kPageSize);
    // Stores an absolute pointer. Since ptr[0x10]+0x24 is expected to land at offset kHigh+0x124,
    // the ptr[] result is taken relative to kBase: (kBase + kHigh + 0x100) - kBase + 0x24.
    game.PokeValue<uint64_t>(0x10, kBase + kHigh + 0x100);  // the module's pointer
    EXPECT_TRUE(engine.Attach(100, "HERO"));
  }
  // Runs the line as its dialog would make it; returns the code's last error.
  int32_t Run(const std::string& source, uint8_t width = kWidth32) {
    // Unlike RunLine, this also keeps the source on the line, as the dialog would.
    auto line = std::make_unique<CFormulaLine>();
    line->source = source;
    line->tokens = CompiledTokens(source, true);
    line->width = width;
    CCode code;
    code.lines.push_back(std::move(line));
    engine.Run(code);
    return code.lastError;
  }

  CFakeProcessServices services;
  CFakeTarget& game;
  CRecordingUiServices ui;
  CCodeEngine engine{services, ui};
};

TEST_F(AddressWordsTest, PointersAndModulesReachTheWholeTarget) {
  // "hero" finds the module registered as "HERO", so the test expects module names to match
  // without regard to case.
  EXPECT_EQ(Run("mem[ptr[mod[\"hero\"]+0x10]+0x24]=999;"), kErrNone);
  EXPECT_EQ(game.PeekValue<int32_t>(kHigh + 0x124), 999);
  EXPECT_EQ(Run("mem[mod[\"libgame.so\"]+0x200]=0x12345678;", kWidth16), kErrNone);
  EXPECT_EQ(game.PeekValue<uint32_t>(kHigh + 0x200), 0x5678u);
  // ptr[0x10]-0x100+0x30 resolves to kHigh+0x30. val[3] reads the 999 written above, so 1000 is
  // stored.
  EXPECT_EQ(Run("val[3]=mem[ptr[0x10]+0x24]; mem[ptr[0x10]-0x100+0x30]=val[3]+1;"), kErrNone);
  EXPECT_EQ(game.PeekValue<int32_t>(kHigh + 0x30), 1000);
  // += reads 999 at kHigh+0x124 and writes 1000 back.
  EXPECT_EQ(Run("mem[ptr[0x10]+0x24]+=1;"), kErrNone);
  EXPECT_EQ(game.PeekValue<int32_t>(kHigh + 0x124), 1000);
}

TEST_F(AddressWordsTest, AChainThatLeadsNowhereDoesNothing) {
  game.PokeValue<int32_t>(kHigh + 0x124, 5);
  const std::string line = "mem[ptr[mod[\"HERO\"]+0x10]+0x24]=999;";
  // With a null pointer at 0x10, the chain resolves to nothing, and the line leaves the target
  // alone without reporting an error.
  game.PokeValue<uint64_t>(0x10, 0);
  EXPECT_EQ(Run(line), kErrNone);
  EXPECT_EQ(Run("mem[ptr[0x5000]+0x24]=999;"), kErrNone);  // unreadable pointer
  game.PokeValue<uint64_t>(0x10, kBase + kHigh + 0x100);
  // Removing the module makes mod["HERO"] resolve to nothing, which is the third way a chain can
  // lead nowhere.
  game.modules.erase("HERO");
  EXPECT_EQ(Run(line), kErrNone);
  // None of the three runs wrote anything, so the 5 poked at the start is still there.
  EXPECT_EQ(game.PeekValue<int32_t>(kHigh + 0x124), 5);
  // A place the chain leads to that cannot be written is a real error.
  EXPECT_EQ(Run("mem[mod[\"LIBGAME.SO\"]+0x2000]=1;"), kErrMemoryWrite);
}

}  // namespace
