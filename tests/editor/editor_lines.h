// Short ways to make the lines and codes the editor tests work on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/code.h"
#include "engine/code_line.h"

namespace editor_lines {

inline std::unique_ptr<CCodeLine> Label(const std::string& name, uint8_t indent = 0) {
  auto line = std::make_unique<CLabelLine>();
  line->name = name;
  line->indent = indent;
  return line;
}

inline std::unique_ptr<CCodeLine> Jump(const std::string& label, bool isCall = false) {
  auto line = std::make_unique<CJumpLine>();
  line->label = label;
  line->isCall = isCall ? 1 : 0;
  line->target = -1;
  return line;
}

inline std::unique_ptr<CCodeLine> Message(const std::string& text, uint8_t indent = 0) {
  auto line = std::make_unique<CMessageLine>();
  line->text = text;
  line->indent = indent;
  return line;
}

template <typename... Lines>
std::unique_ptr<CCode> CodeOf(const std::string& name, Lines... lines) {
  auto code = std::make_unique<CCode>();
  code->name = name;
  (code->lines.push_back(std::move(lines)), ...);
  return code;
}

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
