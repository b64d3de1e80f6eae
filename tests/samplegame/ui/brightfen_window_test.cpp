// SPDX-License-Identifier: GPL-3.0-or-later
#include "samplegame/ui/brightfen_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPaintEngine>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "samplegame/ui/about_box.h"

// Lets gtest print a QString in a failed expectation as its quoted UTF-8 text.
void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

// One text item as the engine received it: the point passed to drawTextItem, which PaintedRows
// treats as the baseline, and the item's text.
struct DrawnText {
  QPointF baseline;
  QString text;
};

// A paint engine that keeps the texts drawn through it, so a test reads what
// a widget paints rather than its pixels.
class CTextRecordingEngine : public QPaintEngine {
 public:
  // Claiming every feature keeps QPainter from emulating any of them through other calls to this
  // engine.
  CTextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  // Begin and end always succeed and every other drawing is dropped, so only text reaches the
  // recording.
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPath(const QPainterPath&) override {}
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    texts.push_back({p, item.text()});
  }
  // User marks this as an engine of the program's own rather than one of Qt's built-in types.
  Type type() const override { return QPaintEngine::User; }

  // Each text drawn, in painting order; nothing clears it, so one recorder serves one render.
  std::vector<DrawnText> texts;
};

// A paint device of a fixed size whose only engine is a text recorder; rendering a widget onto it
// leaves the widget's texts in Texts().
class CTextRecorder : public QPaintDevice {
 public:
  explicit CTextRecorder(QSize size) : size_(size) {}
  // paintEngine is const in QPaintDevice, which is why the engine member is mutable.
  QPaintEngine* paintEngine() const override { return &engine_; }
  const std::vector<DrawnText>& Texts() const { return engine_.texts; }

 protected:
  // Reports a 32-bit surface at 96 DPI with device pixel ratio 1, so fonts lay out as on a plain
  // screen; any other metric goes to QPaintDevice's default.
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        // The scaled ratio is the ratio, 1, times Qt's fixed scale factor.
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return QPaintDevice::metric(metric);
    }
  }

 private:
  QSize size_;
  mutable CTextRecordingEngine engine_;
};

// A row as a test compares it: the left and top of its first piece and the joined text; the
// defaulted == lets whole vectors compare.
struct PaintedRow {
  int left;
  int top;
  QString text;
  bool operator==(const PaintedRow&) const = default;
};

// Prints a row as (left, top) followed by the quoted text.
void PrintTo(const PaintedRow& row, std::ostream* os) {
  *os << "(" << row.left << ", " << row.top << ") ";
  PrintTo(row.text, os);
}

class BrightfenWindowTest : public testing::Test {
 protected:
  // record_ is declared before window_, so it is built first; waiting until the window is active
  // lets key clicks and modal boxes reach it.
  BrightfenWindowTest() : window_(record_) {
    window_.show();
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  // The rows the client area paints, each at the top-left corner of its text.
  // A row comes in several pieces when some of its characters are drawn from
  // a fallback font; the pieces share the row's baseline.
  std::vector<PaintedRow> PaintedRows() {
    // Only the central widget is rendered, so menu titles never appear among the texts.
    QWidget* view = window_.centralWidget();
    CTextRecorder recorder(view->size());
    view->render(&recorder);
    const int ascent = view->fontMetrics().ascent();
    std::vector<PaintedRow> rows;
    for (const DrawnText& drawn : recorder.Texts()) {
      // A text's top is its baseline less the font's ascent; with an ascent of 13, a baseline at y
      // 18 gives top 5.
      const int top = qRound(drawn.baseline.y()) - ascent;
      // A piece with the same top as the last row joins it and its own x is dropped, so the row
      // keeps the left of its first piece.
      if (!rows.empty() && rows.back().top == top) {
        rows.back().text += drawn.text;
      } else {
        rows.push_back({qRound(drawn.baseline.x()), top, drawn.text});
      }
    }
    return rows;
  }

  // Matches menu and item by their full texts, & mnemonics included; returns nullptr when either
  // is absent.
  QAction* MenuItem(const QString& menuTitle, const QString& itemText) {
    for (QAction* menu : window_.menuBar()->actions()) {
      // Menu bar actions without a submenu are skipped.
      if (menu->text() != menuTitle || !menu->menu()) continue;
      for (QAction* item : menu->menu()->actions()) {
        if (item->text() == itemText) return item;
      }
    }
    return nullptr;
  }

  GameRecord record_;
  CBrightfenWindow window_;
};

TEST_F(BrightfenWindowTest, PaintsTheSevenRowsFromTheRecord) {
  // The fields are written after the window exists and before the render, with no call into the
  // window, yet the rows must show them.
  record_.level = 65535;
  record_.hp = 321;
  record_.maxHp = 900;
  record_.mp = 12;
  record_.maxMp = 180;
  record_.power = 45;
  record_.defence = 27;
  record_.x = -3;
  record_.y = 77;
  record_.experience = 42;

  // Every row starts 5 pixels from the left, tops 20 apart.
  const std::vector<PaintedRow> expected = {
      {5, 5, "Lv: 65535"}, {5, 25, "HP: 321 / 900"}, {5, 45, "MP: 12 / 180"}, {5, 65, "力: 45"},
      {5, 85, "守り: 27"}, {5, 105, "座標: -3, 77"}, {5, 125, "経験値: 42"},
  };
  EXPECT_EQ(PaintedRows(), expected);
}

TEST_F(BrightfenWindowTest, PaintsValuesWrittenIntoTheRecordBetweenPaints) {
  // The first render, before any tick, shows 500 of 500; the next shows hp 0 with nothing but the
  // record written in between.
  ASSERT_EQ(PaintedRows().at(1).text, "HP: 500 / 500");
  record_.hp = 0;
  EXPECT_EQ(PaintedRows().at(1).text, "HP: 0 / 500");
}

TEST_F(BrightfenWindowTest, TimerTicksTheGameEveryHalfSecond) {
  EXPECT_EQ(CBrightfenWindow::kTickIntervalMs, 500);
  // Waits up to 3 seconds for two ticks, leaving room for a slow run at 500 ms a tick.
  EXPECT_TRUE(QTest::qWaitFor([&] { return record_.experience >= 2; }, 3000));
  // hp must equal 500 minus experience, so each tick lowers hp as much as it raises experience.
  EXPECT_EQ(record_.hp, 500 - record_.experience);
  // The seventh row shows experience, read from the record at render time.
  EXPECT_EQ(PaintedRows().at(6).text, QStringLiteral("経験値: %1").arg(record_.experience));
}

TEST_F(BrightfenWindowTest, HasItsTitleAndMenu) {
  EXPECT_EQ(window_.windowTitle(), "Brightfen");
  // Only that an icon is set is checked, not its image.
  EXPECT_FALSE(window_.windowIcon().isNull());

  QStringList menus;
  for (QAction* menu : window_.menuBar()->actions()) menus << menu->text();
  // Titles are compared exactly, half-width katakana and & mnemonics included.
  EXPECT_EQ(menus, QStringList({"ﾌｧｲﾙ(&F)", "ﾍﾙﾌﾟ(&H)"}));
  EXPECT_NE(MenuItem("ﾌｧｲﾙ(&F)", "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"), nullptr);
  EXPECT_NE(MenuItem("ﾍﾙﾌﾟ(&H)", "ﾊﾞｰｼﾞｮﾝ情報(&A) ..."), nullptr);
}

TEST_F(BrightfenWindowTest, ExitItemClosesTheWindow) {
  QAction* exit = MenuItem("ﾌｧｲﾙ(&F)", "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)");
  ASSERT_NE(exit, nullptr);
  exit->trigger();
  // trigger runs the item's slots at once, so the window must already be hidden when it returns.
  EXPECT_FALSE(window_.isVisible());
}

// What a test saw of the about box while it was open.
struct AboutBoxSeen {
  // Set only when the probe found a CAboutBox as the active modal widget.
  bool open = false;
  QString title;
  QStringList labels;
  bool hasIcon = false;
  bool okIsDefault = false;
};

// Runs `open`; if it brings up the about box modally, reads the box from inside
// its modal loop and ends it with OK. A box that does not open leaves
// `open` false, since the probe never runs outside a modal loop.
AboutBoxSeen AboutBoxShownBy(const std::function<void()>& open) {
  AboutBoxSeen seen;
  // A zero-delay single-shot timer fires only once an event loop runs, which is the box's modal
  // loop if open shows one; otherwise it is destroyed unfired on return.
  QTimer probe;
  probe.setSingleShot(true);
  QObject::connect(&probe, &QTimer::timeout, [&seen] {
    // qobject_cast gives null when the modal widget is not a CAboutBox, and the probe then leaves
    // every field unset.
    auto* box = qobject_cast<CAboutBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen.open = true;
    seen.title = box->windowTitle();
    for (QLabel* label : box->findChildren<QLabel*>()) {
      // Only labels with text are listed; any label holding a pixmap counts as the icon.
      if (!label->text().isEmpty()) seen.labels << label->text();
      if (!label->pixmap().isNull()) seen.hasIcon = true;
    }
    for (QPushButton* button : box->findChildren<QPushButton*>()) {
      if (button->text() != "OK") continue;
      seen.okIsDefault = button->isDefault();
      // Clicking OK must end the modal loop so that open returns; ExpectTheAboutBox then checks
      // that no modal widget is left.
      button->click();
    }
  });
  // Started before open, since open blocks inside the modal loop until the box closes.
  probe.start(0);
  open();
  return seen;
}

void ExpectTheAboutBox(const AboutBoxSeen& seen) {
  ASSERT_TRUE(seen.open);
  EXPECT_EQ(seen.title, "ﾊﾞｰｼﾞｮﾝ情報");
  EXPECT_EQ(seen.labels, QStringList{"Brightfen Version 1.0"});
  EXPECT_TRUE(seen.hasIcon);
  EXPECT_TRUE(seen.okIsDefault);
  // No modal widget may remain after OK, showing the box really closed.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(BrightfenWindowTest, AltQuestionMarkOpensTheAboutBox) {
  ExpectTheAboutBox(
      AboutBoxShownBy([&] { QTest::keyClick(&window_, Qt::Key_Question, Qt::AltModifier); }));
}

TEST_F(BrightfenWindowTest, AltSlashOpensTheAboutBox) {
  ExpectTheAboutBox(
      AboutBoxShownBy([&] { QTest::keyClick(&window_, Qt::Key_Slash, Qt::AltModifier); }));
}

// Slash without Alt must leave no modal box, so the probe finds nothing and open stays false.
TEST_F(BrightfenWindowTest, SlashAloneOpensNothing) {
  EXPECT_FALSE(AboutBoxShownBy([&] { QTest::keyClick(&window_, Qt::Key_Slash); }).open);
}

TEST_F(BrightfenWindowTest, MenuItemOpensTheAboutBox) {
  QAction* about = MenuItem("ﾍﾙﾌﾟ(&H)", "ﾊﾞｰｼﾞｮﾝ情報(&A) ...");
  ASSERT_NE(about, nullptr);
  ExpectTheAboutBox(AboutBoxShownBy([&] { about->trigger(); }));
}

TEST(AboutBox, EscapeEndsIt) {
  CAboutBox box;
  // The Escape press is queued before exec so it arrives inside the dialog's own modal loop; exec
  // itself does not return until the box ends.
  QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
  // Escape must reject the box, not accept it.
  EXPECT_EQ(box.exec(), QDialog::Rejected);
}

}  // namespace
