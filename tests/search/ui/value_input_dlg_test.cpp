// SPDX-License-Identifier: GPL-3.0-or-later
// The value input dialog: the formats offered, the starting text and the
// reading by the format selected at OK.
#include "search/ui/value_input_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "engine/code_engine.h"
#include "platform/text_codec.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"

namespace {

// Controls are found by an object name that is the decimal text of their id. Each Open builds a
// new dialog, so pointers taken from an earlier one must not be kept. ui collects the messages
// shown; the string test expects exactly one after input it cannot take.
class ValueInputDlgTest : public ::testing::Test {
 protected:
  CValueInputDlg& Open(unsigned formats) {
    dlg = std::make_unique<CValueInputDlg>(formats);
    dlg->show();
    return *dlg;
  }
  QComboBox* Formats() const {
    return dlg->findChild<QComboBox*>(QString::number(CValueInputDlg::kIdFormat));
  }
  QLineEdit* Input() const {
    return dlg->findChild<QLineEdit*>(QString::number(CValueInputDlg::kIdInput));
  }
  // True only when the dialog both accepted and closed; text the dialog refuses leaves it open, so
  // this returns false.
  bool Ok() {
    QTest::mouseClick(dlg->findChild<QPushButton*>(QString::number(CValueInputDlg::kIdOk)),
                      Qt::LeftButton);
    return dlg->result() == QDialog::Accepted && !dlg->isVisible();
  }
  // The value read from text with only that format offered.
  int32_t Read(CValueInputDlg::Format format, const char* text) {
    // One format is passed as the whole mask, so the list holds just that entry and it is the one
    // read.
    Open(format);
    Input()->setText(text);
    EXPECT_TRUE(Ok()) << text;
    return dlg->Value();
  }

  CFakeProcessServices services;
  CRecordingUiServices ui;
  CCodeEngine engine{services, ui};
  std::unique_ptr<CValueInputDlg> dlg;
};

// The entries of the format list.
std::vector<std::string> Entries(const QComboBox* list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list->count(); ++i) entries.push_back(list->itemText(i).toStdString());
  return entries;
}

// Whatever bits are set, the list keeps the order 10進数, 16進数, 文字列, and the first entry decides the
// starting text: -2 shows as "-2" in decimal, as FFFFFFFE in hex (its 32-bit two's complement) and
// gives way to the string when only 文字列 is offered.
TEST_F(ValueInputDlgTest, OfferedFormatsAreListedInTheirOrderAndTheFirstFillsTheField) {
  struct Case {
    unsigned formats;
    std::vector<std::string> entries;
    const char* shown;
  };
  const Case cases[] = {
      {CValueInputDlg::kString | CValueInputDlg::kHex | CValueInputDlg::kDecimal,
       {"10進数", "16進数", "文字列"},
       "-2"},
      {CValueInputDlg::kString | CValueInputDlg::kHex, {"16進数", "文字列"}, "FFFFFFFE"},
      {CValueInputDlg::kString | CValueInputDlg::kDecimal, {"10進数", "文字列"}, "-2"},
      {CValueInputDlg::kString, {"文字列"}, "名前"},
  };
  for (const Case& c : cases) {
    Open(c.formats);
    dlg->SetValue(-2);
    dlg->SetText(Cp932("名前"));
    EXPECT_EQ(dlg->objectName().toInt(), CValueInputDlg::kTemplateId);
    EXPECT_EQ(Entries(Formats()), c.entries) << c.formats;
    EXPECT_EQ(Formats()->currentIndex(), 0) << c.formats;
    // The list can only be changed when there is more than one format to choose.
    EXPECT_EQ(Formats()->isEnabled(), c.entries.size() > 1) << c.formats;
    EXPECT_EQ(Input()->text().toStdString(), c.shown) << c.formats;
    auto* ok = dlg->findChild<QPushButton*>(QString::number(CValueInputDlg::kIdOk));
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(dlg->findChild<QPushButton*>(QString::number(CValueInputDlg::kIdCancel))->text(),
              "ｷｬﾝｾﾙ");
  }
}

TEST_F(ValueInputDlgTest, OpensTypingOverTheSelectedValueAndEnterPressesOk) {
  dlg = std::make_unique<CValueInputDlg>(CValueInputDlg::kDecimal | CValueInputDlg::kHex);
  dlg->SetValue(1234);
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  ASSERT_EQ(QApplication::focusWidget(), Input());
  EXPECT_EQ(Input()->selectedText(), "1234");
  QTest::keyClicks(Input(), "99");
  QTest::keyClick(Input(), Qt::Key_Return);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_EQ(dlg->Value(), 99);
}

// Hex text is always eight digits, zero-padded: -1 gives FFFFFFFF and 0x1F gives 0000001F.
TEST_F(ValueInputDlgTest, HexOnlyDisablesTheListAndShowsEightDigits) {
  Open(CValueInputDlg::kHex);
  dlg->SetTitle("アドレス入力");
  dlg->SetValue(-1);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "アドレス入力");
  EXPECT_FALSE(Formats()->isEnabled());
  ASSERT_EQ(Formats()->count(), 1);
  EXPECT_EQ(Formats()->currentText().toStdString(), "16進数");
  EXPECT_EQ(Input()->text().toStdString(), "FFFFFFFF");
  dlg->SetValue(0x1F);
  EXPECT_EQ(Input()->text().toStdString(), "0000001F");
}

// Changing the format does not rewrite the text: "255" stays and is read as hex at OK, giving
// 0x255 (597). An empty title falls back to "数値を入力".
TEST_F(ValueInputDlgTest, TheTextIsReadByTheFormatSelectedAtOk) {
  Open(CValueInputDlg::kDecimal | CValueInputDlg::kHex);
  dlg->SetTitle("");
  dlg->SetValue(255);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "数値を入力");
  EXPECT_TRUE(Formats()->isEnabled());
  EXPECT_EQ(Input()->text().toStdString(), "255");
  Formats()->setCurrentIndex(1);
  EXPECT_EQ(Input()->text().toStdString(), "255");
  ASSERT_TRUE(Ok());
  EXPECT_EQ(dlg->SelectedFormat(), CValueInputDlg::kHex);
  EXPECT_EQ(dlg->Value(), 0x255);
}

// Hex takes an optional 0x and keeps only the low 32 bits, so "ABCDEF0123" drops AB; empty hex
// gives 0. Decimal reads a leading number, skipping leading blanks and stopping at the first other
// character ("12abc" gives 12), and gives 0 when none starts the text.
TEST_F(ValueInputDlgTest, NumbersFollowTheHexAndDecimalTextRules) {
  EXPECT_EQ(Read(CValueInputDlg::kHex, "0x1F"), 31);
  EXPECT_EQ(Read(CValueInputDlg::kHex, "1F"), 31);
  EXPECT_EQ(Read(CValueInputDlg::kHex, "1 F"), -1);
  EXPECT_EQ(Read(CValueInputDlg::kHex, "-1"), -1);
  EXPECT_EQ(Read(CValueInputDlg::kHex, ""), 0);
  EXPECT_EQ(Read(CValueInputDlg::kHex, "ABCDEF0123"), static_cast<int32_t>(0xCDEF0123));
  EXPECT_EQ(Read(CValueInputDlg::kDecimal, "12abc"), 12);
  EXPECT_EQ(Read(CValueInputDlg::kDecimal, " -7"), -7);
  EXPECT_EQ(Read(CValueInputDlg::kDecimal, "x"), 0);
}

// The emoji has no CP932 form, so OK is refused, the dialog stays open and one message is
// recorded; taken text comes back in CP932 and the value set earlier is kept. Cancelling keeps the
// value and text as they were set, whatever was typed.
TEST_F(ValueInputDlgTest, AStringComesBackAsCp932AndCancelTouchesNothing) {
  Open(CValueInputDlg::kString);
  dlg->SetText(Cp932("体力"));
  dlg->SetValue(5);
  EXPECT_FALSE(Formats()->isEnabled());
  EXPECT_EQ(Input()->text().toStdString(), "体力");
  Input()->setText("魔力😀");
  EXPECT_FALSE(Ok());
  EXPECT_EQ(ui.messages.size(), 1u);
  Input()->setText("魔力");
  ASSERT_TRUE(Ok());
  EXPECT_EQ(dlg->Text(), Cp932("魔力"));
  EXPECT_EQ(dlg->Value(), 5);

  Open(CValueInputDlg::kDecimal | CValueInputDlg::kString);
  dlg->SetValue(3);
  dlg->SetText("old");
  Input()->setText("99");
  dlg->reject();
  EXPECT_EQ(dlg->Value(), 3);
  EXPECT_EQ(dlg->Text(), "old");
}

}  // namespace
