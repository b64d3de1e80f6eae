// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a small target program (tests/support/target's test_target unless
// another is named) as a child of the test process (so that even without
// ptrace rights the test may look into it), reads the addresses it offers
// and stops it. Without GoogleTest, for any test build.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CTargetProcess {
 public:
  // argv0 is what the child gets as argv[0], and so the name the process
  // list shows; empty means the program's own path.
  explicit CTargetProcess(const std::string& argv0 = {}, const std::vector<std::string>& args = {},
                          const std::string& program = TAVREL_TEST_TARGET_PATH);
  ~CTargetProcess();
  CTargetProcess(const CTargetProcess&) = delete;
  CTargetProcess& operator=(const CTargetProcess&) = delete;

  // The child started and told its addresses.
  bool Ready() const { return ready_; }
  uint32_t Pid() const { return static_cast<uint32_t>(pid_); }
  // The address offered under name ("pattern", "hole", ...); 0 when none was.
  uint32_t Address(const std::string& name) const { return static_cast<uint32_t>(Offered(name)); }
  // The full 64-bit value offered under name; 0 when none was.
  uint64_t Offered(const std::string& name) const;

  // Sends the child one line of input ("step", ...); false when it is gone.
  bool Send(const std::string& line);

  // Asks the child to exit and waits until it has, without reaping it: it
  // stays a zombie until Reap.
  bool ExitAndWaitForZombie();
  // Waits for the child and returns its exit status (-1 when it did not
  // exit normally).
  int Reap();

  // The byte the child keeps at offset i of each of its pieces.
  static uint8_t PatternByte(size_t offset) { return static_cast<uint8_t>(offset * 7 + 3); }

 private:
  void ReadOffers(int outputFd);

  pid_t pid_ = -1;
  int input_ = -1;  // the child's standard input
  bool ready_ = false;
  bool reaped_ = false;
  std::map<std::string, uint64_t> addresses_;
};
