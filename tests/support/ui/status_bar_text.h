// SPDX-License-Identifier: GPL-3.0-or-later
// What a window's status bar shows.
#pragma once

#include <string>

class QMainWindow;

// The texts of the status bar's panes that are not hidden, joined by '|'.
std::string ShownStatusPanes(const QMainWindow& window);
