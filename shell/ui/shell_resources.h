// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's texts and pictures: string table entries, the program
// icon and the toolbar icons (compiled in from shell.qrc).
#pragma once

#include <QIcon>
#include <QString>

// Registers the compiled-in pictures; a static library's resources are not
// registered by themselves. Safe to call more than once.
void InitShellResources();

// A string table entry by id; empty for an unknown id.
QString ShellString(int id);

QIcon ApplicationIcon();
QIcon ToolBarIcon(const char* name);
