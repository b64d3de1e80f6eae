// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/ui/search_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <chrono>
#include <thread>

#include "engine/code_engine.h"
#include "platform/field_reader.h"
#include "platform/number_text.h"
#include "platform/ui/cp932_line_edit.h"
#include "platform/ui/font_scale.h"
#include "platform/ui/report_list.h"
#include "platform/ui_services.h"
#include "process/process_services.h"
#include "process/range_choices.h"
#include "search/ui/value_input_dlg.h"
#include "search/value_text.h"

namespace {

// Column headers and base widths, in the order of the Column enum: UpdateList fills cells in this
// order and WidenValueColumns looks widths up by column index.
constexpr ReportColumn kColumns[CSearchDlg::kColumnCount] = {
    {"アドレス", 100}, {"記録時の値", 80}, {"値", 80}};

// Only the index picked from this list reaches the engine (as params.width, and back through
// HitWidth), so reordering these entries changes what each index means there.
const char* const kWidths[] = {"8bit", "16bit", "32bit", "64bit"};
// ShownValue and RewriteWide compare the picked index with kFormatUnsigned, kFormatHex,
// kFormatCharacter and kFormatFloat, so this order must agree with those constants.
const char* const kFormats[] = {"符号付き 10進数", "符号無し 10進数", "16進数", "文字",
                                "浮動小数点"};
// The condition box holds this list or the next one, depending on the value check box, and only
// the index is sent as params.condition. The same index therefore names a different condition in
// each list.
const char* const kConditionsWithValue[] = {"になった", "以外",       "増えた", "減った",
                                            "以上",     "より大きい", "以下",   "より小さい"};
const char* const kConditionsWithoutValue[] = {"前回と同じ", "違う", "増えた", "減った"};

const char kMsgWriteFailed[] = "メモリ書き込みに失敗しました。";  // string 4001

// The end address field's text before any snapshot.
constexpr uint32_t kDefaultEnd = 0x3000000;
// How much of a field's text an action takes: an address of up to sixteen
// digits, which may be written after "0x".
constexpr int kAddressTextLength = kAddressDigits + 2;
// Buffer size handed to the value field's Bytes when the search value is read.
constexpr size_t kValueBufferSize = 64;
// Double-clicking a hit parses at most this many characters of its address cell.
constexpr int kActivatedAddressLength = 31;
// A copied address is cut to this many characters before it goes to the clipboard.
constexpr int kClipboardLimit = 0xC000;
constexpr int kProgressPaintMs = 16;
// The progress dialog's range. For example, done 3 of total 8 gives 3 * 1000 / 8 = 375.
constexpr int kProgressSteps = 1000;
// The spin box counts MB while the engine counts bytes; every conversion goes through this factor.
constexpr uint64_t kMiB = 1024 * 1024;
// Room beside a value's text in its column.
constexpr int kCellMargin = 12;

// Formats an address as the range fields and the end-field progress show it.
QString AddressField(TargetAddress address) {
  return QString::fromStdString(AddressText(address));
}

// Uses the control id, as decimal text, as the widget's object name, and returns the widget so it
// can be stored in one line.
template <typename Widget>
Widget* WithId(Widget* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

// Selecting the first entry means that refilling the condition box always leaves condition index 0
// picked.
void Fill(QComboBox* list, const auto& texts) {
  for (const char* text : texts) list->addItem(QString::fromUtf8(text));
  list->setCurrentIndex(0);
}

// A value as the hit list shows it in a format, read back: the rewrite
// starts from the value the user sees.
int32_t ShownValue(const QString& text, int32_t format) {
  // Reads the cell back the way it was formatted. An unsigned cell of 4294967295 comes back from
  // toUInt and wraps to -1 in the int32 cast. Hex and character cells are read as hexadecimal, and
  // every other format is read as decimal.
  switch (format) {
    case kFormatUnsigned:
      return static_cast<int32_t>(text.toUInt());
    case kFormatHex:
    case kFormatCharacter:
      return static_cast<int32_t>(ParseHexText(text.toStdString()));
    default:
      return ParseDecimalText(text.toStdString());
  }
}

// Takes only the first kAddressTextLength characters, so any text after an address of up to
// sixteen digits (with "0x") is dropped before it is parsed.
std::string FieldText(const QLineEdit* field) {
  return field->text().left(kAddressTextLength).toStdString();
}

}  // namespace

// The controls must exist before LayOut places them and before the fields below are filled.
CSearchDlg::CSearchDlg(CCodeEngine& engine, QWidget* parent) : QDialog(parent), engine_(engine) {
  setObjectName(QString::number(kTemplateId));
  setWindowTitle(QStringLiteral("サーチ"));
  BuildControls();
  LayOut();

  CSearchEngine& search = engine_.search;
  // The start field begins at the target's lowest application address, and the end field at
  // kDefaultEnd.
  start_->setText(AddressField(engine_.ProcessServices().LowestApplicationAddress()));
  end_->setText(AddressField(kDefaultEnd));
  // The engine calls this with the end of each block it reads. The end field therefore follows the
  // snapshot, and afterwards it keeps the last block end it was given.
  search.snapshotProgress = [this](TargetAddress blockEnd) {
    end_->setText(AddressField(blockEnd));
    // Painting every block would cost more than reading it: once a frame is enough.
    if (!progressPainted_.isValid() || progressPainted_.elapsed() >= kProgressPaintMs) {
      end_->repaint();
      progressPainted_.start();
    }
  };
  // Hits live in the engine and can outlast a window. When some exist, their width and format are
  // put back and locked, as after a first search, so the next search narrows them.
  if (search.HitCount() > 0) {
    width_->setCurrentIndex(search.HitWidth());
    format_->setCurrentIndex(search.HitFormat());
    SetTypeListsEnabled(false);
    hitListActive_ = true;
    widthIndex_ = search.HitWidth();
    formatIndex_ = search.HitFormat();
    UpdateList();
  }
  // Recording the attached program now keeps the first timer tick from treating it as a change.
  searchedExe_ = engine_.attachedExe;
  FillRangeChoices();
  // On each tick the window closes if no process is attached; otherwise it checks whether a
  // different program is now attached.
  connect(&hideTimer_, &QTimer::timeout, this, [this] {
    if (!engine_.ProcessHandle()) {
      close();
      return;
    }
    StartAfreshForAnotherProgram();
  });
  hideTimer_.start(kHideTimerMs);
  start_->setFocus();
}

// The progress callback captures this, so it is cleared before the window goes; the snapshot is
// freed with it.
CSearchDlg::~CSearchDlg() {
  engine_.search.snapshotProgress = nullptr;
  engine_.search.FreeSnapshot();
}

void CSearchDlg::BuildControls() {
  hitList_ = WithId(new QTableWidget(this), kIdHitList);
  SetUpReportList(*hitList_, kColumns);
  connect(hitList_, &QTableWidget::customContextMenuRequested, this, &CSearchDlg::ShowHitMenu);
  connect(hitList_, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { OnHitActivated(row); });

  start_ = WithId(new QLineEdit(this), kIdStart);
  end_ = WithId(new QLineEdit(this), kIdEnd);
  // QSpinBox holds an int, so the top of the range is the engine's maximum in MB, clamped to
  // INT32_MAX. The bottom is 1 MB.
  snapshotLimit_ = WithId(new QSpinBox(this), kIdSnapshotLimit);
  snapshotLimit_->setRange(
      1, static_cast<int>(std::min<uint64_t>(CSearchEngine::MaxSnapshotLimit() / kMiB, INT32_MAX)));
  // The value is set before valueChanged is connected, so showing a limit truncated to whole MB
  // (1.5 MiB shows as 1) does not write 1 MiB back to the engine.
  snapshotLimit_->setValue(static_cast<int>(engine_.search.SnapshotLimit() / kMiB));
  connect(snapshotLimit_, &QSpinBox::valueChanged, this,
          [this](int mib) { engine_.search.SetSnapshotLimit(static_cast<uint64_t>(mib) * kMiB); });
  rangeChoice_ = WithId(new QComboBox(this), kIdRangeChoice);
  // The placeholder shows because FillRangeChoices leaves no item selected.
  rangeChoice_->setPlaceholderText(QStringLiteral("範囲を選ぶ"));
  connect(rangeChoice_, &QComboBox::activated, this, &CSearchDlg::OnRangeChosen);
  snapshotButton_ = WithId(new QPushButton(QStringLiteral("記憶"), this), kIdSnapshot);
  width_ = WithId(new QComboBox(this), kIdWidth);
  Fill(width_, kWidths);
  format_ = WithId(new QComboBox(this), kIdFormat);
  Fill(format_, kFormats);
  valueGiven_ = WithId(new QCheckBox(QStringLiteral("値を指定:"), this), kIdValueGiven);
  value_ = WithId(new CCp932LineEdit(0, this), kIdValue);
  // The value field stays disabled until the value check box is ticked.
  value_->setEnabled(false);
  condition_ = WithId(new QComboBox(this), kIdCondition);
  FillConditions();
  searchButton_ = WithId(new QPushButton(QStringLiteral("サーチ"), this), kIdSearch);
  resetButton_ = WithId(new QPushButton(QStringLiteral("リセット"), this), kIdReset);
  closeButton_ = WithId(new QPushButton(QStringLiteral("閉じる"), this), kIdClose);
  delayed_ = WithId(new QCheckBox(QStringLiteral("遅延サーチ(５秒)"), this), kIdDelayed);
  // Enter in a field presses no button.
  for (QPushButton* button : {snapshotButton_, searchButton_, resetButton_, closeButton_}) {
    button->setAutoDefault(false);
  }

  // clicked fires only on a user click, so the condition list is not refilled by programmatic
  // changes.
  connect(valueGiven_, &QCheckBox::clicked, this, &CSearchDlg::OnValueGivenClicked);
  connect(snapshotButton_, &QPushButton::clicked, this, &CSearchDlg::OnSnapshot);
  connect(searchButton_, &QPushButton::clicked, this, &CSearchDlg::OnSearch);
  connect(resetButton_, &QPushButton::clicked, this, &CSearchDlg::OnReset);
  connect(closeButton_, &QPushButton::clicked, this, &CSearchDlg::reject);

  // Both menu actions carry their command id as object name; the id alone picks the slot each
  // action calls.
  hitMenu_ = new QMenu(this);
  hitMenu_->setObjectName(QString::number(kMenuId));
  const std::pair<int, const char*> items[] = {{kCmdRewrite, "書き換える(&W)"},
                                               {kCmdCopyAddress, "アドレスをコピー(&C)"}};
  for (const auto& [id, text] : items) {
    QAction* action = hitMenu_->addAction(QString::fromUtf8(text));
    action->setObjectName(QString::number(id));
    connect(action, &QAction::triggered, this,
            id == kCmdRewrite ? &CSearchDlg::OnRewrite : &CSearchDlg::OnCopyAddress);
  }

  // setTabOrder is applied pair by pair along this array, so tabbing follows the array from the
  // hit list down to the delay check box.
  QWidget* order[] = {hitList_,        start_,        end_,         rangeChoice_, snapshotLimit_,
                      snapshotButton_, width_,        format_,      valueGiven_,  value_,
                      condition_,      searchButton_, resetButton_, closeButton_, delayed_};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void CSearchDlg::LayOut() {
  auto* range = new QGroupBox(QStringLiteral("サーチ範囲"), this);
  auto* rangeFields = new QHBoxLayout;
  rangeFields->addWidget(start_);
  rangeFields->addWidget(new QLabel(QStringLiteral("～"), range));
  rangeFields->addWidget(end_);
  auto* rangeButtons = new QHBoxLayout;
  rangeButtons->addWidget(rangeChoice_, 1);
  rangeButtons->addWidget(new QLabel(QStringLiteral("記憶の上限(MB):"), range));
  rangeButtons->addWidget(snapshotLimit_);
  rangeButtons->addWidget(snapshotButton_);
  auto* rangeBox = new QVBoxLayout(range);
  rangeBox->addLayout(rangeFields);
  rangeBox->addLayout(rangeButtons);

  auto* type = new QGroupBox(QStringLiteral("サーチの型"), this);
  auto* typeBox = new QHBoxLayout(type);
  typeBox->addWidget(width_);
  typeBox->addWidget(format_, 1);

  auto* data = new QGroupBox(QStringLiteral("サーチデータ"), this);
  auto* valueRow = new QHBoxLayout;
  valueRow->addWidget(valueGiven_);
  valueRow->addWidget(value_, 1);
  auto* dataBox = new QVBoxLayout(data);
  dataBox->addLayout(valueRow);
  dataBox->addWidget(condition_);

  auto* run = new QGroupBox(QStringLiteral("サーチ"), this);
  auto* runBox = new QHBoxLayout(run);
  runBox->addWidget(searchButton_);
  runBox->addWidget(resetButton_);

  auto* side = new QVBoxLayout;
  side->addWidget(range);
  side->addWidget(type);
  side->addWidget(data);
  side->addWidget(run);
  side->addWidget(delayed_);
  side->addStretch(1);
  side->addWidget(closeButton_, 0, Qt::AlignRight);

  auto* body = new QHBoxLayout(this);
  body->addWidget(hitList_, 1);
  body->addLayout(side);
  // The minimum width is the frame on both sides, plus the total header length, plus a fixed 24,
  // so all three columns show at their starting widths.
  hitList_->setMinimumWidth(hitList_->frameWidth() * 2 + hitList_->horizontalHeader()->length() +
                            24);
}

// The two condition lists differ in length and meaning. Refilling drops the old pick, and Fill
// selects the first entry again.
void CSearchDlg::FillConditions() {
  condition_->clear();
  if (valueGiven_->isChecked()) {
    Fill(condition_, kConditionsWithValue);
  } else {
    Fill(condition_, kConditionsWithoutValue);
  }
}

void CSearchDlg::OnValueGivenClicked() {
  FillConditions();
  value_->setEnabled(valueGiven_->isChecked());
}

void CSearchDlg::SetTypeListsEnabled(bool enabled) {
  width_->setEnabled(enabled);
  format_->setEnabled(enabled);
}

// The snapshot and snapshotTaken_ are kept. Only the hits go, and the type lists unlock so that
// the next search is a first search again.
void CSearchDlg::OnReset() {
  hitListActive_ = false;
  engine_.search.ResetHits();
  SetTypeListsEnabled(true);
  ClearRows();
}

// A restart of the same program keeps everything: its hits are found again
// at the same addresses.
void CSearchDlg::StartAfreshForAnotherProgram() {
  const std::string& attached = engine_.attachedExe;
  if (attached.empty() || attached == searchedExe_) return;
  // This is worked out before searchedExe_ is overwritten. With an empty searchedExe_ the newly
  // attached program is only recorded, and the hits and snapshot stay.
  const bool anotherProgram = !searchedExe_.empty();
  searchedExe_ = attached;
  // The named ranges belong to the program now attached, so they are refilled even when the search
  // state is kept.
  FillRangeChoices();
  if (!anotherProgram) return;
  // Only a change from one named program to another frees the snapshot and clears the hits and the
  // snapshot flag.
  OnReset();
  engine_.search.FreeSnapshot();
  snapshotTaken_ = false;
}

template <typename Work>
auto CSearchDlg::WithProgress(const char* label, Work work) {
  // The window must not start afresh (and free the snapshot) under the work
  // while the progress lets events through.
  hideTimer_.stop();
  // The kProgressAfterMs delay is counted from this call, and the engine's workProgress callback
  // exists only while the work runs.
  workStarted_.start();
  engine_.search.workProgress = [this, label](uint64_t done, uint64_t total) {
    return ShowWorkProgress(label, done, total);
  };
  // finish restarts the window's timer, removes the callback and deletes any progress dialog. It
  // runs after the work in both branches below.
  const auto finish = [this] {
    hideTimer_.start(kHideTimerMs);
    engine_.search.workProgress = nullptr;
    delete workProgress_;
    workProgress_ = nullptr;
  };
  // Work that returns nothing is simply run; otherwise its result is held across finish and
  // returned, as OnSearch needs for the outcome.
  if constexpr (std::is_void_v<decltype(work())>) {
    work();
    finish();
  } else {
    const auto result = work();
    finish();
    return result;
  }
}

bool CSearchDlg::ShowWorkProgress(const char* label, uint64_t done, uint64_t total) {
  // Before kProgressAfterMs has passed, no dialog is shown and the work is told to go on.
  if (workStarted_.elapsed() < kProgressAfterMs) return true;
  if (!workProgress_) {
    // The dialog is made on first need and reused for the rest of the work. A minimum duration of
    // 0 shows it at once, since the delay was already checked above.
    workProgress_ = new QProgressDialog(QString::fromUtf8(label), QStringLiteral("ｷｬﾝｾﾙ"), 0,
                                        kProgressSteps, this);
    workProgress_->setWindowModality(Qt::WindowModal);
    workProgress_->setMinimumDuration(0);
  }
  // A total of 0 shows 0 instead of dividing by zero.
  workProgress_->setValue(total == 0 ? 0 : static_cast<int>(done * kProgressSteps / total));
  // Processing events lets the dialog paint and take a Cancel click. The result goes back as the
  // return value of the engine's workProgress callback: false once Cancel was pressed.
  QApplication::processEvents();
  return !workProgress_->wasCanceled();
}

std::vector<RangeChoice> CSearchDlg::RangeChoices() const {
  const std::shared_ptr<CProcessHandle>& target = engine_.ProcessHandle();
  // With no process attached there are no ranges.
  if (!target) return {};
  return RangeChoicesOf(*target);
}

void CSearchDlg::FillRangeChoices() {
  rangeChoice_->clear();
  for (const RangeChoice& choice : RangeChoices()) {
    rangeChoice_->addItem(QString::fromStdString(choice.label));
  }
  // No item is left selected, so the placeholder shows and picking the same range again still
  // fires activated.
  rangeChoice_->setCurrentIndex(-1);
}

void CSearchDlg::OnRangeChosen(int index) {
  const std::string label = rangeChoice_->itemText(index).toStdString();
  // The label is matched against freshly read choices, so the fields get where the range lies now,
  // not where it lay when the list was filled. An unmatched label leaves both fields unchanged.
  for (const RangeChoice& choice : RangeChoices()) {
    if (choice.label != label) continue;
    start_->setText(AddressField(choice.start));
    end_->setText(AddressField(choice.end));
    break;
  }
  // Refilling brings the list up to date and back to its placeholder.
  FillRangeChoices();
}

void CSearchDlg::OnSnapshot() {
  StartAfreshForAnotherProgram();
  OnReset();
  // Both fields are read before the snapshot starts, because the snapshotProgress callback
  // rewrites the end field while it runs.
  const std::string start = FieldText(start_);
  const std::string end = FieldText(end_);
  WithProgress("記憶しています…", [&] { engine_.search.TakeSnapshot(start, end); });
  snapshotTaken_ = true;
}

// A program change is handled first, so a search never runs on another program's snapshot or hits.
void CSearchDlg::OnSearch() {
  StartAfreshForAnotherProgram();
  SearchParams params;
  params.valueGiven = valueGiven_->isChecked();
  if (params.valueGiven) {
    CFieldReader reader;
    params.valueText = value_->Bytes(reader, kValueBufferSize);
    // A value that cannot be read shows its message, and the list and engine are left untouched.
    if (reader.Failed()) {
      engine_.UiServices().ShowMessage(reader.Message());
      return;
    }
  }
  ClearRows();
  // The delay blocks this thread for kSearchDelayMs before the remaining inputs are read.
  if (delayed_->isChecked()) std::this_thread::sleep_for(std::chrono::milliseconds(kSearchDelayMs));
  // While hits are listed, the type they were found with is used, not the locked lists; a first
  // search records the type it runs with.
  params.width = hitListActive_ ? widthIndex_ : width_->currentIndex();
  params.format = hitListActive_ ? formatIndex_ : format_->currentIndex();
  params.condition = condition_->currentIndex();
  params.startText = FieldText(start_);
  params.endText = FieldText(end_);
  if (!hitListActive_) {
    widthIndex_ = params.width;
    formatIndex_ = params.format;
  }
  const auto run = [&] { return engine_.search.RunSearch(params, snapshotTaken_, hitListActive_); };
  // kNeedSnapshot and kCancelled leave the list empty. kRefused lists the existing hits again when
  // there are any. A first search locks the type lists and makes later searches narrow.
  switch (WithProgress("サーチしています…", run)) {
    case SearchOutcome::kNeedSnapshot:
    case SearchOutcome::kCancelled:
      return;
    case SearchOutcome::kRefused:
      if (hitListActive_) UpdateList();
      return;
    case SearchOutcome::kFirstSearch:
      SetTypeListsEnabled(false);
      hitListActive_ = true;
      break;
    case SearchOutcome::kNarrowed:
      break;
  }
  UpdateList();
}

void CSearchDlg::ClearRows() {
  hitList_->setRowCount(0);
}

void CSearchDlg::UpdateList() {
  ClearRows();
  // The engine formats the rows in the format the hits were found with. The items lack
  // ItemIsEditable, so values change only through the rewrite command.
  const std::vector<HitRow> rows = engine_.search.RefreshListedHits(formatIndex_);
  hitList_->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < hitList_->rowCount(); ++row) {
    const HitRow& hit = rows[static_cast<size_t>(row)];
    const std::string* texts[] = {&hit.addressText, &hit.recordedText, &hit.valueText};
    for (int column = 0; column < kColumnCount; ++column) {
      auto* item = new QTableWidgetItem(QString::fromStdString(*texts[column]));
      item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
      hitList_->setItem(row, column, item);
    }
  }
  WidenValueColumns(rows);
}

void CSearchDlg::WidenValueColumns(const std::vector<HitRow>& rows) {
  // needed ends as the widest recorded or current value text among all rows.
  const QFontMetrics metrics = hitList_->fontMetrics();
  int needed = 0;
  for (const HitRow& row : rows) {
    for (const std::string* text : {&row.recordedText, &row.valueText}) {
      needed = std::max(needed, metrics.horizontalAdvance(QString::fromStdString(*text)));
    }
  }
  for (int column : {kColumnRecorded, kColumnValue}) {
    // Each value column first goes back to its scaled base width, then grows to fit. If the widest
    // text is 95 pixels and the scaled width is 80, the column becomes 107.
    SetScaledColumnWidth(*hitList_->horizontalHeader(), column, kColumns[column].width);
    if (hitList_->columnWidth(column) < needed + kCellMargin)
      hitList_->setColumnWidth(column, needed + kCellMargin);
  }
}

std::optional<int> CSearchDlg::SelectedRow() const {
  // Only the first selected row is used; with no selection the result is empty.
  const QModelIndexList selected = hitList_->selectionModel()->selectedRows();
  if (selected.isEmpty()) return std::nullopt;
  return selected.first().row();
}

QString CSearchDlg::CellText(int row, int column) const {
  const QTableWidgetItem* item = hitList_->item(row, column);
  // A cell without an item reads as empty text.
  return item ? item->text() : QString();
}

void CSearchDlg::ShowHitMenu(const QPoint& pos) {
  // The menu opens only over a selected hit, at the click point mapped from the viewport to the
  // screen.
  if (!SelectedRow()) return;
  hitMenu_->popup(hitList_->viewport()->mapToGlobal(pos));
}

void CSearchDlg::OnRewrite() {
  const std::optional<int> row = SelectedRow();
  if (!row) return;
  const TargetAddress address = ParseAddressText(CellText(*row, kColumnAddress).toStdString());
  // 64-bit and floating-point hits do not fit the dialog's int32 value and take the text path.
  if (CSearchEngine::IsWideType(widthIndex_, formatIndex_)) {
    RewriteWide(address, CellText(*row, kColumnValue).toStdString());
    return;
  }
  CValueInputDlg input(CValueInputDlg::kDecimal | CValueInputDlg::kHex, this);
  input.SetValue(ShownValue(CellText(*row, kColumnValue), formatIndex_));
  if (input.exec() != QDialog::Accepted) return;
  // The int32 passes through uint32 before it widens, so -1 is written as 4294967295, not as a
  // 64-bit all-ones value.
  WriteAndUpdate(address, static_cast<uint32_t>(input.Value()));
}

void CSearchDlg::RewriteWide(TargetAddress address, const std::string& shown) {
  const bool isFloat = formatIndex_ == kFormatFloat;
  // Floating point offers decimal only, so a fraction is never read as hex.
  CValueInputDlg input(
      isFloat ? CValueInputDlg::kDecimal : CValueInputDlg::kDecimal | CValueInputDlg::kHex, this);
  // As for the narrower types, a value shown in hexadecimal starts as the
  // same value in decimal.
  const bool decimalShown = isFloat || ParseWholeDecimal64(shown).has_value();
  // A hex cell such as FF starts the field as 255. FFFFFFFFFFFFFFFF goes through toULongLong and
  // the int64 cast to become -1.
  input.SetNumberText(decimalShown ? shown
                                   : std::to_string(static_cast<int64_t>(
                                         QString::fromStdString(shown).toULongLong(nullptr, 16))));
  if (input.exec() != QDialog::Accepted) return;
  // The text is read as hex only when hex is the format picked at OK time. No value means nothing
  // is written.
  const std::optional<uint64_t> value = CSearchEngine::ReadRewriteValue(
      input.TypedText(), input.SelectedFormat() == CValueInputDlg::kHex, widthIndex_, formatIndex_);
  if (!value) {
    engine_.UiServices().ShowMessage(kMsgNotANumber);
    return;
  }
  WriteAndUpdate(address, *value);
}

void CSearchDlg::WriteAndUpdate(TargetAddress address, uint64_t value) {
  // The list is refreshed whether or not the write worked, so it shows what memory now holds.
  if (!engine_.search.WriteValue(address, value)) {
    engine_.UiServices().ShowMessage(kMsgWriteFailed);
  }
  UpdateList();
}

void CSearchDlg::OnCopyAddress() {
  const std::optional<int> row = SelectedRow();
  if (!row) return;
  engine_.UiServices().SetClipboardText(
      CellText(*row, kColumnAddress).left(kClipboardLimit).toStdString());
}

void CSearchDlg::OnHitActivated(int row) {
  const QString text = CellText(row, kColumnAddress).left(kActivatedAddressLength);
  // Nothing happens if the owner has not set openAt.
  if (openAt) openAt(ParseAddressText(text.toStdString()));
}
