// SPDX-License-Identifier: GPL-3.0-or-later
// tavrel-ptrace-helper from the outside: its readers of requests and /proc
// text, the real executable fed with garbage, and, as root, a copy of it that
// carries cap_sys_ptrace as a permitted file capability, asked by an ordinary
// user (uid 65534) for the memory of that user's process and of every kind
// of process the kernel would keep from that user.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "helper/capabilities.h"
#include "helper/helper_protocol.h"
#include "helper/memory_opener.h"
#include "helper/process_status.h"
#include "helper/request_reader.h"
#include "helper/system_policy.h"
#include "process/ptrace_helper_client.h"
#include "tests/support/temp_folder.h"

namespace {

using ptrace_helper::Reason;
using ptrace_helper::Request;

constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 65533;
constexpr uint64_t kMarker = 0x54415652454c2131;  // what every process forked from the test holds
constexpr uint64_t kWritten = 0x0123456789abcdef;

// The same address in every child forked from the test.
volatile uint64_t gMarker = kMarker;

// A line of a process's status file after its key; "" when there is none.
std::string StatusLine(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return {};
}

// A conversation with a helper started as the current user, with a socket
// of the given type as standard input (or /dev/null for type 0).
class CHelperConversation {
 public:
  explicit CHelperConversation(const std::string& path, int socketType = SOCK_SEQPACKET) {
    int sockets[2] = {-1, -1};
    if (socketType != 0 && socketpair(AF_UNIX, socketType | SOCK_CLOEXEC, 0, sockets) != 0) return;
    socket_ = sockets[0];
    const int input = socketType != 0 ? sockets[1] : open("/dev/null", O_RDONLY | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    char* argv[] = {const_cast<char*>(ptrace_helper::kExecutableName), nullptr};
    char* noEnvironment[] = {nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, noEnvironment) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(input);
  }
  ~CHelperConversation() {
    CloseSocket();
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t Pid() const { return pid_; }
  // Waits until the helper sleeps, as it does waiting for a request: the
  // spawn returns while its exec is still under way.
  bool WaitUntilWaiting() {
    for (int wait = 0; wait < 1000; ++wait) {
      if (StatusLine(pid_, "State:").find('S') != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  bool Send(const void* bytes, size_t length) {
    return send(socket_, bytes, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
  }
  // The answer to a request for pid, with the descriptor when granted.
  HelperAnswer Ask(uint32_t pid) {
    Request request;
    request.pid = pid;
    return AnswerTo(&request, sizeof request);
  }
  // A conversation that broke off gives EPIPE, a malformed answer EPROTO.
  HelperAnswer AnswerTo(const void* bytes, size_t length) {
    if (!Send(bytes, length)) {
      HelperAnswer brokenOff;
      brokenOff.error = EPIPE;
      return brokenOff;
    }
    return ReceiveHelperAnswer(socket_);
  }
  std::optional<Reason> ReasonFor(const void* bytes, size_t length) {
    HelperAnswer answer = AnswerTo(bytes, length);
    if (answer.memFd >= 0) close(answer.memFd);
    if (!Answered(answer)) return std::nullopt;
    return answer.reason;
  }
  static bool Answered(const HelperAnswer& answer) {
    return answer.error != EPIPE && answer.error != EPROTO;
  }
  void CloseSocket() {
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
  }
  // Its exit code, or -1 when a signal ended it or it went on past timeout.
  int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int socket_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// The effective and permitted sets of a process.
struct CapabilitySets {
  uint64_t effective = ~uint64_t{0};
  uint64_t permitted = ~uint64_t{0};
};

CapabilitySets CapabilitiesOf(pid_t pid) {
  CapabilitySets sets;
  const std::string effective = StatusLine(pid, "CapEff:");
  const std::string permitted = StatusLine(pid, "CapPrm:");
  if (!effective.empty()) sets.effective = std::stoull(effective, nullptr, 16);
  if (!permitted.empty()) sets.permitted = std::stoull(permitted, nullptr, 16);
  return sets;
}

bool SetCapabilities(uint64_t permitted, uint64_t effective, uint64_t inheritable) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  data[0] = {static_cast<uint32_t>(effective), static_cast<uint32_t>(permitted),
             static_cast<uint32_t>(inheritable)};
  return syscall(SYS_capset, &header, data) == 0;
}

bool BecomeUser(uid_t uid) {
  return setgroups(0, nullptr) == 0 && setresgid(uid, uid, uid) == 0 &&
         setresuid(uid, uid, uid) == 0;
}

// Changing ids makes a process non-dumpable; a victim sets it back, as the
// daemons of these shapes do.
bool Dumpable() {
  return prctl(PR_SET_DUMPABLE, 1) == 0;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text << std::flush;
  return file.good();
}

// Moves the calling process, of uid and dumpable (else its /proc files are
// root's), into a user namespace of its own that maps uid to itself alone:
// everyone else shows as the overflow id 65534.
bool EnterOwnUserNamespace(uid_t uid) {
  const std::string map = std::to_string(uid) + " " + std::to_string(uid) + " 1\n";
  return unshare(CLONE_NEWUSER) == 0 && WriteFile("/proc/self/setgroups", "deny") &&
         WriteFile("/proc/self/uid_map", map) && WriteFile("/proc/self/gid_map", map);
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

// A process forked from the test that takes on a shape (it runs as root
// until then) and waits; on a byte on its command pipe it runs the program
// given, if any.
class CVictim {
 public:
  explicit CVictim(const std::function<bool()>& shape, const std::string& execOnCommand = {}) {
    int ready[2];
    int command[2];
    if (pipe(ready) != 0 || pipe(command) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(command[1]);
      if (!shape()) _exit(1);
      ssize_t ignored = write(ready[1], "r", 1);
      (void)ignored;
      char byte;
      if (read(command[0], &byte, 1) == 1 && !execOnCommand.empty()) {
        char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("1000"), nullptr};
        execv(execOnCommand.c_str(), argv);
      }
      for (;;) pause();
    }
    close(ready[1]);
    close(command[0]);
    command_ = command[1];
    char byte = 0;
    ready_ = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ~CVictim() {
    End();
    if (command_ >= 0) close(command_);
  }
  bool Ready() const { return ready_; }
  uint32_t Pid() const { return static_cast<uint32_t>(pid_); }
  void Command() {
    ssize_t ignored = write(command_, "x", 1);
    (void)ignored;
  }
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
  int command_ = -1;
  bool ready_ = false;
  bool ended_ = false;
};

// The shapes of the victims, as a child of the root test sets them up.
bool UsersOrdinaryProcess() {
  return BecomeUser(kNobody) && Dumpable();
}
bool RootWithoutCapabilities() {
  return SetCapabilities(0, 0, 0);
}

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

// A status file as the kernel writes it, for uid 1000 and gid 1000 with no
// capability, with one line replaced or dropped.
std::string StatusWith(const std::string& key, const std::string& value) {
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"Name:", "game"},
      {"State:", "S (sleeping)"},
      {"Uid:", "1000\t1000\t1000\t1000"},
      {"Gid:", "1000\t1000\t1000\t1000"},
      {"Groups:", "24 27 1000 "},
      {"CapInh:", "0000000000000000"},
      {"CapPrm:", "0000000000000000"},
      {"CapEff:", "0000000000000000"},
      {"CapBnd:", "000001ffffffffff"},
      {"CapAmb:", "0000000000000000"},
      {"NoNewPrivs:", "0"},
  };
  std::string text;
  for (const auto& [lineKey, lineValue] : lines) {
    if (lineKey != key) {
      text += lineKey + "\t" + lineValue + "\n";
    } else if (value != "<none>") {
      text += lineKey + "\t" + value + "\n";
    }
  }
  return text;
}

TEST(HelperProcessStatusTest, OnlyTheCallersIdsWithoutCapabilitiesAreTraceable) {
  struct Case {
    const char* key;
    const char* value;  // "<none>" drops the line
    bool parsed;
    bool traceable;
  };
  const Case cases[] = {
      {"", "", true, true},  // nothing replaced: the user's ordinary process
      {"Groups:", "0 4 27", true, true},
      {"CapBnd:", "0000000000000000", true, true},
      {"CapInh:", "0000000000000400", true, true},
      {"Uid:", "0\t1000\t0\t1000", true, false},  // root that switched its effective id only
      {"Uid:", "1000\t0\t1000\t0", true, false},
      {"Uid:", "1000\t1000\t0\t1000", true, false},
      {"Uid:", "1000\t1000\t1000\t0", true, false},
      {"Uid:", "1001\t1001\t1001\t1001", true, false},
      {"Gid:", "0\t1000\t1000\t1000", true, false},
      {"Gid:", "1000\t0\t1000\t1000", true, false},  // a set-group-id program
      {"Gid:", "1000\t1000\t0\t1000", true, false},
      {"Gid:", "1000\t1000\t1000\t0", true, false},
      {"CapPrm:", "0000000000002000", true, false},
      {"CapEff:", "0000000000000400", true, false},
      {"CapAmb:", "0000000000002400", true, false},
      {"CapPrm:", "8000000000000000", true, false},
      {"Uid:", "<none>", false, false},
      {"Gid:", "<none>", false, false},
      {"CapPrm:", "<none>", false, false},
      {"CapEff:", "<none>", false, false},
      {"CapAmb:", "<none>", false, false},
      {"Uid:", "1000\t1000\t1000", false, false},
      {"Uid:", "1000\t1000\t1000\t1000\t1000", false, false},
      {"Uid:", "1000\t1000\t1000\t-1", false, false},
      {"Uid:", "1000\t1000\t1000\t4294968296", false, false},
      {"Gid:", "1000 x\t1000\t1000\t1000", false, false},
      {"CapEff:", "", false, false},
      {"CapEff:", "0000000000000000 0", false, false},
      {"CapEff:", "zz", false, false},
      {"Name:", "game\nUid:\t1000\t1000\t1000\t1000", false, false},  // a second Uid line
  };
  for (const Case& c : cases) {
    const std::string text = StatusWith(c.key, c.value);
    ptrace_helper::ProcessCredentials credentials;
    const bool parsed = ptrace_helper::ParseProcessStatus(text, credentials);
    EXPECT_EQ(parsed, c.parsed) << c.key << c.value;
    EXPECT_EQ(parsed && ptrace_helper::TraceableBy(credentials, 1000, 1000), c.traceable)
        << c.key << c.value;
  }
  ptrace_helper::ProcessCredentials credentials;
  ASSERT_TRUE(ptrace_helper::ParseProcessStatus(StatusWith("", ""), credentials));
  EXPECT_FALSE(ptrace_helper::TraceableBy(credentials, 1001, 1000));
  EXPECT_FALSE(ptrace_helper::TraceableBy(credentials, 1000, 1001));
}

TEST(HelperSystemPolicyTest, OnlyTheInitialUserNamespaceAndAttachingAllowedLetTheHelperWork) {
  struct MapCase {
    const char* map;
    bool identity;
  };
  for (const MapCase& c :
       {MapCase{"         0          0 4294967295\n", true}, MapCase{"0 0 4294967295", true},
        MapCase{"         0       1000          1\n", false},
        MapCase{"     65534      65534          1\n", false},
        MapCase{"         0          0 4294967294\n", false},
        MapCase{"0 0 1\n1 1 4294967294\n", false}, MapCase{"0 0 4294967295\n0 0 1\n", false},
        MapCase{"0 0 4294967295 7\n", false}, MapCase{"", false}}) {
    EXPECT_EQ(ptrace_helper::IsIdentityIdMap(c.map), c.identity) << c.map;
  }
  EXPECT_TRUE(ptrace_helper::AttachingSwitchedOff("3\n"));
  for (const char* scope : {"0\n", "1\n", "2\n", "", "33\n"}) {
    EXPECT_FALSE(ptrace_helper::AttachingSwitchedOff(scope)) << scope;
  }
  // This machine's own: the tests run in the initial namespace.
  EXPECT_EQ(ptrace_helper::SystemRefusal(), Reason::kGranted);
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

// Only the socket Tavrel hands over keeps it: anything else, a datagram
// socket among them, ends it at once with an error.
TEST(HelperGarbageTest, WithoutASequencedPacketSocketTheHelperEndsWithAnError) {
  for (int input : {0, int{SOCK_DGRAM}, int{SOCK_STREAM}}) {
    CHelperConversation helper(TAVREL_PTRACE_HELPER_PATH, input);
    ASSERT_GT(helper.Pid(), 0);
    EXPECT_EQ(helper.WaitForExit(), 1) << "socket type " << input;
  }
}

// What an ordinary user's conversation with the capable helper came to.
struct Outcome {
  bool answered = false;
  Reason reason = Reason::kBadRequest;
  int32_t error = 0;
  bool gotFd = false;
  uint64_t read = 0;   // the target's marker, read through the descriptor
  bool wrote = false;  // kWritten went through the descriptor
  CapabilitySets helperAfterFirst;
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
    // As the package gives it: permitted only, raised by the helper itself.
    const std::string setcap = "setcap cap_sys_ptrace=p '" + helper + "'";
    if (std::system(setcap.c_str()) != 0) GTEST_SKIP() << "setcap failed: " << setcap;
  }

  // Asks the capable helper for pid's memory as uid 65534 (first taking the
  // user into a user namespace of its own when told), then goes on through
  // the descriptor it gets.
  Outcome AskAsNobody(uint32_t pid, bool inOwnUserNamespace = false) {
    std::optional<Outcome> outcome = InChild<Outcome>([&] {
      Outcome result;
      if (!BecomeUser(kNobody) || !Dumpable()) return result;
      if (inOwnUserNamespace && !EnterOwnUserNamespace(kNobody)) return result;
      CHelperConversation conversation(helper);
      HelperAnswer answer = conversation.Ask(pid);
      if (!CHelperConversation::Answered(answer)) return result;
      result.answered = true;
      result.reason = answer.reason;
      result.error = answer.error;
      result.gotFd = answer.memFd >= 0;
      result.helperAfterFirst = CapabilitiesOf(conversation.Pid());
      const auto address = static_cast<off_t>(reinterpret_cast<uintptr_t>(&gMarker));
      if (answer.memFd >= 0) {
        if (pread(answer.memFd, &result.read, sizeof result.read, address) != sizeof result.read) {
          result.read = 0;
        }
        result.wrote = pwrite(answer.memFd, &kWritten, sizeof kWritten, address) == sizeof kWritten;
        close(answer.memFd);
      }
      HelperAnswer second = conversation.Ask(pid);
      if (second.memFd >= 0) close(second.memFd);
      result.secondRequest = second.reason;
      return result;
    });
    return outcome.value_or(Outcome{});
  }

  CTempFolder folder{"tavrel_helper_test"};
  std::string helper = folder.PathOf(ptrace_helper::kExecutableName);
};

TEST_F(CapableHelperTest, TheUsersOrdinaryProcessIsOpenedForReadingAndWriting) {
  CVictim target(UsersOrdinaryProcess);
  ASSERT_TRUE(target.Ready());
  const Outcome outcome = AskAsNobody(target.Pid());
  ASSERT_TRUE(outcome.answered);
  EXPECT_EQ(outcome.reason, Reason::kGranted);
  ASSERT_TRUE(outcome.gotFd);
  EXPECT_EQ(outcome.read, kMarker);
  EXPECT_TRUE(outcome.wrote);
  EXPECT_EQ(target.Marker(), kWritten);
  // Right after the open the helper holds nothing, and it opens no more.
  EXPECT_EQ(outcome.helperAfterFirst.effective, 0u);
  EXPECT_EQ(outcome.helperAfterFirst.permitted, 0u);
  EXPECT_EQ(outcome.secondRequest, Reason::kNoPrivilege);
}

// Every process the kernel keeps from the user, though its /proc entry may
// belong to the user: each is refused and its memory stays as it was.
TEST_F(CapableHelperTest, ProcessesTheKernelKeepsFromTheUserAreRefused) {
  struct Case {
    const char* what;
    std::function<bool()> shape;
    Reason reason;
  };
  const uint64_t netCapabilities = (1ull << CAP_NET_RAW) | (1ull << CAP_NET_BIND_SERVICE);
  const Case cases[] = {
      {"another user's", [] { return BecomeUser(kOtherUser) && Dumpable(); }, Reason::kNotOwner},
      {"root's", [] { return true; }, Reason::kNotOwner},
      {"root's without capabilities", RootWithoutCapabilities, Reason::kNotOwner},
      {"the user's non-dumpable", [] { return BecomeUser(kNobody); }, Reason::kNotOwner},
      {"root's with only its effective uid the user's, dumpable again",
       [] {
         return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
                setresuid(0, kNobody, 0) == 0 && Dumpable();
       },
       Reason::kPrivileged},
      {"the user's with effective group root",
       [] {
         return setgroups(0, nullptr) == 0 && setresgid(kNobody, 0, kNobody) == 0 &&
                setresuid(kNobody, kNobody, kNobody) == 0 && Dumpable();
       },
       Reason::kPrivileged},
      {"the user's with saved group root",
       [] {
         return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, 0) == 0 &&
                setresuid(kNobody, kNobody, kNobody) == 0 && Dumpable();
       },
       Reason::kPrivileged},
      {"the user's with ambient capabilities",
       [netCapabilities] {
         return prctl(PR_SET_KEEPCAPS, 1) == 0 && BecomeUser(kNobody) &&
                SetCapabilities(netCapabilities, netCapabilities, netCapabilities) &&
                prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_NET_RAW, 0, 0) == 0 &&
                prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_NET_BIND_SERVICE, 0, 0) == 0 &&
                Dumpable();
       },
       Reason::kPrivileged},
      {"the user's with a permitted capability only",
       [] {
         return prctl(PR_SET_KEEPCAPS, 1) == 0 && BecomeUser(kNobody) &&
                SetCapabilities(1ull << CAP_NET_RAW, 0, 0) && Dumpable();
       },
       Reason::kPrivileged},
      {"the user's in a user namespace of its own",
       [] {
         return BecomeUser(kNobody) && Dumpable() && EnterOwnUserNamespace(kNobody) &&
                SetCapabilities(0, 0, 0);
       },
       Reason::kPrivileged},
  };
  for (const Case& c : cases) {
    CVictim target(c.shape);
    ASSERT_TRUE(target.Ready()) << c.what;
    const Outcome outcome = AskAsNobody(target.Pid());
    ASSERT_TRUE(outcome.answered) << c.what;
    EXPECT_EQ(outcome.reason, c.reason) << c.what;
    EXPECT_FALSE(outcome.gotFd) << c.what;
    EXPECT_EQ(target.Marker(), kMarker) << c.what;
    EXPECT_EQ(outcome.helperAfterFirst.effective, 0u) << c.what;
    EXPECT_EQ(outcome.helperAfterFirst.permitted, 0u) << c.what;
  }
}

// Seen from a user namespace of the user's own, root's process shows as the
// overflow id 65534, which is the user's: the helper does not work there.
TEST_F(CapableHelperTest, InsideAUserNamespaceTheHelperRefusesEverything) {
  for (const auto& shape :
       {std::function<bool()>([] { return true; }), std::function<bool()>(UsersOrdinaryProcess)}) {
    CVictim target(shape);
    ASSERT_TRUE(target.Ready());
    const Outcome outcome = AskAsNobody(target.Pid(), true);
    ASSERT_TRUE(outcome.answered);
    EXPECT_EQ(outcome.reason, Reason::kForeignUserNamespace);
    EXPECT_FALSE(outcome.gotFd);
    EXPECT_EQ(target.Marker(), kMarker);
  }
}

TEST_F(CapableHelperTest, AnEndedProcessIsNotOpened) {
  CVictim target(UsersOrdinaryProcess);
  ASSERT_TRUE(target.Ready());
  target.End();
  const Outcome outcome = AskAsNobody(target.Pid());
  ASSERT_TRUE(outcome.answered);
  // Tests running beside this one start processes, which may take the id.
  if (kill(static_cast<pid_t>(target.Pid()), 0) == 0) GTEST_SKIP() << "the id was taken again";
  EXPECT_EQ(outcome.reason, Reason::kNoProcess);
  EXPECT_FALSE(outcome.gotFd);
}

// A malformed first datagram uses up the run: the capability is gone after
// it, and a good request that follows is refused.
TEST_F(CapableHelperTest, AMalformedFirstRequestDropsTheCapability) {
  CVictim target(UsersOrdinaryProcess);
  ASSERT_TRUE(target.Ready());
  struct Result {
    std::optional<Reason> first;
    CapabilitySets before;
    CapabilitySets after;
    Reason second = Reason::kGranted;
    bool gotFd = true;
  };
  std::optional<Result> result = InChild<Result>([&] {
    Result seen;
    if (!BecomeUser(kNobody)) return seen;
    CHelperConversation conversation(helper);
    if (!conversation.WaitUntilWaiting()) return seen;
    seen.before = CapabilitiesOf(conversation.Pid());
    const char garbage[] = "not a request";
    seen.first = conversation.ReasonFor(garbage, sizeof garbage);
    seen.after = CapabilitiesOf(conversation.Pid());
    HelperAnswer second = conversation.Ask(target.Pid());
    seen.second = second.reason;
    seen.gotFd = second.memFd >= 0;
    if (second.memFd >= 0) close(second.memFd);
    return seen;
  });
  ASSERT_TRUE(result);
  // Waiting for its first request, it holds the capability permitted, not effective.
  EXPECT_EQ(result->before.permitted, 1ull << CAP_SYS_PTRACE);
  EXPECT_EQ(result->before.effective, 0u);
  EXPECT_EQ(result->first, Reason::kBadRequest);
  EXPECT_EQ(result->after.permitted, 0u);
  EXPECT_EQ(result->after.effective, 0u);
  EXPECT_EQ(result->second, Reason::kNoPrivilege);
  EXPECT_FALSE(result->gotFd);
  EXPECT_EQ(target.Marker(), kMarker);
}

// The helper's open, run in a child of the test (it drops every capability
// of the process it runs in), with the target changed between the check and
// the open.
struct RaceOutcome {
  bool staged = false;  // the change happened before the open
  Reason reason = Reason::kGranted;
  bool gotFd = true;
};

RaceOutcome OpenWithChangeBetweenCheckAndOpen(uint32_t pid, const std::function<bool()>& change) {
  RaceOutcome outcome;
  ptrace_helper::OpenedMemory memory =
      ptrace_helper::OpenMemoryOfOwnProcess(pid, [&] { outcome.staged = change(); });
  outcome.reason = memory.reason;
  outcome.gotFd = memory.fd >= 0;
  if (memory.fd >= 0) close(memory.fd);
  return outcome;
}

// The target ends and its id goes to a new process of the same user.
RaceOutcome OpenWhileTheIdIsReused() {
  CVictim target(RootWithoutCapabilities);
  if (!target.Ready()) return {};
  const uint32_t pid = target.Pid();
  std::optional<CVictim> successor;
  return OpenWithChangeBetweenCheckAndOpen(pid, [&] {
    target.End();
    // The kernel hands out the id after ns_last_pid; other processes may
    // take it first, so it is tried a few times.
    for (int attempt = 0; attempt < 20; ++attempt) {
      std::ofstream("/proc/sys/kernel/ns_last_pid") << pid - 1 << std::flush;
      successor.emplace(RootWithoutCapabilities);
      if (successor->Ready() && successor->Pid() == pid) return true;
      successor.reset();
    }
    return false;
  });
}

TEST(HelperRaceTest, AnIdReusedBetweenTheCheckAndTheOpenIsNotOpened) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the test sets kernel.ns_last_pid";
  std::optional<RaceOutcome> outcome = InChild<RaceOutcome>(OpenWhileTheIdIsReused);
  ASSERT_TRUE(outcome);
  if (!outcome->staged) GTEST_SKIP() << "the id went to another process first";
  EXPECT_EQ(outcome->reason, Reason::kProcessChanged);
  EXPECT_FALSE(outcome->gotFd);
}

// The user's process runs a set-user-id root program between the check and
// the open; the helper's process is the user's, with the capability
// permitted, as the real helper is.
RaceOutcome OpenWhileASetUidProgramStarts(const std::string& setUidProgram) {
  CVictim target(UsersOrdinaryProcess, setUidProgram);
  if (!target.Ready() || prctl(PR_SET_KEEPCAPS, 1) != 0 || !BecomeUser(kNobody)) return {};
  ptrace_helper::KeepOnlyPtracePermitted();
  const pid_t pid = static_cast<pid_t>(target.Pid());
  return OpenWithChangeBetweenCheckAndOpen(target.Pid(), [&] {
    target.Command();
    for (int wait = 0; wait < 1000; ++wait) {
      std::istringstream uids(StatusLine(pid, "Uid:"));
      uid_t real = 0;
      uid_t effective = 1;
      if (uids >> real >> effective && effective == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  });
}

TEST(HelperRaceTest, ASetUidProgramRunBetweenTheCheckAndTheOpenIsNotOpened) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the test makes a set-user-id root program";
  CTempFolder folder("tavrel_helper_setuid");
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
  const std::string program = folder.PathOf("sleep");
  std::filesystem::copy_file("/bin/sleep", program);
  ASSERT_EQ(chmod(program.c_str(), 04755), 0);
  std::optional<RaceOutcome> outcome =
      InChild<RaceOutcome>([&] { return OpenWhileASetUidProgramStarts(program); });
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(outcome->staged) << "the set-user-id program did not start";
  EXPECT_NE(outcome->reason, Reason::kGranted);
  EXPECT_FALSE(outcome->gotFd);
}

}  // namespace
