// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/ui/process_select_dlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "platform/ui/font_scale.h"
#include "process/process_name.h"
#include "process/process_services.h"
#include "process/ui/exclude_list_dlg.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so the registration lives in this file-scope
// function rather than in the anonymous namespace below.
static void RegisterProcessResources() {
  Q_INIT_RESOURCE(process_select);
}

namespace {

enum Column { kColumnName, kColumnId };

// The name as the system reports it, kept beside the text shown.
constexpr int kRawNameRole = Qt::UserRole;

QIcon DefaultProgramIcon() {
  // The static's initializer runs only on the first call, so the resources are registered once
  // before any icon is looked up.
  static const bool registered = (RegisterProcessResources(), true);
  (void)registered;
  return QIcon(QStringLiteral(":/process/icons/process_default.png"));
}

// The desktop icon theme's icon for a program is named after it.
QIcon ProgramIcon(const QString& exeName, const QIcon& fallback) {
  // The lookup uses the lower-cased name, so "Foo" asks the theme for "foo"; when the theme has no
  // such icon, the fallback is returned.
  return QIcon::fromTheme(exeName.toLower(), fallback);
}

// The exact bytes stored by Enumerate, not the displayed text: QString::fromStdString reads them
// as UTF-8, so the shown text may not turn back into the same bytes.
std::string SystemName(const QTreeWidgetItem& item) {
  return item.data(kColumnName, kRawNameRole).toByteArray().toStdString();
}

}  // namespace

// The exclusion list must be loaded before Enumerate runs, because Enumerate shows only the
// processes it lets through.
CProcessSelectDlg::CProcessSelectDlg(CProcessServices& services, std::string excludeListPath,
                                     QWidget* parent)
    : QDialog(parent),
      services_(services),
      excludeListPath_(std::move(excludeListPath)),
      list_(new QTreeWidget(this)) {
  setWindowTitle(QStringLiteral("プロセス選択"));
  // The numeric id becomes the object name, so a control can be found by its id.
  list_->setObjectName(QString::number(kIdcProcessList));
  list_->setColumnCount(2);
  list_->setHeaderLabels({QStringLiteral("プロセス"), QStringLiteral("ID")});
  SetScaledColumnWidth(*list_->header(), kColumnName, 260);
  SetScaledColumnWidth(*list_->header(), kColumnId, 80);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setIconSize(QSize(16, 16));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setAllColumnsShowFocus(true);
  // Double-clicking or pressing Enter on a row picks it just as 選択 does.
  connect(list_, &QTreeWidget::itemActivated, this, &CProcessSelectDlg::accept);

  auto* buttons = new QVBoxLayout;
  // 選択 is the default button; AddButton turns autoDefault off on every button, so Enter presses 選択
  // even when another button has the focus.
  AddButton(kIdSelect, "選択")->setDefault(true);
  connect(Button(kIdSelect), &QPushButton::clicked, this, &CProcessSelectDlg::accept);
  connect(AddButton(kIdcEnumerate, "再列挙"), &QPushButton::clicked, this,
          &CProcessSelectDlg::Enumerate);
  connect(AddButton(kIdcExclude, "除外"), &QPushButton::clicked, this,
          &CProcessSelectDlg::OnExclude);
  connect(AddButton(kIdcExcludeList, "除外リスト"), &QPushButton::clicked, this,
          &CProcessSelectDlg::OnExcludeList);
  connect(AddButton(kIdCancel, "ｷｬﾝｾﾙ"), &QPushButton::clicked, this, &QDialog::reject);
  // The four action buttons sit at the top; the stretch pushes キャンセル to the bottom of the column.
  for (int id : {kIdSelect, kIdcEnumerate, kIdcExclude, kIdcExcludeList}) {
    buttons->addWidget(Button(id));
  }
  buttons->addStretch();
  buttons->addWidget(Button(kIdCancel));
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  resize(ScaledSize(*this, 480, 360));

  excludeList_ = CExcludeList::Load(excludeListPath_);
  Enumerate();
}

QPushButton* CProcessSelectDlg::AddButton(int id, const char* text) {
  auto* button = new QPushButton(QString::fromUtf8(text), this);
  button->setObjectName(QString::number(id));
  button->setAutoDefault(false);
  // A second button with the same id would replace the first in the map.
  buttons_[id] = button;
  return button;
}

QPushButton* CProcessSelectDlg::Button(int id) const {
  // at() throws std::out_of_range for an id never passed to AddButton.
  return buttons_.at(id);
}

void CProcessSelectDlg::Enumerate() {
  // clear() deletes every row, so the selection is lost and each call starts over from a fresh
  // process list.
  list_->clear();
  const QIcon fallback = DefaultProgramIcon();
  for (const ProcessEntry& entry : excludeList_.Visible(services_.ListProcesses())) {
    const QString name = QString::fromStdString(entry.exeName);
    auto* item = new QTreeWidgetItem(list_);
    item->setText(kColumnName, name);
    item->setIcon(kColumnName, ProgramIcon(name, fallback));
    item->setData(kColumnName, kRawNameRole, QByteArray::fromStdString(entry.exeName));
    item->setText(kColumnId, QString::number(entry.pid));
  }
}

int CProcessSelectDlg::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.first());
}

void CProcessSelectDlg::SelectRow(int row) {
  // An out-of-range row gives a null item, and nothing is selected; for an empty list, OnExclude
  // passes -1.
  if (QTreeWidgetItem* item = list_->topLevelItem(row)) list_->setCurrentItem(item);
}

void CProcessSelectDlg::accept() {
  const int row = SelectedRow();
  // With no row selected the dialog stays open, because QDialog::accept is never reached.
  if (row < 0) return;
  const QTreeWidgetItem* item = list_->topLevelItem(row);
  exeName_ = EngineExeName(SystemName(*item));
  // The id is read back from the ID column's text, which Enumerate wrote with QString::number.
  processId_ = item->text(kColumnId).toUInt();
  QDialog::accept();
}

void CProcessSelectDlg::OnExclude() {
  const int row = SelectedRow();
  if (row < 0) return;
  const QTreeWidgetItem* item = list_->topLevelItem(row);
  // When Add returns false, the list is neither rebuilt nor marked as changed.
  if (!excludeList_.Add(SystemName(*item))) return;
  Enumerate();
  // The same row index is selected again, clamped to the new last row: with rows 0 to 4, excluding
  // row 4 leaves 4 rows, so row min(4, 3) = 3 is selected. Every row with the excluded name is
  // gone.
  SelectRow(std::min(row, list_->topLevelItemCount() - 1));
  changed_ = true;
}

void CProcessSelectDlg::OnExcludeList() {
  CExcludeListDlg dialog(excludeList_, this);
  dialog.exec();
  // The sub-dialog deletes from excludeList_ directly and reports nothing back, so the list is
  // always marked as changed and rebuilt so that removed names show again.
  changed_ = true;
  Enumerate();
}

// Every way out (選択, キャンセル, Esc, the close box) ends here.
void CProcessSelectDlg::done(int result) {
  if (changed_) {
    excludeList_.Save(excludeListPath_);
    // Clearing the flag keeps a later done() from saving the same list a second time.
    changed_ = false;
  }
  QDialog::done(result);
}
