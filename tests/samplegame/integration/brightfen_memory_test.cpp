// SPDX-License-Identifier: GPL-3.0-or-later
// Tavrel's process services reaching a running Brightfen from outside: find
// its game record by scanning its writable memory, pin HP and watch the game
// go on.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "process/process_services.h"
#include "tests/support/brightfen_process.h"
#include "tests/support/checked_read.h"

namespace {

using namespace std::chrono_literals;

// The record's one address, once the started program has come up far enough
// to be scanned.
std::optional<uint32_t> FindTheRecord(CProcessServices& services, CProcessHandle& target) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<uint32_t> hits = FindInitialBrightfenRecords(services, target);
    if (hits.size() == 1) return hits.front();
    EXPECT_LE(hits.size(), 1u) << "the initial record pattern is not unique";
    if (hits.size() > 1) return std::nullopt;
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

class BrightfenMemoryTest : public testing::Test {
 protected:
  std::unique_ptr<CProcessServices> services_ = CreateSystemProcessServices();
};

TEST_F(BrightfenMemoryTest, HpPinnedAtZeroStaysZeroWhileExperienceMovesOn) {
  CBrightfenProcess game(BRIGHTFEN_PATH);
  ASSERT_NE(game.Pid(), 0u);
  std::shared_ptr<CProcessHandle> target = services_->OpenProcess(game.Pid());
  ASSERT_TRUE(target);
  const std::optional<uint32_t> record = FindTheRecord(*services_, *target);
  ASSERT_TRUE(record);

  const int32_t zero = 0;
  ASSERT_TRUE(target->Write(*record + kBrightfenHpOffset, &zero, sizeof zero));
  const int32_t experience = ReadCheckedInt32(*target, *record + kBrightfenExperienceOffset);

  // Three ticks are a second and a half; give a loaded machine more.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (ReadCheckedInt32(*target, *record + kBrightfenExperienceOffset) < experience + 3 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_GE(ReadCheckedInt32(*target, *record + kBrightfenExperienceOffset), experience + 3);
  EXPECT_EQ(ReadCheckedInt32(*target, *record + kBrightfenHpOffset), 0);
  EXPECT_TRUE(target->IsAlive());
}

TEST_F(BrightfenMemoryTest, RecordIsAtTheSameAddressAfterARestart) {
  std::optional<uint32_t> addresses[2];
  for (std::optional<uint32_t>& address : addresses) {
    CBrightfenProcess game(BRIGHTFEN_PATH);
    ASSERT_NE(game.Pid(), 0u);
    std::shared_ptr<CProcessHandle> target = services_->OpenProcess(game.Pid());
    ASSERT_TRUE(target);
    address = FindTheRecord(*services_, *target);
    ASSERT_TRUE(address);
  }
  EXPECT_EQ(addresses[0], addresses[1]);
}

}  // namespace
