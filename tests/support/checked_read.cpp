// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/checked_read.h"

#include <gtest/gtest.h>

#include "process/process_services.h"

int32_t ReadCheckedInt32(CProcessHandle& target, TargetAddress address) {
  // Set beforehand so a failed read returns -1. EXPECT_TRUE lets the test continue.
  int32_t value = -1;
  EXPECT_TRUE(target.Read(address, &value, sizeof value));
  return value;
}
