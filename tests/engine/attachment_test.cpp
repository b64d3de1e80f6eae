// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's attachment and page cache against the in-memory fake.
#include <gtest/gtest.h>

#include "engine/code_engine.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"

namespace {

// Size of one page of the fake target. The fixture maps three readable pages at 0x400000, and the
// cache tests below pick their addresses relative to that mapping.
constexpr uint32_t kPage = CFakeTarget::kPageSize;
// This is the whole text CheckDedicated shows when the attached name differs from dedicatedExe.
// The tests compare it exactly, so any change to the wording must be made here too.
const char kNotDedicated[] = "専用プロセスでは無いので、コードは実行されません。";

// There are two fake processes: pid 100 "game.exe", which has mapped memory, and pid 200 "other",
// which has none. The engine is built over the fake services and a UI that records every message
// it is asked to show.
class AttachmentTest : public ::testing::Test {
 protected:
  // services and ui are declared before game and engine, so they are already constructed when game
  // is bound and engine is built over them. Reordering the fields would hand unconstructed objects
  // to both.
  AttachmentTest() : game(services.AddProcess(100, "game.exe")) {
    // The extra process gives the foreground test a pid that is not the target. It also means a
    // process list holds more than the one wanted entry.
    services.AddProcess(200, "other");
    game.Map(0x400000, 3 * kPage);
  }

  CFakeProcessServices services;
  CRecordingUiServices ui;
  CFakeTarget& game;
  CCodeEngine engine{services, ui};
};

// delayElapsed is set to 500 first so that Attach's reset to 0 can be seen. Detach clears the
// handle, the executable name and dedicatedMatch, but attachedPid still reads 100 afterwards.
TEST_F(AttachmentTest, AttachRemembersTheTargetAndDetachForgetsIt) {
  engine.delayElapsed = 500;
  ASSERT_TRUE(engine.Attach(100, "GAME.EXE"));
  EXPECT_TRUE(engine.IsTargetAlive());
  EXPECT_EQ(engine.attachedPid, 100u);
  EXPECT_EQ(engine.attachedExe, "GAME.EXE");
  EXPECT_EQ(engine.delayElapsed, 0u);

  // The handle copy is taken before Detach. Reads through it fail afterwards, so Detach closes the
  // shared handle itself rather than just dropping the engine's reference.
  const auto copy = engine.ProcessHandle();
  // Set by hand so that Detach's reset to 0 is visible.
  engine.dedicatedMatch = 1;
  engine.Detach();
  EXPECT_FALSE(engine.ProcessHandle());
  EXPECT_EQ(engine.attachedExe, "");
  EXPECT_EQ(engine.dedicatedMatch, 0);
  EXPECT_EQ(engine.attachedPid, 100u);
  // A copy kept elsewhere is closed with the attachment.
  uint8_t byte;
  EXPECT_FALSE(copy->Read(0x400000, &byte, 1));
}

// A failed Attach to a pid that does not exist (999) does not keep the earlier attachment to pid
// 100: handle, name and liveness are all gone.
TEST_F(AttachmentTest, FailedAttachLeavesTheEngineDetached) {
  ASSERT_TRUE(engine.Attach(100, "GAME.EXE"));
  EXPECT_FALSE(engine.Attach(999, "GONE"));
  EXPECT_FALSE(engine.ProcessHandle());
  EXPECT_EQ(engine.attachedExe, "");
  EXPECT_FALSE(engine.IsTargetAlive());
}

// Only the attach command speaks up, and only about a missing right: a
// process that has ended and the timer's automatic attach stay silent.
TEST_F(AttachmentTest, AChosenProcessWithoutTheRightToItGetsAMessage) {
  // Pid 999 does not exist, so opening fails without any message.
  EXPECT_FALSE(engine.AttachChosenProcess(999, "GONE"));
  EXPECT_TRUE(ui.messages.empty());

  // openDenial makes the fake refuse every open with kDenied. AutoAttach finds the matching name,
  // gets the refusal, returns 0 and still shows nothing.
  services.openDenial = ProcessOpenFailure::kDenied;
  engine.autoAttach = 1;
  engine.dedicatedExe = "GAME.EXE";
  EXPECT_EQ(engine.AutoAttach(), 0);
  EXPECT_TRUE(ui.messages.empty());

  // The same refusal through the attach command produces exactly one message. It carries both the
  // Japanese denial text and the heading of the English help section on granting the right.
  EXPECT_FALSE(engine.AttachChosenProcess(100, "GAME.EXE"));
  EXPECT_FALSE(engine.ProcessHandle());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("権限がありません"), std::string::npos);
  EXPECT_NE(ui.messages[0].find("Giving Tavrel the right to read other programs"),
            std::string::npos);

  // Once the refusal is lifted the same call succeeds, and the message count stays at 1.
  services.openDenial = ProcessOpenFailure::kNone;
  EXPECT_TRUE(engine.AttachChosenProcess(100, "GAME.EXE"));
  EXPECT_EQ(ui.messages.size(), 1u);
}

// A refusal the user can act on names its reason.
TEST_F(AttachmentTest, TheMessageSaysWhyTheProcessWasRefused) {
  // Each case pairs a refusal reason with a phrase its message must contain.
  const struct {
    ProcessOpenFailure failure;
    const char* names;
  } cases[] = {
      {ProcessOpenFailure::kOutOfUsersReach, "ほかのユーザーや root のプロセス、特別な権限"},
      {ProcessOpenFailure::kAttachingSwitchedOff, "管理者がプロセスへのアタッチを禁止しています"},
      {ProcessOpenFailure::kHelperInUserNamespace, "コンテナーやサンドボックス"},
  };
  // Messages are cleared on every pass, so the size check counts only this attach.
  for (const auto& c : cases) {
    ui.messages.clear();
    services.openDenial = c.failure;
    EXPECT_FALSE(engine.AttachChosenProcess(100, "GAME.EXE"));
    ASSERT_EQ(ui.messages.size(), 1u) << c.names;
    EXPECT_NE(ui.messages[0].find(c.names), std::string::npos) << ui.messages[0];
    // For these reasons the phrase asking the user to grant the right must be absent, unlike the
    // kDenied message.
    EXPECT_EQ(ui.messages[0].find("権限を与えてください"), std::string::npos) << c.names;
  }
}

// EndProcess makes the fake report pid 100 as gone. IsTargetAlive asks again on each call instead
// of remembering that Attach succeeded.
TEST_F(AttachmentTest, LivenessEndsWithTheTarget) {
  ASSERT_TRUE(engine.Attach(100, "GAME.EXE"));
  services.EndProcess(100);
  EXPECT_FALSE(engine.IsTargetAlive());
}

// dedicatedExe is compared with the process name after it is upper-cased. "game.exe" therefore
// matches nothing, while "GAME.EXE" attaches to pid 100, keeps the upper-case name and sets
// dedicatedMatch to 1.
TEST_F(AttachmentTest, AutoAttachFindsOnlyUpperCaseDedicatedNames) {
  engine.autoAttach = 1;
  engine.dedicatedExe = "game.exe";
  EXPECT_EQ(engine.AutoAttach(), 0);
  EXPECT_FALSE(engine.ProcessHandle());

  engine.dedicatedExe = "GAME.EXE";
  EXPECT_EQ(engine.AutoAttach(), 1);
  EXPECT_EQ(engine.attachedPid, 100u);
  EXPECT_EQ(engine.attachedExe, "GAME.EXE");
  EXPECT_EQ(engine.dedicatedMatch, 1);
  // Already attached to it: nothing more to do.
  const int listsBefore = services.listCount;
  EXPECT_EQ(engine.AutoAttach(), 0);
  EXPECT_EQ(services.listCount, listsBefore);
}

// Both guards return before any listing: autoAttach still at its default of 0, and an empty
// dedicatedExe. listCount therefore stays 0.
TEST_F(AttachmentTest, AutoAttachDoesNothingWhenSwitchedOffOrWithoutName) {
  engine.dedicatedExe = "GAME.EXE";
  EXPECT_EQ(engine.AutoAttach(), 0);
  engine.autoAttach = 1;
  engine.dedicatedExe = "";
  EXPECT_EQ(engine.AutoAttach(), 0);
  EXPECT_EQ(services.listCount, 0);
}

TEST_F(AttachmentTest, AutoAttachLeavesTwoByteCharactersAlone) {
  // 0x83 0x61 is a katakana whose trail byte is a lower-case 'a'.
  services.AddProcess(300,
                      "\x83\x61"
                      "b.exe");
  engine.autoAttach = 1;
  // The expected name keeps the trail byte 0x61 as it is and upper-cases only "b.exe".
  // Upper-casing byte by byte would turn the trail byte into 0x41, and the match to pid 300 would
  // fail.
  engine.dedicatedExe =
      "\x83\x61"
      "B.EXE";
  EXPECT_EQ(engine.AutoAttach(), 1);
  EXPECT_EQ(engine.attachedPid, 300u);
}

// Code files and the code settings keep at most 259 bytes of the name, so a
// longer name is known by its first 259 bytes, cut between characters.
TEST_F(AttachmentTest, LongNamesAreKnownByTheirFirst259Bytes) {
  // Pid 400's 304-byte name is upper-cased and cut to 259 'L's. Pid 500's name has 258 'k's
  // followed by a multibyte character that would not fit whole into 259 bytes, so its kept name
  // ends after the 258th byte.
  services.AddProcess(400, std::string(300, 'l') + ".exe");
  services.AddProcess(500, std::string(258, 'k') + "\xE3\x81\x82.exe");  // ...あ.exe
  engine.autoAttach = 1;
  engine.dedicatedExe = std::string(259, 'L');
  EXPECT_EQ(engine.AutoAttach(), 1);
  EXPECT_EQ(engine.attachedPid, 400u);

  engine.dedicatedExe = std::string(258, 'K');
  // Detach drops the attachment to pid 400 before AutoAttach searches for the new name.
  engine.Detach();
  EXPECT_EQ(engine.AutoAttach(), 1);
  EXPECT_EQ(engine.attachedPid, 500u);
  // attachedExe holds the cut name, exactly the 258 'K's of dedicatedExe.
  EXPECT_EQ(engine.attachedExe, engine.dedicatedExe);
}

// The comparison is exact, so lower-case "game.exe" against "GAME.EXE" is a mismatch. With true,
// the mismatch shows kNotDedicated once; with false, it sets dedicatedMatch without a message; a
// match shows nothing.
TEST_F(AttachmentTest, CheckDedicatedComparesNamesAndWarnsOncePerCall) {
  engine.dedicatedExe = "game.exe";
  ASSERT_TRUE(engine.Attach(100, "GAME.EXE"));
  engine.CheckDedicated(true);
  EXPECT_EQ(engine.dedicatedMatch, 0);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], kNotDedicated);
  engine.CheckDedicated(false);
  EXPECT_EQ(ui.messages.size(), 1u);

  engine.dedicatedExe = "GAME.EXE";
  engine.CheckDedicated(true);
  EXPECT_EQ(engine.dedicatedMatch, 1);
  EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(AttachmentTest, NoLongerDedicatedWhileTheWarningIsShown) {
  engine.dedicatedExe = "GAME.EXE";
  ASSERT_TRUE(engine.Attach(100, "GAME.EXE"));
  engine.CheckDedicated(true);
  ASSERT_EQ(engine.dedicatedMatch, 1);

  // A newly opened file names another process; timer ticks go on under the box.
  engine.dedicatedExe = "OTHER.EXE";
  int matchUnderTheBox = -1;
  // The hook runs while the message box is up and records dedicatedMatch at that moment. The
  // expected 0 means the flag is cleared before the box is shown, not only after it closes.
  ui.whileMessageShown = [&](const std::string&) { matchUnderTheBox = engine.dedicatedMatch; };
  engine.CheckDedicated(true);
  EXPECT_EQ(matchUnderTheBox, 0);
  EXPECT_EQ(engine.dedicatedMatch, 0);
}

// Without a dedicated name, any foreground process counts as the target, even pid 200. With one,
// only pid 100 counts.
TEST_F(AttachmentTest, ForegroundMattersOnlyWithADedicatedProcess) {
  ASSERT_TRUE(engine.Attach(100, "GAME.EXE"));
  services.foregroundPid = 200;
  EXPECT_TRUE(engine.IsTargetForeground());
  engine.dedicatedExe = "GAME.EXE";
  EXPECT_FALSE(engine.IsTargetForeground());
  services.foregroundPid = 100;
  EXPECT_TRUE(engine.IsTargetForeground());
  services.foregroundPid.reset();  // no display: unknown is not the target
  EXPECT_FALSE(engine.IsTargetForeground());
}

// 0x400010 and 0x400800 lie in the same page, so one target read serves both. 0x401000 starts the
// next page and costs a second read.
TEST_F(AttachmentTest, CachedReadsCostOneTargetReadPerPage) {
  game.PokeValue<uint32_t>(0x400010, 0x11223344);
  game.PokeValue<uint32_t>(0x400800, 0x55667788);
  game.PokeValue<uint32_t>(0x401000, 0x99AABBCC);
  ASSERT_TRUE(engine.Attach(100, "GAME.EXE"));
  uint32_t value = 0;
  ASSERT_TRUE(engine.ReadCached(&value, 0x400010, 4));
  EXPECT_EQ(value, 0x11223344u);
  ASSERT_TRUE(engine.ReadCached(&value, 0x400800, 4));
  EXPECT_EQ(value, 0x55667788u);
  EXPECT_EQ(game.readCount, 1);
  ASSERT_TRUE(engine.ReadCached(&value, 0x401000, 4));
  EXPECT_EQ(value, 0x99AABBCCu);
  EXPECT_EQ(game.readCount, 2);
}

// The four bytes at 0x400FFF run into the next page, yet one read is enough. The cached block
// therefore holds bytes past the page end.
TEST_F(AttachmentTest, CachedReadAtAPagesLastByteTakesTheNextPagesBytes) {
  game.PokeValue<uint32_t>(0x400FFF, 0xDEADBEEF);
  ASSERT_TRUE(engine.Attach(100, "GAME.EXE"));
  uint32_t value = 0;
  ASSERT_TRUE(engine.ReadCached(&value, 0x400FFF, 4));
  EXPECT_EQ(value, 0xDEADBEEFu);
  EXPECT_EQ(game.readCount, 1);
}

// The first read caches page 0x400000 together with the bytes just past it. WriteMemory then
// updates the target but not the cache, so 0x400FFE still reads 0x01020304 without a new read.
// 0x401800 is uncached, so it reads fresh and sees the write.
TEST_F(AttachmentTest, WritesLeaveTheCachedBytesAsTheyWere) {
  game.PokeValue<uint32_t>(0x400FFE, 0x01020304);
  ASSERT_TRUE(engine.Attach(100, "GAME.EXE"));
  uint32_t value = 0;
  ASSERT_TRUE(engine.ReadCached(&value, 0x400000, 4));
  const uint32_t written = 0xCAFEF00D;
  ASSERT_TRUE(engine.WriteMemory(0x400FFE, &written, 4));  // into the 16 bytes past the page
  ASSERT_TRUE(engine.WriteMemory(0x401800, &written, 4));  // beyond what is cached
  ASSERT_TRUE(engine.ReadCached(&value, 0x400FFE, 4));
  EXPECT_EQ(value, 0x01020304u);
  EXPECT_EQ(game.readCount, 1);
  ASSERT_TRUE(engine.ReadCached(&value, 0x401800, 4));
  EXPECT_EQ(value, 0xCAFEF00Du);
  EXPECT_EQ(game.PeekValue<uint32_t>(0x400FFE), 0xCAFEF00Du);
}

// The page at 0x402000 is mapped unreadable. Two bytes ending at 0x401FFF still read, but four
// bytes from 0x401FFE need two bytes from that page, and that read fails. So does a read starting
// inside the page.
TEST_F(AttachmentTest, CachedReadRunningIntoAnUnreadablePageFails) {
  game.Map(0x402000, kPage, /*readable=*/false);
  game.PokeValue<uint16_t>(0x401FFE, 0xBEEF);
  ASSERT_TRUE(engine.Attach(100, "GAME.EXE"));
  uint16_t inside = 0;
  ASSERT_TRUE(engine.ReadCached(&inside, 0x401FFE, 2));
  EXPECT_EQ(inside, 0xBEEF);
  uint32_t across = 0;
  EXPECT_FALSE(engine.ReadCached(&across, 0x401FFE, 4));
  EXPECT_FALSE(engine.ReadCached(&across, 0x402000, 4));
}

}  // namespace
