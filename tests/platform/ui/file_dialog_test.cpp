// The file dialogs show their file list whole: every column, the date
// included, without scrolling sideways.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "platform/ui/qt_ui_services.h"

namespace {

TEST(FileDialog, ListShowsEachColumnWholeTheDateIncluded) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QFile file(QDir(folder.path()).filePath("practice.cod"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  const FileDialogRequest request{"", "Tavrelコードファイル(*.cod)", folder.path().toStdString()};
  const auto dialog = CreateFileDialog(request, QFileDialog::AcceptOpen, nullptr);
  dialog->show();
  auto* list = dialog->findChild<QTreeView*>();
  ASSERT_NE(list, nullptr);
  const QModelIndex root = list->rootIndex();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(root) == 1; }));
  QCoreApplication::processEvents();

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

}  // namespace
