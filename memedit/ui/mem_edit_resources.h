// SPDX-License-Identifier: GPL-3.0-or-later
// The memory editor's command texts (menu item, shortcut, status prompt and
// tool tip for every command id) and its toolbar pictures, and the context
// menus the list panes build from them.
#pragma once

#include <QIcon>
#include <QString>
#include <algorithm>
#include <span>

class CMemEditPane;
class QMenu;

struct MemEditCommandText {
  int id;
  const char* item;         // menu item text, "" for toolbar-only commands
  const char* accelerator;  // key sequence, "" when no key is bound
  const char* prompt;       // status prompt "\n" tool tip; "" for none
};

// The texts of a command; nullptr for an id the memory editor does not know.
const MemEditCommandText* FindMemEditCommand(int id);
// Parts of the prompt: before "\n" for the status bar, after it for the tool tip.
QString CommandStatusPrompt(const MemEditCommandText& command);
QString CommandToolTip(const MemEditCommandText& command);

// The picture of a toolbar button.
QIcon MemEditToolBarIcon(int id);

template <typename Ids>
bool IsOneOf(const Ids& ids, int id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Adds one item per command to a pane's context menu; choosing it offers
// the command to the pane.
void AddPaneCommands(QMenu& menu, CMemEditPane& pane, std::span<const int> ids);
