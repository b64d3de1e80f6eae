// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/ui/process_select_dlg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "process/ui/exclude_list_dlg.h"
#include "tests/support/fake_process_services.h"

namespace {

using Names = std::vector<std::string>;

class ProcessSelectDlgTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [pid, name] :
         std::vector<std::pair<uint32_t, std::string>>{{10, "notepad.exe"},
                                                       {11, "game.exe"},
                                                       {12, "game.exe"},
                                                       {13, "Game.exe"},
                                                       {14, "bash"}}) {
      services_.AddProcess(pid, name);
    }
    folder_ = std::filesystem::temp_directory_path() /
              ("tavrel-process-select-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string ExcludePath() const { return (folder_ / "process.dat").string(); }
  void WriteExcludeList(const Names& names) {
    CExcludeList list;
    for (const std::string& name : names) list.Add(name);
    ASSERT_TRUE(list.Save(ExcludePath()));
  }
  Names SavedExcludeList() const { return CExcludeList::Load(ExcludePath()).Names(); }

  static Names Rows(const CProcessSelectDlg& dialog) {
    Names rows;
    QTreeWidget* list = dialog.ProcessList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list->topLevelItem(i);
      rows.push_back((item->text(0) + ' ' + item->text(1)).toStdString());
    }
    return rows;
  }
  static void Select(CProcessSelectDlg& dialog, int row) {
    dialog.ProcessList()->setCurrentItem(dialog.ProcessList()->topLevelItem(row));
  }
  static int SelectedRow(const CProcessSelectDlg& dialog) {
    const auto selected = dialog.ProcessList()->selectedItems();
    return selected.isEmpty() ? -1 : dialog.ProcessList()->indexOfTopLevelItem(selected[0]);
  }

  CFakeProcessServices services_;
  std::filesystem::path folder_;
};

TEST_F(ProcessSelectDlgTest, ListsEveryProcessWithItsNameIdAndAnIcon) {
  CProcessSelectDlg dialog(services_, ExcludePath());
  EXPECT_EQ(dialog.windowTitle().toStdString(), "プロセス選択");
  EXPECT_EQ(dialog.ProcessList()->headerItem()->text(0).toStdString(), "プロセス");
  EXPECT_EQ(dialog.ProcessList()->headerItem()->text(1).toStdString(), "ID");
  EXPECT_EQ(dialog.ProcessList()->columnWidth(0), 260);
  EXPECT_EQ(dialog.ProcessList()->columnWidth(1), 80);
  EXPECT_EQ(Rows(dialog),
            (Names{"notepad.exe 10", "game.exe 11", "game.exe 12", "Game.exe 13", "bash 14"}));
  EXPECT_FALSE(dialog.ProcessList()->topLevelItem(0)->icon(0).isNull());

  services_.AddProcess(15, "late");
  dialog.Button(CProcessSelectDlg::kIdcEnumerate)->click();
  EXPECT_EQ(Rows(dialog).back(), "late 15");
}

TEST_F(ProcessSelectDlgTest, SelectReturnsTheUpperCasedNameAndTheId) {
  CProcessSelectDlg dialog(services_, ExcludePath());
  dialog.show();
  dialog.Button(CProcessSelectDlg::kIdSelect)->click();
  EXPECT_TRUE(dialog.isVisible()) << "no row selected: the dialog stays open";

  Select(dialog, 0);
  dialog.Button(CProcessSelectDlg::kIdSelect)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ExeName(), "NOTEPAD.EXE");
  EXPECT_EQ(dialog.ProcessId(), 10u);
  EXPECT_FALSE(std::filesystem::exists(ExcludePath())) << "nothing changed, nothing written";
}

TEST_F(ProcessSelectDlgTest, DoubleClickingARowSelectsIt) {
  CProcessSelectDlg dialog(services_, ExcludePath());
  dialog.show();
  QTreeWidget* list = dialog.ProcessList();
  const QRect rect = list->visualItemRect(list->topLevelItem(3));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ExeName(), "GAME.EXE");
  EXPECT_EQ(dialog.ProcessId(), 13u);
}

TEST_F(ProcessSelectDlgTest, ExcludedNameHidesEveryProcessOfExactlyThatName) {
  WriteExcludeList({"bash"});
  CProcessSelectDlg dialog(services_, ExcludePath());
  EXPECT_EQ(Rows(dialog).size(), 4u);

  Select(dialog, 2);
  dialog.Button(CProcessSelectDlg::kIdcExclude)->click();
  EXPECT_EQ(Rows(dialog), (Names{"notepad.exe 10", "Game.exe 13"}));
  EXPECT_EQ(SelectedRow(dialog), 1) << "the position, or the last row when shorter";
  EXPECT_EQ(dialog.ExcludeList().Names(), (Names{"bash", "game.exe"}));
}

TEST_F(ProcessSelectDlgTest, CancelAfterExcludeStillSavesTheList) {
  CProcessSelectDlg dialog(services_, ExcludePath());
  Select(dialog, 0);
  dialog.Button(CProcessSelectDlg::kIdcExclude)->click();
  dialog.Button(CProcessSelectDlg::kIdCancel)->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(SavedExcludeList(), (Names{"notepad.exe"}));

  CProcessSelectDlg reopened(services_, ExcludePath());
  EXPECT_EQ(Rows(reopened).front(), "game.exe 11");
}

TEST_F(ProcessSelectDlgTest, ExcludeListDialogChangesTheListAndItIsSaved) {
  WriteExcludeList({"bash", "game.exe"});
  CProcessSelectDlg dialog(services_, ExcludePath());
  QTimer::singleShot(0, [] {
    auto* names = qobject_cast<CExcludeListDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(names, nullptr);
    names->NameList()->setCurrentRow(0);
    names->DeleteButton()->click();
    names->CloseButton()->click();
  });
  dialog.Button(CProcessSelectDlg::kIdcExcludeList)->click();
  EXPECT_EQ(Rows(dialog).back(), "bash 14") << "listed again at once";
  dialog.reject();
  EXPECT_EQ(SavedExcludeList(), (Names{"game.exe"}));
}

TEST_F(ProcessSelectDlgTest, OpeningTheExcludeListAloneStillWritesTheFile) {
  CProcessSelectDlg dialog(services_, ExcludePath());
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  dialog.Button(CProcessSelectDlg::kIdcExcludeList)->click();
  dialog.reject();
  EXPECT_TRUE(std::filesystem::exists(ExcludePath()));
  EXPECT_TRUE(SavedExcludeList().empty());
}

TEST(ExcludeListDlgTest, DeleteRemovesTheSelectedNameAndSelectsItsNeighbour) {
  CExcludeList list;
  for (const char* name : {"a", "b", "c"}) list.Add(name);
  CExcludeListDlg dialog(list);
  dialog.DeleteButton()->click();
  EXPECT_EQ(list.Names().size(), 3u) << "nothing selected";

  dialog.NameList()->setCurrentRow(2);
  dialog.DeleteButton()->click();
  EXPECT_EQ(list.Names(), (Names{"a", "b"}));
  EXPECT_EQ(dialog.NameList()->currentRow(), 1);
  dialog.NameList()->setCurrentRow(0);
  dialog.DeleteButton()->click();
  EXPECT_EQ(list.Names(), (Names{"b"}));
  EXPECT_EQ(dialog.NameList()->currentRow(), 0);
  EXPECT_EQ(dialog.NameList()->item(0)->text().toStdString(), "b");
  dialog.DeleteButton()->click();
  EXPECT_TRUE(list.Names().empty());
  EXPECT_EQ(dialog.NameList()->count(), 0);
}

}  // namespace
