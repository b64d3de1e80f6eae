// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's attachment on the Linux process services, against real child
// processes (test_target).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/code_engine.h"
#include "process/linux_process_services.h"
#include "tests/support/line_builders.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/target_process.h"

namespace {

// Counts the reads that reach the target through any handle it opened.
class CCountingHandle : public CProcessHandle {
 public:
  // Wraps another handle and forwards every call to it; only Read bumps the shared counter, so
  // writes, region queries and liveness checks leave the count unchanged.
  CCountingHandle(std::shared_ptr<CProcessHandle> inner, int& reads)
      : inner_(std::move(inner)), reads_(reads) {}
  uint32_t Pid() const override { return inner_->Pid(); }
  uint64_t WindowBase() const override { return inner_->WindowBase(); }
  bool IsAlive() override { return inner_->IsAlive(); }
  bool Read(TargetAddress address, void* dest, size_t length) override {
    ++reads_;
    return inner_->Read(address, dest, length);
  }
  bool Write(TargetAddress address, const void* src, size_t length) override {
    return inner_->Write(address, src, length);
  }
  std::optional<MemoryRegion> QueryRegion(TargetAddress address) override {
    return inner_->QueryRegion(address);
  }
  void Close() override { inner_->Close(); }

 private:
  std::shared_ptr<CProcessHandle> inner_;
  // Refers to the counter owned by the services object, so that object must outlive every handle
  // it opened.
  int& reads_;
};

class CCountingProcessServices : public CLinuxProcessServices {
 public:
  // A failed Linux open comes back as null unchanged, so the engine sees the same failure as it
  // would without counting.
  std::shared_ptr<CProcessHandle> OpenProcess(uint32_t pid) override {
    std::shared_ptr<CProcessHandle> handle = CLinuxProcessServices::OpenProcess(pid);
    if (!handle) return nullptr;
    return std::make_shared<CCountingHandle>(std::move(handle), reads);
  }
  // Total reads over every handle opened so far, not per handle.
  int reads = 0;
};

// Builds the little-endian 32-bit value the target holds at offset: PatternByte(offset) is the low
// byte and PatternByte(offset + 3) the high one, as a 4-byte read returns them.
uint32_t PatternValue(size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i)
    value |= uint32_t{CTargetProcess::PatternByte(offset + i)} << 8 * i;
  return value;
}

// A name no other process has, so that a search by name can only find our child.
std::string UniqueLowerCaseName() {
  return "tavrel_target_" + std::to_string(getpid());
}

// Changes only ASCII a to z and leaves digits and underscores, so "tavrel_target_42" becomes
// "TAVREL_TARGET_42".
std::string UpperCase(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

class AttachmentRealProcessTest : public ::testing::Test {
 protected:
  // Declared before engine, which is built from it, so it is constructed first and destroyed last,
  // after the engine has dropped its handles.
  CCountingProcessServices services;
  CRecordingUiServices ui;
  CCodeEngine engine{services, ui};
};

// Attaching to the running child first shows that a failed attach also drops an earlier, working
// attachment: no handle, no name and no live target remain.
TEST_F(AttachmentRealProcessTest, AttachToVanishedProcessLeavesEngineDetached) {
  CTargetProcess running;
  CTargetProcess gone;
  ASSERT_TRUE(running.Ready() && gone.Ready());
  // gone is reaped before the attach, so its pid no longer names its process.
  ASSERT_TRUE(gone.ExitAndWaitForZombie());
  ASSERT_EQ(gone.Reap(), 0);

  ASSERT_TRUE(engine.Attach(running.Pid(), "TEST_TARGET"));
  EXPECT_FALSE(engine.Attach(gone.Pid(), "TEST_TARGET"));
  EXPECT_FALSE(engine.ProcessHandle());
  EXPECT_EQ(engine.attachedExe, "");
  EXPECT_FALSE(engine.IsTargetAlive());
}

TEST_F(AttachmentRealProcessTest, TargetIsAliveUntilItExits) {
  CTargetProcess target;
  ASSERT_TRUE(target.Ready());
  ASSERT_TRUE(engine.Attach(target.Pid(), "TEST_TARGET"));
  EXPECT_EQ(engine.attachedPid, target.Pid());
  EXPECT_TRUE(engine.IsTargetAlive());

  // A zombie already counts as not alive before it is reaped, and stays so afterwards.
  ASSERT_TRUE(target.ExitAndWaitForZombie());
  EXPECT_FALSE(engine.IsTargetAlive());
  ASSERT_EQ(target.Reap(), 0);
  EXPECT_FALSE(engine.IsTargetAlive());
}

// The first two reads fall in one page of the pattern and cost one target read; the count of 1
// also shows that attaching itself made no read through the handle. A read one page further on
// costs a second.
TEST_F(AttachmentRealProcessTest, PageCacheReadsTheTargetOncePerPage) {
  CTargetProcess target;
  ASSERT_TRUE(target.Ready());
  ASSERT_TRUE(engine.Attach(target.Pid(), "TEST_TARGET"));
  const uint32_t pattern = target.Address("pattern");
  const uint32_t page = engine.pageSize;

  uint32_t first = 0;
  uint16_t second = 0;
  ASSERT_TRUE(engine.ReadCached(&first, pattern + 8, 4));
  ASSERT_TRUE(engine.ReadCached(&second, pattern + 100, 2));
  EXPECT_EQ(first, PatternValue(8));
  // A 2-byte read takes the low half of the little-endian pattern value.
  EXPECT_EQ(second, PatternValue(100) & 0xFFFF);
  EXPECT_EQ(services.reads, 1);

  uint8_t third = 0;
  ASSERT_TRUE(engine.ReadCached(&third, pattern + page + 4, 1));
  EXPECT_EQ(third, CTargetProcess::PatternByte(page + 4));
  EXPECT_EQ(services.reads, 2);
}

// A 4-byte value starting at the page's last byte takes three bytes from the next page, yet the
// count stays 1: those bytes come from the same target read as the page itself.
TEST_F(AttachmentRealProcessTest, ValueAcrossPageEndComesFromOneRead) {
  CTargetProcess target;
  ASSERT_TRUE(target.Ready());
  ASSERT_TRUE(engine.Attach(target.Pid(), "TEST_TARGET"));
  const uint32_t lastByte = target.Address("pattern") + engine.pageSize - 1;

  uint32_t value = 0;
  ASSERT_TRUE(engine.ReadCached(&value, lastByte, 4));
  EXPECT_EQ(value, PatternValue(engine.pageSize - 1));
  EXPECT_EQ(services.reads, 1);
}

// The page before the unreadable hole can be cached only without the bytes
// after it: a value within the page is served, one running into the hole
// fails rather than taking bytes the target does not have.
TEST_F(AttachmentRealProcessTest, PageBeforeAHoleServesOnlyItsOwnBytes) {
  CTargetProcess target;
  ASSERT_TRUE(target.Ready());
  ASSERT_TRUE(engine.Attach(target.Pid(), "TEST_TARGET"));
  // The expected byte is the pattern's byte at offset pageSize minus one, so the hole starts one
  // page after the pattern's start.
  const uint32_t lastByte = target.Address("hole") - 1;

  uint8_t byte = 0;
  ASSERT_TRUE(engine.ReadCached(&byte, lastByte, 1));
  EXPECT_EQ(byte, CTargetProcess::PatternByte(engine.pageSize - 1));
  uint32_t value = 0;
  EXPECT_FALSE(engine.ReadCached(&value, lastByte, 4));
}

// The child runs from a lower-case path while the dedicated name is upper case; AutoAttach finding
// it and setting dedicatedMatch shows the match is made against the upper-cased process name.
TEST_F(AttachmentRealProcessTest, AutoAttachFindsTheDedicatedProcessByUpperCaseName) {
  const std::string name = UniqueLowerCaseName();
  CTargetProcess target("/opt/games/" + name);
  ASSERT_TRUE(target.Ready());
  engine.autoAttach = 1;
  engine.dedicatedExe = UpperCase(name);

  EXPECT_EQ(engine.AutoAttach(), 1);
  EXPECT_EQ(engine.attachedPid, target.Pid());
  EXPECT_EQ(engine.attachedExe, UpperCase(name));
  EXPECT_EQ(engine.dedicatedMatch, 1);
  EXPECT_TRUE(engine.IsTargetAlive());
}

// The same name kept in lower case finds nothing, and even after an attach by hand CheckDedicated
// reports a mismatch and posts exactly one message.
TEST_F(AttachmentRealProcessTest, LowerCaseDedicatedNameNeverMatches) {
  const std::string name = UniqueLowerCaseName();
  CTargetProcess target(name);
  ASSERT_TRUE(target.Ready());
  engine.autoAttach = 1;
  engine.dedicatedExe = name;

  EXPECT_EQ(engine.AutoAttach(), 0);
  EXPECT_FALSE(engine.ProcessHandle());

  // The process selection hands over the upper-cased name.
  ASSERT_TRUE(engine.Attach(target.Pid(), UpperCase(name)));
  engine.CheckDedicated(true);
  EXPECT_EQ(engine.dedicatedMatch, 0);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], "専用プロセスでは無いので、コードは実行されません。");
}

// The attach command with the direct open refused, as Yama's ptrace
// restriction refuses a process that is not Tavrel's child.
class AttachWithoutTheDirectOpenTest : public ::testing::Test {
 protected:
  // Every direct open of a pid's memory file fails with EACCES, leaving the helper at helperPath
  // as the only way in.
  static LinuxMemoryAccess RefusedDirectOpen(const std::string& helperPath) {
    LinuxMemoryAccess access;
    access.openMemFile = [](uint32_t) { return -EACCES; };
    access.helperPath = helperPath;
    return access;
  }

  CTargetProcess target;
  CRecordingUiServices ui;
};

// A second handle from default services reads the pinned value and then overwrites it with 7, so
// the second tick passes only if the code writes again on each run through the helper's
// descriptor.
TEST_F(AttachWithoutTheDirectOpenTest, TheHelpersDescriptorLetsACodePinTheChildsValue) {
  ASSERT_TRUE(target.Ready());
  CLinuxProcessServices services(RefusedDirectOpen(TAVREL_PTRACE_HELPER_PATH));
  CCodeEngine engine{services, ui};
  ASSERT_TRUE(engine.AttachChosenProcess(target.Pid(), "TEST_TARGET"));
  // Success through the helper posts no message.
  EXPECT_TRUE(ui.messages.empty());

  using namespace lines;
  const uint32_t region = target.Address("region");
  auto code = lines::CodeOf(Copy(ToMem(region), Hex(0x5A5A1234)));
  for (int tick = 0; tick < 2; ++tick) {
    ASSERT_TRUE(engine.Run(*code)) << code->lastError;
    uint32_t seen = 0;
    // Default memory access, which is not refused here because the target is this test's own
    // child.
    CLinuxProcessServices direct;
    std::shared_ptr<CProcessHandle> outside = direct.OpenProcess(target.Pid());
    ASSERT_TRUE(outside);
    ASSERT_TRUE(outside->Read(region, &seen, sizeof seen));
    EXPECT_EQ(seen, 0x5A5A1234u);
    const uint32_t changed = 7;
    ASSERT_TRUE(outside->Write(region, &changed, sizeof changed));
  }
}

// One helper path does not exist and /bin/false runs but fails; each attempt leaves no handle and
// posts its own message into the shared ui, hence two messages.
TEST_F(AttachWithoutTheDirectOpenTest, WithoutAWorkingHelperTheUserIsToldWhyAndWhatToDo) {
  ASSERT_TRUE(target.Ready());
  for (const char* helper : {"/nonexistent/tavrel-ptrace-helper", "/bin/false"}) {
    CLinuxProcessServices services(RefusedDirectOpen(helper));
    CCodeEngine engine{services, ui};
    EXPECT_FALSE(engine.AttachChosenProcess(target.Pid(), "TEST_TARGET")) << helper;
    EXPECT_FALSE(engine.ProcessHandle()) << helper;
  }
  ASSERT_EQ(ui.messages.size(), 2u);
  // Only the second message is checked for the pointer to the README; the first is only counted.
  EXPECT_NE(ui.messages[1].find("README"), std::string::npos);
}

// With the target already a zombie the attach fails as before but posts nothing, unlike the live
// target whose helper failed.
TEST_F(AttachWithoutTheDirectOpenTest, ATargetThatHasEndedStaysSilent) {
  ASSERT_TRUE(target.Ready());
  ASSERT_TRUE(target.ExitAndWaitForZombie());
  CLinuxProcessServices services(RefusedDirectOpen(TAVREL_PTRACE_HELPER_PATH));
  CCodeEngine engine{services, ui};
  EXPECT_FALSE(engine.AttachChosenProcess(target.Pid(), "TEST_TARGET"));
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
