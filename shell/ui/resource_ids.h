// SPDX-License-Identifier: GPL-3.0-or-later
// Numeric ids of the main window's resources, commands and controls.
#pragma once

// Resources of the main window: its menu, toolbar, icon and title string.
constexpr int kIdrMainFrame = 100;
constexpr int kIdsAppTitle = 57344;  // the same text as kIdrMainFrame's string
constexpr int kIdsIdle = 57345;      // the status bar's idle prompt
constexpr int kIddAbout = 108;

// The code list of the main window.
constexpr int kIdcCodeList = 1000;

// Commands.
constexpr int kIdFileNew = 57600;
constexpr int kIdFileOpen = 57601;
constexpr int kIdFileAppendOpen = 32848;
constexpr int kIdFileSave = 57603;
constexpr int kIdFileSaveAs = 32768;
constexpr int kIdAppExit = 57665;
constexpr int kIdCodeRun = 32790;
constexpr int kIdCodeAdd = 32769;
constexpr int kIdCodeEdit = 32770;
constexpr int kIdEditCopy = 57634;
constexpr int kIdEditPaste = 57637;
constexpr int kIdEditCut = 57635;
constexpr int kIdCodeDelete = 32773;
constexpr int kIdCodeMoveUp = 32771;
constexpr int kIdCodeMoveDown = 32772;
constexpr int kIdCodeSettings = 32774;
constexpr int kIdProcessSelect = 32775;
constexpr int kIdSearch = 32777;
constexpr int kIdMemoryEditor = 32776;
constexpr int kIdViewToolbar = 59392;
constexpr int kIdViewStatusBar = 59393;
constexpr int kIdReadMe = 32778;
constexpr int kIdAppAbout = 57664;
