// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/ui/exclude_list_dlg.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/font_scale.h"
#include "process/exclude_list.h"

CExcludeListDlg::CExcludeListDlg(CExcludeList& list, QWidget* parent)
    : QDialog(parent),
      list_(list),
      names_(new QListWidget(this)),
      delete_(new QPushButton(QStringLiteral("削除"), this)),
      close_(new QPushButton(QStringLiteral("閉じる"), this)) {
  setWindowTitle(QStringLiteral("除外リスト"));
  // Each control's object name holds its id number as text.
  names_->setObjectName(QString::number(kIdcNames));
  names_->setSelectionMode(QAbstractItemView::SingleSelection);
  delete_->setObjectName(QString::number(kIdcDelete));
  // Only Close is the default button, so Enter closes the dialog and never deletes, even while
  // Delete has the focus.
  delete_->setAutoDefault(false);
  close_->setObjectName(QString::number(kIdClose));
  close_->setDefault(true);
  connect(delete_, &QPushButton::clicked, this, &CExcludeListDlg::OnDelete);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(delete_);
  buttons->addStretch();
  buttons->addWidget(close_);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(names_, 1);
  layout->addLayout(buttons);
  resize(ScaledSize(*this, 360, 260));
  Fill();
}

void CExcludeListDlg::Fill() {
  // The widget is rebuilt from list_.Names() each time, so widget row i is list index i, the index
  // RemoveAt takes.
  names_->clear();
  for (const std::string& name : list_.Names()) names_->addItem(QString::fromStdString(name));
}

void CExcludeListDlg::OnDelete() {
  const int row = names_->currentRow();
  // A current row can exist with nothing selected; only a row the user has visibly selected is
  // deleted.
  if (row < 0 || !names_->currentItem()->isSelected()) return;
  list_.RemoveAt(static_cast<size_t>(row));
  Fill();
  const int count = static_cast<int>(list_.Names().size());
  // The selection stays on the same row, or moves to the new last row: deleting row 4 of 5 leaves
  // 4 names and selects row 3.
  if (count > 0) names_->setCurrentRow(std::min(row, count - 1));
}
