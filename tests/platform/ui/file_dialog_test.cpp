// SPDX-License-Identifier: GPL-3.0-or-later
// The file dialogs: their file list shown whole and in Japanese, and the
// save dialog's question about replacing the file that will be written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_ui_services.h"

namespace {

FileDialogRequest Request(const std::string& filter) {
  FileDialogRequest request;
  request.filter = filter;
  return request;
}

void MakeFile(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// A dialog in a folder, shown, with its file list filled.
class FileDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallQtJapanese(*qApp));
    ASSERT_TRUE(folder.isValid());
  }
  QString PathOf(const QString& name) const { return QDir(folder.path()).filePath(name); }

  std::unique_ptr<QFileDialog> Open(QFileDialog::AcceptMode mode, FileDialogRequest request,
                                    int entries) {
    request.folder = folder.path().toStdString();
    auto dialog = CreateFileDialog(request, mode, nullptr);
    dialog->show();
    list = dialog->findChild<QTreeView*>();
    EXPECT_NE(list, nullptr);
    if (!list) return dialog;
    root = list->rootIndex();
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(root) == entries; }));
    QCoreApplication::processEvents();
    return dialog;
  }
  // The text a column shows for the entry named name.
  std::string Shown(const QString& name, int column) const {
    for (int row = 0; row < list->model()->rowCount(root); ++row) {
      if (list->model()->index(row, 0, root).data().toString() == name) {
        return list->model()->index(row, column, root).data().toString().toStdString();
      }
    }
    return "(no entry " + name.toStdString() + ")";
  }

  // Types name into the save dialog and presses its Save, answering a
  // question about replacing a file with answer; the questions asked.
  std::vector<std::string> SaveAs(QFileDialog& dialog, const QString& name,
                                  QMessageBox::StandardButton answer) {
    std::vector<std::string> questions;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      questions.push_back(box->text().toStdString());
      box->done(answer);
    });
    watch.start(5);
    dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
    return questions;
  }

  QTemporaryDir folder;
  QTreeView* list = nullptr;
  QModelIndex root;
};

TEST_F(FileDialogTest, ListShowsEachColumnWholeTheDateIncluded) {
  MakeFile(PathOf("practice.cod"));
  const auto dialog = Open(QFileDialog::AcceptOpen, Request("Tavrelコードファイル(*.cod)"), 1);

  const QHeaderView* header = list->header();
  int columnsWidth = 0;
  for (int column = 0; column < header->count(); ++column) {
    if (header->isSectionHidden(column)) continue;
    const QString shown = list->model()->index(0, column, root).data().toString();
    EXPECT_LE(list->fontMetrics().horizontalAdvance(shown), header->sectionSize(column))
        << column << " " << shown.toStdString();
    columnsWidth += header->sectionSize(column);
  }
  EXPECT_LE(columnsWidth, list->viewport()->width());
}

// Size, type and date read in Japanese, the date as year/month/day.
TEST_F(FileDialogTest, TheFileListSpeaksJapanese) {
  MakeFile(PathOf("practice.cod"));
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("save")));
  const auto dialog = Open(QFileDialog::AcceptOpen, Request("Tavrelコードファイル(*.cod)"), 2);
  enum { kName, kSize, kType, kDate };

  EXPECT_EQ(Shown("save", kType), "フォルダー");
  EXPECT_EQ(Shown("practice.cod", kSize), "0 バイト");
  const QDateTime modified = QFileInfo(PathOf("practice.cod")).lastModified();
  EXPECT_EQ(Shown("practice.cod", kDate),
            modified.toString(QStringLiteral("yyyy/MM/dd HH:mm")).toStdString());
  const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
  for (int column : {kSize, kType, kDate}) {
    for (const QString& name : {QStringLiteral("save"), QStringLiteral("practice.cod")}) {
      EXPECT_FALSE(QString::fromStdString(Shown(name, column)).contains(latin))
          << Shown(name, column);
    }
    const QString header = list->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_FALSE(header.contains(latin)) << header.toStdString();
  }
}

// The replace question is about the file the caller will write: the name
// with the extension its rule appends, not a program of the typed name.
TEST_F(FileDialogTest, SaveAsksAboutTheFileThatWillBeWritten) {
  MakeFile(PathOf("brightfen"));
  FileDialogRequest request = Request("Tavrelマークファイル(*.mrk)");
  request.savedPath = [](const std::string& chosen) { return chosen + ".mrk"; };
  auto dialog = Open(QFileDialog::AcceptSave, request, 0);
  EXPECT_TRUE(SaveAs(*dialog, "brightfen", QMessageBox::No).empty());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->selectedFiles().value(0), PathOf("brightfen"));

  // The file that would be replaced is named; No keeps the dialog open.
  MakeFile(PathOf("brightfen.mrk"));
  dialog = Open(QFileDialog::AcceptSave, request, 1);
  EXPECT_EQ(SaveAs(*dialog, "brightfen", QMessageBox::No),
            std::vector<std::string>{"brightfen.mrk は既に存在します。\n上書きしますか？"});
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(SaveAs(*dialog, "brightfen", QMessageBox::Yes).size(), 1u);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
