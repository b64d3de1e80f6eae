// SPDX-License-Identifier: GPL-3.0-or-later
// The client area of Brightfen's window: the status rows of the game record,
// painted on the window background.
#pragma once

#include <QWidget>

#include "samplegame/game_record.h"

class CStatusView : public QWidget {
  Q_OBJECT

 public:
  explicit CStatusView(const volatile GameRecord& record, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const volatile GameRecord& record_;
};
