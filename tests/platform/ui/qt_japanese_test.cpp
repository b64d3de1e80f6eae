// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts in the dialogs the user-interface services show read in
// Japanese, whatever the locale the tests run under.
#include "platform/ui/qt_japanese.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/qt_ui_services.h"

namespace {

// A missing button gives a readable text in the failure message instead of a null dereference.
std::string Text(const QAbstractButton* button) {
  return button ? button->text().toStdString() : "(no button)";
}

std::string LabelText(const QWidget* dialog, const char* name) {
  const auto* label = dialog->findChild<QLabel*>(name);
  return label ? label->text().toStdString() : "(no label)";
}

TEST(QtJapanese, MessageBoxButtonsReadInJapanese) {
  // Each test installs the translation itself, because test order is not fixed; the ASSERT stops
  // the test if the install fails.
  ASSERT_TRUE(InstallQtJapanese(*qApp));
  const auto box = CreateMessageBox("よろしいですか？", MessageButtons::YesNoCancel,
                                    MessageIcon::Question, nullptr);
  // The "(&Y)" part keeps Qt's ampersand mnemonic, so Alt+Y still presses the button.
  EXPECT_EQ(Text(box->button(QMessageBox::Yes)), "はい(&Y)");
  EXPECT_EQ(Text(box->button(QMessageBox::No)), "いいえ(&N)");
  EXPECT_EQ(Text(box->button(QMessageBox::Cancel)), "キャンセル");
  // A single OK button reads the same in Japanese and English.
  const auto ok = CreateMessageBox("OK", MessageButtons::Ok, MessageIcon::None, nullptr);
  EXPECT_EQ(Text(ok->button(QMessageBox::Ok)), "OK");
}

TEST(QtJapanese, FileDialogsAreQtsOwnAndReadInJapanese) {
  ASSERT_TRUE(InstallQtJapanese(*qApp));
  FileDialogRequest request;
  request.filter = "Tavrelコードファイル(*.cod)";
  request.folder = "/";

  const auto open = CreateFileDialog(request, QFileDialog::AcceptOpen, nullptr);
  // The labels checked below are found by object name among Qt's own widgets, which only exist
  // when the native dialog is not used.
  EXPECT_TRUE(open->testOption(QFileDialog::DontUseNativeDialog));
  open->show();
  EXPECT_EQ(open->windowTitle().toStdString(), "開く");
  EXPECT_EQ(LabelText(open.get(), "lookInLabel"), "アドレス:");
  EXPECT_EQ(LabelText(open.get(), "fileNameLabel"), "ファイル名(&N):");
  EXPECT_EQ(LabelText(open.get(), "fileTypeLabel"), "ファイルの種類:");
  const auto* buttons = open->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(Text(buttons->button(QDialogButtonBox::Open)), "開く(&O)");
  EXPECT_EQ(Text(buttons->button(QDialogButtonBox::Cancel)), "キャンセル");

  // The same request in save mode must change both the window title and the accept button.
  const auto save = CreateFileDialog(request, QFileDialog::AcceptSave, nullptr);
  save->show();
  EXPECT_EQ(save->windowTitle().toStdString(), "名前を付けて保存");
  EXPECT_EQ(Text(save->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)), "保存(&S)");
}

}  // namespace
