// The hex view: the upper pane of the memory editor. Shows the target's
// memory as rows of 16 bytes with their address, hexadecimal digits and
// characters, and lets the user move, select, type, undo, copy, paste, jump
// and set marks.
#pragma once

#include <QWidget>
#include <cstdint>

#include "memedit/ui/mem_edit_pane.h"

class CMemEditState;

class CMemEditView : public QWidget, public CMemEditPane {
  Q_OBJECT

 public:
  explicit CMemEditView(CMemEditState& state, QWidget* parent = nullptr);
  ~CMemEditView() override;

  // Set by the frame once the panes exist.
  void SetFrame(CMemEditFrameLink* frame);
  // The view refreshes these after a mark is set or removed or a jump-log entry added.
  void SetPanes(CMemEditPane* markList, CMemEditPane* jumpLog);

  // Caret to address, scrolled into view, window re-read, repainted.
  void GoTo(uint32_t address);
  // Re-reads the window at the same base (change reference unchanged) and repaints.
  void Reread();
  // Makes the change reference a copy of the window: every byte shows black.
  void ResetChanges();
  uint32_t CaretAddress() const;

  // CMemEditPane
  void OnMemEditRefresh() override;
  bool OnCommand(int commandId) override;
  bool HandlesCommand(int commandId) const override;
  bool IsCommandEnabled(int commandId) const override;

 private:
  CMemEditState& state_;
  CMemEditFrameLink* frame_ = nullptr;
  CMemEditPane* markList_ = nullptr;
  CMemEditPane* jumpLog_ = nullptr;
  uint32_t caret_ = 0;
};
