// SPDX-License-Identifier: GPL-3.0-or-later
// The line protocol of the small programs the tests start as targets: a
// program offers its addresses on standard output as "name=0xHEX" lines,
// then "ready", and takes lines ("step", ...) on standard input until
// "exit" or the end of input. CTargetProcess is the other end. Header only,
// for programs built on their own, without the test support library.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace game_protocol {

inline void Offer(const char* name, uint64_t value) {
  std::printf("%s=0x%llX\n", name, static_cast<unsigned long long>(value));
}

inline void Ready() {
  std::printf("ready\n");
  std::fflush(stdout);
}

// Whether a line came in within timeoutMs (-1: no limit); false also when
// input has ended.
inline bool ReadLine(std::string& line, int timeoutMs, bool& ended) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, timeoutMs) <= 0) return false;
  line.clear();
  for (char c;;) {
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got <= 0) {
      ended = true;
      return false;
    }
    if (c == '\n') return true;
    line += c;
  }
}

// Hands every line but "exit" to onLine until "exit" or the end of input;
// with tickMs above 0, calls onTick whenever tickMs pass without a line.
template <typename OnLine, typename OnTick>
void ServeLines(int tickMs, OnLine onLine, OnTick onTick) {
  std::string line;
  bool ended = false;
  while (!ended) {
    if (ReadLine(line, tickMs > 0 ? tickMs : -1, ended)) {
      if (line == "exit") return;
      onLine(line);
    } else if (tickMs > 0 && !ended) {
      onTick();
    }
  }
}

}  // namespace game_protocol
