// SPDX-License-Identifier: GPL-3.0-or-later
// The hex view: the upper pane of the memory editor. Shows the target's
// memory as rows of 16 bytes with their address, hexadecimal digits and
// characters, and lets the user move, select, type, undo, copy, paste, jump
// and set marks. The rules live in CHexViewModel; this widget turns Qt's
// events into its calls and paints what it holds into an off-screen image.
#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "memedit/hex_layout.h"
#include "memedit/hex_view_model.h"
#include "memedit/ui/hex_glyphs.h"
#include "memedit/ui/mem_edit_pane.h"

class CMemEditState;
class QMenu;
class QPainter;
class QScrollBar;
class QTimer;

class CMemEditView : public QWidget, public CMemEditPane {
  Q_OBJECT

 public:
  static constexpr int kNoticeTimerMs = 100;
  static constexpr int kFontPixelSize = 16;

  explicit CMemEditView(CMemEditState& state, QWidget* parent = nullptr);
  ~CMemEditView() override;

  // Set by the frame once the panes exist.
  void SetFrame(CMemEditFrameLink* frame);
  // The view refreshes these after a mark is set or removed or a jump-log entry added.
  void SetPanes(CMemEditPane* markList, CMemEditPane* jumpLog);

  // Caret to address, scrolled into view, window re-read, repainted.
  void GoTo(TargetAddress address);
  // Re-reads the window at the same base (change reference unchanged) and repaints.
  void Reread();
  // Makes the change reference a copy of the window: every byte shows black.
  void ResetChanges();
  TargetAddress CaretAddress() const;
  // Writes bytes at address as one change of this view, which undo takes back.
  bool WriteChange(TargetAddress address, const std::vector<uint8_t>& bytes);

  // CMemEditPane
  void OnMemEditRefresh() override;
  bool OnCommand(int commandId) override;
  bool HandlesCommand(int commandId) const override;
  bool IsCommandEnabled(int commandId) const override;

  // What the tests and the benchmark look at.
  const CHexViewModel& Model() const { return model_; }
  const CHexLayout& Layout() const { return layout_; }
  const QImage& Image() const { return image_; }
  QScrollBar* ScrollBar() const { return scrollBar_; }
  QMenu* ContextMenu() const { return contextMenu_; }
  // Paints the model into the off-screen image and shows the status line.
  void PaintImage();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Tab switches between the areas instead of moving the focus.
  bool focusNextPrevChild(bool next) override;

 private:
  void CreateScrollBar();
  void CreateContextMenu();
  void OnScrollAction(int action);
  void OnThumbReleased();
  void OnNoticeTick();
  void Repaint();
  void JumpToTypedAddress();
  void ShowStatus(int pane, const std::string& text);
  void RefreshJumpLog();

  void FillCells(QPainter& painter, int cell, int row, int cells, uint32_t colour);
  void DrawCells(QPainter& painter, int cell, int row, const QString& text, uint32_t colour);
  void PaintHeader(QPainter& painter);
  void PaintHighlights(QPainter& painter, int rows);
  void PaintMarks(QPainter& painter);
  void PaintCaret(QPainter& painter);
  void PaintRow(QPainter& painter, int r);
  void PaintCharacters(QPainter& painter, int r, const uint8_t* bytes);

  CMemEditState& state_;
  CHexViewModel model_;
  QFont font_;
  CHexLayout layout_;
  CHexGlyphs glyphs_;
  QImage image_;
  CMemEditFrameLink* frame_ = nullptr;
  CMemEditPane* markList_ = nullptr;
  CMemEditPane* jumpLog_ = nullptr;
  QScrollBar* scrollBar_ = nullptr;
  QMenu* contextMenu_ = nullptr;
  QTimer* noticeTimer_ = nullptr;
};
