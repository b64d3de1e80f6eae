// Every key the main window's menu items show works wherever the focus is
// in that window, and every key its buttons name is one of those.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QRegularExpression>
#include <QTest>
#include <map>

#include "engine/code_engine.h"
#include "memedit/mem_edit_state.h"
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

// Takes the shortcut events of the window's actions, so that a pressed key
// is seen to reach its command without running it.
class CShortcutCatcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return false;
    caught = ItemKey(*static_cast<QAction*>(watched));
    return true;
  }
  QKeySequence caught;
};

void ExpectShownKeysWorkEverywhere(QWidget& window) {
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  CShortcutCatcher catcher;
  std::map<QString, QAction*> items;  // by the key they show
  std::vector<QKeySequence> buttonKeys;
  for (QAction* action : window.findChildren<QAction*>()) {
    action->installEventFilter(&catcher);
    action->setEnabled(true);  // what is tested is where a key reaches, not when
    if (const QKeySequence key = ItemKey(*action); !key.isEmpty()) items[key.toString()] = action;
    if (const QKeySequence key = ButtonKey(*action); !key.isEmpty()) buttonKeys.push_back(key);
  }
  ASSERT_FALSE(items.empty());
  for (const QKeySequence& key : buttonKeys) {
    EXPECT_TRUE(items.contains(key.toString()))
        << "a button names " << key.toString().toStdString();
  }
  int places = 0;
  for (QWidget* place : window.findChildren<QWidget*>()) {
    if (!place->isVisible() || !place->isEnabled() || !(place->focusPolicy() & Qt::ClickFocus)) {
      continue;
    }
    ++places;
    for (const auto& [shown, item] : items) {
      place->setFocus();
      catcher.caught = {};
      QTest::keySequence(place, ItemKey(*item));
      EXPECT_EQ(catcher.caught.toString().toStdString(), shown.toStdString())
          << "in " << place->metaObject()->className() << " " << place->objectName().toStdString();
    }
  }
  EXPECT_GT(places, 0);
}

TEST(ShownKeysTest, WorkWhereverTheFocusIsInTheMainWindow) {
  CFakeProcessServices services;
  services.AddProcess(kGamePid, "game.exe");
  CRecordingUiServices ui;
  CMemEditState memEditState;
  CCodeEngine engine{services, ui};
  ASSERT_TRUE(engine.Attach(kGamePid, "GAME.EXE"));
  CMainFrame frame(engine, memEditState);
  ExpectShownKeysWorkEverywhere(frame);
}

}  // namespace
