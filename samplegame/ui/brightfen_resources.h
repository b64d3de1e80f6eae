// SPDX-License-Identifier: GPL-3.0-or-later
// Brightfen's resources: the string table, the command ids of its menu and
// accelerators, and its icons, each under its numeric id.
#pragma once

#include <QIcon>
#include <QString>

constexpr int kIdsAppTitle = 103;   // string: the window title
constexpr int kIdcBrightfen = 109;  // string: the window class name
constexpr int kIdmAbout = 104;      // command: show the about box
constexpr int kIdmExit = 105;       // command: end the program
constexpr int kIdiBrightfen = 107;  // icon: the program (32 x 32 and 16 x 16)
constexpr int kIdiSmall = 108;      // icon: the small one (16 x 16)

// The string table's entry; empty for an unknown id.
QString ResourceString(int stringId);

// The picture of one size of an icon.
QString ResourceIconPath(int iconId, int size);

// Every size the icon comes in; a null icon for an unknown id.
QIcon ResourceIcon(int iconId);
