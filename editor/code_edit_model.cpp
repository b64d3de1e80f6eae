// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/code_edit_model.h"

#include <algorithm>
#include <cstdio>

#include "platform/text_codec.h"

namespace {

constexpr char kMsgNoName[] = "コードの名前を付けてください";
constexpr uint8_t kMaxIndent = 255;

}  // namespace

// Works on a clone or a new code, so the source code is not changed until Accept stores the copy.
CCodeEditModel::CCodeEditModel(const CCode* source, CCode& lineClipboard)
    : code_(source ? source->Clone() : std::make_unique<CCode>()), lineClipboard_(lineClipboard) {
  code_->enabled = 0;
}

std::string CCodeEditModel::RowText(int row) const {
  std::string text;
  Line(row).GetText(text);
  return text;
}

// Takes the first selected row's indent, else the last line's, else 0 for an empty code.
uint8_t CCodeEditModel::IndentForNewLine(const std::vector<int>& selected) const {
  if (!selected.empty()) return Line(selected.front()).indent;
  if (code_->lines.empty()) return 0;
  return code_->lines.back()->indent;
}

// Inserts before the first selected row, or appends when nothing is selected; returns the new
// line's row.
int CCodeEditModel::InsertLine(std::unique_ptr<CCodeLine> line, const std::vector<int>& selected) {
  int row = selected.empty() ? LineCount() : selected.front();
  code_->lines.insert(code_->lines.begin() + row, std::move(line));
  return row;
}

// The clipboard is replaced, not extended, with clones in selection order.
bool CCodeEditModel::Copy(const std::vector<int>& selected) {
  if (selected.empty()) return false;
  lineClipboard_.lines.clear();
  for (int row : selected) lineClipboard_.lines.push_back(Line(row).Clone());
  return true;
}

int CCodeEditModel::Cut(const std::vector<int>& selected) {
  Copy(selected);
  return Delete(selected);
}

int CCodeEditModel::Paste(const std::vector<int>& selected) {
  int first = selected.empty() ? LineCount() : selected.front();
  auto at = code_->lines.begin() + first;
  // Advancing past each inserted line keeps the clipboard's order: pasting [A, B] at row 2 puts A
  // at 2 and B at 3.
  for (const auto& line : lineClipboard_.lines) at = code_->lines.insert(at, line->Clone()) + 1;
  if (code_->lines.empty()) return kNoRow;
  // An empty clipboard on an empty code gives kNoRow; otherwise the first pasted row, clamped to
  // the last line.
  return std::min(first, LineCount() - 1);
}

int CCodeEditModel::Delete(const std::vector<int>& selected) {
  if (selected.empty()) return kNoRow;
  // Erasing from the back keeps the earlier row numbers valid: {1, 3} erases 3 and then 1. This
  // relies on selected being ascending with no duplicates.
  for (auto row = selected.rbegin(); row != selected.rend(); ++row)
    code_->lines.erase(code_->lines.begin() + *row);
  if (code_->lines.empty()) return kNoRow;
  // The row after the first deleted one now sits at that index; clamping covers deleting the last
  // lines.
  return std::min(selected.front(), LineCount() - 1);
}

// Only the first selected row moves; the result is its new row, or kNoRow at the top.
int CCodeEditModel::MoveUp(const std::vector<int>& selected) {
  if (selected.empty() || selected.front() == 0) return kNoRow;
  int row = selected.front();
  std::swap(code_->lines[row], code_->lines[row - 1]);
  return row - 1;
}

int CCodeEditModel::MoveDown(const std::vector<int>& selected) {
  if (selected.empty() || selected.front() >= LineCount() - 1) return kNoRow;
  int row = selected.front();
  std::swap(code_->lines[row], code_->lines[row + 1]);
  return row + 1;
}

void CCodeEditModel::Indent(const std::vector<int>& selected) {
  // Indents stay within 0 to 255, so extra indents or unindents at a bound do nothing.
  for (int row : selected)
    if (Line(row).indent < kMaxIndent) ++Line(row).indent;
}

void CCodeEditModel::Unindent(const std::vector<int>& selected) {
  for (int row : selected)
    if (Line(row).indent > 0) --Line(row).indent;
}

// Returns the first label with that name, so a duplicate label later in the code is never a jump
// target.
int CCodeEditModel::FindLabel(const std::string& name) const {
  for (int row = 0; row < LineCount(); ++row) {
    const CCodeLine& line = Line(row);
    if (line.kind == kLabelLine && static_cast<const CLabelLine&>(line).name == name) return row;
  }
  return kNoRow;
}

std::optional<CCodeEditModel::Refusal> CCodeEditModel::BindJumps() {
  for (int row = 0; row < LineCount(); ++row) {
    if (Line(row).kind != kJumpLine) continue;
    auto& jump = static_cast<CJumpLine&>(Line(row));
    // Each jump's target becomes its label's current row, so lines moved or deleted since the last
    // accept are rebound here.
    int target = FindLabel(jump.label);
    if (target == kNoRow) {
      std::string label = Cp932ToUtf8(jump.label);
      char number[16];
      // The message shows a 1-based row, while the refusal carries the 0-based one.
      std::snprintf(number, sizeof number, "%d", row + 1);
      return Refusal{"ラベル " + label + "が見つかりません。\n行 " + number, row};
    }
    jump.target = target;
  }
  return std::nullopt;
}

std::optional<CCodeEditModel::Refusal> CCodeEditModel::Accept(
    const std::string& name, int32_t activation, std::vector<std::unique_ptr<CCode>>& codes,
    int codeIndex) {
  // Name and activation are set before binding, so a refused jump still leaves them on the edited
  // copy.
  if (name.empty()) return Refusal{kMsgNoName, kNoRow};
  code_->name = name;
  code_->activation = activation;
  if (auto refusal = BindJumps()) return refusal;
  code_->lastError = 0;
  code_->errorLine = 0;
  // An index in range replaces that code; any other index, such as -1, appends a new one.
  if (codeIndex >= 0 && codeIndex < static_cast<int>(codes.size()))
    codes[codeIndex] = std::move(code_);
  else
    codes.push_back(std::move(code_));
  // A fresh empty code replaces the moved-out one, so the model never holds a null code.
  code_ = std::make_unique<CCode>();
  return std::nullopt;
}
