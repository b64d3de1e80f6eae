// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the system's font configuration (its files and font caches) is the
// largest single cost of drawing the first text after start-up, and nothing
// in it depends on Qt. This reads it on a thread of its own while the
// application object connects to the display, so that the main window's
// first measurement of a text finds it ready.
#pragma once

#include <thread>

class CFontConfigWarmUp {
 public:
  CFontConfigWarmUp();
  ~CFontConfigWarmUp();
  CFontConfigWarmUp(const CFontConfigWarmUp&) = delete;
  CFontConfigWarmUp& operator=(const CFontConfigWarmUp&) = delete;

  // Waits until the configuration has been read. Call it before the first
  // text is measured: the reading then happens once, not on two threads.
  void Wait();

 private:
  std::thread thread_;
};
