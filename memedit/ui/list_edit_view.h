// SPDX-License-Identifier: GPL-3.0-or-later
// A report list that draws its own rows (full width, margins, texts cut
// with "...") and edits one cell in place: a click on the selected row or
// F2 edits the editable column under the mouse pointer at that moment. The
// base of the memory editor's lists. It keeps no rows of its own: a pane
// says how many there are and what a cell shows, and is asked only for the
// rows on screen, so a list of millions of entries costs no memory per row.
#pragma once

#include <QTimer>
#include <QTreeView>
#include <array>

class QLineEdit;
class QMenu;
class CListRowsModel;

class CListEditView : public QTreeView {
  Q_OBJECT

 public:
  static constexpr int kMaxColumns = 16;

  explicit CListEditView(QWidget* parent = nullptr);

  struct Column {
    const char* header;
    int width;
  };
  void SetColumns(std::initializer_list<Column> columns);
  void SetColumnEditable(int column, bool editable);

  // The rows changed as a whole (rebuild), or rows first to last changed their texts.
  void RowsReset();
  void RowsChanged(int first, int last);
  int RowCount() const;
  // The selected row, -1 when none is.
  int SelectedRow() const;
  // Selects and focuses row and scrolls it into view.
  void SelectRow(int row);
  // The column being edited, -1 when none is.
  int EditedColumn() const { return editedColumn_; }
  // The edit control while a cell is edited, else null.
  QLineEdit* CellEditor() const;

  // A text cut one character at a time from the end until it and "..."
  // fit into width pixels.
  static QString CutToWidth(const QString& text, const QFontMetrics& metrics, int width);

 signals:
  // Double-click or Enter on a row.
  void rowActivated(int row);

 protected:
  // What the pane shows: its number of rows and the text of a cell.
  virtual int EntryCount() const = 0;
  virtual QString CellText(int row, int column) const = 0;
  // The edit of a cell ended without being cancelled: a pane with an
  // editable column takes the text.
  virtual void OnEndCellEdit(int /*row*/, int /*column*/, QLineEdit& /*editor*/) {}
  // Whether a cell may be edited; by default when its column is editable.
  virtual bool IsCellEditable(int row, int column) const;
  // Fills the editor for a cell; by default with the cell's text.
  virtual void OnBeginCellEdit(int row, int column, QLineEdit& editor);
  // The context menu's items; none by default.
  virtual void FillContextMenu(QMenu& /*menu*/) {}

  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  friend class CCellEditDelegate;
  friend class CListRowsModel;
  // Starts editing the editable column under the mouse pointer in row.
  void BeginCellEdit(int row);
  int ColumnUnderPointer(int row) const;
  QRect CellRect(int row, int column) const;

  CListRowsModel* rows_;
  std::array<bool, kMaxColumns> editable_{};
  int editedRow_ = -1;
  int editedColumn_ = -1;
  QTimer clickEdit_;
  int clickEditRow_ = -1;
  int pressedRow_ = -1;
  bool pressedSelected_ = false;
};
