// SPDX-License-Identifier: GPL-3.0-or-later
// The working copy behind the code edit dialog and every operation on its
// lines: adding, clipboard, moving, indenting and, on OK, binding each jump
// to its label and handing the code to the engine's list. Rows are line
// positions; `selected` is always the selected rows in ascending order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/code.h"

constexpr int kNoRow = -1;

class CCodeEditModel {
 public:
  // A working copy of source, or an empty code when source is null. The
  // copy keeps the source's last error, but is never enabled.
  CCodeEditModel(const CCode* source, CCode& lineClipboard);

  const CCode& Code() const { return *code_; }
  int LineCount() const { return static_cast<int>(code_->lines.size()); }
  const CCodeLine& Line(int row) const { return *code_->lines[row]; }
  CCodeLine& Line(int row) { return *code_->lines[row]; }
  std::string RowText(int row) const;  // CP932

  // The indent a new line gets: the first selected line's, else the last line's, else 0.
  uint8_t IndentForNewLine(const std::vector<int>& selected) const;
  // In front of the first selected row, or at the end; returns its row.
  int InsertLine(std::unique_ptr<CCodeLine> line, const std::vector<int>& selected);

  // Each returns the row to select and focus afterwards, or kNoRow.
  int Paste(const std::vector<int>& selected);
  int Delete(const std::vector<int>& selected);
  int Cut(const std::vector<int>& selected);
  // Only the first selected row moves; kNoRow when it cannot.
  int MoveUp(const std::vector<int>& selected);
  int MoveDown(const std::vector<int>& selected);

  // False when nothing is selected; the clipboard then keeps its lines.
  bool Copy(const std::vector<int>& selected);
  void Indent(const std::vector<int>& selected);
  void Unindent(const std::vector<int>& selected);

  // Why OK was refused: a UTF-8 message, and the row of the offending jump
  // (kNoRow for an unnamed code).
  struct Refusal {
    std::string message;
    int row = kNoRow;
  };
  // Names the code, binds every jump to the first label of its name and
  // puts the code into codes: appended when codeIndex is outside the list,
  // else in place of the code there. On refusal nothing leaves the model.
  std::optional<Refusal> Accept(const std::string& name, int32_t activation,
                                std::vector<std::unique_ptr<CCode>>& codes, int codeIndex);

 private:
  std::optional<Refusal> BindJumps();
  int FindLabel(const std::string& name) const;

  std::unique_ptr<CCode> code_;
  CCode& lineClipboard_;
};
