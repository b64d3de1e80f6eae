// SPDX-License-Identifier: GPL-3.0-or-later
// Codes run against a real child process through the Linux services.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/code_engine.h"
#include "engine/save_file.h"
#include "process/process_services.h"
#include "tests/support/line_builders.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/target_process.h"

namespace {

using namespace lines;

// child is declared first, so the process exists before SetUp checks it. services and ui are
// declared before engine, which holds them.
class RealProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(child.Ready());
    ASSERT_TRUE(engine.Attach(child.Pid(), "TEST_TARGET"));
    pattern = child.Address("pattern");
    region = child.Address("region");
    hole = child.Address("hole");
    // Each symbol must resolve to a nonzero address; otherwise the test stops before running any
    // code.
    ASSERT_NE(pattern, 0u);
    ASSERT_NE(region, 0u);
    ASSERT_NE(hole, 0u);
  }
  // Runs in the destructor, so the save file is removed even when an ASSERT ended the test early.
  // Nothing is removed if the test never set fileName.
  ~RealProcessTest() override {
    if (!fileName.empty())
      std::filesystem::remove(std::filesystem::path(SaveFolderPath()) / fileName);
  }

  // Builds the little-endian word at offset: i counts down from 3, so byte offset+3 ends in the
  // top eight bits.
  uint32_t PatternWord(uint32_t offset) const {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | CTargetProcess::PatternByte(offset + i);
    return value;
  }

  CTargetProcess child;
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CCodeEngine engine{*services, ui};
  uint32_t pattern = 0, region = 0, hole = 0;
  std::string fileName;
};

TEST_F(RealProcessTest, ReadsWritesSavesAndLoads) {
  fileName = "engine_test_real_process.dat";
  // var0 = pattern word at 4 (through the cache), var1 = signed byte at 18
  // (byte 18 * 7 + 3 = 129, so -127), region word = var0 + 1, then the
  // first 64 pattern bytes go to a file and come back at region + 0x100.
  auto code =
      CodeOf(Copy(ToVar(0), Mem(pattern + 4), kU32), Copy(ToVar(1), Mem(pattern + 18), kS8),
             Assign(ToMem(region), Var(0), kOpAdd, Dec(1)), Copy(ToVar(2), Mem(region), kS32),
             Save(Literal(static_cast<int32_t>(pattern)), Literal(64), fileName),
             Load(Literal(static_cast<int32_t>(region + 0x100)), fileName));
  engine.currentRow = 0;
  ASSERT_TRUE(engine.Run(*code)) << code->lastError << " at " << code->errorLine;

  // Compared as unsigned because the pattern word can have its top bit set.
  EXPECT_EQ(static_cast<uint32_t>(engine.variables[0]), PatternWord(4));
  EXPECT_EQ(engine.variables[1], -127);
  EXPECT_EQ(static_cast<uint32_t>(engine.variables[2]), PatternWord(4) + 1);
  uint8_t back[64];
  // Reads back through the engine's own memory access to confirm that the 64 saved bytes were
  // loaded at region + 0x100.
  ASSERT_TRUE(engine.ReadMemory(region + 0x100, back, sizeof back));
  for (size_t i = 0; i < sizeof back; ++i) {
    EXPECT_EQ(back[i], CTargetProcess::PatternByte(i)) << i;
  }
}

// Unlike a typed-arithmetic line, which reads unreadable memory as 0, a copy line stops with
// kErrMemoryRead here.
TEST_F(RealProcessTest, UnreadableMemoryStopsWithAReadError) {
  auto code = CodeOf(Copy(ToVar(0), Mem(hole), kU8));
  EXPECT_FALSE(engine.Run(*code));
  EXPECT_EQ(code->lastError, kErrMemoryRead);
  auto write = CodeOf(Copy(ToMem(hole), Dec(1)));
  EXPECT_FALSE(engine.Run(*write));
  EXPECT_EQ(write->lastError, kErrMemoryWrite);
}

}  // namespace
