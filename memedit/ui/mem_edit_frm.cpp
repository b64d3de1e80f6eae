// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/ui/mem_edit_frm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <array>
#include <span>

#include "memedit/mark_file.h"
#include "memedit/mem_edit_state.h"
#include "memedit/struct_file.h"
#include "memedit/ui/jump_log_view.h"
#include "memedit/ui/mark_list_view.h"
#include "memedit/ui/mem_edit_ids.h"
#include "memedit/ui/mem_edit_resources.h"
#include "memedit/ui/mem_edit_view.h"
#include "memedit/ui/multi_view.h"
#include "memedit/ui/struct_edit_view.h"
#include "platform/file_bytes.h"
#include "platform/program_folder.h"
#include "platform/text_codec.h"
#include "platform/ui/font_scale.h"
#include "platform/ui_services.h"
#include "pointerscan/ui/pointer_scan_ids.h"
#include "process/address_window.h"

namespace {

constexpr int kSeparator = 0;

struct MenuLayout {
  const char* title;
  std::span<const int> items;
};

constexpr int kFileItems[] = {kIdMarkListNew, kIdMarkListOpen,   kIdMarkListSave, kIdMarkListSaveAs,
                              kSeparator,     kIdStructFileOpen, kSeparator,      kIdMemEditClose};
constexpr int kEditItems[] = {kIdMemEditUndo, kSeparator,      kIdMemEditCopy, kIdMemEditPaste,
                              kSeparator,     kIdResetChanges, kIdRefresh,     kIdRealTimeUpdate,
                              kSeparator,     kIdSelectRange};
constexpr int kViewItems[] = {kIdShowMarkList, kIdShowStructEdit};
constexpr int kAddressItems[] = {kIdJumpToAddress,  kIdPointerJump, kSeparator, kIdToggleMark,
                                 kIdPreviousMark,   kIdNextMark,    kSeparator, kIdSetStructBase,
                                 kIdPreviousStruct, kIdNextStruct,  kSeparator, kIdPointerScan};

constexpr MenuLayout kMenus[] = {
    {"ファイル(&F)", kFileItems},
    {"編集(&E)", kEditItems},
    {"表示(&V)", kViewItems},
    {"ｱﾄﾞﾚｽ(&A)", kAddressItems},
};

// The commands the frame answers itself.
constexpr std::array kFrameCommands = {
    kIdMarkListNew,  kIdMarkListOpen,  kIdMarkListSave,   kIdMarkListSaveAs, kIdStructFileOpen,
    kIdMemEditClose, kIdRefresh,       kIdRealTimeUpdate, kIdShowMarkList,   kIdShowStructEdit,
    kIdShowJumpLog,  kIdSetStructBase, kIdPreviousStruct, kIdNextStruct,     kIdPointerScan};

// The buttons that switch panes; the one of the shown pane is checked.
constexpr std::array kPaneButtons = {kIdShowStructEdit, kIdShowMarkList, kIdShowJumpLog};

constexpr int kSplitterMinimumWidth = 320;
constexpr int kHexViewHeight = 240;
constexpr int kPanesHeight = 160;
constexpr int kNoticePaneWidth = 200;
constexpr int kStructComboWidth = 160;
constexpr int kStructComboHeight = 200;

const char kTitle[] = "メモリエディタ";
const char kMarkFileFilter[] = "Tavrelマークファイル(*.mrk)";
const char kMsgUnsavedMarks[] = "マークリストが変更されています。\n保存しますか？";
const char kMsgReadFailed[] = "ファイル読み込みに失敗しました";
const char kMsgSaveFailed[] = "ファイルの保存に失敗しました。";
const char kStructFileFilter[] = "構造体定義ファイル(*.h *.txt);;すべてのファイル(*)";
const char kMsgStructFileFailed[] = "構造体定義ファイルを読み込めませんでした。\n";
const char kMsgStructFileLeftOut[] = "構造体定義ファイルを開けませんでした: ";
// The remembered path is one line; no sensible path is longer.
constexpr size_t kMaxStructFileMemoryBytes = 4096;

}  // namespace

// The build steps run in this order because each needs the one before it. The toolbars look in
// menuActions_ to decide which buttons carry a key, so the menus come first. The struct combo is
// made inside BuildToolBars before the structure bar takes it. ShowMarkList needs all three bars.
CMemEditFrm::CMemEditFrm(CMemEditState& state, CUiServices& ui, QWidget* parent)
    : QMainWindow(parent), state_(state), ui_(ui) {
  setObjectName(QString::number(kIdrMemEditFrm));
  UpdateTitle();
  BuildPanes();
  BuildMenus();
  BuildToolBars();
  BuildStatusBar();
  ShowMarkList();
  // The state calls this whenever the jump log changes, so the jump log pane rebuilds without a
  // refresh command; the destructor clears it again.
  state_.jumpLogChanged = [this] { jumpLog_->OnMemEditRefresh(); };
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* focused) { FollowFocus(focused); });
  connect(&timer_, &QTimer::timeout, this, &CMemEditFrm::OnTimer);
  // The timer runs from construction on, even while the frame is hidden; OnTimer decides per tick
  // what work to do.
  timer_.start(kRefreshInterval);
}

// Both the timer and the state's callback hold this frame, so they are cut off first to keep them
// from calling into a frame being torn down.
CMemEditFrm::~CMemEditFrm() {
  timer_.stop();
  state_.jumpLogChanged = nullptr;
  // Destroying the child widgets moves the focus, which must no longer reach
  // this half-destroyed frame.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// The hex view sits on top of the pane container in a vertical splitter whose parts cannot be
// collapsed to zero. Each list pane then gets the hex view and this frame as its link for go-to,
// status and write requests.
void CMemEditFrm::BuildPanes() {
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setChildrenCollapsible(false);
  splitter_->setMinimumWidth(ScaledPixels(*this, kSplitterMinimumWidth));
  hexView_ = new CMemEditView(state_);
  multiView_ = new CMultiView;
  splitter_->addWidget(hexView_);
  splitter_->addWidget(multiView_);
  // The starting split is 240 above and 160 below, before scaling for the screen.
  splitter_->setSizes({ScaledPixels(*this, kHexViewHeight), ScaledPixels(*this, kPanesHeight)});
  setCentralWidget(splitter_);

  structEdit_ = new CStructEditView(state_, ui_);
  markList_ = new CMarkListView(state_, ui_);
  jumpLog_ = new CJumpLogView(state_);
  // Each pane is registered under its pane id, both as the widget shown and as the CMemEditPane
  // that receives refresh requests.
  multiView_->AddPane(kIdPaneStructEdit, structEdit_, structEdit_);
  multiView_->AddPane(kIdPaneMarkList, markList_, markList_);
  multiView_->AddPane(kIdPaneJumpLog, jumpLog_, jumpLog_);

  markList_->SetLinks(hexView_, this);
  structEdit_->SetLinks(hexView_, this);
  jumpLog_->SetLinks(hexView_, this);
  hexView_->SetFrame(this);
  hexView_->SetPanes(markList_, jumpLog_);
}

// Every id passed here must be present in the command table, since the found entry is used without
// a null check. The status tip and tool tip are the two parts of the command's prompt. Triggering
// goes through OnCommand, so availability is checked again at that moment.
QAction* CMemEditFrm::NewCommandAction(int id) {
  const MemEditCommandText* command = FindMemEditCommand(id);
  auto* action = new QAction(QString::fromUtf8(command->item), this);
  action->setStatusTip(CommandStatusPrompt(*command));
  action->setToolTip(CommandToolTip(*command));
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  return action;
}

// Each menu refreshes the enabled states just before it opens. Each item's action is stored in
// menuActions_, which is what Action looks up.
void CMemEditFrm::BuildMenus() {
  for (const MenuLayout& layout : kMenus) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(layout.title));
    connect(menu, &QMenu::aboutToShow, this, &CMemEditFrm::UpdateCommandStates);
    for (const int id : layout.items) {
      if (id == kSeparator) {
        menu->addSeparator();
        continue;
      }
      QAction* action = NewCommandAction(id);
      const char* accelerator = FindMemEditCommand(id)->accelerator;
      // The key text is read as a key sequence such as Ctrl+S. An empty text means the command has
      // no key.
      if (*accelerator) action->setShortcut(QKeySequence(QString::fromLatin1(accelerator)));
      menu->addAction(action);
      menuActions_[id] = action;
    }
  }
  // Action uses at(), so this only works because kIdRealTimeUpdate is listed in the edit menu.
  Action(kIdRealTimeUpdate)->setCheckable(true);
}

// One bar per call, in the bottom toolbar area, with no icons yet; LoadToolBarIcons fills them in
// on first show. Hiding the toggle-view action keeps the user from hiding a bar through its
// context menu. Which bar is visible is left to the Show methods.
QToolBar* CMemEditFrm::NewToolBar(int resourceId, std::initializer_list<int> ids) {
  auto* bar = new QToolBar(this);
  bar->setObjectName(QString::number(resourceId));
  bar->setIconSize(QSize(16, 15));
  bar->setMovable(false);
  bar->toggleViewAction()->setVisible(false);
  for (const int id : ids) {
    if (id == kSeparator) {
      bar->addSeparator();
      continue;
    }
    // The combo is a widget rather than an action. It must already exist, so BuildStructCombo runs
    // before the structure bar is built.
    if (id == kIdcStructCombo) {
      bar->addWidget(structCombo_);
      continue;
    }
    QAction* button = NewCommandAction(id);
    // The key of a command that no menu item carries comes with its button.
    const char* accelerator = FindMemEditCommand(id)->accelerator;
    if (*accelerator && !menuActions_.contains(id)) {
      button->setShortcut(QKeySequence(QString::fromLatin1(accelerator)));
    }
    // Only the pane switch buttons can be checked.
    button->setCheckable(IsOneOf(kPaneButtons, id));
    // A checkable button would check itself when clicked; the pane switch decides.
    if (button->isCheckable()) {
      // This slot is connected after the one NewCommandAction made, so it runs after the pane
      // switch. Clicking the mark list button while the mark list is shown first unchecks it; the
      // switch then shows the mark list again, and this slot checks it back.
      connect(button, &QAction::triggered, this,
              [this] { CheckPaneButton(multiView_->CurrentPaneId()); });
    }
    bar->addAction(button);
    // A multimap, because a command can have a button on several bars; kIdShowStructEdit has one
    // on each of the three.
    buttons_.emplace(id, button);
  }
  addToolBar(Qt::BottomToolBarArea, bar);
  return bar;
}

void CMemEditFrm::BuildToolBars() {
  markListBar_ =
      NewToolBar(kIdrMarkListBar,
                 {kIdShowStructEdit, kIdShowMarkList, kIdShowJumpLog, kSeparator, kIdMarkListOpen,
                  kIdMarkListSave, kSeparator, kIdMarkName, kIdMarkMoveUp, kIdMarkMoveDown});
  jumpLogBar_ = NewToolBar(kIdrJumpLogBar, {kIdShowStructEdit, kIdShowMarkList, kIdShowJumpLog});
  BuildStructCombo();
  structBar_ =
      NewToolBar(kIdrStructBar,
                 {kIdShowStructEdit, kIdShowMarkList, kSeparator, kIdStructFileOpen, kSeparator,
                  kIdcStructCombo, kIdSetStructBase, kSeparator, kIdPreviousStruct, kIdNextStruct});
}

// A drop-down list of the stored structures; choosing one selects it.
void CMemEditFrm::BuildStructCombo() {
  structCombo_ = new QComboBox;
  structCombo_->setObjectName(QString::number(kIdcStructCombo));
  structCombo_->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  structCombo_->setFixedWidth(ScaledPixels(*structCombo_, kStructComboWidth));
  // The list height is spread over whole rows. With a font height of 16, 200 / 16 gives 12 visible
  // rows. This height is not scaled.
  structCombo_->setMaxVisibleItems(kStructComboHeight / structCombo_->fontMetrics().height());
  // itemData holds the name's original bytes, so the selection passes the store's exact key rather
  // than the UTF-8 text shown. An index of -1 comes from clearing or emptying the list and selects
  // nothing.
  connect(structCombo_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0)
      structEdit_->SelectStructure(structCombo_->itemData(index).toByteArray().toStdString());
  });
}

// The store's names in its own (byte-wise) order; the structure selected
// before stays selected when the store still holds it, else the first is.
void CMemEditFrm::FillStructCombo() {
  {
    const QSignalBlocker blocker(structCombo_);
    structCombo_->clear();
    for (const auto& [name, definition] : state_.structStore) {
      structCombo_->addItem(QString::fromStdString(Cp932ToUtf8(name)),
                            QByteArray::fromStdString(name));
    }
    // The index is reset while signals are still blocked. The later setCurrentIndex is then always
    // a change from -1 and emits once, even when it picks the same row as before the rebuild.
    structCombo_->setCurrentIndex(-1);
  }
  const int kept = structCombo_->findData(QByteArray::fromStdString(state_.structName));
  structCombo_->setCurrentIndex(kept >= 0 ? kept : 0);
}

QAction* CMemEditFrm::Button(const QToolBar* toolBar, int id) const {
  // Several buttons may share an id; the one returned is the one whose action belongs to the given
  // bar.
  const auto [first, last] = buttons_.equal_range(id);
  for (auto it = first; it != last; ++it) {
    if (toolBar->actions().contains(it->second)) return it->second;
  }
  return nullptr;
}

void CMemEditFrm::BuildStatusBar() {
  // Pane 0 stretches to take the free width. Pane 1 is a fixed-width, sunken panel kept at the
  // right.
  statusPanes_[0] = new QLabel;
  statusBar()->addWidget(statusPanes_[0], 1);
  statusPanes_[1] = new QLabel;
  statusPanes_[1]->setObjectName(QString::number(kIdStatusNotice));
  statusPanes_[1]->setFixedWidth(ScaledPixels(*statusPanes_[1], kNoticePaneWidth));
  statusPanes_[1]->setFrameShape(QFrame::Panel);
  statusPanes_[1]->setFrameShadow(QFrame::Sunken);
  statusBar()->addPermanentWidget(statusPanes_[1]);
}

void CMemEditFrm::setVisible(bool visible) {
  // Returning before the base call turns show() into a no-op while there is no process handle;
  // hiding always goes through.
  if (visible && !state_.ProcessHandle()) return;
  if (visible) {
    UpdateTitle();
    LoadToolBarIcons();
  }
  QMainWindow::setVisible(visible);
}

// Drawing the buttons' pictures and looking up the style's takes longer
// than building the rest of the frame, and nobody sees them before the
// frame is first shown, so that is when they are made.
void CMemEditFrm::LoadToolBarIcons() {
  // The flag makes the icons load once, on the first show that gets past the process check.
  if (iconsLoaded_) return;
  iconsLoaded_ = true;
  for (const auto& [id, button] : buttons_) button->setIcon(MemEditToolBarIcon(id));
}

void CMemEditFrm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Only the frame becoming active while visible counts; losing activation and changes to hidden
  // windows are ignored.
  if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !isVisible()) return;
  Refresh();
  // The first activation after each opening also clears the hex view's change marks. closeEvent
  // resets the flag, so the next show starts from a clean state again.
  if (!firstActivationDone_) {
    hexView_->ResetChanges();
    firstActivationDone_ = true;
  }
}

void CMemEditFrm::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window open when the user cancels or the save fails.
  if (!PromptUnsavedMarks()) {
    event->ignore();
    return;
  }
  // Cleared only on a close that goes ahead.
  firstActivationDone_ = false;
  QMainWindow::closeEvent(event);
}

// The pane the user last clicked or typed in gets commands first.
void CMemEditFrm::FollowFocus(QWidget* focused) {
  // A null widget, as when the whole application loses focus, leaves the active pane unchanged. So
  // does focus on a widget outside both areas.
  if (!focused) return;
  if (focused == hexView_ || hexView_->isAncestorOf(focused)) {
    SetActivePane(hexView_);
  } else if (multiView_->isAncestorOf(focused)) {
    SetActivePane(multiView_);
  }
}

void CMemEditFrm::SetActivePane(CMemEditPane* pane) {
  activePane_ = pane;
  UpdateCommandStates();
}

bool CMemEditFrm::IsCommandAvailable(int id) const {
  // The active pane gets the first say. A pane that handles a command decides its state even for a
  // frame command such as kIdRefresh. Otherwise only the commands in kFrameCommands are available;
  // for example, kIdMemEditUndo is off when the active pane does not handle it.
  if (activePane_ && activePane_->HandlesCommand(id)) return activePane_->IsCommandEnabled(id);
  return IsOneOf(kFrameCommands, id);
}

void CMemEditFrm::UpdateCommandStates() {
  // This runs when a menu opens, on every timer tick while visible, and whenever the active or
  // shown pane changes.
  for (const auto& [id, action] : menuActions_) action->setEnabled(IsCommandAvailable(id));
  for (const auto& [id, button] : buttons_) button->setEnabled(IsCommandAvailable(id));
}

void CMemEditFrm::OnCommand(int id) {
  // Enabled states are only refreshed at those moments, so an action can still be enabled after
  // its command stopped being available; this check closes that gap.
  if (!IsCommandAvailable(id)) return;
  if (activePane_ && activePane_->HandlesCommand(id)) {
    activePane_->OnCommand(id);
  } else {
    OnFrameCommand(id);
  }
}

void CMemEditFrm::OnFrameCommand(int id) {
  switch (id) {
    case kIdMarkListNew:
      return OnNewMarkList();
    case kIdMarkListOpen:
      return OnOpenMarkList();
    case kIdMarkListSave:
      SaveMarkList();
      return;
    case kIdMarkListSaveAs:
      SaveMarkListAs();
      return;
    case kIdStructFileOpen:
      return OnOpenStructFile();
    case kIdShowStructEdit:
      // Shows the pane, or hides it again for the mark list.
      if (multiView_->CurrentPaneId() == kIdPaneStructEdit) return ShowMarkList();
      return ShowStructEdit();
    case kIdMemEditClose:
      close();
      return;
    case kIdRefresh:
      return Refresh();
    case kIdRealTimeUpdate:
      // The flag only controls whether each timer tick rereads; the timer itself keeps running.
      realTimeUpdate_ = !realTimeUpdate_;
      Action(kIdRealTimeUpdate)->setChecked(realTimeUpdate_);
      return;
    case kIdShowMarkList:
      return ShowMarkList();
    case kIdShowJumpLog:
      return ShowJumpLog();
    case kIdSetStructBase:
      return OnSetStructBase();
    case kIdPreviousStruct:
      return OnStructPosition(false);
    case kIdNextStruct:
      return OnStructPosition(true);
    case kIdPointerScan:
      // Nothing happens unless the owner has set the callback. The address passed is the hex
      // view's caret.
      if (openPointerScan) openPointerScan(hexView_->CaretAddress());
      return;
    default:
      return;
  }
}

void CMemEditFrm::CheckPaneButton(int paneId) {
  // Any pane id other than the mark list or the jump log maps to the struct edit button.
  const int checkedCommand = paneId == kIdPaneMarkList  ? kIdShowMarkList
                             : paneId == kIdPaneJumpLog ? kIdShowJumpLog
                                                        : kIdShowStructEdit;
  // Buttons on the hidden bars are updated as well, so every copy agrees when its bar is shown.
  for (const auto& [id, button] : buttons_) {
    if (button->isCheckable()) button->setChecked(id == checkedCommand);
  }
}

void CMemEditFrm::ShowMarkList() {
  jumpLogBar_->hide();
  structBar_->hide();
  markListBar_->show();
  CheckPaneButton(kIdPaneMarkList);
  multiView_->ShowPane(kIdPaneMarkList);
  // The shown pane changes what the pane container handles, so the enabled states are recomputed
  // at once.
  UpdateCommandStates();
}

void CMemEditFrm::ShowJumpLog() {
  markListBar_->hide();
  structBar_->hide();
  jumpLogBar_->show();
  CheckPaneButton(kIdPaneJumpLog);
  multiView_->ShowPane(kIdPaneJumpLog);
  UpdateCommandStates();
}

void CMemEditFrm::ShowStructEdit() {
  markListBar_->hide();
  jumpLogBar_->hide();
  structBar_->show();
  CheckPaneButton(kIdPaneStructEdit);
  multiView_->ShowPane(kIdPaneStructEdit);
  UpdateCommandStates();
}

void CMemEditFrm::OnOpenStructFile() {
  const std::optional<std::string> path = ui_.AskOpenFileName(OwnFileDialog(kStructFileFilter));
  if (!path) return;
  std::string errorText;
  // On failure the store stays as it was and the memory file is left alone.
  if (!LoadStructFile(*path, errorText)) {
    ui_.ShowMessage(kMsgStructFileFailed + errorText);
    return;
  }
  // The path is remembered only after a successful load, and only when RememberStructFileIn named
  // a memory file. If the folders cannot be made, the load still stands but nothing is written.
  if (!structFileMemory_.empty() && MakeParentFolders(structFileMemory_)) {
    // One line with a trailing newline, which RememberStructFileIn cuts at when reading it back.
    const std::string line = *path + "\n";
    ReplaceFileContents(structFileMemory_,
                        {reinterpret_cast<const uint8_t*>(line.data()), line.size()});
  }
  ShowStructEdit();
}

bool CMemEditFrm::LoadStructFile(const std::string& path, std::string& errorText) {
  StructFileContents contents;
  StructFileError error;
  if (!ReadStructFile(path, contents, error)) {
    errorText = StructFileErrorText(error);
    return false;
  }
  // The structures and the basic types are replaced together, so the two always come from the same
  // file.
  state_.structStore = std::move(contents.structures);
  state_.basicTypes = std::move(contents.basicTypes);
  // Clears any earlier left-out message from RememberStructFileIn.
  statusBar()->clearMessage();
  FillStructCombo();
  return true;
}

void CMemEditFrm::RememberStructFileIn(const std::string& memoryPath) {
  // The memory path is kept even when the file cannot be read, so a later open still writes there.
  structFileMemory_ = memoryPath;
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(memoryPath, kMaxStructFileMemoryBytes, bytes)) return;
  std::string path(bytes.begin(), bytes.end());
  // Only the first line counts. The content "a.h\n" gives "a.h"; content without a newline is used
  // whole.
  path = path.substr(0, path.find('\n'));
  // A missing, unreadable or empty memory file loads nothing and shows no message.
  if (path.empty()) return;
  std::string errorText;
  if (!LoadStructFile(path, errorText)) {
    statusBar()->showMessage(QString::fromUtf8(kMsgStructFileLeftOut) +
                             QString::fromStdString(path) + QStringLiteral(" (") +
                             QString::fromStdString(errorText) + QStringLiteral(")"));
  }
}

void CMemEditFrm::Refresh() {
  // The structure values are reread first, then the hex view rereads the target's memory.
  structEdit_->RefreshValues();
  hexView_->Reread();
}

void CMemEditFrm::OnTimer() {
  // With real-time update on, this rereads every 100 ms even while the frame is hidden; only the
  // state and title updates wait for it to be visible.
  if (realTimeUpdate_) Refresh();
  if (!isVisible()) return;
  UpdateCommandStates();
  UpdateTitle();
}

// The base is named while the target runs: an ended target leaves the
// title at once, before the hex view notices it at its next read.
void CMemEditFrm::UpdateTitle() {
  const std::shared_ptr<CProcessHandle>& process = state_.ProcessHandle();
  const bool attached = process && process->IsAlive();
  const std::string base = WindowBaseText(attached ? process->WindowBase() : 0);
  QString title = QString::fromUtf8(kTitle);
  if (!base.empty()) title += ' ' + QString::fromStdString(base);
  // Comparing first avoids resetting the title on every 100 ms tick.
  if (title != windowTitle()) setWindowTitle(title);
}

void CMemEditFrm::OnMemEditGoto(TargetAddress address, int flags) {
  hexView_->GoTo(address);
  // The flags are bits and combine: kGotoForeground | kGotoActivateView, which is 3, does both.
  if (flags & kGotoActivateView) {
    hexView_->setFocus();
    SetActivePane(hexView_);
  }
  if (flags & kGotoForeground) {
    raise();
    activateWindow();
  }
}

void CMemEditFrm::OnMemEditStatus(int pane, const QString& text) {
  // statusPanes_ has two entries, so any other index is ignored.
  if (pane == 0 || pane == 1) statusPanes_[pane]->setText(text);
}

bool CMemEditFrm::OnMemEditWrite(TargetAddress address, const std::vector<uint8_t>& bytes) {
  return hexView_->WriteChange(address, bytes);
}

bool CMemEditFrm::PromptUnsavedMarks() {
  // An unmodified list never prompts. No goes on without saving; Cancel, or closing the box, stops
  // the caller.
  if (!state_.markListModified) return true;
  switch (
      ui_.ShowMessage(kMsgUnsavedMarks, MessageButtons::YesNoCancel, MessageIcon::Information)) {
    case MessageAnswer::Yes:
      // A save that failed stops the caller, so that the marks are not lost.
      return SaveMarkList() != SaveResult::kFailed;
    case MessageAnswer::No:
      return true;
    default:
      return false;
  }
}

CMemEditFrm::SaveResult CMemEditFrm::SaveMarkList() {
  // A list that was never saved has no path, so it goes through the save-as dialog.
  if (state_.markFilePath.empty()) return SaveMarkListAs();
  return WriteMarks(state_.markFilePath);
}

CMemEditFrm::SaveResult CMemEditFrm::SaveMarkListAs() {
  FileDialogRequest request = OwnFileDialog(kMarkFileFilter);
  request.savedPath = MarkFilePath;
  const std::optional<std::string> path = ui_.AskSaveFileName(request);
  if (!path) return SaveResult::kCancelled;
  return WriteMarks(*path);
}

CMemEditFrm::SaveResult CMemEditFrm::WriteMarks(const std::string& path) {
  const std::string question = UnstorableMarksQuestion(state_.marks);
  // A non-empty question has to be answered Yes before anything is written; any other answer
  // counts as cancelled, not failed.
  if (!question.empty() && ui_.ShowMessage(question, MessageButtons::YesNo,
                                           MessageIcon::Question) != MessageAnswer::Yes) {
    return SaveResult::kCancelled;
  }
  if (state_.WriteMarkFile(path)) return SaveResult::kSaved;
  ui_.ShowMessage(kMsgSaveFailed);
  return SaveResult::kFailed;
}

void CMemEditFrm::OnNewMarkList() {
  if (!PromptUnsavedMarks()) return;
  state_.NewMarkList();
  // Both panes are refreshed from the newly reset state.
  hexView_->OnMemEditRefresh();
  markList_->OnMemEditRefresh();
}

void CMemEditFrm::OnOpenMarkList() {
  if (!PromptUnsavedMarks()) return;
  const std::optional<std::string> path = ui_.AskOpenFileName(OwnFileDialog(kMarkFileFilter));
  if (!path) return;
  if (!state_.ReadMarkFile(*path)) ui_.ShowMessage(kMsgReadFailed);
  // The panes are refreshed whether or not the read succeeded, then the mark list is brought to
  // the front.
  hexView_->OnMemEditRefresh();
  markList_->OnMemEditRefresh();
  ShowMarkList();
}

void CMemEditFrm::OnSetStructBase() {
  // The caret address becomes the struct model's base; the values and the hex view are then
  // refreshed to match.
  structEdit_->Model().SetBase(hexView_->CaretAddress());
  structEdit_->RefreshValues();
  hexView_->OnMemEditRefresh();
}

void CMemEditFrm::OnStructPosition(bool next) {
  CStructModel& model = structEdit_->Model();
  // When the model has no position in that direction, nothing changes. Otherwise the hex view
  // moves to state_.structBase as it stands after the move.
  if (!(next ? model.NextPosition() : model.PreviousPosition())) return;
  structEdit_->RefreshValues();
  hexView_->GoTo(state_.structBase);
}
