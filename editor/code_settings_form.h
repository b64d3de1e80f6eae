// SPDX-License-Identifier: GPL-3.0-or-later
// The run settings as the code settings dialog shows and reads them: the
// numbers as typed text (UTF-8), the dedicated process as CP932 bytes.
#pragma once

#include <optional>
#include <string>

class CCodeEngine;

inline constexpr char kMsgNegativeInterval[] = "タイマーの間隔は0以上にして下さい。";

struct CodeSettingsForm {
  std::string dedicatedExe;  // CP932, "" for none
  bool autoAttach = false;
  std::string timerInterval;
  std::string startDelay;
  bool stepLimitOn = true;
  std::string maxSteps;
};

// The engine's current settings; the step count is shown even when the limit is off.
CodeSettingsForm ReadCodeSettings(const CCodeEngine& engine);

// Stores the form into the engine and checks the dedicated process without
// a message. A negative timer interval is refused with its message (UTF-8)
// and nothing is stored; a negative start delay or step count becomes 0;
// with the limit off, or its text untouched, the engine keeps its step count.
std::optional<std::string> WriteCodeSettings(const CodeSettingsForm& form, CCodeEngine& engine);
