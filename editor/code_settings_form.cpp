// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/code_settings_form.h"

#include <algorithm>
#include <string>

#include "engine/code_engine.h"
#include "platform/field_reader.h"

namespace {
constexpr size_t kIntervalBufferSize = 64;
}

CodeSettingsForm ReadCodeSettings(const CCodeEngine& engine) {
  CodeSettingsForm form;
  form.dedicatedExe = engine.dedicatedExe;
  form.autoAttach = engine.autoAttach != 0;
  form.timerInterval = FormatDecimal(engine.timerInterval);
  form.startDelay = FormatDecimal(engine.startDelay);
  form.stepLimitOn = engine.stepLimitOn;
  form.maxSteps = std::to_string(engine.maxSteps);
  return form;
}

std::optional<std::string> WriteCodeSettings(const CodeSettingsForm& form, CCodeEngine& engine) {
  CFieldReader reader;
  const int32_t interval = reader.Decimal(form.timerInterval, kIntervalBufferSize);
  if (!reader.Failed() && interval < 0) reader.Refuse(kMsgNegativeInterval);
  const int32_t startDelay = reader.Decimal(form.startDelay);
  const int32_t maxSteps = reader.Decimal(form.maxSteps);
  if (reader.Failed()) return reader.Message();

  engine.timerInterval = interval;
  engine.autoAttach = form.autoAttach ? 1 : 0;
  engine.dedicatedExe = CutCp932(form.dedicatedExe, kPathBufferSize - 1);
  engine.CheckDedicated(false);
  engine.startDelay = std::max(startDelay, 0);
  engine.stepLimitOn = form.stepLimitOn;
  // A count above the signed range (a code file may hold one) does not read
  // back from its text, so an untouched field keeps the count as it is.
  if (form.stepLimitOn && form.maxSteps != std::to_string(engine.maxSteps))
    engine.maxSteps = static_cast<uint32_t>(std::max(maxSteps, 0));
  return std::nullopt;
}
