// SPDX-License-Identifier: GPL-3.0-or-later
// How the memory editor's windows talk to each other: the three window
// messages of the editor as direct calls, and the command route from the
// active pane to the frame.
#pragma once

#include <cstdint>
#include <vector>

#include "process/target_address.h"

class QString;

// Every pane of the memory editor (the hex view, the mark list, the jump log
// and the struct edit pane).
class CMemEditPane {
 public:
  virtual ~CMemEditPane() = default;
  // Refresh request: the lists rebuild from the shared state, the hex view repaints.
  virtual void OnMemEditRefresh() = 0;
  // A command offered to this pane; true when the pane handled it.
  virtual bool OnCommand(int /*commandId*/) { return false; }
  // Whether this pane handles the command at all (the frame disables a menu
  // item or button that no pane on the route handles).
  virtual bool HandlesCommand(int /*commandId*/) const { return false; }
  // Whether a handled command is enabled right now.
  virtual bool IsCommandEnabled(int /*commandId*/) const { return true; }
};

// The frame as the panes see it.
class CMemEditFrameLink {
 public:
  virtual ~CMemEditFrameLink() = default;
  // Go-to request: the hex view goes to address; flags are kGoto* of mem_edit_ids.h.
  virtual void OnMemEditGoto(TargetAddress address, int flags) = 0;
  // Status request: status pane 0 or 1 shows text at once.
  virtual void OnMemEditStatus(int pane, const QString& text) = 0;
  // Write request: the hex view writes bytes at address as one change of its
  // own, which its undo takes back; false when nothing was written.
  virtual bool OnMemEditWrite(TargetAddress /*address*/, const std::vector<uint8_t>& /*bytes*/) {
    return false;
  }
};
