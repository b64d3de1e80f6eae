// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/ui/mem_edit_view.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <array>

#include "engine/code_engine.h"
#include "memedit/mem_edit_state.h"
#include "memedit/ui/mem_edit_ids.h"
#include "platform/text_codec.h"
#include "process/process_services.h"
#include "process/range_choices.h"
#include "search/ui/value_input_dlg.h"

namespace {

// HandlesCommand answers true for exactly these nine ids, the same ones OnCommand's switch acts
// on, so a command added to one must be added to the other.
constexpr std::array kViewCommands = {kIdMemEditUndo,  kIdMemEditCopy,   kIdMemEditPaste,
                                      kIdResetChanges, kIdJumpToAddress, kIdPointerJump,
                                      kIdToggleMark,   kIdPreviousMark,  kIdNextMark};

// Colours as 0x00BBGGRR.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGray = 0x808080;
constexpr uint32_t kYellow = 0x00FFFF;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kCaretColour = 0xFF8000;

// The low byte becomes red, the next green and the third blue, and any bits above them are
// dropped; kCaretColour 0xFF8000, for example, becomes QColor(0x00, 0x80, 0xFF).
QColor ToQColor(uint32_t bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The desktop's fixed-pitch Japanese font stands in for "ＭＳ ゴシック".
QFont ViewFont() {
  QFont font(QStringLiteral("IPAGothic"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setStyleStrategy(QFont::NoAntialias);
  font.setPixelSize(CMemEditView::kFontPixelSize);
  return font;
}

// A cell is as wide as the advance of "0" and as tall as the font's line height. Each is raised to
// at least 1, so a font that measures 0 still gives cells one pixel in size.
CHexLayout MeasureLayout(const QFont& font) {
  const QFontMetrics metrics(font);
  return CHexLayout(std::max(1, metrics.horizontalAdvance(QLatin1Char('0'))),
                    std::max(1, metrics.height()));
}

// The format must take a single unsigned, as " %02X" and "%X" do in the header.
QString HexText(const char* format, unsigned value) {
  return QString::asprintf(format, value);
}

// A row's address and the blank after it, as its column shows them.
QString RowAddressText(TargetAddress address) {
  return QString::fromStdString(AddressText(address) + ' ');
}

struct MenuItem {
  int command;
  const char* text;
};
// Qt shows the text after "\t" as the item's shortcut. Each item carries its command id, and
// choosing it runs OnCommand with that id.
constexpr MenuItem kContextMenuItems[] = {
    {kIdMemEditCopy, "コピー(&C)\tCtrl+C"},
    {kIdMemEditPaste, "貼り付け(&V)\tCtrl+V"},
    {kIdToggleMark, "マーク(&M)\tF9"},
    {kIdPointerJump, "ポインタジャンプ\tCtrl+P"},
};

}  // namespace

// layout_ measures font_, and glyphs_ takes both, so the members must keep their declaration order
// in the header: font_, then layout_, then glyphs_.
CMemEditView::CMemEditView(CMemEditState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      model_(state, Engine().UiServices(), Engine().ProcessServices().PageSize()),
      font_(ViewFont()),
      layout_(MeasureLayout(font_)),
      glyphs_(font_, layout_) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Model notices go to status pane 1, and OnNoticeTick clears that pane once the model says the
  // notice is over.
  model_.onNotice = [this](const std::string& text) { ShowStatus(1, text); };
  model_.onMarksChanged = [this] {
    // markList_ stays null until SetPanes, and until then mark changes refresh nothing.
    if (markList_) markList_->OnMemEditRefresh();
  };
  CreateScrollBar();
  CreateContextMenu();
  // The image gets kInitialExtraHeight rows of pixels beyond the widget's current height.
  // resizeEvent lets ImageHeightFor decide whether to reallocate it later.
  image_ = QImage(layout_.ImageWidth(), height() + CHexLayout::kInitialExtraHeight,
                  QImage::Format_RGB32);
  image_.fill(Qt::white);
  // The row count is set before Start and before the first PaintImage, and both work with Rows()
  // rows.
  model_.SetRows(layout_.RowsThatFit(height()));
  model_.Start();
  PaintImage();
  // The model is asked about its notice every kNoticeTimerMs (100 ms) for as long as the view
  // lives, because the timer is its child.
  noticeTimer_ = new QTimer(this);
  connect(noticeTimer_, &QTimer::timeout, this, &CMemEditView::OnNoticeTick);
  noticeTimer_->start(kNoticeTimerMs);
}

CMemEditView::~CMemEditView() = default;

// The bar is not a position gauge. Its value rests at kThumbCentre, each action scrolls the model,
// and the thumb is then put back at the centre. A page step is a tenth of the range.
void CMemEditView::CreateScrollBar() {
  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  scrollBar_->setRange(0, CHexViewModel::kThumbRange);
  scrollBar_->setPageStep(CHexViewModel::kThumbRange / 10);
  scrollBar_->setValue(CHexViewModel::kThumbCentre);
  // Clicking the bar never takes the keyboard focus, so keys keep reaching keyPressEvent.
  scrollBar_->setFocusPolicy(Qt::NoFocus);
  connect(scrollBar_, &QScrollBar::actionTriggered, this, &CMemEditView::OnScrollAction);
  connect(scrollBar_, &QScrollBar::sliderReleased, this, &CMemEditView::OnThumbReleased);
}

void CMemEditView::CreateContextMenu() {
  contextMenu_ = new QMenu(this);
  // The menu's object name is the menu id written as decimal text.
  contextMenu_->setObjectName(QString::number(kIdrHexViewMenu));
  for (const MenuItem& item : kContextMenuItems) {
    QAction* action = contextMenu_->addAction(QString::fromUtf8(item.text));
    action->setData(item.command);
    // The lambda captures the id by value; capturing the loop variable by reference would dangle
    // once the loop ends.
    const int command = item.command;
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
  }
}

void CMemEditView::SetFrame(CMemEditFrameLink* frame) {
  frame_ = frame;
}

void CMemEditView::SetPanes(CMemEditPane* markList, CMemEditPane* jumpLog) {
  markList_ = markList;
  jumpLog_ = jumpLog;
}

// Operations of the other windows.

void CMemEditView::GoTo(TargetAddress address) {
  // The window is read again at the new place before repainting, so the caret never lands on stale
  // bytes.
  model_.GoTo(address);
  model_.Reread();
  Repaint();
}

bool CMemEditView::WriteChange(TargetAddress address, const std::vector<uint8_t>& bytes) {
  // The view is repainted even when the write fails; the model's result is passed back unchanged.
  const bool written = model_.WriteChange(address, bytes);
  Repaint();
  return written;
}

void CMemEditView::Reread() {
  model_.Reread();
  Repaint();
}

void CMemEditView::ResetChanges() {
  model_.ResetChanges();
  Repaint();
}

TargetAddress CMemEditView::CaretAddress() const {
  return model_.Caret();
}

void CMemEditView::OnMemEditRefresh() {
  Repaint();
}

// Commands.

bool CMemEditView::OnCommand(int commandId) {
  // Each id the switch handles leads to one repaint after the model call. Any other id returns
  // false at once, with no repaint.
  switch (commandId) {
    case kIdMemEditUndo:
      model_.Undo();
      break;
    case kIdMemEditCopy:
      model_.Copy();
      break;
    case kIdMemEditPaste:
      model_.Paste();
      break;
    case kIdResetChanges:
      model_.ResetChanges();
      break;
    case kIdJumpToAddress:
      JumpToTypedAddress();
      break;
    case kIdPointerJump:
      // A pointer jump, like a typed jump, can add an entry to the jump log, so the log is
      // refreshed.
      model_.PointerJump();
      RefreshJumpLog();
      break;
    case kIdToggleMark:
      model_.ToggleMark();
      break;
    case kIdPreviousMark:
      model_.PreviousMark();
      break;
    case kIdNextMark:
      model_.NextMark();
      break;
    default:
      return false;
  }
  Repaint();
  return true;
}

bool CMemEditView::HandlesCommand(int commandId) const {
  return std::find(kViewCommands.begin(), kViewCommands.end(), commandId) != kViewCommands.end();
}

// Every command of this view is always enabled.
bool CMemEditView::IsCommandEnabled(int /*commandId*/) const {
  return true;
}

void CMemEditView::JumpToTypedAddress() {
  // Without a target no dialog opens.
  if (!model_.HasTarget()) return;
  CValueInputDlg dialog(CValueInputDlg::kHex, this);
  dialog.SetTitle("アドレス入力");
  // The dialog opens with the caret's address already filled in.
  dialog.SetNumberText(AddressText(model_.Caret()));
  std::vector<std::pair<std::string, std::string>> places;
  for (const RangeChoice& choice : RangeChoicesOf(*state_.ProcessHandle())) {
    // Each range of the process is offered as its label, two blanks and "0x" plus its start, and
    // choosing it fills in the bare start text.
    places.emplace_back(choice.label + "  0x" + AddressText(choice.start),
                        AddressText(choice.start));
  }
  dialog.SetChoices(places);
  // Cancelling leaves the caret and the jump log as they were.
  if (dialog.exec() != QDialog::Accepted) return;
  model_.JumpToAddress(ParseAddressText(dialog.TypedText()));
  RefreshJumpLog();
}

// The shared state tells the jump log itself when the frame has hooked it up.
void CMemEditView::RefreshJumpLog() {
  // The refresh also needs a jump log given through SetPanes.
  if (!state_.jumpLogChanged && jumpLog_) jumpLog_->OnMemEditRefresh();
}

void CMemEditView::ShowStatus(int pane, const std::string& text) {
  // Until SetFrame is called, status texts are dropped.
  if (frame_) frame_->OnMemEditStatus(pane, QString::fromStdString(text));
}

void CMemEditView::OnNoticeTick() {
  // Once the model reports its notice as expired, pane 1 is cleared with an empty text.
  if (model_.NoticeTick()) ShowStatus(1, {});
}

// Scrolling.

void CMemEditView::OnScrollAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      model_.Scroll(ScrollRequest::LineUp);
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      model_.Scroll(ScrollRequest::LineDown);
      break;
    case QAbstractSlider::SliderPageStepSub:
      model_.Scroll(ScrollRequest::PageUp);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      model_.Scroll(ScrollRequest::PageDown);
      break;
    // SliderMove arrives repeatedly while the thumb is dragged; it also arrives when the wheel
    // moves the thumb off the centre.
    case QAbstractSlider::SliderMove:
      // The early return skips re-centring, so the dragged position survives for OnThumbReleased
      // to read.
      if (scrollBar_->isSliderDown()) return;  // a dragged thumb acts when released
      // The wheel over the bar itself: one line, as over the view.
      model_.Scroll(scrollBar_->sliderPosition() < CHexViewModel::kThumbCentre
                        ? ScrollRequest::LineUp
                        : ScrollRequest::LineDown);
      break;
    default:
      // Other actions, such as SliderToMinimum, neither scroll nor re-centre the thumb.
      return;
  }
  // Re-centring after each action lets the next click or wheel step start from the same place.
  scrollBar_->setSliderPosition(CHexViewModel::kThumbCentre);
  Repaint();
}

void CMemEditView::OnThumbReleased() {
  // The released position goes to the model as is, and only after that is the value set back to
  // the centre.
  model_.ScrollThumb(scrollBar_->sliderPosition());
  scrollBar_->setValue(CHexViewModel::kThumbCentre);
  Repaint();
}

void CMemEditView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // An event with no vertical delta, such as a purely horizontal wheel turn, is ignored.
  if (delta == 0) return;
  // Each event scrolls one line, whatever the size of the delta. A positive delta scrolls up.
  model_.Scroll(delta > 0 ? ScrollRequest::LineUp : ScrollRequest::LineDown);
  Repaint();
}

// Keys and characters.

bool CMemEditView::focusNextPrevChild(bool /*next*/) {
  return false;
}

void CMemEditView::keyPressEvent(QKeyEvent* event) {
  // Backtab maps to the same HexKey::Tab as Tab; whether the Shift modifier is set comes through
  // in shift.
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  static const std::pair<int, HexKey> kKeys[] = {
      {Qt::Key_Tab, HexKey::Tab},       {Qt::Key_Backtab, HexKey::Tab},
      {Qt::Key_PageUp, HexKey::PageUp}, {Qt::Key_PageDown, HexKey::PageDown},
      {Qt::Key_Left, HexKey::Left},     {Qt::Key_Right, HexKey::Right},
      {Qt::Key_Up, HexKey::Up},         {Qt::Key_Down, HexKey::Down},
  };
  // Navigation keys are checked first and reach the model as keys, never as typed text.
  for (const auto& [qtKey, key] : kKeys) {
    if (event->key() == qtKey) {
      model_.PressKey(key, shift);
      Repaint();
      return;
    }
  }
  // Delete, Escape and Return make no character to type, whatever text the
  // keyboard gives them (Delete comes as "\x7f").
  static constexpr int kKeysWithoutCharacter[] = {Qt::Key_Delete, Qt::Key_Escape, Qt::Key_Return,
                                                  Qt::Key_Enter};
  if (std::find(std::begin(kKeysWithoutCharacter), std::end(kKeysWithoutCharacter), event->key()) !=
      std::end(kKeysWithoutCharacter)) {
    return;
  }
  const QString text = event->text();
  // Keys with no text, such as modifiers or function keys, go to QWidget's handling.
  if (text.isEmpty()) return QWidget::keyPressEvent(event);
  // A typed character reaches the model as its CP932 bytes, one by one.
  const std::optional<std::string> bytes = Utf8ToCp932(text.toStdString());
  // A character with no CP932 form is dropped without a notice.
  if (!bytes) return;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  // A two-byte character, for example, arrives as two TypeChar calls, each carrying the same ctrl
  // flag.
  for (char byte : *bytes) model_.TypeChar(static_cast<uint8_t>(byte), ctrl);
  Repaint();
}

// Mouse.

void CMemEditView::mousePressEvent(QMouseEvent* event) {
  // Only the left button reaches the model; the Shift state is passed along with it.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  model_.MouseDown(layout_, at.x(), at.y(), event->modifiers() & Qt::ShiftModifier);
  Repaint();
}

void CMemEditView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // The view repaints only when the model reports that the move changed something.
  if (model_.MouseMove(layout_, at.x(), at.y())) Repaint();
}

void CMemEditView::mouseReleaseEvent(QMouseEvent* event) {
  // A release with no drag under way, or of another button, does nothing.
  if (event->button() != Qt::LeftButton || !model_.IsDragging()) return;
  const QPoint at = event->position().toPoint();
  model_.MouseUp(layout_, at.x(), at.y());
  Repaint();
}

void CMemEditView::contextMenuEvent(QContextMenuEvent* event) {
  // popup does not block, so the chosen item runs later through its triggered connection.
  contextMenu_->popup(event->globalPos());
}

// Size and painting.

void CMemEditView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The bar takes its hinted width at the right edge and the full height, drawn over the view.
  const int barWidth = scrollBar_->sizeHint().width();
  scrollBar_->setGeometry(width() - barWidth, 0, barWidth, height());
  model_.SetRows(layout_.RowsThatFit(height()));
  const int imageHeight = layout_.ImageHeightFor(height(), image_.height());
  // The image is reallocated only when ImageHeightFor gives a new height, and a new image starts
  // white.
  if (imageHeight != image_.height()) {
    image_ = QImage(layout_.ImageWidth(), imageHeight, QImage::Format_RGB32);
    image_.fill(Qt::white);
  }
  PaintImage();
}

void CMemEditView::Repaint() {
  PaintImage();
  // Only the header row and Rows() rows are marked for update. For example, with 20 rows and a
  // 16-pixel cell height, the area is 21 * 16 = 336 pixels tall.
  update(0, 0, image_.width(), (model_.Rows() + 1) * layout_.CellHeight());
}

void CMemEditView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Exposed parts outside the image, and the whole view when there is no target, stay white.
  painter.fillRect(event->rect(), Qt::white);
  if (!model_.HasTarget()) return;
  // The copied height is never more than the image holds.
  const int shownHeight = std::min(image_.height(), (model_.Rows() + 1) * layout_.CellHeight());
  painter.drawImage(QPoint(0, 0), image_, QRect(0, 0, image_.width(), shownHeight));
}

void CMemEditView::FillCells(QPainter& painter, int cell, int row, int cells, uint32_t colour) {
  // Row 0 is the header at y 0, so data row r is drawn at pixel row r + 1.
  painter.fillRect(layout_.AreaCellX(cell), row * layout_.CellHeight(), cells * layout_.CellWidth(),
                   layout_.CellHeight(), ToQColor(colour));
}

// Text at an area cell of a pixel row (row 0 is the header).
void CMemEditView::DrawCells(QPainter& painter, int cell, int row, const QString& text,
                             uint32_t colour) {
  // glyphs_ gathers texts through AddText and paints all of them in one colour with Draw; several
  // callers add many texts before a single Draw.
  glyphs_.AddText(cell, row, text);
  glyphs_.Draw(painter, ToQColor(colour));
}

void CMemEditView::PaintImage() {
  // With no target, or no image, the image is left as it was.
  if (!model_.HasTarget() || image_.isNull()) return;
  // The address column is as wide as the highest address shown needs.
  if (layout_.FitAddressesUpTo(model_.Top() + 16 * uint64_t(model_.Rows() - 1))) {
    image_ = QImage(layout_.ImageWidth(), image_.height(), QImage::Format_RGB32);
  }
  image_.fill(Qt::white);
  QPainter painter(&image_);
  painter.setFont(font_);
  PaintHeader(painter);
  // rows, the number of data rows painted, comes from the layout for this top, row count and image
  // height.
  const int rows = layout_.DrawnRows(model_.Top(), model_.Rows(), image_.height());
  // The background fills (highlights, marks, caret) come before the rows' text, so the text is
  // drawn over them.
  PaintHighlights(painter, rows);
  PaintMarks(painter);
  PaintCaret(painter);
  for (int r = 0; r < rows; ++r) PaintRow(painter, r);
  // Status pane 0 changes only when the model gives a status line.
  if (std::optional<std::string> status = model_.StatusLine()) ShowStatus(0, *status);
}

// The address column and the column headers, the caret's row and column in yellow.
void CMemEditView::PaintHeader(QPainter& painter) {
  // The address column lies to the left of area cell 0, so its first cell has a negative index.
  const int addressCell = -layout_.AddressCells();
  DrawCells(painter, addressCell, 0, QStringLiteral(" Address "), kBlack);
  const int addressRows = layout_.AddressRows(model_.Rows(), image_.height());
  painter.fillRect(0, layout_.RowY(0), layout_.AddressCells() * layout_.CellWidth(),
                   addressRows * layout_.CellHeight(), ToQColor(kGray));
  for (int r = 0; r < addressRows; ++r) {
    glyphs_.AddText(addressCell, r + 1, RowAddressText(model_.Top() + 16 * uint64_t(r)));
  }
  glyphs_.Draw(painter, ToQColor(kWhite));
  const bool caretShown = model_.IsCaretVisible();
  // The row and column are used only when the caret is shown. For example, an offset of 0x25 gives
  // row 2, column 5.
  const uint64_t caretOffset = model_.Caret() - model_.Top();
  const int caretRow = static_cast<int>(caretOffset / 16);
  const int caretColumn = static_cast<int>(caretOffset % 16);
  if (caretShown) {
    // The caret's row address is drawn again, in black on yellow, over the white one.
    FillCells(painter, addressCell, caretRow + 1, layout_.AddressCells(), kYellow);
    DrawCells(painter, addressCell, caretRow + 1,
              RowAddressText(model_.Top() + 16 * uint64_t(caretRow)), kBlack);
  }

  // Each byte takes three hex cells (a blank and two digits), so 16 bytes span 48 cells. The
  // character area's header has one digit per byte.
  FillCells(painter, 0, 0, 48, kGray);
  FillCells(painter, CHexLayout::kCharAreaCell, 0, 16, kGray);
  QString hexHeader;
  QString charHeader;
  for (unsigned j = 0; j < 16; ++j) {
    hexHeader += HexText(" %02X", j);
    charHeader += HexText("%X", j);
  }
  glyphs_.AddText(0, 0, hexHeader);
  glyphs_.AddText(CHexLayout::kCharAreaCell, 0, charHeader);
  glyphs_.Draw(painter, ToQColor(kWhite));
  if (!caretShown) return;
  // The header cell for the caret's column turns yellow. In char mode it is the character header
  // digit. In hex mode it is the byte's high-digit cell, showing "0", or its low-digit cell,
  // showing the column digit; for column 10 that is "0" at HexByteCell(10)+1 or "A" at +2.
  int cell = layout_.CharCell(caretColumn);
  QString digit = HexText("%X", caretColumn);
  if (!model_.IsCharMode()) {
    cell = layout_.HexByteCell(caretColumn) + (model_.IsHighDigit() ? 1 : 2);
    if (model_.IsHighDigit()) digit = QStringLiteral("0");
  }
  FillCells(painter, cell, 0, 1, kYellow);
  DrawCells(painter, cell, 0, digit, kBlack);
}

// Each enabled range fills the cells of its shown bytes, in index order.
void CMemEditView::PaintHighlights(QPainter& painter, int rows) {
  const uint64_t top = model_.Top();
  for (const HighlightRange& range : state_.highlightRanges) {
    // A range's start and end may come in either order.
    const uint64_t lower = std::min(range.start, range.end);
    const uint64_t higher = std::max(range.start, range.end);
    // Disabled ranges, and ranges that end before the top, paint nothing.
    if (!range.enabled || higher < top) continue;
    for (int r = 0; r < rows; ++r) {
      const uint64_t rowStart = top + 16 * uint64_t(r);
      if (higher < rowStart || lower > rowStart + 15) continue;
      // For example, a range 0x1008 to 0x1013 with top 0x1000 fills columns 8 to 15 of row 0 and
      // columns 0 to 3 of row 1.
      const int first = static_cast<int>(std::max(lower, rowStart) - rowStart);
      const int last = static_cast<int>(std::min(higher, rowStart + 15) - rowStart);
      // The hex fill covers three cells per byte, blank included, while the character fill covers
      // one. A later range paints over an earlier one.
      FillCells(painter, layout_.HexByteCell(first), r + 1, 3 * (last - first + 1), range.colour);
      FillCells(painter, layout_.CharCell(first), r + 1, last - first + 1, range.colour);
    }
  }
}

void CMemEditView::PaintMarks(QPainter& painter) {
  const uint64_t top = model_.Top();
  const uint64_t shown = 16 * uint64_t(model_.Rows());
  for (const MarkEntry& mark : state_.marks) {
    // The address is compared with top before subtracting, so the difference cannot wrap below
    // zero.
    if (mark.address < top || mark.address - top >= shown) continue;
    const int offset = static_cast<int>(mark.address - top);
    // Only the byte's two digit cells turn gray; the blank before them stays white.
    FillCells(painter, layout_.HexByteCell(offset % 16) + 1, offset / 16 + 1, 2, kGray);
  }
}

void CMemEditView::PaintCaret(QPainter& painter) {
  if (!model_.IsCaretVisible()) return;
  const uint64_t offset = model_.Caret() - model_.Top();
  const int column = static_cast<int>(offset % 16);
  const int cell = model_.IsCharMode()    ? layout_.CharCell(column)
                   : model_.IsHighDigit() ? layout_.HexByteCell(column) + 1
                                          : layout_.HexByteCell(column) + 2;
  // The caret fills a single cell in its data row, at row offset / 16 + 1.
  FillCells(painter, cell, static_cast<int>(offset / 16) + 1, 1, kCaretColour);
}

// The bytes of row r over the fills: digits in black, red or blue by their
// change, characters in black; "??" where the page could not be read.
void CMemEditView::PaintRow(QPainter& painter, int r) {
  const HexRow row = model_.Row(r);
  // A black line is drawn across the whole image at the row where a new page starts.
  if (row.startsPage) {
    painter.setPen(Qt::black);
    painter.drawLine(0, layout_.RowY(r), image_.width() - 1, layout_.RowY(r));
  }
  if (!row.readable) {
    glyphs_.AddText(0, r + 1, QStringLiteral(" ??").repeated(16));
    glyphs_.AddText(CHexLayout::kCharAreaCell, r + 1, QStringLiteral("?").repeated(16));
    glyphs_.Draw(painter, ToQColor(kBlack));
    return;
  }
  // One text per colour, blanks where the other colours' bytes stand.
  static constexpr std::array kChangeColours = {kBlack, kRed, kBlue};
  std::array<QString, 3> texts;
  // Each byte's digits go into the text of its change class, and the other texts keep blanks
  // there. Each colour is then drawn in one pass: a byte 0x3F in column j puts "3" at 3j+1 and "F"
  // at 3j+2.
  for (QString& text : texts) text = QString(48, QLatin1Char(' '));
  for (int j = 0; j < 16; ++j) {
    // The comparison result, used as an index, picks both the text and kChangeColours' colour, so
    // it must stay below 3.
    const auto change = static_cast<size_t>(CompareWithReference(row.bytes[j], row.reference[j]));
    static constexpr char kDigits[] = "0123456789ABCDEF";
    texts[change][3 * j + 1] = QLatin1Char(kDigits[row.bytes[j] >> 4]);
    texts[change][3 * j + 2] = QLatin1Char(kDigits[row.bytes[j] & 0x0F]);
  }
  for (size_t c = 0; c < texts.size(); ++c) {
    glyphs_.AddText(0, r + 1, texts[c]);
    glyphs_.Draw(painter, ToQColor(kChangeColours[c]));
  }
  PaintCharacters(painter, r, row.bytes);
}

// Bytes are characters through the CP932 codec, a lead byte and a valid
// trail byte after it one character; a byte that is no character (below
// 0x20, undefined, a lead byte without its trail) shows as ".".
void CMemEditView::PaintCharacters(QPainter& painter, int r, const uint8_t* bytes) {
  for (int j = 0; j < 16; ++j) {
    const int cell = layout_.CharCell(j);
    const uint8_t byte = bytes[j];
    // A lead byte in the last column has no trail byte in this row, so it is looked up alone.
    if (IsCp932LeadByte(byte) && j + 1 < 16) {
      // A result of 0 means the pair is no character, and the lead byte falls through to the
      // single-byte lookup.
      if (const char32_t pair = CHexGlyphs::Cp932Char(byte, bytes[j + 1])) {
        glyphs_.AddChar(cell, r + 1, pair);
        // The trail byte is skipped and gets no glyph of its own; the pair is drawn at the lead
        // byte's cell.
        ++j;
        continue;
      }
    }
    glyphs_.AddChar(cell, r + 1, CHexGlyphs::Cp932Char(byte));
  }
  glyphs_.Draw(painter, ToQColor(kBlack));
}
