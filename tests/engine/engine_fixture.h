// SPDX-License-Identifier: GPL-3.0-or-later
// An engine attached to an in-memory target, with a status sink that
// records what the runs report.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/code_engine.h"
#include "engine/code_status_sink.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"

class CRecordingSink : public CCodeStatusSink {
 public:
  void SetStatus(int row, const char* text) override { status[row] = text; }
  void SetMessage(int row, const char* text) override {
    message[row] = text;
    ++messageCount;
  }
  void SetChecked(int row, bool on) override { checked[row] = on; }

  std::map<int, std::string> status;
  std::map<int, std::string> message;
  std::map<int, bool> checked;
  int messageCount = 0;
};

class EngineTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kPid = 100;
  static constexpr uint32_t kPage = CFakeTarget::kPageSize;
  // Two readable and writable pages, then a read-only page, then a hole.
  static constexpr uint32_t kData = 0x400000;
  static constexpr uint32_t kReadOnly = kData + 2 * kPage;
  static constexpr uint32_t kHole = kData + 3 * kPage;

  EngineTest() : target(services.AddProcess(kPid, "game.exe")) {
    target.Map(kData, 2 * kPage);
    target.Map(kReadOnly, kPage, true, false);
    engine.sink = &sink;
    EXPECT_TRUE(engine.Attach(kPid, "GAME.EXE"));
  }

  // Runs code as row 0 of the code list.
  bool Run(CCode& code) {
    engine.currentRow = 0;
    return engine.Run(code);
  }

  CFakeProcessServices services;
  CRecordingUiServices ui;
  CFakeTarget& target;
  CCodeEngine engine{services, ui};
  CRecordingSink sink;
};
