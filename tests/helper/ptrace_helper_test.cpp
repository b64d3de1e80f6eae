// tavrel-ptrace-helper from the outside: its request reader, the real
// executable fed with garbage, and, as root, a copy of it that carries
// cap_sys_ptrace as a file capability, asked by an ordinary user (uid 65534)
// for the memory of that user's process, another user's, root's, a
// non-dumpable one and one that has ended.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "helper/helper_protocol.h"
#include "helper/memory_opener.h"
#include "helper/request_reader.h"
#include "tests/support/temp_folder.h"

namespace {

using ptrace_helper::Answer;
using ptrace_helper::Reason;
using ptrace_helper::Request;

constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 65533;
constexpr uint64_t kMarker = 0x54415652454c2131;  // what every process forked from the test holds
constexpr uint64_t kWritten = 0x0123456789abcdef;

// The same address in every child forked from the test.
volatile uint64_t gMarker = kMarker;

// A conversation with a helper started as the current user, its socket as
// standard input (or /dev/null, when not).
class CHelperConversation {
 public:
  explicit CHelperConversation(const std::string& path, bool socketAsInput = true) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) return;
    socket_ = sockets[0];
    const int input = socketAsInput ? sockets[1] : open("/dev/null", O_RDONLY | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    char* argv[] = {const_cast<char*>(ptrace_helper::kExecutableName), nullptr};
    char* noEnvironment[] = {nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, noEnvironment) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    if (!socketAsInput) close(input);
  }
  ~CHelperConversation() {
    CloseSocket();
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t Pid() const { return pid_; }
  bool Send(const void* bytes, size_t length) {
    return send(socket_, bytes, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
  }
  bool SendPid(uint32_t pid) {
    Request request;
    request.pid = pid;
    return Send(&request, sizeof request);
  }
  // The answer, and in fd the descriptor that came with it (-1 when none did).
  std::optional<Answer> Receive(int& fd) {
    fd = -1;
    Answer answer;
    iovec payload{&answer, sizeof answer};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &payload;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (recvmsg(socket_, &message, MSG_CMSG_CLOEXEC) != static_cast<ssize_t>(sizeof answer)) {
      return std::nullopt;
    }
    if (cmsghdr* header = CMSG_FIRSTHDR(&message); header && header->cmsg_type == SCM_RIGHTS) {
      std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    }
    return answer;
  }
  std::optional<Reason> ReasonFor(const void* bytes, size_t length) {
    int fd = -1;
    if (!Send(bytes, length)) return std::nullopt;
    std::optional<Answer> answer = Receive(fd);
    if (fd >= 0) close(fd);
    if (!answer) return std::nullopt;
    return answer->reason;
  }
  void CloseSocket() {
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
  }
  // Its exit code, or -1 when a signal ended it.
  int WaitForExit() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int socket_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// The effective and permitted sets of a process, from its status file.
struct CapabilitySets {
  uint64_t effective = ~uint64_t{0};
  uint64_t permitted = ~uint64_t{0};
};

CapabilitySets CapabilitiesOf(pid_t pid) {
  CapabilitySets sets;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("CapEff:", 0) == 0) sets.effective = std::stoull(line.substr(7), nullptr, 16);
    if (line.rfind("CapPrm:", 0) == 0) sets.permitted = std::stoull(line.substr(7), nullptr, 16);
  }
  return sets;
}

bool BecomeUser(uid_t uid) {
  return setgroups(0, nullptr) == 0 && setresgid(uid, uid, uid) == 0 &&
         setresuid(uid, uid, uid) == 0;
}

// Runs body in a forked child and returns what it wrote back; nullopt when
// the child died first.
template <typename Result>
std::optional<Result> InChild(const std::function<Result()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return std::nullopt;
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    Result result = body();
    ssize_t ignored = write(pipeFds[1], &result, sizeof result);
    (void)ignored;
    _exit(0);
  }
  close(pipeFds[1]);
  Result result;
  const bool complete = read(pipeFds[0], &result, sizeof result) == sizeof result;
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  if (!complete) return std::nullopt;
  return result;
}

// A process forked from the test that waits to be killed, running as uid
// and dumpable or not.
class CSleeper {
 public:
  CSleeper(uid_t uid, bool dumpable) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // Changing user ids makes a process non-dumpable; it is set back after.
      if (uid != 0 && !BecomeUser(uid)) _exit(1);
      prctl(PR_SET_DUMPABLE, dumpable ? 1 : 0);
      ssize_t ignored = write(ready[1], "r", 1);
      (void)ignored;
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    ready_ = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ~CSleeper() { End(); }
  bool Ready() const { return ready_; }
  uint32_t Pid() const { return static_cast<uint32_t>(pid_); }
  // Kills and reaps it, so that its id is free.
  void End() {
    if (pid_ <= 0 || ended_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    ended_ = true;
  }
  // Its marker as root reads it through its mem file.
  uint64_t Marker() const {
    uint64_t value = 0;
    int fd = open(("/proc/" + std::to_string(pid_) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const auto address = static_cast<off_t>(reinterpret_cast<uintptr_t>(&gMarker));
    if (pread(fd, &value, sizeof value, address) != sizeof value) value = 0;
    close(fd);
    return value;
  }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  bool ended_ = false;
};

TEST(HelperRequestReaderTest, OnlyOneWellFormedRequestIsAccepted) {
  struct Case {
    const char* what;
    uint32_t magic;
    uint32_t pid;
    size_t length;  // the datagram's length
    bool accepted;
  };
  const Case cases[] = {
      {"well formed", ptrace_helper::kMagic, 1234, sizeof(Request), true},
      {"largest pid", ptrace_helper::kMagic, INT_MAX, sizeof(Request), true},
      {"short", ptrace_helper::kMagic, 1234, sizeof(Request) - 1, false},
      {"long", ptrace_helper::kMagic, 1234, sizeof(Request) + 1, false},
      {"far too long", ptrace_helper::kMagic, 1234, 1 << 20, false},
      {"empty", ptrace_helper::kMagic, 1234, 0, false},
      {"wrong magic", ptrace_helper::kMagic ^ 1, 1234, sizeof(Request), false},
      {"pid 0", ptrace_helper::kMagic, 0, sizeof(Request), false},
      {"pid above INT_MAX", ptrace_helper::kMagic, uint32_t{INT_MAX} + 1, sizeof(Request), false},
  };
  for (const Case& c : cases) {
    const Request request{c.magic, c.pid};
    const size_t available = std::min(c.length, sizeof request);
    ptrace_helper::ParsedRequest parsed =
        ptrace_helper::ParseRequest(&request, available, c.length);
    EXPECT_EQ(parsed.verdict, c.accepted ? Reason::kGranted : Reason::kBadRequest) << c.what;
    EXPECT_EQ(parsed.pid, c.accepted ? c.pid : 0u) << c.what;
  }
}

TEST(HelperGarbageTest, GarbageIsRefusedAndAClosedSocketEndsTheHelperCleanly) {
  CHelperConversation helper(TAVREL_PTRACE_HELPER_PATH);
  ASSERT_GT(helper.Pid(), 0);
  const Request good;
  Request wrongMagic;
  wrongMagic.magic = 0xdeadbeef;
  wrongMagic.pid = static_cast<uint32_t>(getpid());
  const Request noPid;  // pid 0
  const std::vector<char> huge(70000, '\x7f');
  EXPECT_EQ(helper.ReasonFor(&good, sizeof good - 1), Reason::kBadRequest);
  EXPECT_EQ(helper.ReasonFor(&wrongMagic, sizeof wrongMagic), Reason::kBadRequest);
  EXPECT_EQ(helper.ReasonFor(&noPid, sizeof noPid), Reason::kBadRequest);
  EXPECT_EQ(helper.ReasonFor(huge.data(), sizeof good + 1), Reason::kBadRequest);
  EXPECT_EQ(helper.ReasonFor(huge.data(), huge.size()), Reason::kBadRequest);
  helper.CloseSocket();
  EXPECT_EQ(helper.WaitForExit(), 0);
}

TEST(HelperGarbageTest, WithoutASocketTheHelperEndsWithAnError) {
  CHelperConversation helper(TAVREL_PTRACE_HELPER_PATH, false);
  ASSERT_GT(helper.Pid(), 0);
  EXPECT_EQ(helper.WaitForExit(), 1);
}

// What an ordinary user's conversation with the capable helper came to.
struct Outcome {
  bool answered = false;
  Reason reason = Reason::kBadRequest;
  int32_t error = 0;
  bool gotFd = false;
  uint64_t read = 0;   // the target's marker, read through the descriptor
  bool wrote = false;  // kWritten went through the descriptor
  CapabilitySets helperAfterOpen;
  Reason secondRequest = Reason::kGranted;
};

class CapableHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "needs root: the test gives a copy of the helper cap_sys_ptrace with setcap "
                      "and asks it as uid 65534";
    }
    // An ordinary user must reach the copy: the folder is opened to all.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    std::filesystem::copy_file(TAVREL_PTRACE_HELPER_PATH, helper);
    ASSERT_EQ(chmod(helper.c_str(), 0755), 0);
    const std::string setcap = "setcap cap_sys_ptrace=ep '" + helper + "'";
    if (std::system(setcap.c_str()) != 0) GTEST_SKIP() << "setcap failed: " << setcap;
  }

  // Asks the capable helper for pid's memory as uid 65534, and goes on
  // through the descriptor it gets.
  Outcome AskAsNobody(uint32_t pid) {
    std::optional<Outcome> outcome = InChild<Outcome>([&] {
      Outcome result;
      if (!BecomeUser(kNobody)) return result;
      CHelperConversation conversation(helper);
      int fd = -1;
      std::optional<Answer> answer;
      if (conversation.SendPid(pid)) answer = conversation.Receive(fd);
      if (!answer) return result;
      result.answered = true;
      result.reason = answer->reason;
      result.error = answer->error;
      result.gotFd = fd >= 0;
      result.helperAfterOpen = CapabilitiesOf(conversation.Pid());
      const auto address = static_cast<off_t>(reinterpret_cast<uintptr_t>(&gMarker));
      if (fd >= 0) {
        if (pread(fd, &result.read, sizeof result.read, address) != sizeof result.read) {
          result.read = 0;
        }
        result.wrote = pwrite(fd, &kWritten, sizeof kWritten, address) == sizeof kWritten;
        close(fd);
      }
      int secondFd = -1;
      std::optional<Answer> second;
      if (conversation.SendPid(pid)) second = conversation.Receive(secondFd);
      if (secondFd >= 0) close(secondFd);
      if (second) result.secondRequest = second->reason;
      return result;
    });
    return outcome.value_or(Outcome{});
  }

  CTempFolder folder{"tavrel_helper_test"};
  std::string helper = folder.PathOf(ptrace_helper::kExecutableName);
};

TEST_F(CapableHelperTest, TheUsersOwnProcessIsOpenedForReadingAndWriting) {
  CSleeper target(kNobody, true);
  ASSERT_TRUE(target.Ready());
  const Outcome outcome = AskAsNobody(target.Pid());
  ASSERT_TRUE(outcome.answered);
  EXPECT_EQ(outcome.reason, Reason::kGranted);
  ASSERT_TRUE(outcome.gotFd);
  EXPECT_EQ(outcome.read, kMarker);
  EXPECT_TRUE(outcome.wrote);
  EXPECT_EQ(target.Marker(), kWritten);
  // Right after the open the helper holds nothing, and it opens no more.
  EXPECT_EQ(outcome.helperAfterOpen.effective, 0u);
  EXPECT_EQ(outcome.helperAfterOpen.permitted, 0u);
  EXPECT_EQ(outcome.secondRequest, Reason::kNoPrivilege);
}

TEST_F(CapableHelperTest, ProcessesOutOfTheUsersReachAreRefused) {
  struct Case {
    const char* what;
    uid_t uid;
    bool dumpable;
  };
  for (const Case& c : {Case{"another user's", kOtherUser, true}, Case{"root's", 0, true},
                        Case{"the user's non-dumpable", kNobody, false}}) {
    CSleeper target(c.uid, c.dumpable);
    ASSERT_TRUE(target.Ready()) << c.what;
    const Outcome outcome = AskAsNobody(target.Pid());
    ASSERT_TRUE(outcome.answered) << c.what;
    EXPECT_EQ(outcome.reason, Reason::kNotOwner) << c.what;
    EXPECT_FALSE(outcome.gotFd) << c.what;
    EXPECT_EQ(target.Marker(), kMarker) << c.what;
  }
}

TEST_F(CapableHelperTest, AnEndedProcessIsNotOpened) {
  CSleeper target(kNobody, true);
  ASSERT_TRUE(target.Ready());
  target.End();
  const Outcome outcome = AskAsNobody(target.Pid());
  ASSERT_TRUE(outcome.answered);
  EXPECT_EQ(outcome.reason, Reason::kNoProcess);
  EXPECT_FALSE(outcome.gotFd);
}

// The helper's open, run in a child of the test (it drops every capability
// of the process it runs in), with the target killed between the owner check
// and the open and its id given to a new process of the same user.
struct ReuseOutcome {
  bool reused = false;
  Reason reason = Reason::kGranted;
  bool gotFd = true;
};

ReuseOutcome OpenWhileTheIdIsReused() {
  ReuseOutcome outcome;
  CSleeper target(0, true);
  if (!target.Ready()) return outcome;
  const uint32_t pid = target.Pid();
  std::optional<CSleeper> successor;
  ptrace_helper::OpenedMemory memory = ptrace_helper::OpenMemoryOfOwnProcess(pid, [&] {
    target.End();
    // The kernel hands out the id after ns_last_pid; other processes may
    // take it first, so it is tried a few times.
    for (int attempt = 0; attempt < 20 && !outcome.reused; ++attempt) {
      std::ofstream("/proc/sys/kernel/ns_last_pid") << pid - 1 << std::flush;
      successor.emplace(0, true);
      outcome.reused = successor->Ready() && successor->Pid() == pid;
      if (!outcome.reused) successor.reset();
    }
  });
  outcome.reason = memory.reason;
  outcome.gotFd = memory.fd >= 0;
  if (memory.fd >= 0) close(memory.fd);
  return outcome;
}

TEST(HelperPidReuseTest, AnIdReusedBetweenTheCheckAndTheOpenIsNotOpened) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the test sets kernel.ns_last_pid";
  std::optional<ReuseOutcome> outcome = InChild<ReuseOutcome>(OpenWhileTheIdIsReused);
  ASSERT_TRUE(outcome);
  if (!outcome->reused) GTEST_SKIP() << "the id went to another process first";
  EXPECT_EQ(outcome->reason, Reason::kProcessChanged);
  EXPECT_FALSE(outcome->gotFd);
}

}  // namespace
