// Tavrel's process services reaching a running Brightfen from outside: find
// its game record by scanning its writable memory, pin HP and watch the game
// go on.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process/process_services.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kAddressLimit = 1ull << 32;
constexpr uint32_t kHpOffset = 4;
constexpr uint32_t kExperienceOffset = 36;

// The record as it starts: level 5, HP 500, MP 100, max HP 500, max MP 100,
// power 20, defence 15, coordinates 30 and 25, experience 0. HP and
// experience move on every tick and the two bytes after the level are
// padding, so those are not compared.
constexpr size_t kRecordSize = 40;
constexpr std::array<int, kRecordSize> kInitialRecordPattern = {
    5,  0, -1, -1, -1, -1, -1, -1, 100, 0, 0, 0, 0xF4, 1, 0, 0, 100, 0,  0,  0,
    20, 0, 0,  0,  15, 0,  0,  0,  30,  0, 0, 0, 25,   0, 0, 0, -1,  -1, -1, -1,
};

bool MatchesInitialRecord(const unsigned char* bytes) {
  for (size_t i = 0; i < kRecordSize; ++i) {
    if (kInitialRecordPattern[i] >= 0 && bytes[i] != kInitialRecordPattern[i]) return false;
  }
  return true;
}

// Brightfen started on the offscreen platform, ended when the test ends.
class CBrightfenProcess {
 public:
  CBrightfenProcess() {
    std::vector<std::string> variables = {"QT_QPA_PLATFORM=offscreen"};
    for (char** variable = environ; *variable; ++variable) {
      if (std::strncmp(*variable, "QT_QPA_PLATFORM=", 16) != 0) variables.emplace_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string path = BRIGHTFEN_PATH;
    char* argv[] = {path.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = 0;
  }
  ~CBrightfenProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  CBrightfenProcess(const CBrightfenProcess&) = delete;
  CBrightfenProcess& operator=(const CBrightfenProcess&) = delete;

  uint32_t Pid() const { return static_cast<uint32_t>(pid_); }

 private:
  pid_t pid_ = 0;
};

// The addresses in one writable region where the initial record pattern
// starts, read a chunk at a time; a chunk that cannot be read is skipped.
void ScanRegion(CProcessHandle& target, const MemoryRegion& region, std::vector<uint32_t>& hits) {
  constexpr uint64_t kChunk = 1 << 20;
  std::vector<unsigned char> buffer(kChunk + kRecordSize);
  const uint64_t end = uint64_t{region.base} + region.size;
  for (uint64_t start = region.base; start + kRecordSize <= end; start += kChunk) {
    const uint64_t length = std::min<uint64_t>(kChunk + kRecordSize - 1, end - start);
    if (!target.Read(static_cast<uint32_t>(start), buffer.data(), length)) continue;
    for (uint64_t i = 0; i + kRecordSize <= length && i < kChunk; i += 4) {
      if (MatchesInitialRecord(&buffer[i])) hits.push_back(static_cast<uint32_t>(start + i));
    }
  }
}

std::vector<uint32_t> FindInitialRecords(CProcessServices& services, CProcessHandle& target) {
  std::vector<uint32_t> hits;
  uint64_t address = services.LowestApplicationAddress();
  while (address < kAddressLimit) {
    const std::optional<MemoryRegion> region = target.QueryRegion(static_cast<uint32_t>(address));
    if (!region || region->size == 0) break;
    if (region->committed && region->readable && region->writable)
      ScanRegion(target, *region, hits);
    address = uint64_t{region->base} + region->size;
  }
  return hits;
}

// The record's one address, once the started program has come up far enough
// to be scanned.
std::optional<uint32_t> FindTheRecord(CProcessServices& services, CProcessHandle& target) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<uint32_t> hits = FindInitialRecords(services, target);
    if (hits.size() == 1) return hits.front();
    EXPECT_LE(hits.size(), 1u) << "the initial record pattern is not unique";
    if (hits.size() > 1) return std::nullopt;
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

int32_t ReadInt32(CProcessHandle& target, uint32_t address) {
  int32_t value = -1;
  EXPECT_TRUE(target.Read(address, &value, sizeof value));
  return value;
}

class BrightfenMemoryTest : public testing::Test {
 protected:
  std::unique_ptr<CProcessServices> services_ = CreateSystemProcessServices();
};

TEST_F(BrightfenMemoryTest, HpPinnedAtZeroStaysZeroWhileExperienceMovesOn) {
  CBrightfenProcess game;
  ASSERT_NE(game.Pid(), 0u);
  std::shared_ptr<CProcessHandle> target = services_->OpenProcess(game.Pid());
  ASSERT_TRUE(target);
  const std::optional<uint32_t> record = FindTheRecord(*services_, *target);
  ASSERT_TRUE(record);

  const int32_t zero = 0;
  ASSERT_TRUE(target->Write(*record + kHpOffset, &zero, sizeof zero));
  const int32_t experience = ReadInt32(*target, *record + kExperienceOffset);

  // Three ticks are a second and a half; give a loaded machine more.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (ReadInt32(*target, *record + kExperienceOffset) < experience + 3 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_GE(ReadInt32(*target, *record + kExperienceOffset), experience + 3);
  EXPECT_EQ(ReadInt32(*target, *record + kHpOffset), 0);
  EXPECT_TRUE(target->IsAlive());
}

TEST_F(BrightfenMemoryTest, RecordIsAtTheSameAddressAfterARestart) {
  std::optional<uint32_t> addresses[2];
  for (std::optional<uint32_t>& address : addresses) {
    CBrightfenProcess game;
    ASSERT_NE(game.Pid(), 0u);
    std::shared_ptr<CProcessHandle> target = services_->OpenProcess(game.Pid());
    ASSERT_TRUE(target);
    address = FindTheRecord(*services_, *target);
    ASSERT_TRUE(address);
  }
  EXPECT_EQ(addresses[0], addresses[1]);
}

}  // namespace
