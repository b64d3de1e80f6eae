// SPDX-License-Identifier: GPL-3.0-or-later
// The command that opens the pointer search window, in the main window's
// memory menu and the memory editor's address menu. The window's own ids
// (CPointerScanDlg) lie in the same ranges: 3100-3199 for its resources and
// controls, 33100-33199 for commands; no other window uses them.
#pragma once

constexpr int kIdPointerScan = 33110;
