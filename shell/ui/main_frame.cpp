// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/main_frame.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <span>

#include "engine/code_engine.h"
#include "memedit/mem_edit_state.h"
#include "platform/ui/font_scale.h"
#include "pointerscan/ui/pointer_scan_ids.h"
#include "process/address_window.h"
#include "shell/ui/code_list_view.h"
#include "shell/ui/resource_ids.h"
#include "shell/ui/shell_resources.h"

namespace {

// What the menus, toolbar and status bar show for a command.
struct CommandText {
  // The command id; actions_ is keyed by it, and the menu, toolbar and selection tables name
  // commands by it. In the text fields below, an empty string means "none": BuildActions checks
  // the first character and then skips the tab label, the shortcut or the icon.
  int id;
  const char* item;
  const char* shortcutLabel;  // shown after a tab in the menu item
  const char* accelerator;    // portable key sequence text
  const char* prompt;         // status bar
  const char* toolTip;
  const char* icon;  // toolbar icon
};

// Every id used in kMenus, kToolBarItems and kSelectionCommands needs an entry here, because
// Action() uses std::map::at, which throws std::out_of_range for an unknown id. The shortcut label
// is only display text, so it may be spelled differently from the accelerator (as in "Ctrl + S"
// against "Ctrl+S").
constexpr CommandText kCommands[] = {
    {kIdFileNew, "新規(&N)", "", "", "新規", "新規", "new"},
    {kIdFileOpen, "開く(&O)", "", "", "ファイルを開く", "開く", "open"},
    {kIdFileAppendOpen, "追加で開く(&D)", "", "", "", "", ""},
    {kIdFileSave, "上書き保存(&S)", "Ctrl + S", "Ctrl+S", "上書き保存", "上書き保存(Ctrl+S)",
     "save"},
    {kIdFileSaveAs, "名前を付けて保存(&A)", "", "", "名前を付けて保存", "名前を付けて保存", ""},
    {kIdAppExit, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", "", "", "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示", "終了", ""},
    {kIdCodeRun, "ｺｰﾄﾞの実行(&R)", "", "", "コードの実行", "実行", "run"},
    {kIdCodeAdd, "ｺｰﾄﾞの追加(&A)", "Ctrl+A", "Ctrl+A", "コードの追加", "コードの追加", ""},
    {kIdCodeEdit, "ｺｰﾄﾞの編集(&E)", "Ctrl+E", "Ctrl+E", "選択したコードの編集", "編集", ""},
    {kIdEditCopy, "ｺﾋﾟｰ(&C)", "Ctrl+C", "Ctrl+C", "ｺﾋﾟｰ", "ｺﾋﾟｰ(Ctrl+C)", "copy"},
    {kIdEditPaste, "貼り付け(&P)", "Ctrl+V", "Ctrl+V", "貼り付け", "貼り付け(Ctrl+V)", "paste"},
    {kIdEditCut, "切り取り(&X)", "Ctrl+X", "Ctrl+X", "切り取り", "切り取り(Ctrl+X)", "cut"},
    {kIdCodeDelete, "削除(&D)", "Delete", "Del", "削除", "削除(Delete)", ""},
    {kIdCodeMoveUp, "上に移動(&U)", "Ctrl+Up", "Ctrl+Up", "上に移動", "上に移動(Ctrl+Up)", "up"},
    {kIdCodeMoveDown, "下に移動(&O)", "Ctrl+Down", "Ctrl+Down", "下に移動", "下に移動(Ctrl+Down)",
     "down"},
    {kIdCodeSettings, "ｺｰﾄﾞの設定(&S)", "", "", "コードの設定", "コードの設定", ""},
    {kIdProcessSelect, "ﾌﾟﾛｾｽ選択(&P)", "Ctrl + P", "Ctrl+P", "プロセスの選択",
     "プロセスの選択(Ctrl+P)", ""},
    {kIdSearch, "ｻｰﾁ(&S)", "", "", "ｻｰﾁ", "ｻｰﾁ", ""},
    {kIdMemoryEditor, "ﾒﾓﾘｴﾃﾞｨﾀ(&M)", "", "", "メモリエディタを起動", "メモリエディタを起動", ""},
    {kIdPointerScan, "ﾎﾟｲﾝﾀ検索(&F)...", "", "", "値へのポインタを探す", "ポインタ検索", ""},
    {kIdViewToolbar, "ﾂｰﾙ ﾊﾞｰ(&T)", "", "", "ﾂｰﾙ ﾊﾞｰの 表示/非表示", "ﾂｰﾙ ﾊﾞｰの表示切り替え", ""},
    {kIdViewStatusBar, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)", "", "", "ｽﾃｰﾀｽ ﾊﾞｰの 表示/非表示",
     "ｽﾃｰﾀｽ ﾊﾞｰの表示切り替え", ""},
    {kIdReadMe, "Read Me.txt(&R)", "", "", "Read Me.txtを表示", "Read Me.txt", ""},
    {kIdAppAbout, "Tavrel のﾊﾞｰｼﾞｮﾝ情報(&A)...", "", "", "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示",
     "ﾊﾞｰｼﾞｮﾝ情報", "about"},
};

// Marks a separator in the item tables, so no command id may be 0.
constexpr int kSeparator = 0;

// One top-level menu: its title and its items in order.
struct MenuLayout {
  const char* title;
  std::span<const int> items;
};

constexpr int kFileItems[] = {kIdFileNew,  kIdFileOpen,   kIdFileAppendOpen, kSeparator,
                              kIdFileSave, kIdFileSaveAs, kSeparator,        kIdAppExit};
constexpr int kCodeItems[] = {kIdCodeRun,    kSeparator,     kIdCodeAdd,    kIdCodeEdit,
                              kSeparator,    kIdEditCopy,    kIdEditPaste,  kIdEditCut,
                              kIdCodeDelete, kSeparator,     kIdCodeMoveUp, kIdCodeMoveDown,
                              kSeparator,    kIdCodeSettings};
constexpr int kMemoryItems[] = {kIdProcessSelect, kSeparator, kIdSearch, kIdMemoryEditor,
                                kIdPointerScan};
constexpr int kViewItems[] = {kIdViewToolbar, kIdViewStatusBar};
constexpr int kHelpItems[] = {kIdReadMe, kSeparator, kIdAppAbout};

// BuildMenus finds the code and memory menus by their position in the menu bar, so kCodeMenuIndex
// and kMemoryMenuIndex must match this order.
constexpr MenuLayout kMenus[] = {
    {"ﾌｧｲﾙ(&F)", kFileItems}, {"ｺｰﾄﾞ(&C)", kCodeItems}, {"ﾒﾓﾘ(&M)", kMemoryItems},
    {"表示(&V)", kViewItems}, {"ﾍﾙﾌﾟ(&H)", kHelpItems},
};
constexpr int kCodeMenuIndex = 1;
constexpr int kMemoryMenuIndex = 2;

// Toolbar buttons reuse the menu's QAction objects, so a button shares its item's enabled state,
// shortcut and handler.
constexpr int kToolBarItems[] = {
    kIdFileNew, kSeparator,  kIdFileOpen,  kIdFileSave,   kSeparator,      kIdCodeRun, kSeparator,
    kIdEditCut, kIdEditCopy, kIdEditPaste, kIdCodeMoveUp, kIdCodeMoveDown, kSeparator, kIdAppAbout};

// Items of the code menu that work on the selected code.
constexpr int kSelectionCommands[] = {kIdCodeRun,    kIdCodeEdit,   kIdEditCopy,    kIdEditCut,
                                      kIdCodeDelete, kIdCodeMoveUp, kIdCodeMoveDown};

// Each becomes a fixed status bar pane that is created grayed out.
constexpr const char* kIndicators[] = {"ｶﾅ", "CAP", "NUM", "SCRL"};

// Windows cannot time faster than this either; a shorter period would keep
// the event loop busy.
constexpr int kMinimumTimerInterval = 10;

// The runner's first period in milliseconds; RestartRunnerTimer replaces it later.
constexpr int kInitialTimerInterval = 1000;

}  // namespace

CMainFrame::CMainFrame(CCodeEngine& engine, CMemEditState& memEditState)
    : engine_(engine), memEditState_(memEditState), runner_(engine) {
  InitShellResources();
  setWindowTitle(ShellString(kIdrMainFrame));
  setWindowIcon(ApplicationIcon());
  // setCentralWidget gives the main window ownership of the view, so the view is deleted with the
  // window.
  view_ = new CCodeListView(engine_, memEditState_, *this);
  setCentralWidget(view_);
  // When the main window gets focus, the code list view receives it and the keyboard input.
  setFocusProxy(view_);
  // The view receives the engine's per-row status, message and check updates. The destructor
  // clears this again.
  engine_.sink = view_;
  // BuildActions must run before the other Build steps, because they look up actions with
  // Action(), which throws for a missing id.
  BuildActions();
  BuildMenus();
  BuildToolBar();
  BuildStatusBar();
  // popup() also emits aboutToShow, so the context menu is grayed by UpdateCodeMenu just like the
  // menu bar's code menu.
  connect(view_, &CCodeListView::contextMenuRequested, this,
          [this](const QPoint& pos) { codeMenu_->popup(pos); });
  // On each tick the frame is passed to the runner as its host; the SyncChecks, UpdateTitle and
  // OnAutoAttached overrides below are how the runner reaches the view and the memory editor
  // state.
  connect(&runnerTimer_, &QTimer::timeout, this, [this] { runner_.OnTimer(*this); });
  runnerTimer_.start(kInitialTimerInterval);
  resize(ScaledSize(*this, 720, 420));
}

CMainFrame::~CMainFrame() {
  // The timer stops first, so no runner tick runs while the window is being destroyed.
  runnerTimer_.stop();
  // The sink is cleared only if it is still this view, so a sink set by another object stays in
  // place.
  if (engine_.sink == view_) engine_.sink = nullptr;
}

void CMainFrame::BuildActions() {
  for (const CommandText& command : kCommands) {
    QString text = QString::fromUtf8(command.item);
    // Text after a tab is shown right-aligned in the menu item.
    if (*command.shortcutLabel) text += '\t' + QString::fromUtf8(command.shortcutLabel);
    auto* action = new QAction(text, this);
    action->setStatusTip(QString::fromUtf8(command.prompt));
    action->setToolTip(QString::fromUtf8(command.toolTip));
    if (*command.accelerator) {
      action->setShortcut(QKeySequence(QString::fromLatin1(command.accelerator)));
    }
    if (*command.icon) action->setIcon(ToolBarIcon(command.icon));
    actions_[command.id] = action;
  }
  for (auto& [id, action] : actions_) {
    if (id == kIdViewToolbar || id == kIdViewStatusBar) {
      // Checkable: toggling shows or hides the bar (see BuildToolBar, BuildStatusBar).
      action->setCheckable(true);
      action->setChecked(true);
    } else {
      // Structured bindings cannot be captured by a lambda before C++20, so the id is copied into
      // an init-capture.
      connect(action, &QAction::triggered, this, [this, id = id] { OnCommand(id); });
    }
  }
}

void CMainFrame::BuildMenus() {
  for (const MenuLayout& layout : kMenus) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(layout.title));
    for (int id : layout.items) {
      if (id == kSeparator) {
        menu->addSeparator();
      } else {
        menu->addAction(Action(id));
      }
    }
    // The rules below gray items only while their menu is open: the toolbar
    // and the accelerators stay available, and each command checks its own
    // preconditions.
    connect(menu, &QMenu::aboutToHide, this, &CMainFrame::EnableAllActions);
  }
  // The menu bar holds one action per added menu, in the order they were added; menu() returns the
  // QMenu behind that action.
  const QList<QAction*> menus = menuBar()->actions();
  codeMenu_ = menus[kCodeMenuIndex]->menu();
  memoryMenu_ = menus[kMemoryMenuIndex]->menu();
  // Enabling is worked out each time the menu opens, and the aboutToHide connection above undoes
  // it when the menu closes.
  connect(codeMenu_, &QMenu::aboutToShow, this, &CMainFrame::UpdateCodeMenu);
  connect(memoryMenu_, &QMenu::aboutToShow, this, &CMainFrame::UpdateMemoryMenu);
}

void CMainFrame::BuildToolBar() {
  toolBar_ = addToolBar(QString());
  toolBar_->setObjectName(QString::number(kIdrMainFrame));
  toolBar_->setIconSize(QSize(16, 16));
  toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
  // Keeps the toolbar's own toggle out of menus that list it, so the View menu's kIdViewToolbar
  // item is the only switch.
  toolBar_->toggleViewAction()->setVisible(false);
  for (int id : kToolBarItems) {
    if (id == kSeparator) {
      toolBar_->addSeparator();
    } else {
      toolBar_->addAction(Action(id));
    }
  }
  connect(Action(kIdViewToolbar), &QAction::toggled, toolBar_, &QToolBar::setVisible);
}

void CMainFrame::BuildStatusBar() {
  auto* idle = new QLabel(ShellString(kIdsIdle));
  // A stretch of 1 lets the idle text take all width that the permanent panes on the right leave
  // free.
  statusBar()->addWidget(idle, 1);
  windowBasePane_ = new QLabel;
  // Stays hidden until UpdateWindowBase has non-empty text to show.
  windowBasePane_->hide();
  statusBar()->addPermanentWidget(windowBasePane_);
  for (const char* indicator : kIndicators) {
    auto* pane = new QLabel(QString::fromUtf8(indicator));
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    pane->setAlignment(Qt::AlignCenter);
    // The width of the pane's text plus 12 pixels, leaving room for the sunken frame.
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(pane->text()) + 12);
    pane->setEnabled(false);
    statusBar()->addPermanentWidget(pane);
  }
  connect(Action(kIdViewStatusBar), &QAction::toggled, statusBar(), &QStatusBar::setVisible);
}

void CMainFrame::OnCommand(int id) {
  // The view gets the first chance. Only ids it declines are handled here, and any rest (such as
  // kIdAppAbout) go out through applicationCommand, which CMainApp handles.
  if (view_->OnCommand(id)) return;
  if (id == kIdAppExit) {
    close();
  } else if (id == kIdViewToolbar || id == kIdViewStatusBar) {
    // Only reached when OnCommand is called directly, because these actions are not connected to
    // OnCommand. toggle() flips the check, and the toggled connection then shows or hides the bar.
    Action(id)->toggle();
  } else {
    emit applicationCommand(id);
  }
}

void CMainFrame::UpdateCodeMenu() {
  const bool selected = view_->SelectedRow() >= 0;
  // With no row selected, SelectedRow is -1, so Run, Edit, Copy, Cut, Delete and the moves are
  // grayed. Add and Settings stay enabled from EnableAllActions.
  for (int id : kSelectionCommands) Action(id)->setEnabled(selected);
  // Paste depends only on the engine's clipboard, not on the selection.
  Action(kIdEditPaste)->setEnabled(engine_.clipboardFull);
}

void CMainFrame::UpdateMemoryMenu() {
  // Search, the memory editor and the pointer search are offered only while the engine holds a
  // process handle.
  const bool attached = engine_.ProcessHandle() != nullptr;
  Action(kIdSearch)->setEnabled(attached);
  Action(kIdMemoryEditor)->setEnabled(attached);
  Action(kIdPointerScan)->setEnabled(attached);
}

void CMainFrame::EnableAllActions() {
  // The actions are shared with the toolbar and the shortcuts, so graying set for an open menu
  // must not outlive that menu.
  for (auto& [id, action] : actions_) action->setEnabled(true);
}

void CMainFrame::RestartRunnerTimer(int interval) {
  // A period of 0 or 5 ms becomes 10 ms, while 1000 stays 1000. start() also restarts the
  // countdown.
  runnerTimer_.start(std::max(interval, kMinimumTimerInterval));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (memEditFrame_ && memEditFrame_->isVisible()) {
    memEditFrame_->close();
    // The memory editor may keep itself open (unsaved marks); then so do we.
    if (memEditFrame_ && memEditFrame_->isVisible()) {
      event->ignore();
      return;
    }
  }
  QMainWindow::closeEvent(event);
}

void CMainFrame::SyncChecks() {
  view_->SyncChecks();
}

void CMainFrame::UpdateTitle() {
  view_->UpdateTitle();
}

void CMainFrame::UpdateWindowBase() {
  const std::shared_ptr<CProcessHandle>& process = engine_.ProcessHandle();
  // With no process, 0 is passed, and the header's rule hides the pane for that.
  const std::string text = WindowBaseText(process ? process->WindowBase() : 0);
  windowBasePane_->setText(QString::fromStdString(text));
  windowBasePane_->setVisible(!text.empty());
}

void CMainFrame::OnAutoAttached() {
  // After the runner attached to a process on its own, the memory editor state gets the same
  // handle, so both work on one target.
  memEditState_.SetProcessHandle(engine_.ProcessHandle());
}
