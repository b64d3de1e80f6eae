// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux process services against a real child process (test_target),
// whose memory layout is known: pattern pages, a read-only page, a readable
// page followed by a no-access hole, a page that faults although its mapping
// may be read, and a lone two-page mapping. The
// memory cases run on each way to the target's memory: the direct open read
// by process_vm_readv or by pread, and the helper's descriptor, with the
// direct open refused as Yama's ptrace restriction would refuse it.
#include "process/linux_process_services.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/support/target_process.h"

namespace {

constexpr uint64_t k4GiB = uint64_t{1} << 32;

std::vector<uint8_t> Pattern(size_t length) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = CTargetProcess::PatternByte(i);
  return bytes;
}

uint64_t EndOf(const MemoryRegion& region) {
  return uint64_t{region.base} + region.size;
}

enum class Way { kProcessVm, kDirectDescriptor, kHelper };

LinuxMemoryAccess AccessBy(Way way) {
  LinuxMemoryAccess access;
  access.helperPath = TAVREL_PTRACE_HELPER_PATH;
  if (way == Way::kDirectDescriptor) access.directPath = MemoryPath::kDescriptor;
  if (way == Way::kHelper) access.openMemFile = [](uint32_t) { return -EACCES; };
  return access;
}

std::string WayName(const ::testing::TestParamInfo<Way>& info) {
  switch (info.param) {
    case Way::kProcessVm:
      return "ProcessVm";
    case Way::kDirectDescriptor:
      return "DirectDescriptor";
    case Way::kHelper:
      return "Helper";
  }
  return "?";
}

class LinuxProcessServicesTest : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(target.Ready());
    handle = services.OpenProcess(target.Pid());
    ASSERT_TRUE(handle);
    page = services.PageSize();
    ASSERT_EQ(page, target.Address("pagesize"));
  }

  CLinuxProcessServices services{AccessBy(GetParam())};
  CTargetProcess target;
  std::shared_ptr<CProcessHandle> handle;
  uint32_t page = 0;
};

INSTANTIATE_TEST_SUITE_P(Ways, LinuxProcessServicesTest,
                         ::testing::Values(Way::kProcessVm, Way::kDirectDescriptor, Way::kHelper),
                         WayName);

TEST_P(LinuxProcessServicesTest, ReadsThePatternAcrossPages) {
  std::vector<uint8_t> bytes(3 * page);
  ASSERT_TRUE(handle->Read(target.Address("pattern"), bytes.data(), bytes.size()));
  EXPECT_EQ(bytes, Pattern(3 * page));

  // From inside a page to inside another, the pages between read whole.
  std::vector<uint8_t> inside(2 * page + 50);
  ASSERT_TRUE(handle->Read(target.Address("pattern") + 100, inside.data(), inside.size()));
  EXPECT_TRUE(std::equal(inside.begin(), inside.end(), bytes.begin() + 100));

  uint32_t value = 0;
  ASSERT_TRUE(handle->Read(target.Address("region") + page - 2, &value, sizeof value));
  EXPECT_EQ(value, CTargetProcess::PatternByte(page - 2) |
                       CTargetProcess::PatternByte(page - 1) << 8 |
                       CTargetProcess::PatternByte(page) << 16 |
                       uint32_t{CTargetProcess::PatternByte(page + 1)} << 24);
}

// Neither the no-access page nor a page that its mapping calls readable and
// writable but that faults on every access.
TEST_P(LinuxProcessServicesTest, UnreadablePageIsNeitherReadNorWritten) {
  for (const uint32_t unreadable :
       {target.Address("hole"), target.Address("farvalues") + 2 * page}) {
    SCOPED_TRACE(unreadable);
    uint32_t value = 0;
    EXPECT_FALSE(handle->Read(unreadable, &value, sizeof value));
    EXPECT_FALSE(handle->Write(unreadable, &value, sizeof value));
    EXPECT_FALSE(handle->Write(unreadable + page - 1, &value, 1));
  }
}

TEST_P(LinuxProcessServicesTest, AccessRunningIntoTheHoleMovesNothing) {
  const uint32_t lastBytes = target.Address("hole") - 4;
  uint8_t bytes[8] = {};
  EXPECT_FALSE(handle->Read(lastBytes, bytes, sizeof bytes));

  const uint8_t ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_FALSE(handle->Write(lastBytes, ones, sizeof ones));
  uint8_t kept[4] = {};
  ASSERT_TRUE(handle->Read(lastBytes, kept, sizeof kept));
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(kept[i], CTargetProcess::PatternByte(page - 4 + i));
}

TEST_P(LinuxProcessServicesTest, WritesReachReadOnlyAndWritablePages) {
  for (const char* piece : {"readonly", "pattern"}) {
    SCOPED_TRACE(piece);
    const uint32_t address = target.Address(piece) + 100;
    const uint32_t written = 0x12345678;
    ASSERT_TRUE(handle->Write(address, &written, sizeof written));
    uint32_t read = 0;
    ASSERT_TRUE(handle->Read(address, &read, sizeof read));
    EXPECT_EQ(read, written);
  }
}

TEST_P(LinuxProcessServicesTest, RegionsFollowTheMappings) {
  const uint32_t region = target.Address("region");
  const uint32_t hole = target.Address("hole");
  const uint32_t far = target.Address("farvalues");
  const uint32_t readOnly = target.Address("readonly");
  struct Case {
    const char* what;
    uint32_t address;
    uint32_t base;
    uint64_t end;
    bool committed, readable, writable;
  };
  constexpr uint64_t kBeyond4GiB = 0;
  const Case cases[] = {
      {"mapping start", region, region, region + 2 * page, true, true, true},
      {"inside the mapping", region + page + 0x800, region + page, region + 2 * page, true, true,
       true},
      {"no-access page: reserved", hole, hole, hole + page, false, false, false},
      {"page past its file's end", far + 2 * page, far + 2 * page, far + 3 * page, true, true,
       true},
      {"read-only page", readOnly + 5, readOnly, readOnly + page, true, true, false},
      {"gap before the mapping", region - 1, region - page, region, false, false, false},
      // Up to the libraries far above 4 GiB.
      {"gap after the mapping", region + 2 * page, region + 2 * page, kBeyond4GiB, false, false,
       false},
      {"last page below 4 GiB", 0xFFFFFFFF, 0xFFFFF000, kBeyond4GiB, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<MemoryRegion> found = handle->QueryRegion(c.address);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->base, c.base);
    if (c.end == kBeyond4GiB) {
      EXPECT_GT(EndOf(*found), k4GiB);
    } else {
      EXPECT_EQ(EndOf(*found), c.end);
    }
    EXPECT_EQ(found->committed, c.committed);
    EXPECT_EQ(found->readable, c.readable);
    EXPECT_EQ(found->writable, c.writable);
  }
}

TEST_P(LinuxProcessServicesTest, LowMemoryBeforeTheProgramIsFree) {
  for (uint32_t address : {0u, services.LowestApplicationAddress()}) {
    std::optional<MemoryRegion> found = handle->QueryRegion(address);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->committed);
    EXPECT_EQ(found->base, address);
    EXPECT_LE(EndOf(*found), target.Address("readonly"));
  }
}

// A walk steps from region to region by size alone, as the memory search
// does: it must tile the address space without gap or overlap up to its top.
TEST_P(LinuxProcessServicesTest, RegionWalkTilesTheAddressSpace) {
  uint64_t address = 0;
  int committedRegions = 0;
  bool sawRegion = false;
  for (int regions = 0; regions < 100000; ++regions) {
    std::optional<MemoryRegion> found = handle->QueryRegion(address);
    ASSERT_TRUE(found) << std::hex << address;
    ASSERT_EQ(found->base, address);
    ASSERT_GT(found->size, 0u);
    committedRegions += found->committed;
    sawRegion |= found->base == target.Address("region") && found->size == 2 * page;
    address += found->size;
    if (address == 0) break;
  }
  EXPECT_EQ(address, 0u);
  EXPECT_TRUE(sawRegion);
  EXPECT_GE(committedRegions, 5);  // the program's segments, the heap, the fixed mapping
}

TEST(LinuxProcessAcross4GiBTest, MemoryAcrossFourGiBIsReachedWhole) {
  CTargetProcess target({}, {"--across-4g"});
  ASSERT_TRUE(target.Ready());
  CLinuxProcessServices services;
  std::shared_ptr<CProcessHandle> handle = services.OpenProcess(target.Pid());
  ASSERT_TRUE(handle);
  const uint32_t lastPage = target.Address("across4g");

  std::optional<MemoryRegion> found = handle->QueryRegion(lastPage + 10);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->committed);
  EXPECT_EQ(found->base, lastPage);
  EXPECT_EQ(EndOf(*found), k4GiB + 0x1000);

  const uint32_t written = 0x12345678;
  EXPECT_TRUE(handle->Write(0xFFFFFFFE, &written, sizeof written));
  uint32_t value = 0;
  EXPECT_TRUE(handle->Read(0xFFFFFFFE, &value, sizeof value));
  EXPECT_EQ(value, written);
  EXPECT_FALSE(handle->Read(k4GiB + 0x1000 - 2, &value, sizeof value));
}

TEST(LinuxProcessListTest, ShowsTheBaseNameOfArgv0) {
  struct Case {
    const char* argv0;
    const char* listed;
  };
  const Case cases[] = {
      {"", "test_target"},  // the program's full path
      {"C:\\games\\game.exe", "game.exe"},
  };
  CLinuxProcessServices services;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0);
    CTargetProcess target(c.argv0);
    ASSERT_TRUE(target.Ready());
    std::vector<ProcessEntry> processes = services.ListProcesses();
    EXPECT_TRUE(std::is_sorted(processes.begin(), processes.end(),
                               [](const auto& a, const auto& b) { return a.pid < b.pid; }));
    auto entry = std::find_if(processes.begin(), processes.end(),
                              [&](const ProcessEntry& e) { return e.pid == target.Pid(); });
    ASSERT_NE(entry, processes.end());
    EXPECT_EQ(entry->exeName, c.listed);
  }
}

TEST(LinuxProcessLifeTest, HandleSeesTheTargetEnd) {
  CTargetProcess target;
  ASSERT_TRUE(target.Ready());
  CLinuxProcessServices services;
  std::shared_ptr<CProcessHandle> handle = services.OpenProcess(target.Pid());
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->Pid(), target.Pid());
  EXPECT_TRUE(handle->IsAlive());

  ASSERT_TRUE(target.ExitAndWaitForZombie());
  EXPECT_FALSE(handle->IsAlive()) << "a zombie is not running";
  uint8_t byte = 0;
  EXPECT_FALSE(handle->Read(target.Address("pattern"), &byte, 1));
  EXPECT_FALSE(handle->QueryRegion(target.Address("pattern")));
  EXPECT_FALSE(services.OpenProcess(target.Pid())) << "zombie";

  ASSERT_EQ(target.Reap(), 0);
  EXPECT_FALSE(handle->IsAlive());
  EXPECT_FALSE(services.OpenProcess(target.Pid())) << "vanished";
}

TEST(LinuxProcessLifeTest, ClosedHandleFailsEverything) {
  CTargetProcess target;
  ASSERT_TRUE(target.Ready());
  CLinuxProcessServices services;
  std::shared_ptr<CProcessHandle> handle = services.OpenProcess(target.Pid());
  ASSERT_TRUE(handle);
  handle->Close();
  uint8_t byte = 0;
  EXPECT_FALSE(handle->IsAlive());
  EXPECT_FALSE(handle->Read(target.Address("pattern"), &byte, 1));
  EXPECT_FALSE(handle->Write(target.Address("pattern"), &byte, 1));
  EXPECT_FALSE(handle->QueryRegion(target.Address("pattern")));
}

TEST(LinuxProcessOpenTest, NoSuchProcessGivesNoHandle) {
  CLinuxProcessServices services;
  EXPECT_FALSE(services.OpenProcess(0));
  EXPECT_FALSE(services.OpenProcess(0xFFFFFFF0));
  EXPECT_EQ(services.LastOpenFailure(), ProcessOpenFailure::kGone);
}

// With the direct open refused, a target that has ended is gone, not denied,
// whichever helper there is.
TEST(LinuxProcessOpenTest, EndedTargetIsGoneEvenThroughTheHelper) {
  CTargetProcess target;
  ASSERT_TRUE(target.Ready());
  ASSERT_TRUE(target.ExitAndWaitForZombie());
  for (const char* helper : {TAVREL_PTRACE_HELPER_PATH, "/nonexistent/helper"}) {
    LinuxMemoryAccess access = AccessBy(Way::kHelper);
    access.helperPath = helper;
    CLinuxProcessServices services(access);
    EXPECT_FALSE(services.OpenProcess(target.Pid())) << helper;
    EXPECT_EQ(services.LastOpenFailure(), ProcessOpenFailure::kGone) << helper;
  }
}

// A helper that is missing or breaks off leaves a running target denied.
TEST(LinuxProcessOpenTest, RefusedDirectOpenWithoutAWorkingHelperIsDenied) {
  CTargetProcess target;
  ASSERT_TRUE(target.Ready());
  for (const char* helper : {"", "/nonexistent/helper", "/bin/false"}) {
    LinuxMemoryAccess access = AccessBy(Way::kHelper);
    access.helperPath = helper;
    CLinuxProcessServices services(access);
    EXPECT_FALSE(services.OpenProcess(target.Pid())) << helper;
    EXPECT_EQ(services.LastOpenFailure(), ProcessOpenFailure::kDenied) << helper;
  }
}

// The helper refuses a process that holds capabilities the user lacks, and
// the refusal says so: a root process with every capability, asked for as
// root (the helper then serves only root's processes without capabilities).
TEST(LinuxProcessOpenTest, ACapableTargetIsOutOfTheUsersReach) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the target is a root process with capabilities";
  char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
  pid_t sleeper = -1;
  ASSERT_EQ(posix_spawn(&sleeper, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
  CLinuxProcessServices services(AccessBy(Way::kHelper));
  EXPECT_FALSE(services.OpenProcess(static_cast<uint32_t>(sleeper)));
  EXPECT_EQ(services.LastOpenFailure(), ProcessOpenFailure::kOutOfUsersReach);
  kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);
}

TEST(LinuxDesktopTest, WithoutDisplayNothingIsKnownAndNoKeyIsDown) {
  unsetenv("DISPLAY");
  CLinuxProcessServices services;
  EXPECT_FALSE(services.ForegroundProcessId());
  for (int key = 0; key < 256; ++key) EXPECT_FALSE(services.AsyncKeyState(key)) << key;
}

}  // namespace
