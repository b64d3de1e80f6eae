// SPDX-License-Identifier: GPL-3.0-or-later
// Tavrel as a user drives it against a running Brightfen: choose the game in
// the process selection, then either open a code file whose timer code pins
// HP and watch from outside that HP stays where the code puts it, find HP
// with the memory search and rewrite it there, or mark HP in the memory
// editor and keep the mark in a mark file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "codefile/code_file.h"
#include "editor/ui/code_edit_dlg.h"
#include "editor/ui/code_settings_dlg.h"
#include "editor/ui/formula_dlg.h"
#include "engine/code_engine.h"
#include "memedit/mem_edit_state.h"
#include "memedit/ui/list_edit_view.h"
#include "memedit/ui/mark_list_view.h"
#include "memedit/ui/mem_edit_frm.h"
#include "memedit/ui/mem_edit_ids.h"
#include "memedit/ui/mem_edit_view.h"
#include "memedit/ui/struct_edit_view.h"
#include "platform/ui/program_font.h"
#include "process/ui/process_select_dlg.h"
#include "search/ui/search_dlg.h"
#include "search/ui/value_input_dlg.h"
#include "shell/ui/code_list_view.h"
#include "shell/ui/main_frame.h"
#include "shell/ui/resource_ids.h"
#include "tests/shell/code_builder.h"
#include "tests/support/brightfen_process.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/search_params.h"
#include "tests/support/ui/pinned_value.h"
#include "tests/support/ui/process_selection.h"
#include "tests/support/ui/status_bar_text.h"

namespace {

constexpr int32_t kPinnedHp = 999;

// The folder the practice walk-through saves its screenshots in, from the
// environment variable TAVREL_SCREENSHOTS (scripts/make-screenshots); empty
// when no screenshots are made.
QString ScreenshotFolder() {
  return qEnvironmentVariable("TAVREL_SCREENSHOTS");
}

// While it lives, the windows are drawn in the program's own font, as users
// see them and as the walk-through's screenshots show them.
class CProgramFontScope {
 public:
  CProgramFontScope() { UseProgramFont(); }
  ~CProgramFontScope() { QApplication::setFont(before_); }
  CProgramFontScope(const CProgramFontScope&) = delete;
  CProgramFontScope& operator=(const CProgramFontScope&) = delete;

 private:
  const QFont before_ = QApplication::font();
};

// Starts Brightfen, attaches to it through the process selection and finds
// its record from outside.
class BrightfenTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(gamePath)) << "build the brightfen target";
    ASSERT_NE(game.Pid(), 0u);
    frame.show();
    ChooseInProcessSelection(game.Pid(), "brightfen");
    frame.Action(kIdProcessSelect)->trigger();
    ASSERT_EQ(engine.attachedPid, game.Pid());
    EXPECT_EQ(frame.windowTitle().toStdString(), "Tavrel - BRIGHTFEN");
    // Loaded below 4 GiB: its addresses are the absolute ones, no base is shown.
    EXPECT_EQ(engine.ProcessHandle()->WindowBase(), 0u);
    EXPECT_EQ(ShownStatusPanes(frame), "ﾚﾃﾞｨ|ｶﾅ|CAP|NUM|SCRL");
    // The game may still be starting: its record appears once it runs.
    outside = services->OpenProcess(game.Pid());
    ASSERT_TRUE(outside);
    std::vector<uint32_t> records;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (records = FindInitialBrightfenRecords(*services, *outside)).size() == 1; },
        10000))
        << "the initial record is found exactly once, found " << records.size();
    record = records[0];
  }

  const std::string gamePath = TAVREL_BRIGHTFEN_PATH;
  CBrightfenProcess game{gamePath, !ScreenshotFolder().isEmpty()};
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CMemEditState memEditState;
  CCodeEngine engine{*services, ui};
  const CProgramFontScope programFont;
  CMainFrame frame{engine, memEditState};
  std::shared_ptr<CProcessHandle> outside;
  uint32_t record = 0;
};

template <typename Widget>
Widget* ControlOf(const QWidget* dialog, int id) {
  auto* widget = dialog->findChild<Widget*>(QString::number(id));
  EXPECT_NE(widget, nullptr) << "no control " << id;
  return widget;
}

// Waits for the game's next tick, seen as a change of its experience.
bool WaitForTick(CProcessHandle& game, uint32_t experience) {
  const int32_t before = ReadInt32(game, experience);
  return QTest::qWaitFor([&] { return ReadInt32(game, experience) != before; }, 5000);
}

TEST_F(BrightfenTest, SearchFindsHpAsItFallsAndRewritesIt) {
  const uint32_t hp = record + kBrightfenHpOffset;
  const uint32_t experience = record + kBrightfenExperienceOffset;
  frame.Action(kIdSearch)->trigger();
  CSearchDlg* search = frame.View().SearchDlg();
  ASSERT_NE(search, nullptr);
  ASSERT_TRUE(search->isVisible());

  // A snapshot from the page that holds the record to just past it.
  const uint32_t start = record - record % 0x1000;
  ControlOf<QLineEdit>(search, CSearchDlg::kIdStart)
      ->setText(QString::fromStdString(HexText(start)));
  ControlOf<QLineEdit>(search, CSearchDlg::kIdEnd)
      ->setText(QString::fromStdString(HexText(record + kBrightfenRecordSize)));
  ControlOf<QPushButton>(search, CSearchDlg::kIdSnapshot)->click();
  ASSERT_EQ(ui.messages,
            std::vector<std::string>{std::to_string(record + kBrightfenRecordSize - start) +
                                     " byte記憶しました。"});

  // 32-bit signed, no value, "減った", each time HP has fallen again.
  ControlOf<QComboBox>(search, CSearchDlg::kIdWidth)->setCurrentIndex(2);
  ControlOf<QComboBox>(search, CSearchDlg::kIdFormat)->setCurrentIndex(0);
  ASSERT_FALSE(ControlOf<QCheckBox>(search, CSearchDlg::kIdValueGiven)->isChecked());
  ControlOf<QComboBox>(search, CSearchDlg::kIdCondition)->setCurrentIndex(3);
  QTableWidget* hits = search->HitList();
  const QString hpText = QString::fromStdString(HexText(hp)).rightJustified(8, '0');
  int hpRow = -1;
  for (int round = 0; round < 4 && (round == 0 || hits->rowCount() > 1); ++round) {
    ASSERT_TRUE(WaitForTick(*outside, experience));
    ControlOf<QPushButton>(search, CSearchDlg::kIdSearch)->click();
    const auto found = hits->findItems(hpText, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << "HP is among the hits in round " << round;
    hpRow = found[0]->row();
  }
  EXPECT_NE(ui.messages.at(1).find("件ヒットしました。"), std::string::npos);

  // Rewrite HP to 999 from the hit list's menu.
  hits->selectRow(hpRow);
  QTimer::singleShot(0, [] {
    auto* input = qobject_cast<CValueInputDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(input, nullptr);
    input->findChild<QLineEdit*>(QString::number(CValueInputDlg::kIdInput))->setText("999");
    input->findChild<QPushButton*>(QString::number(CValueInputDlg::kIdOk))->click();
  });
  const int32_t experienceBefore = ReadInt32(*outside, experience);
  search->HitMenu()->findChild<QAction*>(QString::number(CSearchDlg::kCmdRewrite))->trigger();
  const int32_t hpNow = ReadInt32(*outside, hp);
  // A game tick between the write and the read takes one off.
  const bool ticked = ReadInt32(*outside, experience) != experienceBefore;
  EXPECT_EQ(hpNow, ticked ? 998 : 999);
  EXPECT_NE(ui.messages.back(), "メモリ書き込みに失敗しました。");
}

TEST_F(BrightfenTest, TimerCodeKeepsHpPinnedWhileTheGameRuns) {
  const uint32_t hp = record + kBrightfenHpOffset;
  const uint32_t experience = record + kBrightfenExperienceOffset;

  CodeFileSettings settings;
  settings.timerInterval = 100;
  settings.startDelay = 0;
  std::vector<std::unique_ptr<CCode>> codes;
  codes.push_back(code_builder::MakeCode("HP", kActivationTimer, true,
                                         code_builder::WriteValue(hp, kPinnedHp)));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WriteCodeFile(settings, codes, bytes));
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tavrel-hp-" + std::to_string(::getpid()) + ".cod");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  ui.openFileAnswers.push_back(file.string());
  frame.Action(kIdFileOpen)->trigger();
  std::filesystem::remove(file);
  ASSERT_EQ(engine.codes.size(), 1u);

  // Experience grows by one on every tick of the game.
  ExpectPinned(*outside, hp, experience, kPinnedHp);
  EXPECT_EQ(frame.windowTitle().toStdString(), "Tavrel - BRIGHTFEN");
  EXPECT_TRUE(ui.messages.empty());
}

// Types text into the next value input dialog and presses OK.
void TypeIntoValueInput(const QString& text) {
  QTimer::singleShot(0, [text] {
    auto* dialog = qobject_cast<CValueInputDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* input = dialog->findChild<QLineEdit*>(QString::number(CValueInputDlg::kIdInput));
    input->selectAll();
    QTest::keyClicks(input, text);
    QTest::keyClick(input, Qt::Key_Return);
  });
}

TEST_F(BrightfenTest, NamedMarkOnHpSurvivesSaveNewListAndOpen) {
  const uint32_t hp = record + kBrightfenHpOffset;
  CMemEditFrm memEdit(memEditState, ui);
  memEdit.resize(640, 480);
  frame.SetMemEditFrame(&memEdit);
  frame.Action(kIdMemoryEditor)->trigger();
  ASSERT_TRUE(memEdit.isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&memEdit));

  // Click into the hex view, jump to HP with Ctrl+J and mark it with F9.
  CMemEditView& hexView = memEdit.HexView();
  const QPoint inHexView(hexView.width() / 2, 40);
  QTest::mouseClick(&hexView, Qt::LeftButton, {}, inHexView);
  ASSERT_EQ(memEdit.ActivePane(), &hexView);
  TypeIntoValueInput(QString::fromStdString(HexText(hp)));
  QTest::keyClick(&hexView, Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(hexView.CaretAddress(), hp);
  EXPECT_EQ(memEditState.jumpLog.size(), 2u);
  // The offscreen platform has no window manager to hand activation back.
  memEdit.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&memEdit));
  QTest::keyClick(&hexView, Qt::Key_F9);
  ASSERT_EQ(memEditState.marks.size(), 1u);
  EXPECT_EQ(memEditState.marks[0].address, hp);

  // Select the mark's row and name it with the name button.
  CMarkListView& marks = memEdit.MarkList();
  ASSERT_EQ(marks.model()->rowCount(), 1);
  const QPoint firstRow = marks.visualRect(marks.model()->index(0, 0)).center();
  QTest::mouseClick(marks.viewport(), Qt::LeftButton, {}, firstRow);
  ASSERT_EQ(marks.SelectedRow(), 0);
  TypeIntoValueInput(QStringLiteral("HP"));
  memEdit.Button(memEdit.MarkListBar(), kIdMarkName)->trigger();
  EXPECT_EQ(memEditState.marks[0].name, "HP");

  const std::string file =
      (std::filesystem::temp_directory_path() / ("tavrel-marks-" + std::to_string(::getpid())))
          .string();
  ui.saveFileAnswers.push_back(file);
  memEdit.Action(kIdMarkListSaveAs)->trigger();
  ASSERT_TRUE(std::filesystem::exists(file + ".mrk"));
  EXPECT_FALSE(memEditState.markListModified);

  memEdit.Action(kIdMarkListNew)->trigger();
  EXPECT_EQ(marks.model()->rowCount(), 0);

  ui.openFileAnswers.push_back(file + ".mrk");
  memEdit.Action(kIdMarkListOpen)->trigger();
  std::filesystem::remove(file + ".mrk");
  ASSERT_EQ(marks.model()->rowCount(), 1);
  EXPECT_EQ(marks.model()->index(0, 0).data(), QString::asprintf("%08X", hp));
  EXPECT_EQ(marks.model()->index(0, 1).data().toString().toStdString(), "HP");

  // Elsewhere in the hex view, double-clicking the mark goes back to HP.
  QTest::mouseClick(&hexView, Qt::LeftButton, {}, inHexView);
  EXPECT_NE(hexView.CaretAddress(), hp);
  QTest::mouseDClick(marks.viewport(), Qt::LeftButton, {}, firstRow);
  EXPECT_EQ(hexView.CaretAddress(), hp);
  EXPECT_TRUE(ui.messages.empty());
}

// Saves a window as the walk-through's screenshot docs/<name>.png.
void Screenshot(QWidget& window, const char* name) {
  if (ScreenshotFolder().isEmpty()) return;
  QApplication::processEvents();
  EXPECT_TRUE(window.grab().save(ScreenshotFolder() + "/" + name + ".png")) << name;
}

// Saves the screen from its top left corner to the right and bottom edges
// of window: Brightfen, which starts there, beside Tavrel's window.
void ScreenshotBesideGame(QWidget& window, const char* name) {
  if (ScreenshotFolder().isEmpty()) return;
  QApplication::processEvents();
  const QRect shown = window.frameGeometry().united(QRect(0, 0, 1, 1));
  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  EXPECT_TRUE(screen.copy(QRect(QPoint(0, 0), shown.bottomRight()))
                  .save(ScreenshotFolder() + "/" + name + ".png"))
      << name;
}

// Runs drive on the next modal dialog, inside its event loop.
void WhenModalOpens(std::function<void(QDialog&)> drive) {
  QTimer::singleShot(0, [drive] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    drive(*dialog);
  });
}

// The practice of README.md and "Read Me.txt", step by step, with the keys
// and commands they name; scripts/make-screenshots runs it on a display to
// make the pictures of docs/.
TEST_F(BrightfenTest, PracticeWalkThroughOfTheReadMe) {
  const uint32_t hp = record + kBrightfenHpOffset;
  const uint32_t experience = record + kBrightfenExperienceOffset;
  CMemEditFrm memEdit(memEditState, ui);
  memEdit.resize(640, 480);
  frame.SetMemEditFrame(&memEdit);
  frame.move(420, 0);

  // メモリ → サーチ: 32bit, 符号付き 10進数, 記憶 over the range shown.
  frame.Action(kIdSearch)->trigger();
  CSearchDlg* search = frame.View().SearchDlg();
  ASSERT_NE(search, nullptr);
  search->move(420, 0);
  ControlOf<QComboBox>(search, CSearchDlg::kIdWidth)->setCurrentIndex(2);
  EXPECT_EQ(ControlOf<QComboBox>(search, CSearchDlg::kIdWidth)->currentText(), "32bit");
  EXPECT_EQ(ControlOf<QComboBox>(search, CSearchDlg::kIdFormat)->currentText(), "符号付き 10進数");
  ControlOf<QPushButton>(search, CSearchDlg::kIdSnapshot)->click();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("byte記憶しました。"), std::string::npos);

  // "減った" and サーチ after each fall of HP, until one hit is left.
  auto* condition = ControlOf<QComboBox>(search, CSearchDlg::kIdCondition);
  condition->setCurrentIndex(condition->findText(QStringLiteral("減った")));
  ASSERT_EQ(condition->currentText(), "減った");
  QTableWidget* hits = search->HitList();
  for (int round = 0; round < 10 && (round == 0 || hits->rowCount() > 1); ++round) {
    ASSERT_TRUE(WaitForTick(*outside, experience));
    ControlOf<QPushButton>(search, CSearchDlg::kIdSearch)->click();
  }
  ASSERT_EQ(hits->rowCount(), 1);
  EXPECT_EQ(hits->item(0, 0)->text().toStdString(),
            HexText(hp).insert(0, 8 - HexText(hp).size(), '0'));
  EXPECT_EQ(QFontInfo(search->font()).family(), "IPAGothic") << "the font users see";
  Screenshot(*search, "practice-search");

  // Double-click the hit: the memory editor opens there; 編集 → リアルタイム更新.
  // A double-click's first press is a click of its own.
  const QPoint hit = hits->visualItemRect(hits->item(0, 0)).center();
  QTest::mouseClick(hits->viewport(), Qt::LeftButton, {}, hit);
  QTest::mouseDClick(hits->viewport(), Qt::LeftButton, {}, hit);
  ASSERT_TRUE(memEdit.isVisible());
  memEdit.move(420, 0);
  CMemEditView& hexView = memEdit.HexView();
  EXPECT_EQ(hexView.CaretAddress(), hp);
  memEdit.Action(kIdRealTimeUpdate)->trigger();
  EXPECT_TRUE(memEdit.Action(kIdRealTimeUpdate)->isChecked());

  // F9 marks HP; the mark list's 名前を付ける names it.
  memEdit.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&memEdit));
  hexView.setFocus();
  QTest::keyClick(&hexView, Qt::Key_F9);
  ASSERT_EQ(memEditState.marks.size(), 1u);
  CMarkListView& marks = memEdit.MarkList();
  QTest::mouseClick(marks.viewport(), Qt::LeftButton, {},
                    marks.visualRect(marks.model()->index(0, 0)).center());
  TypeIntoValueInput(QStringLiteral("HP"));
  memEdit.Button(memEdit.MarkListBar(), kIdMarkName)->trigger();
  EXPECT_EQ(memEditState.marks[0].name, "HP");
  Screenshot(memEdit, "practice-memory-editor");

  // ﾌｧｲﾙ → 構造体定義ファイルを開く: brightfen.h from the program folder;
  // Ctrl+J to the record, 4 bytes before HP; ｱﾄﾞﾚｽ → 構造体編集位置をセット.
  const std::string definitions =
      (std::filesystem::path(gamePath).parent_path() / "brightfen.h").string();
  ASSERT_TRUE(std::filesystem::exists(definitions)) << "the build puts it beside the programs";
  ui.openFileAnswers.push_back(definitions);
  memEdit.Action(kIdStructFileOpen)->trigger();
  ASSERT_TRUE(memEdit.StructBar()->isVisible());
  EXPECT_EQ(memEdit.StructCombo()->currentText(), "Record");
  memEdit.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&memEdit));
  hexView.setFocus();
  TypeIntoValueInput(QString::fromStdString(HexText(hp - 4)));
  QTest::keyClick(&hexView, Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(hexView.CaretAddress(), record);
  memEdit.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&memEdit));
  memEdit.Action(kIdSetStructBase)->trigger();
  EXPECT_EQ(memEditState.structBase, record);
  CListEditView& members = *memEdit.StructEdit().List();
  std::vector<std::string> names;
  for (int row = 0; row < members.model()->rowCount(); ++row)
    names.push_back(members.model()->index(row, 1).data().toString().toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"level", "pad", "hp", "mp", "maxHp", "maxMp", "power",
                                             "defence", "x", "y", "experience"}));
  const auto shown = [&](int row) {
    return members.model()->index(row, 2).data().toString().toStdString();
  };
  EXPECT_EQ(shown(3), "100") << "MP";
  EXPECT_EQ(shown(8), "30") << "x";
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return shown(2) == std::to_string(ReadInt32(*outside, hp)); }, 2000))
      << "HP as it falls";

  // Click MP's row, then its value: type 999 and Enter.
  const uint32_t mp = record + 8;
  const QPoint mpRow = members.visualRect(members.model()->index(3, 1)).center();
  const QPoint mpValue = members.visualRect(members.model()->index(3, 2)).center();
  QTest::mouseClick(members.viewport(), Qt::LeftButton, {}, mpRow);
  QCursor::setPos(members.viewport()->mapToGlobal(mpValue));
  QTest::mouseClick(members.viewport(), Qt::LeftButton, {}, mpValue);
  ASSERT_TRUE(QTest::qWaitFor([&] { return members.CellEditor() != nullptr; }, 2000));
  members.CellEditor()->selectAll();
  QTest::keyClicks(members.CellEditor(), "999");
  QTest::keyClick(members.CellEditor(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(ReadInt32(*outside, mp), 999);
  EXPECT_EQ(shown(3), "999");
  Screenshot(memEdit, "practice-structure");
  memEdit.hide();
  search->hide();

  // ｺｰﾄﾞ → ｺｰﾄﾞの追加: name, タイマー, Ctrl+H for a typed arithmetic line.
  const QString pin = "mem[0x" + hits->item(0, 0)->text() + "]=999;";
  WhenModalOpens([&](QDialog& code) {
    // The keys go to the window in front (the offscreen platform activates none).
    code.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&code));
    // Japanese text arrives from the input method as a whole.
    ControlOf<QLineEdit>(&code, CCodeEditDlg::kIdName)->insert(QStringLiteral("HP固定"));
    ControlOf<QComboBox>(&code, CCodeEditDlg::kIdActivation)->setCurrentIndex(1);
    WhenModalOpens([&](QDialog& formula) {
      ControlOf<QComboBox>(&formula, CFormulaDlg::kIdWidth)->setCurrentIndex(2);
      QTest::keyClicks(ControlOf<QLineEdit>(&formula, CFormulaDlg::kIdSource), pin);
      Screenshot(formula, "practice-formula");
      QTest::keyClick(&formula, Qt::Key_Return);
    });
    QTest::keyClick(ControlOf<QTreeWidget>(&code, CCodeEditDlg::kIdLineList), Qt::Key_H,
                    Qt::ControlModifier);
    Screenshot(code, "practice-code");
    ControlOf<QPushButton>(&code, CCodeEditDlg::kIdOk)->click();
  });
  frame.Action(kIdCodeAdd)->trigger();
  ASSERT_EQ(engine.codes.size(), 1u);
  ASSERT_FALSE(engine.codes[0]->lines.empty());
  EXPECT_EQ(engine.codes[0]->lines[0]->kind, kFormulaLine);

  // ｺｰﾄﾞ → ｺｰﾄﾞの設定: timer interval 100 ms.
  WhenModalOpens([](QDialog& settings) {
    auto* interval = ControlOf<QLineEdit>(&settings, CCodeSettingsDlg::kIdTimerInterval);
    interval->selectAll();
    QTest::keyClicks(interval, QStringLiteral("100"));
    ControlOf<QPushButton>(&settings, CCodeSettingsDlg::kIdOk)->click();
  });
  frame.Action(kIdCodeSettings)->trigger();
  EXPECT_EQ(engine.timerInterval, 100);

  // Check the code in the list: the timer runs it and HP stays.
  frame.View().CodeList()->item(0, 0)->setCheckState(Qt::Checked);
  ExpectPinned(*outside, hp, experience, kPinnedHp);
  EXPECT_EQ(frame.View().CodeList()->item(0, 2)->text(), "実行中");
  ScreenshotBesideGame(frame, "practice-pinned");

  // ﾌｧｲﾙ → 名前を付けて保存.
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("tavrel-practice-" + std::to_string(::getpid()) + ".cod"))
                               .string();
  ui.saveFileAnswers.push_back(file);
  frame.Action(kIdFileSaveAs)->trigger();
  ASSERT_TRUE(std::filesystem::exists(file));

  // End the game and start it again; Ctrl+P chooses it, ﾌｧｲﾙ → 開く loads the code.
  game.Stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.IsTargetAlive(); }, 5000));
  CBrightfenProcess again{gamePath, !ScreenshotFolder().isEmpty()};
  ASSERT_NE(again.Pid(), 0u);
  std::shared_ptr<CProcessHandle> restarted = services->OpenProcess(again.Pid());
  ASSERT_TRUE(restarted);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return FindInitialBrightfenRecords(*services, *restarted) == std::vector<uint32_t>{record};
      },
      10000))
      << "the game's record is at the same address after a restart";
  ChooseInProcessSelection(again.Pid(), "brightfen");
  frame.Action(kIdProcessSelect)->trigger();
  ASSERT_EQ(engine.attachedPid, again.Pid());
  ui.openFileAnswers.push_back(file);
  frame.Action(kIdFileOpen)->trigger();
  std::filesystem::remove(file);
  ASSERT_EQ(engine.codes.size(), 1u);
  EXPECT_EQ(engine.timerInterval, 100);
  ExpectPinned(*restarted, hp, experience, kPinnedHp);
  for (const std::string& message : ui.messages) {
    EXPECT_EQ(message.find("失敗"), std::string::npos) << message;
  }
}

}  // namespace
