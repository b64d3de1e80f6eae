// SPDX-License-Identifier: GPL-3.0-or-later
// How a running scan and the window that started it talk across threads:
// the window asks it to stop, the scan tells how far it has got.
#pragma once

#include <atomic>

class CScanControl {
 public:
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }
  void SetPercent(int percent) { percent_ = percent; }
  int Percent() const { return percent_; }

 private:
  std::atomic<bool> cancelled_{false};
  std::atomic<int> percent_{0};
};
