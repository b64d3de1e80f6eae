// SPDX-License-Identifier: GPL-3.0-or-later
// Brightfen's one window: the menu, the accelerators of the about box, the
// status view, and the timer that advances the game.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include "samplegame/game_record.h"

class CStatusView;

class CBrightfenWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kTickIntervalMs = 500;

  explicit CBrightfenWindow(volatile GameRecord& record, QWidget* parent = nullptr);

  // What the menu items and the accelerators send: kIdmAbout or kIdmExit.
  void OnCommand(int commandId);

 private:
  void CreateMenu();
  void CreateAccelerators();
  void OnTick();

  volatile GameRecord& record_;
  CStatusView* statusView_;
  QTimer tickTimer_;
};
