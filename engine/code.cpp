// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/code.h"

// Each line is cloned through its own Clone, so the copy owns separate lines. The name, flags and
// error state are copied as values.
std::unique_ptr<CCode> CCode::Clone() const {
  auto copy = std::make_unique<CCode>();
  copy->lines.reserve(lines.size());
  for (const auto& line : lines) copy->lines.push_back(line->Clone());
  copy->name = name;
  copy->activation = activation;
  copy->enabled = enabled;
  copy->lastError = lastError;
  copy->errorLine = errorLine;
  return copy;
}
