// SPDX-License-Identifier: GPL-3.0-or-later
// 「記憶の上限」 kept between runs: what is written is read back, in whole
// MB; a missing or damaged file gives no limit, so the program keeps its own.
#include "search/snapshot_limit_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/code_engine.h"
#include "search/search_engine.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

TEST(SnapshotLimitFileTest, WhatIsWrittenIsReadBackInWholeMebibytes) {
  CTempFolder folder("snapshot-limit");
  const std::string path = folder.PathOf("config/tavrel/snapshotlimit.dat");  // folders made
  EXPECT_EQ(ReadSnapshotLimitFile(path), std::nullopt);
  ASSERT_TRUE(WriteSnapshotLimitFile(path, 512 * kMiB + 123));
  const std::vector<uint8_t> written = FileBytes(path);
  EXPECT_EQ(std::string(written.begin(), written.end()), "512\n");
  EXPECT_EQ(ReadSnapshotLimitFile(path), 512 * kMiB);
}

TEST(SnapshotLimitFileTest, ADamagedFileGivesNoLimit) {
  CTempFolder folder("snapshot-limit");
  const std::string path = folder.PathOf("snapshotlimit.dat");
  const struct {
    std::string contents;
    std::optional<uint64_t> limit;
  } cases[] = {
      {"64", 64 * kMiB},
      {"64\r\n", 64 * kMiB},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"0\n", std::nullopt},
      {"-8\n", std::nullopt},
      {"8 MB\n", std::nullopt},
      {"8\n9\n", std::nullopt},
      {"0x10\n", std::nullopt},
      {"1234567890\n", std::nullopt},
      {std::string("8\0", 2), std::nullopt},
      {std::string(4096, '9'), std::nullopt},
  };
  for (const auto& c : cases) {
    WriteFileBytes(path, {c.contents.begin(), c.contents.end()});
    EXPECT_EQ(ReadSnapshotLimitFile(path), c.limit) << c.contents.substr(0, 16);
  }
}

// A run starts with the limit the last one changed to; a run that leaves
// the limit as it found it writes nothing.
TEST(SnapshotLimitFileTest, ARunKeepsTheLimitItChangedForTheNext) {
  CTempFolder folder("snapshot-limit");
  const std::string path = folder.PathOf("snapshotlimit.dat");
  CFakeProcessServices services;
  CRecordingUiServices ui;
  {
    CCodeEngine engine{services, ui};
    CSnapshotLimitMemory memory(engine.search, path);
    EXPECT_EQ(engine.search.SnapshotLimit(), CSearchEngine::kDefaultSnapshotLimit);
  }
  EXPECT_TRUE(FileBytes(path).empty());  // nothing was changed: no file
  {
    CCodeEngine engine{services, ui};
    CSnapshotLimitMemory memory(engine.search, path);
    engine.search.SetSnapshotLimit(64 * kMiB);
  }
  CCodeEngine engine{services, ui};
  CSnapshotLimitMemory memory(engine.search, path);
  EXPECT_EQ(engine.search.SnapshotLimit(), 64 * kMiB);
}

}  // namespace
