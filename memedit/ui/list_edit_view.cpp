// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/ui/list_edit_view.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/ui/cp932_line_edit.h"
#include "platform/ui/font_scale.h"

namespace {

// Left padding, in pixels, of the text in column 0.
constexpr int kFirstColumnMargin = 2;
// Padding, in pixels, on both sides of the text in every column after 0.
constexpr int kColumnMargin = 6;
// Colour of the grid lines drawn under each row and at each column's right edge.
const QColor kGridColour(0xC0, 0xC0, 0xC0);

}  // namespace

// Creates the cell editor and keeps it pinned to its cell: the column's left
// edge, one pixel above the row.
class CCellEditDelegate : public QStyledItemDelegate {
 public:
  explicit CCellEditDelegate(CListEditView& view) : QStyledItemDelegate(&view), view_(view) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    // The editor's parent comes from Qt; the base QTreeView::closeEditor, called from the view's
    // override, releases it.
    auto* editor = new CCp932LineEdit(0, parent);
    editor->setFrame(true);
    return editor;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // Filling is left to the view so that a pane can override OnBeginCellEdit. The cast holds
    // because createEditor always makes a CCp932LineEdit.
    view_.OnBeginCellEdit(index.row(), index.column(), static_cast<QLineEdit&>(*editor));
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    // Qt calls setModelData only when an edit is committed, not when it is cancelled. The model is
    // bypassed because it stores nothing.
    view_.OnEndCellEdit(index.row(), index.column(), static_cast<QLineEdit&>(*editor));
  }
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem&,
                            const QModelIndex& index) const override {
    // The editor reaches one pixel above and one below the cell, whose rectangle comes from
    // CellRect, the same one drawRow paints.
    editor->setGeometry(view_.CellRect(index.row(), index.column()).adjusted(0, -1, 0, 1));
  }

 private:
  CListEditView& view_;
};

// The rows of a list as the view's model: read from the pane whenever a
// cell is shown, never stored.
class CListRowsModel : public QAbstractTableModel {
 public:
  explicit CListRowsModel(CListEditView& view) : QAbstractTableModel(&view), view_(view) {}

  // Setting the headers resets the model because columnCount comes from headers_.
  void SetHeaders(QStringList headers) {
    beginResetModel();
    headers_ = std::move(headers);
    endResetModel();
  }
  // A reset with no data of its own: the view asks again for rowCount and every cell shown, after
  // the pane's entries were rebuilt.
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  void Changed(int first, int last) {
    // first and last are rows, and all columns of those rows are reported as changed.
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    // Only the root has rows and no row has children, which keeps the tree flat.
    return parent.isValid() ? 0 : view_.EntryCount();
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // The display and edit roles both read the pane's text, so nothing is cached in the model.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return view_.CellText(index.row(), index.column());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // value() gives an empty string for a section past the last header.
    return headers_.value(section);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every cell reports itself editable. Since edit triggers are off, which cell really opens an
    // editor is decided by IsCellEditable in BeginCellEdit.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
  }

 private:
  CListEditView& view_;
  QStringList headers_;
};

CListEditView::CListEditView(QWidget* parent)
    : QTreeView(parent), rows_(new CListRowsModel(*this)) {
  setModel(rows_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // No built-in trigger: editing starts only through BeginCellEdit, either from the timer after a
  // click on the selected row or from F2.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  clickEdit_.setSingleShot(true);
  // The timer fires once, after the double-click interval; a new press or a double click stops it
  // first.
  connect(&clickEdit_, &QTimer::timeout, this, [this] { BeginCellEdit(clickEditRow_); });
  setItemDelegate(new CCellEditDelegate(*this));
  // The last column does not stretch, and columns cannot be moved, so the logical order stays the
  // visual order that ColumnUnderPointer's width sums assume.
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
}

void CListEditView::SetColumns(std::initializer_list<Column> columns) {
  QStringList headers;
  for (const Column& column : columns) headers << QString::fromUtf8(column.header);
  // The headers go first, since the model must have its columns before widths can be set on them.
  rows_->SetHeaders(headers);
  int index = 0;
  // index counts the columns in the order they were given.
  for (const Column& column : columns) SetScaledColumnWidth(*header(), index++, column.width);
}

void CListEditView::SetColumnEditable(int column, bool editable) {
  // Columns at or past kMaxColumns (16) are ignored and are never editable.
  if (column >= 0 && column < kMaxColumns) editable_[static_cast<size_t>(column)] = editable;
}

void CListEditView::RowsReset() {
  rows_->Reset();
}

void CListEditView::RowsChanged(int first, int last) {
  rows_->Changed(first, last);
}

int CListEditView::RowCount() const {
  return rows_->rowCount();
}

int CListEditView::SelectedRow() const {
  // With single, whole-row selection, at most one row is selected, and front() is that row.
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

void CListEditView::SelectRow(int row) {
  // Out-of-range rows, -1 included, are ignored.
  if (row < 0 || row >= RowCount()) return;
  const QModelIndex index = model()->index(row, 0);
  // ClearAndSelect with the current index both moves the current row and replaces the selection.
  selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

QLineEdit* CListEditView::CellEditor() const {
  // With no edit in progress there is no editor; otherwise it is the index widget Qt set on the
  // edited cell.
  if (editedColumn_ < 0) return nullptr;
  return qobject_cast<QLineEdit*>(indexWidget(model()->index(editedRow_, editedColumn_)));
}

QRect CListEditView::CellRect(int row, int column) const {
  // The top and height come from the row's visual rectangle, while x and width come from the
  // header, so the rectangle spans the whole column.
  const QRect rowRect = visualRect(model()->index(row, 0));
  return QRect(columnViewportPosition(column), rowRect.top(), columnWidth(column),
               rowRect.height());
}

// Column 0 when the pointer is inside the row's label, otherwise the column
// whose span, counted on from the label's right edge, holds the pointer.
int CListEditView::ColumnUnderPointer(int row) const {
  // This is the pointer's position at this moment, not where the click was: on the timer path, the
  // column is the one under the pointer when the timer fires.
  const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
  const QRect label = CellRect(row, 0);
  if (label.contains(pointer)) return 0;
  // Columns after 0 are counted on from the label's right edge by adding widths. For example, a
  // label at x 0 to 79 and a column 1 that is 180 pixels wide put x 80 to 259 in column 1.
  int left = label.right() + 1;
  for (int column = 1; column < model()->columnCount(); ++column) {
    const int right = left + columnWidth(column);
    // Columns after 0 test only x, so a pointer above or below the row still picks a column; the
    // label test uses its whole rectangle.
    if (pointer.x() >= left && pointer.x() < right) return column;
    left = right;
  }
  // A pointer past the last column gives -1, which IsCellEditable refuses.
  return -1;
}

void CListEditView::BeginCellEdit(int row) {
  // Only one edit runs at a time, and a row that no longer exists when the timer fires is ignored.
  if (editedColumn_ >= 0 || row < 0 || row >= RowCount()) return;
  const int column = ColumnUnderPointer(row);
  if (!IsCellEditable(row, column)) return;
  // The edited cell is set before edit() because drawRow leaves that cell blank and CellEditor
  // looks it up.
  editedRow_ = row;
  editedColumn_ = column;
  const QModelIndex cell = model()->index(row, column);
  QTreeView::edit(cell);
  // When Qt opens no editor, the edited cell is cleared again so that a later edit can start.
  if (!indexWidget(cell)) editedRow_ = editedColumn_ = -1;
}

void CListEditView::mousePressEvent(QMouseEvent* event) {
  // A new press cancels a pending click edit, so a quick second click becomes a double click
  // rather than an edit.
  clickEdit_.stop();
  pressedRow_ = indexAt(event->position().toPoint()).row();
  // This records whether the row was selected before the press. The base handler selects it, so
  // testing afterwards would make every first click start an edit.
  pressedSelected_ = pressedRow_ >= 0 && selectionModel()->isRowSelected(pressedRow_);
  QTreeView::mousePressEvent(event);
}

// A click on the row that was already selected edits it once the time for
// a double click has passed without one.
void CListEditView::mouseReleaseEvent(QMouseEvent* event) {
  // The base handler runs first. The edit is only scheduled, and it opens after the double-click
  // interval unless a press or a double click stops it.
  QTreeView::mouseReleaseEvent(event);
  const int row = indexAt(event->position().toPoint()).row();
  if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && row >= 0 &&
      row == pressedRow_ && pressedSelected_) {
    clickEditRow_ = row;
    clickEdit_.start(QApplication::doubleClickInterval());
  }
}

void CListEditView::mouseDoubleClickEvent(QMouseEvent* event) {
  // This cancels the edit scheduled by the double click's first click.
  clickEdit_.stop();
  QTreeView::mouseDoubleClickEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  // A row is not activated while a cell is being edited.
  if (index.isValid() && editedColumn_ < 0) emit rowActivated(index.row());
}

void CListEditView::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter and F2 are handled here only with no edit open, a current row and no modifiers;
  // otherwise the base handles the key.
  if (editedColumn_ < 0 && currentIndex().isValid() && event->modifiers() == Qt::NoModifier) {
    if (enter) {
      emit rowActivated(currentIndex().row());
      return;
    }
    if (event->key() == Qt::Key_F2) {
      BeginCellEdit(currentIndex().row());
      return;
    }
  }
  QTreeView::keyPressEvent(event);
}

// The default ignores the row and goes by the column alone.
bool CListEditView::IsCellEditable(int /*row*/, int column) const {
  return column >= 0 && column < kMaxColumns && editable_[static_cast<size_t>(column)];
}

void CListEditView::OnBeginCellEdit(int row, int column, QLineEdit& editor) {
  editor.setText(CellText(row, column));
}

void CListEditView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // The edited row is saved before the base closes the editor, because the state is cleared right
  // after.
  const int row = editedRow_;
  QTreeView::closeEditor(editor, hint);
  editedRow_ = editedColumn_ = -1;
  // After an edit the row is deselected and nothing is current, so neither a highlight nor a focus
  // rectangle shows; a row that no longer exists is skipped.
  if (row >= 0 && row < RowCount()) {
    selectionModel()->select(model()->index(row, 0),
                             QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
  // The repaint brings back the text of the cell that was left blank during the edit.
  viewport()->update();
}

QString CListEditView::CutToWidth(const QString& text, const QFontMetrics& metrics, int width) {
  // A text that fits is returned as it is, without dots.
  if (metrics.horizontalAdvance(text) <= width) return text;
  const QString dots = QStringLiteral("...");
  QString cut = text;
  while (!cut.isEmpty() && metrics.horizontalAdvance(cut + dots) > width) {
    // A trailing low surrogate is removed together with its high half, so a surrogate pair is
    // never split.
    cut.chop(cut.size() >= 2 && cut.back().isLowSurrogate() ? 2 : 1);
  }
  // When nothing fits, cut is empty and "..." alone is returned, even if it is wider than width.
  return cut + dots;
}

void CListEditView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  const int row = index.row();
  // The row is filled across the whole viewport width, beyond the last column.
  const QRect rowRect(0, option.rect.top(), viewport()->width(), option.rect.height());
  // No row is highlighted while a cell is edited, so the editor stands on a plain row.
  const bool highlighted = selectionModel()->isSelected(index) && editedColumn_ < 0;
  painter->fillRect(rowRect, highlighted ? palette().highlight() : palette().base());
  painter->setPen(highlighted ? palette().color(QPalette::HighlightedText)
                              : palette().color(QPalette::Text));
  for (int column = 0; column < model()->columnCount(); ++column) {
    // The edited cell is left blank because the editor widget covers it.
    if (row == editedRow_ && column == editedColumn_) continue;
    const QRect cell = CellRect(row, column);
    const QRect text = column == 0 ? cell.adjusted(kFirstColumnMargin, 0, 0, 0)
                                   : cell.adjusted(kColumnMargin, 0, -kColumnMargin, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      CutToWidth(CellText(row, column), painter->fontMetrics(), text.width()));
  }
  painter->setPen(kGridColour);
  painter->drawLine(rowRect.bottomLeft(), rowRect.bottomRight());
  for (int column = 0; column < model()->columnCount(); ++column) {
    // Each column's vertical grid line sits on its last pixel.
    const int right = columnViewportPosition(column) + columnWidth(column) - 1;
    painter->drawLine(right, rowRect.top(), right, rowRect.bottom());
  }
  // The focus rectangle is drawn by hand, around the current row and only while the view has
  // focus; the focus handlers repaint so that it appears and disappears.
  if (hasFocus() && currentIndex().row() == row) {
    painter->setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
    painter->drawRect(rowRect.adjusted(0, 0, -1, -1));
  }
}

void CListEditView::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  viewport()->update();
}

void CListEditView::focusOutEvent(QFocusEvent* event) {
  QTreeView::focusOutEvent(event);
  viewport()->update();
}

void CListEditView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  FillContextMenu(menu);
  // An empty menu, as the default FillContextMenu leaves it, is not shown.
  if (!menu.isEmpty()) menu.exec(event->globalPos());
}
