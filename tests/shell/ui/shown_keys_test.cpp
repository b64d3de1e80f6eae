// SPDX-License-Identifier: GPL-3.0-or-later
// Every key a window's menu items and buttons show works wherever the focus
// is in that window, wherever its command is available: the memory editor
// gives its commands to the pane that has the focus and grays those the
// pane does not take, as its menus show.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <map>

#include "engine/code_engine.h"
#include "memedit/mem_edit_state.h"
#include "memedit/ui/mem_edit_frm.h"
#include "shell/ui/main_frame.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"

namespace {

constexpr uint32_t kGamePid = 100;

// The key a menu item shows after its tab; empty when it shows none.
QKeySequence ItemKey(const QAction& action) {
  const qsizetype tab = action.text().indexOf(QLatin1Char('\t'));
  if (tab < 0) return {};
  QString shown = action.text().mid(tab + 1);
  shown.remove(QLatin1Char(' '));  // "Ctrl + S"
  return QKeySequence(shown, QKeySequence::PortableText);
}

// The key a button's tip names in its closing brackets: "ｺﾋﾟｰ(Ctrl+C)".
QKeySequence ButtonKey(const QAction& action) {
  static const QRegularExpression named(QStringLiteral("\\((Ctrl\\+\\w+|Delete|F[0-9]+)\\)$"));
  const QRegularExpressionMatch match = named.match(action.toolTip());
  return match.hasMatch() ? QKeySequence(match.captured(1), QKeySequence::PortableText)
                          : QKeySequence();
}

// The key an action shows, on its menu item or its button.
QKeySequence ShownKey(const QAction& action) {
  const QKeySequence item = ItemKey(action);
  return item.isEmpty() ? ButtonKey(action) : item;
}

// Takes the shortcut events of the window's actions, so that a pressed key
// is seen to reach a command that shows it, without running the command.
class CShortcutCatcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return false;
    caught = ShownKey(*static_cast<QAction*>(watched));
    return true;
  }
  QKeySequence caught;
};

void ExpectShownKeysWorkEverywhere(QWidget& window) {
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  CShortcutCatcher catcher;
  std::multimap<QString, QAction*> shown;  // by the key they show
  for (QAction* action : window.findChildren<QAction*>()) {
    action->installEventFilter(&catcher);
    // The main window grays by the selection; what is tested is where a key reaches.
    action->setEnabled(true);
    if (const QKeySequence key = ShownKey(*action); !key.isEmpty()) {
      shown.emplace(key.toString(), action);
    }
  }
  ASSERT_FALSE(shown.empty());
  // The actions that carry each shown key as their shortcut.
  std::multimap<QString, QAction*> bound;
  for (const auto& [key, action] : shown) {
    if (action->shortcut().toString() == key) bound.emplace(key, action);
  }
  for (auto key = shown.begin(); key != shown.end(); key = shown.upper_bound(key->first)) {
    EXPECT_TRUE(bound.contains(key->first)) << key->first.toStdString() << " is bound to nothing";
  }
  int places = 0;
  for (QWidget* place : window.findChildren<QWidget*>()) {
    if (!place->isVisible() || !place->isEnabled() || !(place->focusPolicy() & Qt::ClickFocus)) {
      continue;
    }
    ++places;
    place->setFocus();
    for (auto key = bound.begin(); key != bound.end(); key = bound.upper_bound(key->first)) {
      const auto [first, last] = bound.equal_range(key->first);
      const bool available =
          std::any_of(first, last, [](const auto& entry) { return entry.second->isEnabled(); });
      if (!available) continue;  // grayed where the focus is, as the menu shows
      catcher.caught = {};
      QTest::keySequence(place, QKeySequence(key->first));
      EXPECT_EQ(catcher.caught.toString().toStdString(), key->first.toStdString())
          << "in " << place->metaObject()->className() << " " << place->objectName().toStdString();
    }
  }
  EXPECT_GT(places, 0);
}

class ShownKeysTest : public testing::Test {
 protected:
  ShownKeysTest() {
    services.AddProcess(kGamePid, "game.exe").Map(0x10000, 0x1000);
    EXPECT_TRUE(engine.Attach(kGamePid, "GAME.EXE"));
    memEditState.SetProcessHandle(engine.ProcessHandle());
  }

  CFakeProcessServices services;
  CRecordingUiServices ui;
  CMemEditState memEditState;
  CCodeEngine engine{services, ui};
};

TEST_F(ShownKeysTest, WorkWhereverTheFocusIsInTheMainWindow) {
  CMainFrame frame(engine, memEditState);
  ExpectShownKeysWorkEverywhere(frame);
}

TEST_F(ShownKeysTest, WorkWhereverTheFocusIsInTheMemoryEditor) {
  CMemEditFrm memEdit(memEditState, ui);
  ExpectShownKeysWorkEverywhere(memEdit);
}

}  // namespace
