#include "memedit/ui/struct_edit_view.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "memedit/mem_edit_state.h"
#include "platform/text_codec.h"
#include "platform/ui/font_scale.h"

namespace {

enum { kColumnType, kColumnSymbol, kColumnValue };

QString FromCp932(const std::string& text) {
  return QString::fromStdString(Cp932ToUtf8(text));
}

}  // namespace

CStructEditView::CStructEditView(CMemEditState& state, QWidget* parent)
    : QWidget(parent), state_(state), model_(state), list_(new QTreeWidget(this)) {
  list_->setObjectName(QString::number(kIdList));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  list_->setHeaderLabels(
      {QStringLiteral("型"), QStringLiteral("シンボル名"), QStringLiteral("値")});
  for (int column = kColumnType; column <= kColumnValue; ++column)
    SetScaledColumnWidth(*list_->header(), column, 200);
  list_->installEventFilter(this);
  connect(list_, &QTreeWidget::activated, this,
          [this](const QModelIndex& index) { Activate(index.row()); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
}

void CStructEditView::SetLinks(CMemEditPane* hexView, CMemEditFrameLink* frame) {
  hexView_ = hexView;
  frame_ = frame;
}

void CStructEditView::SelectStructure(const std::string& name) {
  model_.Select(name);
  Rebuild();
  if (hexView_) hexView_->OnMemEditRefresh();
}

void CStructEditView::RefreshValues() {
  if (!model_.RefreshValues(state_.ProcessHandle().get())) return;
  ShowValues();
  if (hexView_) hexView_->OnMemEditRefresh();
}

void CStructEditView::OnMemEditRefresh() {
  Rebuild();
}

void CStructEditView::Rebuild() {
  list_->clear();
  for (size_t row = 0; row < state_.structRows.size(); ++row) {
    new QTreeWidgetItem(list_,
                        {FromCp932(model_.TypeText(row)), FromCp932(model_.SymbolText(row))});
  }
  ShowValues();
}

void CStructEditView::ShowValues() {
  for (size_t row = 0; row < state_.structRows.size(); ++row) {
    QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(row));
    const StructRow& values = state_.structRows[row];
    if (item)
      item->setText(kColumnValue, values.hasValue ? FromCp932(values.valueText) : QString());
  }
}

void CStructEditView::Activate(int row) {
  if (row < 0 || row >= static_cast<int>(state_.structRows.size())) return;
  const TargetAddress address = model_.Activate(static_cast<size_t>(row));
  if (frame_) frame_->OnMemEditGoto(address, 0);
}

bool CStructEditView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Right) {
    const int row = list_->currentIndex().row();
    if (row >= 0 && model_.Expand(static_cast<size_t>(row))) Rebuild();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
