// SPDX-License-Identifier: GPL-3.0-or-later
// Every header, label and button of every window and dialog shows its whole
// text: with the font the tests run with, and with a much larger one, for
// which the designed pixel sizes (list columns, window sizes, the code edit
// dialog's places) must grow. And every window words a width and the cancel
// button as the others do.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/ui/code_edit_dlg.h"
#include "editor/ui/code_settings_dlg.h"
#include "editor/ui/line_dlg.h"
#include "engine/code_engine.h"
#include "engine/code_line.h"
#include "memedit/mem_edit_state.h"
#include "memedit/ui/mem_edit_frm.h"
#include "memedit/ui/mem_edit_ids.h"
#include "platform/ui/qt_ui_services.h"
#include "pointerscan/ui/chain_code_dlg.h"
#include "pointerscan/ui/pointer_scan_dlg.h"
#include "process/exclude_list.h"
#include "process/ui/exclude_list_dlg.h"
#include "process/ui/process_select_dlg.h"
#include "search/ui/search_dlg.h"
#include "search/ui/value_input_dlg.h"
#include "shell/ui/about_dlg.h"
#include "shell/ui/main_frame.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr uint32_t kGamePid = 100;

// A text cut in a window: where, the text, the room it has and what it needs.
struct CutText {
  std::string where;
  std::string text;
  int room;
  int needed;
};

std::ostream& operator<<(std::ostream& out, const CutText& cut) {
  return out << cut.where << " \"" << cut.text << "\": room " << cut.room << ", needs "
             << cut.needed;
}

// The text as drawn: a mnemonic's "&" is not shown, "&&" shows one "&".
QString Drawn(QString text) {
  // A "\x01" placeholder keeps each "&&" from being removed with the single mnemonic "&"s; for
  // example "A&&B &Save" becomes "A\x01B Save", then "A&B Save".
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

// A text with "\n" is drawn as several lines, so it needs only the width of its widest line;
// "ab\nabcd" needs the width of "abcd", measured in the widget's own font.
int TextWidth(const QWidget& widget, const QString& text) {
  int widest = 0;
  for (const QString& line : Drawn(text).split(QLatin1Char('\n')))
    widest = std::max(widest, widget.fontMetrics().horizontalAdvance(line));
  return widest;
}

// Collects, for one named window, every text it meets and each one whose room in pixels is smaller
// than the pixels it needs.
class CTextWalk {
 public:
  explicit CTextWalk(const std::string& window) : window_(window) {}

  // Combo box items are only recorded for the wording test; their widths are never checked.
  void Walk(const QWidget& top) {
    for (const QLabel* label : top.findChildren<QLabel*>()) {
      if (Shown(top, *label)) Label(*label);
    }
    for (const QAbstractButton* button : top.findChildren<QAbstractButton*>()) {
      if (Shown(top, *button)) Button(*button);
    }
    for (const QGroupBox* group : top.findChildren<QGroupBox*>()) {
      if (Shown(top, *group)) Group(*group);
    }
    for (const QHeaderView* header : top.findChildren<QHeaderView*>()) {
      if (Shown(top, *header)) Header(*header);
    }
    for (const QComboBox* list : top.findChildren<QComboBox*>()) {
      for (int item = 0; item < list->count(); ++item) Seen(*list, list->itemText(item));
    }
  }

  const std::vector<CutText>& Cuts() const { return cuts_; }
  // Every text met, with where it was.
  const std::vector<std::pair<std::string, QString>>& Texts() const { return texts_; }
  int Checked() const { return checked_; }

 private:
  // A widget hidden inside the top window, for example on another pane, or one laid out with no
  // width, is not measured.
  static bool Shown(const QWidget& top, const QWidget& widget) {
    return widget.isVisibleTo(&top) && widget.width() > 0;
  }

  // Gives the window name, the widget's class and its object name when it has one, such as "search
  // QPushButton ok".
  std::string Where(const QWidget& widget) const {
    const std::string kind = widget.metaObject()->className();
    const std::string name = widget.objectName().toStdString();
    return window_ + " " + kind + (name.empty() ? "" : " " + name);
  }

  void Seen(const QWidget& widget, const QString& text) {
    texts_.emplace_back(Where(widget), text);
  }

  // Each checked text is also recorded and counted, even when it fits; only a text whose room is
  // smaller than its need becomes a cut.
  void Check(const QWidget& widget, const QString& text, int room, int needed) {
    Seen(widget, text);
    ++checked_;
    if (room >= needed) return;
    cuts_.push_back({Where(widget), text.toStdString(), room, needed});
  }

  // A word-wrapped label breaks its text into lines rather than cutting it, so it is skipped. The
  // margin counts on both sides, and a negative indent is clamped to 0 so that it adds nothing.
  void Label(const QLabel& label) {
    if (label.text().isEmpty() || label.wordWrap()) return;
    const int margins = 2 * label.margin() + std::max(label.indent(), 0);
    Check(label, label.text(), label.contentsRect().width() - margins,
          TextWidth(label, label.text()));
  }

  void Button(const QAbstractButton& button) {
    if (button.text().isEmpty()) return;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // Push, check and radio buttons are measured in the style's contents rectangle for their kind;
    // any other button returns before the check.
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    int besideText = 0;
    if (qobject_cast<const QCheckBox*>(&button)) {
      contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(&button)) {
      contents = QStyle::SE_RadioButtonContents;
    } else if (!qobject_cast<const QPushButton*>(&button)) {
      return;  // tool buttons show icons
    }
    // An icon takes its width plus 4 pixels of the text's room.
    if (!button.icon().isNull()) besideText = button.iconSize().width() + 4;
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    Check(button, button.text(), room.width(), TextWidth(button, button.text()) + besideText);
  }

  void Group(const QGroupBox& group) {
    if (group.title().isEmpty()) return;
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    // The style sizes the title's place from the text; the title is cut
    // where that place runs past the box.
    const QRect label = group.style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                      QStyle::SC_GroupBoxLabel, &group);
    // The room runs from the title's left edge to the box's right edge; a box whose rect ends at x
    // 199 with a title starting at x 10 leaves 190 pixels.
    Check(group, group.title(), group.rect().right() - label.left() + 1, label.width());
  }

  // A header text is cut by a narrow column and by the end of the list.
  void Header(const QHeaderView& header) {
    // A header with no model has no texts, and only column headers are checked.
    const QAbstractItemModel* model = header.model();
    if (!model || header.orientation() != Qt::Horizontal) return;
    for (int logical = 0; logical < header.count(); ++logical) {
      if (header.isSectionHidden(logical)) continue;
      const QString text = model->headerData(logical, Qt::Horizontal).toString();
      if (text.isEmpty()) continue;
      const int left = header.sectionViewportPosition(logical);
      // A column cut off by the list's end only has what is left of the viewport: a 120-pixel
      // section at x 300 in a 380-pixel viewport has room 80.
      const int room = std::min(header.sectionSize(logical), header.viewport()->width() - left);
      Check(header, text, room, header.sectionSizeHint(logical));
    }
  }

  std::string window_;
  std::vector<CutText> cuts_;
  std::vector<std::pair<std::string, QString>> texts_;
  int checked_ = 0;
};

// Shows the window as a user would see it and walks its texts.
CTextWalk WalkShown(const std::string& name, QWidget& window) {
  // Events are processed after the window is exposed so that layouts have settled before
  // measuring; hiding it afterwards leaves each window shown on its own.
  window.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window)) << name;
  QApplication::processEvents();
  CTextWalk walk(name);
  walk.Walk(window);
  window.hide();
  return walk;
}

// The name becomes the test's suffix, and the font function maps the application's font at start
// to the one the windows are built with.
struct FontCase {
  const char* name;
  std::function<QFont(QFont)> font;
};

class EveryWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    engine_.editingNewLine = true;
    engine_.editedLine = nullptr;
  }

  // Every window and dialog of the program, each shown on its own.
  void WalkEveryWindow() {
    // Each window is built fresh and is destroyed when Walk returns, because Walk takes ownership
    // of it.
    Walk("main window", std::make_unique<CMainFrame>(engine_, memEditState_));
    Walk("about", std::make_unique<CAboutDlg>());
    Walk("process selection",
         std::make_unique<CProcessSelectDlg>(services_, (folder_.Path() / "process.dat").string()));
    Walk("exclusion list", std::make_unique<CExcludeListDlg>(excludeList_));
    Walk("code edit", std::make_unique<CCodeEditDlg>(-1));
    Walk("code settings", std::make_unique<CCodeSettingsDlg>());
    // Every line kind from kEndLine through kConditionLine that has a dialog is walked, each with
    // no parent.
    for (uint8_t kind = kEndLine; kind <= kConditionLine; ++kind) {
      if (HasLineDlg(kind))
        Walk("line dialog " + std::to_string(kind), CreateLineDlg(kind, nullptr));
    }
    // The windows above are built with no process attached; the search dialog and the windows
    // after it are built with the fake game attached. A failed attach ends the walk here.
    ASSERT_TRUE(engine_.Attach(kGamePid, "GAME.EXE"));
    Walk("search", std::make_unique<CSearchDlg>(engine_));
    using Format = CValueInputDlg::Format;
    Walk("value input",
         std::make_unique<CValueInputDlg>(Format::kDecimal | Format::kHex | Format::kString));
    memEditState_.SetProcessHandle(engine_.ProcessHandle());
    auto memEdit = std::make_unique<CMemEditFrm>(memEditState_, ui_);
    memEdit->resize(640, 480);  // what start-up asks for, before it scales
    // The same memory editor frame is walked three times, once after each pane command.
    for (int pane : {kIdShowStructEdit, kIdShowMarkList, kIdShowJumpLog}) {
      memEdit->OnCommand(pane);
      Record(WalkShown("memory editor pane " + std::to_string(pane), *memEdit));
    }
    Walk("pointer search", std::make_unique<CPointerScanDlg>(engine_));
    Walk("chain code", std::make_unique<CChainCodeDlg>("HP"));
    // Both the open and the save file dialog are walked under the name "file dialog", which the
    // wording test skips.
    for (auto mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
      const FileDialogRequest request{
          "", "Tavrelコードファイル(*.cod)", folder_.Path().string(), {}};
      Walk("file dialog", CreateFileDialog(request, mode, nullptr));
    }
  }

  template <typename Window>
  void Walk(const std::string& name, std::unique_ptr<Window> window) {
    // A null window fails here and returns only from this helper, so the walk goes on with the
    // next window.
    ASSERT_NE(window, nullptr) << name;
    Record(WalkShown(name, *window));
  }
  // Totals from every window are gathered here so that one test sees the whole program.
  void Record(const CTextWalk& walk) {
    checked_ += walk.Checked();
    cuts_.insert(cuts_.end(), walk.Cuts().begin(), walk.Cuts().end());
    texts_.insert(texts_.end(), walk.Texts().begin(), walk.Texts().end());
  }

  CFakeProcessServices services_;
  // Declared right after services_ so that the fake game exists when the engine is built and later
  // attaches to it.
  CFakeTarget& game_ = services_.AddProcess(kGamePid, "game.exe");
  CRecordingUiServices ui_;
  CCodeEngine engine_{services_, ui_};
  CMemEditState memEditState_;
  CExcludeList excludeList_;
  CTempFolder folder_{"texts_fit"};
  std::vector<CutText> cuts_;
  std::vector<std::pair<std::string, QString>> texts_;
  int checked_ = 0;
};

class TextsFitTest : public EveryWindowTest, public testing::WithParamInterface<FontCase> {
 protected:
  void SetUp() override {
    // The font is set before any window is built, so sizes that scale from the font at
    // construction see the tested font.
    QApplication::setFont(GetParam().font(original_));
    EveryWindowTest::SetUp();
  }
  // Restoring the font keeps later tests on the original font.
  void TearDown() override { QApplication::setFont(original_); }

  // This is taken when the fixture is constructed, before SetUp changes the application font.
  QFont original_ = QApplication::font();
};

// The older windows say "8bit" and "ｷｬﾝｾﾙ" (half-width); no window says
// "8ビット" or "キャンセル" instead.
TEST_F(EveryWindowTest, WidthsAndCancelAreWordedAlikeInEveryWindow) {
  WalkEveryWindow();
  int widths = 0;
  for (const auto& [where, text] : texts_) {
    // The file dialogs are Qt's own and speak as its translation does.
    if (where.starts_with("file dialog")) continue;
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[0-9]ビット"))))
        << where << " " << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("キャンセル"))) << where << " " << text.toStdString();
    // Only an exact "32bit" text counts; three or more shows that the walk reached the lists where
    // widths are chosen.
    if (text == QStringLiteral("32bit")) ++widths;
  }
  EXPECT_GE(widths, 3) << "the walk reached the width lists";
}

TEST_P(TextsFitTest, NoHeaderLabelOrButtonTextIsCut) {
  WalkEveryWindow();
  // More than 100 checks guards against a walk that measured nothing and so found no cuts.
  EXPECT_GT(checked_, 100) << "the walk reached the windows' texts";
  // Each cut is reported as its own failure, with its place, text, room and need.
  for (const CutText& cut : cuts_) ADD_FAILURE() << cut;
}

// Three fonts are tested: the one the tests run with unchanged, and IPAGothic at 9 and at 14
// points.
INSTANTIATE_TEST_SUITE_P(Fonts, TextsFitTest,
                         testing::Values(FontCase{"TestFont", [](QFont font) { return font; }},
                                         FontCase{"IPAGothic9",
                                                  [](QFont font) {
                                                    font.setFamily(QStringLiteral("IPAGothic"));
                                                    font.setPointSize(9);
                                                    return font;
                                                  }},
                                         FontCase{"IPAGothic14",
                                                  [](QFont font) {
                                                    font.setFamily(QStringLiteral("IPAGothic"));
                                                    font.setPointSize(14);
                                                    return font;
                                                  }}),
                         [](const testing::TestParamInfo<FontCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
