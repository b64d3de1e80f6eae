// SPDX-License-Identifier: GPL-3.0-or-later
// Numeric ids of the memory editor's resources, panes and commands.
#pragma once

// Resources.
constexpr int kIdrMemEditFrm = 109;  // menu, accelerators and title string
constexpr int kIdrMarkListBar = 104;
constexpr int kIdrJumpLogBar = 105;
constexpr int kIdrStructBar = 102;
constexpr int kIdrHexViewMenu = 110;  // the hex view's right-button menu
constexpr int kIdcStructCombo = 1201;
constexpr int kIdStatusNotice = 5000;  // the status bar's notice pane

// Panes of the pane container.
constexpr int kIdPaneStructEdit = 2000;
constexpr int kIdPaneMarkList = 2001;
constexpr int kIdPaneJumpLog = 2002;

// Commands of menu 109 and the toolbars.
constexpr int kIdMarkListNew = 32821;
constexpr int kIdMarkListOpen = 32822;
constexpr int kIdMarkListSave = 32823;
constexpr int kIdMarkListSaveAs = 32824;
constexpr int kIdStructFileOpen = 32825;
constexpr int kIdMemEditClose = 57602;
constexpr int kIdMemEditUndo = 57643;
constexpr int kIdMemEditCopy = 57634;
constexpr int kIdMemEditPaste = 57637;
constexpr int kIdResetChanges = 32817;
constexpr int kIdRefresh = 32819;
constexpr int kIdRealTimeUpdate = 32847;
constexpr int kIdSelectRange = 32831;
constexpr int kIdShowMarkList = 32826;
constexpr int kIdShowStructEdit = 32827;
constexpr int kIdShowJumpLog = 32849;
constexpr int kIdJumpToAddress = 32844;
constexpr int kIdPointerJump = 32852;
constexpr int kIdToggleMark = 32828;
constexpr int kIdPreviousMark = 32829;
constexpr int kIdNextMark = 32830;
constexpr int kIdSetStructBase = 32832;
constexpr int kIdPreviousStruct = 32842;
constexpr int kIdNextStruct = 32843;
constexpr int kIdMarkName = 32833;
constexpr int kIdMarkMoveUp = 32771;
constexpr int kIdMarkMoveDown = 32772;
constexpr int kIdMarkDelete = 32773;

// Flags of a go-to request.
constexpr int kGotoForeground = 1;    // bring the frame to the foreground
constexpr int kGotoActivateView = 2;  // make the hex view the active pane
