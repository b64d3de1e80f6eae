#include "platform/program_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable) {
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(ProgramFolder(), exe.parent_path().string());
  ASSERT_TRUE(EnterProgramFolder());
  EXPECT_EQ(std::filesystem::current_path(), exe.parent_path());
}
