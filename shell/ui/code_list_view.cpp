// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/code_list_view.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "codefile/code_file.h"
#include "editor/ui/code_edit_dlg.h"
#include "editor/ui/code_settings_dlg.h"
#include "engine/code_engine.h"
#include "memedit/mem_edit_state.h"
#include "memedit/ui/mem_edit_frm.h"
#include "memedit/ui/mem_edit_ids.h"
#include "memedit/ui/mem_edit_pane.h"
#include "memedit/ui/mem_edit_view.h"
#include "platform/number_text.h"
#include "platform/program_folder.h"
#include "platform/text_codec.h"
#include "platform/ui/font_scale.h"
#include "platform/ui_services.h"
#include "pointerscan/ui/pointer_scan_dlg.h"
#include "pointerscan/ui/pointer_scan_ids.h"
#include "process/exclude_list.h"
#include "process/ui/process_select_dlg.h"
#include "search/ui/search_dlg.h"
#include "shell/ui/main_frame.h"
#include "shell/ui/resource_ids.h"

namespace {

// Shows the engine's codes as rows of a four-column table and turns menu command ids into actions.
// List changes go to CCodeListCommands, after which the table is rebuilt from the engine's code
// vector. The table is only a view: each refresh recreates every item, SyncChecks copies the check
// boxes back into the codes' enabled flags, and the status and message cells are written through
// SetStatus and SetMessage. File commands load or save through the engine and restart the frame's
// runner timer. The search and pointer scan dialogs are created on first use and kept, and their
// jumps open the memory editor and log the jump.
struct ColumnLayout {
  const char* header;
  int width;
};

// Widths are given at the base font size and scaled when they are applied.
constexpr ColumnLayout kColumns[CCodeListView::kColumnCount] = {
    {"名前", 200}, {"タイミング", 60}, {"状況", 200}, {"メッセージ", 200}};

const char kCodeFileFilter[] = "Tavrelコードファイル(*.cod)";

QString FromCp932(const char* text) {
  return QString::fromStdString(Cp932ToUtf8(text));
}

}  // namespace

CCodeListView::CCodeListView(CCodeEngine& engine, CMemEditState& memEditState, CMainFrame& frame)
    : engine_(engine),
      memEditState_(memEditState),
      frame_(frame),
      commands_(engine),
      list_(new QTableWidget(0, kColumnCount, this)) {
  list_->setObjectName(QString::number(kIdcCodeList));
  QStringList headers;
  for (const ColumnLayout& column : kColumns) headers << QString::fromUtf8(column.header);
  list_->setHorizontalHeaderLabels(headers);
  for (int column = 0; column < kColumnCount; ++column) {
    SetScaledColumnWidth(*list_->horizontalHeader(), column, kColumns[column].width);
    list_->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  list_->horizontalHeader()->setHighlightSections(false);
  list_->verticalHeader()->hide();
  // Row height follows the font, with a few pixels of room.
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  list_->setShowGrid(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setWordWrap(false);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal gives the position in viewport coordinates, so it is mapped to the screen from the
  // viewport.
  connect(list_, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    emit contextMenuRequested(list_->viewport()->mapToGlobal(pos));
  });
  // Activating a row runs the selected code once, as the run command does.
  connect(list_, &QTableWidget::activated, this, [this] { OnRun(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  setFocusProxy(list_);
}

// Returns false for ids that are not handled here.
bool CCodeListView::OnCommand(int id) {
  switch (id) {
    case kIdCodeRun:
      OnRun();
      break;
    case kIdCodeAdd:
      OnAdd();
      break;
    case kIdCodeEdit:
      OnEdit();
      break;
    case kIdCodeDelete:
      OnDelete();
      break;
    case kIdEditCopy:
      OnCopy();
      break;
    case kIdEditCut:
      OnCut();
      break;
    case kIdEditPaste:
      OnPaste();
      break;
    case kIdCodeMoveUp:
      OnMoveUp();
      break;
    case kIdCodeMoveDown:
      OnMoveDown();
      break;
    case kIdFileNew:
      OnNew();
      break;
    case kIdFileSave:
      OnSave();
      break;
    case kIdFileSaveAs:
      OnSaveAs();
      break;
    case kIdFileOpen:
      OnOpen();
      break;
    case kIdFileAppendOpen:
      OnAppendOpen();
      break;
    case kIdCodeSettings:
      OnCodeSettings();
      break;
    case kIdProcessSelect:
      OnProcessSelect();
      break;
    case kIdMemoryEditor:
      OnMemoryEditor();
      break;
    case kIdSearch:
      OnSearch();
      break;
    case kIdPointerScan:
      // The pointer scan starts from the address selected in the visible search window or memory
      // editor, if there is one.
      OpenPointerScan(AddressInFocus());
      break;
    case kIdReadMe:
      OnReadMe();
      break;
    default:
      return false;
  }
  return true;
}

// Rows.

void CCodeListView::RefreshCodeList() {
  // Setting the row count to zero first drops every old item, so all rows are built anew.
  list_->setRowCount(0);
  list_->setRowCount(static_cast<int>(engine_.codes.size()));
  for (int row = 0; row < list_->rowCount(); ++row) {
    const CCode& code = *engine_.codes[static_cast<size_t>(row)];
    auto* name = new QTableWidgetItem(FromCp932(code.name.c_str()));
    name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    name->setCheckState(code.enabled ? Qt::Checked : Qt::Unchecked);
    list_->setItem(row, kColumnName, name);
    // Any nonzero activation shows as the timer kind; zero shows as manual.
    const char* activation = code.activation ? "タイマー" : "手動";
    for (int column = kColumnActivation; column < kColumnCount; ++column) {
      // The status and message cells start empty and are filled in later through the sink.
      auto* item = new QTableWidgetItem(column == kColumnActivation ? activation : "");
      item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
      list_->setItem(row, column, item);
    }
  }
}

void CCodeListView::SyncChecks() {
  for (int row = 0; row < list_->rowCount(); ++row) {
    // Rows beyond the engine's list are skipped when the table is longer than the codes.
    if (static_cast<size_t>(row) < engine_.codes.size()) {
      engine_.codes[static_cast<size_t>(row)]->enabled = IsChecked(row) ? 1 : 0;
    }
  }
}

void CCodeListView::UpdateTitle() {
  frame_.setWindowTitle(QString::fromStdString(commands_.WindowTitle()));
  frame_.UpdateWindowBase();
}

int CCodeListView::SelectedRow() const {
  int first = -1;
  // Extended selection allows several rows; the lowest one is taken, or -1 when none is selected.
  for (const QModelIndex& index : list_->selectionModel()->selectedRows()) {
    if (first < 0 || index.row() < first) first = index.row();
  }
  return first;
}

void CCodeListView::SelectRow(int row) {
  list_->clearSelection();
  if (row < 0 || row >= list_->rowCount()) return;
  list_->setCurrentCell(row, kColumnName,
                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool CCodeListView::IsChecked(int row) const {
  const QTableWidgetItem* item = list_->item(row, kColumnName);
  return item && item->checkState() == Qt::Checked;
}

void CCodeListView::SetStatus(int row, const char* text) {
  SetCellText(row, kColumnStatus, text);
}

void CCodeListView::SetMessage(int row, const char* text) {
  SetCellText(row, kColumnMessage, text);
}

// A status repeated on every tick must not repaint the row.
void CCodeListView::SetCellText(int row, int column, const char* cp932) {
  QTableWidgetItem* item = list_->item(row, column);
  if (!item) return;
  const QString text = FromCp932(cp932);
  if (item->text() != text) item->setText(text);
}

void CCodeListView::SetChecked(int row, bool on) {
  if (QTableWidgetItem* item = list_->item(row, kColumnName)) {
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
}

// Code commands.

void CCodeListView::OnRun() {
  const int row = SelectedRow();
  // The run goes ahead only when the selected row is checked.
  commands_.Run(row, row >= 0 && IsChecked(row));
}

void CCodeListView::OnAdd() {
  // The runner is held while the dialog is open and the list may change.
  CRunnerSuspension suspension(engine_);
  if (EditCode(-1)) RefreshCodeList();
}

void CCodeListView::OnEdit() {
  const int row = SelectedRow();
  if (row < 0) return;
  CRunnerSuspension suspension(engine_);
  if (EditCode(row)) RefreshCodeList();
}

void CCodeListView::OnDelete() {
  const int row = SelectedRow();
  if (row < 0) return;
  ShowSelectionAfter(commands_.Delete(row));
}

void CCodeListView::OnCopy() {
  commands_.Copy(SelectedRow());
}

void CCodeListView::OnCut() {
  // Copy comes first so the code is in the clipboard before its row is removed; both act on the
  // same selected row.
  OnCopy();
  OnDelete();
}

void CCodeListView::OnPaste() {
  const int row = commands_.Paste(SelectedRow());
  // -1 means nothing changed, and the table is left as it is.
  if (row >= 0) ShowSelectionAfter(row);
}

void CCodeListView::OnMoveUp() {
  const int row = commands_.MoveUp(SelectedRow());
  if (row >= 0) ShowSelectionAfter(row);
}

void CCodeListView::OnMoveDown() {
  const int row = commands_.MoveDown(SelectedRow());
  if (row >= 0) ShowSelectionAfter(row);
}

void CCodeListView::ShowSelectionAfter(int row) {
  RefreshCodeList();
  SelectRow(row);
}

// File commands.

void CCodeListView::OnNew() {
  const MessageAnswer answer = engine_.UiServices().ShowMessage(
      "現在の内容が破棄されますが、よろしいですか？", MessageButtons::YesNo, MessageIcon::Question);
  if (answer != MessageAnswer::Yes) return;
  commands_.Clear();
  // Clear resets the timer interval, so the running timer is restarted with the new value.
  frame_.RestartRunnerTimer(engine_.timerInterval);
  UpdateTitle();
  RefreshCodeList();
}

void CCodeListView::OnSave() {
  // The check boxes are copied into the codes first, so the saved file keeps the checks as shown.
  SyncChecks();
  if (engine_.filePath.empty()) {
    OnSaveAs();
  } else {
    SaveTo(engine_.filePath);
  }
}

void CCodeListView::OnSaveAs() {
  SyncChecks();
  FileDialogRequest request = OwnFileDialog(kCodeFileFilter);
  request.savedPath = CodeFilePath;
  if (std::optional<std::string> path = engine_.UiServices().AskSaveFileName(request)) {
    SaveTo(*path);
  }
}

// A failed save is told: the user would otherwise believe the work is kept.
void CCodeListView::SaveTo(std::string path) {
  if (!engine_.SaveFile(path)) {
    engine_.UiServices().ShowMessage("ファイルの保存に失敗しました。", MessageButtons::Ok,
                                     MessageIcon::Warning);
  }
}

std::optional<std::string> CCodeListView::AskCodeFileToOpen() {
  return engine_.UiServices().AskOpenFileName(OwnFileDialog(kCodeFileFilter));
}

void CCodeListView::OnOpen() {
  const std::optional<std::string> path = AskCodeFileToOpen();
  if (!path) return;
  if (!commands_.Open(*path)) {
    ShowLoadFailure();
    return;
  }
  StartLoadedFile();
}

void CCodeListView::OnAppendOpen() {
  const std::optional<std::string> path = AskCodeFileToOpen();
  if (!path) return;
  // Taken before the load: with no current file, AppendOpen replaces the codes, and that case
  // needs the full start-up of a freshly opened file.
  const bool replacesCodes = engine_.filePath.empty();
  if (!commands_.AppendOpen(*path)) {
    ShowLoadFailure();
    return;
  }
  if (replacesCodes) {
    StartLoadedFile();
    return;
  }
  RefreshCodeList();
  // Appended codes also start from fresh key states.
  commands_.ResetKeyStates();
}

// The rows and the timer follow the file before the dedicated-process check
// may show its message: ticks go on while it is up, and they read the rows'
// check boxes into the codes.
void CCodeListView::StartLoadedFile() {
  RefreshCodeList();
  commands_.ResetKeyStates();
  frame_.RestartRunnerTimer(engine_.timerInterval);
  engine_.CheckDedicated(true);
  // Restarting the delay makes the loaded codes wait out the start delay from now.
  engine_.delayElapsed = 0;
  UpdateTitle();
}

void CCodeListView::ShowLoadFailure() {
  engine_.UiServices().ShowMessage(commands_.LoadFailureText(), MessageButtons::Ok,
                                   MessageIcon::Warning);
}

// Other windows.

void CCodeListView::OnCodeSettings() {
  if (!EditCodeSettings()) return;
  // The settings may change the dedicated executable or the delay, so the match is checked again
  // and the delay starts over.
  engine_.CheckDedicated(false);
  engine_.delayElapsed = 0;
  UpdateTitle();
  frame_.RestartRunnerTimer(engine_.timerInterval);
}

void CCodeListView::OnProcessSelect() {
  CProcessSelectDlg dialog(engine_.ProcessServices(), CExcludeList::DefaultPath(), &frame_);
  if (dialog.exec() != QDialog::Accepted) return;
  if (!engine_.AttachChosenProcess(dialog.ProcessId(), dialog.ExeName())) {
    // The title stays as it was, but the base it showed is gone.
    frame_.UpdateWindowBase();
    return;
  }
  // The memory editor's shared state is given the new process handle as well.
  memEditState_.SetProcessHandle(engine_.ProcessHandle());
  engine_.CheckDedicated(true);
  UpdateTitle();
}

void CCodeListView::OnMemoryEditor() {
  QWidget* memEditFrame = frame_.MemEditFrame();
  if (!memEditFrame) return;
  memEditFrame->show();
  memEditFrame->activateWindow();
}

void CCodeListView::OnSearch() {
  // Created on first use with the frame as parent, then kept and only shown again later.
  if (!searchDlg_) {
    searchDlg_ = new CSearchDlg(engine_, &frame_);
    searchDlg_->openAt = [this](TargetAddress address) { OpenMemEditAt(address, kJumpFromSearch); };
  }
  searchDlg_->showNormal();
  searchDlg_->raise();
  searchDlg_->activateWindow();
}

void CCodeListView::OpenPointerScan(std::optional<TargetAddress> address) {
  if (!pointerScanDlg_) {
    pointerScanDlg_ = new CPointerScanDlg(engine_, &frame_);
    pointerScanDlg_->openAt = [this](TargetAddress at) { OpenMemEditAt(at, kJumpFromPointerScan); };
    pointerScanDlg_->codeAdded = [this](int row) {
      RefreshCodeList();
      SelectRow(row);
    };
  }
  // An address, when given, is also passed to a dialog that already exists.
  if (address) pointerScanDlg_->SetAddress(*address);
  pointerScanDlg_->showNormal();
  pointerScanDlg_->raise();
  pointerScanDlg_->activateWindow();
}

std::optional<TargetAddress> CCodeListView::AddressInFocus() const {
  if (searchDlg_ && searchDlg_->isVisible()) {
    const QTableWidget* hits = searchDlg_->HitList();
    const QModelIndexList selected = hits->selectionModel()->selectedRows();
    if (!selected.isEmpty()) {
      const QTableWidgetItem* item = hits->item(selected.first().row(), CSearchDlg::kColumnAddress);
      // The address is read back from the text of the hit list's address cell.
      if (item) return ParseAddressText(item->text().toStdString());
    }
  }
  // The cast gives null when the frame is not a memory editor, and then no address is taken from
  // it.
  auto* memEdit = dynamic_cast<CMemEditFrm*>(frame_.MemEditFrame());
  if (memEdit && memEdit->isVisible()) return memEdit->HexView().CaretAddress();
  return std::nullopt;
}

void CCodeListView::OpenMemEditAt(TargetAddress address, uint8_t kind) {
  if (QWidget* memEditFrame = frame_.MemEditFrame()) {
    if (auto* link = dynamic_cast<CMemEditFrameLink*>(memEditFrame)) {
      // Only a frame that accepts goto links jumps; the frame is shown either way, and the jump is
      // logged even when there is no frame.
      link->OnMemEditGoto(address, kGotoForeground | kGotoActivateView);
    }
    memEditFrame->show();
    memEditFrame->activateWindow();
  }
  memEditState_.AddJumpLogEntry(address, kJumpAfter, kind);
}

void CCodeListView::OnReadMe() {
  // The program folder is entered first so the read-me path is found relative to it.
  EnterProgramFolder();
  engine_.UiServices().OpenDocument(OwnFiles().readMe);
}

// The editor's dialogs.

bool CCodeListView::EditCode(int index) {
  CCodeEditDlg dialog(index, &frame_);
  // True only when the dialog was accepted; the callers refresh the table only then.
  return dialog.exec() == QDialog::Accepted;
}

bool CCodeListView::EditCodeSettings() {
  CCodeSettingsDlg dialog(&frame_);
  return dialog.exec() == QDialog::Accepted;
}
