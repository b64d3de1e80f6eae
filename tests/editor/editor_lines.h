// SPDX-License-Identifier: GPL-3.0-or-later
// The shared line builders, and ways to look at the codes the editor tests work on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/code.h"
#include "engine/code_line.h"
#include "tests/support/line_builders.h"

namespace editor_lines {

using namespace lines;

inline const CJumpLine& JumpAt(const CCode& code, int row) {
  return static_cast<const CJumpLine&>(*code.lines[row]);
}

// The message texts of the lines, which the tests use as line names.
inline std::vector<std::string> Texts(const CCode& code) {
  std::vector<std::string> texts;
  for (const auto& line : code.lines) {
    if (line->kind == kMessageLine) {
      texts.push_back(static_cast<CMessageLine&>(*line).text);
    } else if (line->kind == kLabelLine) {
      texts.push_back(static_cast<CLabelLine&>(*line).name);
    } else {
      texts.push_back("?");
    }
  }
  return texts;
}

}  // namespace editor_lines
