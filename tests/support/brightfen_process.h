// SPDX-License-Identifier: GPL-3.0-or-later
// Brightfen as the tests start it, and its game record found from outside
// by the pattern the record starts with.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class CProcessHandle;
class CProcessServices;

// The game record's size, and where HP and experience lie in it; both move
// on every tick.
constexpr uint32_t kBrightfenRecordSize = 40;
constexpr uint32_t kBrightfenHpOffset = 4;
constexpr uint32_t kBrightfenExperienceOffset = 36;

// The started game, ended with the object: on the offscreen platform, or
// on the test's own display when onDisplay.
class CBrightfenProcess {
 public:
  explicit CBrightfenProcess(std::string path, bool onDisplay = false);
  ~CBrightfenProcess() { Stop(); }
  CBrightfenProcess(const CBrightfenProcess&) = delete;
  CBrightfenProcess& operator=(const CBrightfenProcess&) = delete;

  void Stop();
  uint32_t Pid() const { return static_cast<uint32_t>(pid_); }

 private:
  pid_t pid_ = 0;
};

// The addresses below 4 GiB where the record as the game starts it lies, in
// writable memory; what cannot be read is skipped.
std::vector<uint32_t> FindInitialBrightfenRecords(CProcessServices& services,
                                                  CProcessHandle& target);
