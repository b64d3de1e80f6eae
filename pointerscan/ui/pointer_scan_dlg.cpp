// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointerscan/ui/pointer_scan_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "engine/code_engine.h"
#include "platform/number_text.h"
#include "platform/program_folder.h"
#include "platform/text_codec.h"
#include "platform/ui/font_scale.h"
#include "platform/ui/report_list.h"
#include "platform/ui_services.h"
#include "pointerscan/chain_code.h"
#include "pointerscan/chain_code_name.h"
#include "pointerscan/chain_file.h"
#include "pointerscan/chain_rescan.h"
#include "pointerscan/pointer_scanner.h"
#include "pointerscan/ui/chain_code_dlg.h"
#include "process/process_services.h"

namespace {

// The file dialog's filter, given to OwnFileDialog by both OnOpen and OnSave; OnSave adds
// kChainFileExtension when the chosen name lacks it.
constexpr char kChainFileFilter[] = "Tavrelポインタファイル(*.ptr)";
constexpr char kChainFileExtension[] = ".ptr";

// One entry per Column value, in the same order: ShowChains fills cells by column index, and
// ShowWhereChainsLead writes kColumnAddress and kColumnValue.
constexpr ReportColumn kColumns[CPointerScanDlg::kColumnCount] = {
    {"基点", 170}, {"オフセット", 200}, {"アドレス", 80}, {"値", 80}};

// Names a widget by its control id as decimal text and returns it, so that a widget can be made
// and named in one expression.
template <typename Widget>
Widget* Named(Widget* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

QString AddressField(TargetAddress address) {
  return QString::fromStdString(AddressText(address));
}

// "N件のチェーンが…", noting when the list shows only its first rows.
QString ChainCountText(size_t count, const char* what) {
  // The note is added only when the list is cut short. For example, 1500 chains give
  // "1500件…（先頭の1000件を表示）", while exactly 1000 give no note, since the test is strictly greater.
  QString text = QString::number(count) + QString::fromUtf8(what);
  if (count > CPointerScanDlg::kListedChains) {
    text += QString::fromUtf8("（先頭の%1件を表示）").arg(CPointerScanDlg::kListedChains);
  }
  return text;
}

}  // namespace

// BuildControls must run before LayOut, which places the widgets it made. refresh_ runs for the
// window's whole life. poll_ only runs while a job does. SetBusy(false) enables the buttons and
// disables 中止.
CPointerScanDlg::CPointerScanDlg(CCodeEngine& engine, QWidget* parent)
    : QDialog(parent), engine_(engine) {
  setObjectName(QString::number(kTemplateId));
  setWindowTitle(QStringLiteral("ポインタ検索"));
  BuildControls();
  LayOut();
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &CPointerScanDlg::PollJob);
  connect(&refresh_, &QTimer::timeout, this, &CPointerScanDlg::RefreshRowsInView);
  refresh_.start(kRefreshMs);
  SetBusy(false);
  address_->setFocus();
}

// A running worker captures this and writes finished_, so it is cancelled and joined before the
// members go. Destroying a joinable std::thread would also terminate the program.
CPointerScanDlg::~CPointerScanDlg() {
  if (control_) control_->Cancel();
  if (worker_.joinable()) worker_.join();
}

void CPointerScanDlg::BuildControls() {
  address_ = Named(new QLineEdit, kIdAddress);
  address_->setMaxLength(kAddressDigits + 2);  // "0x" may come first
  depth_ = Named(new QSpinBox, kIdDepth);
  depth_->setRange(1, kMaxChainDepth);
  depth_->setValue(PointerScanParams::kDefaultDepth);
  // The default is shown in hex; four digits is the 0～FFFF range that OnScan's message names.
  maxOffset_ = Named(new QLineEdit(QString::asprintf("%X", PointerScanParams::kDefaultMaxOffset)),
                     kIdMaxOffset);
  maxOffset_->setMaxLength(4);
  byValue_ = Named(new QCheckBox(QStringLiteral("値で絞る:")), kIdByValue);
  value_ = Named(new QLineEdit, kIdValue);
  valueWidth_ = Named(new QComboBox, kIdValueWidth);
  valueWidth_->addItems({QStringLiteral("8bit"), QStringLiteral("16bit"), QStringLiteral("32bit")});
  // OnRescan passes the current index as the value width, so the item order 8/16/32 bit yields
  // widths 0, 1 and 2.
  valueWidth_->setCurrentIndex(kWidth32);
  scan_ = Named(new QPushButton(QStringLiteral("検索")), kIdScan);
  rescan_ = Named(new QPushButton(QStringLiteral("再検索")), kIdRescan);
  cancel_ = Named(new QPushButton(QStringLiteral("中止")), kIdCancel);
  open_ = Named(new QPushButton(QStringLiteral("開く...")), kIdOpen);
  save_ = Named(new QPushButton(QStringLiteral("保存...")), kIdSave);
  // No button takes Enter; together with the empty accept(), Enter does nothing in this window.
  for (QPushButton* button : {scan_, rescan_, cancel_, open_, save_}) button->setAutoDefault(false);
  progress_ = Named(new QProgressBar, kIdProgress);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  status_ = Named(new QLabel, kIdStatus);
  chainList_ = Named(new QTableWidget, kIdChainList);
  SetUpReportList(*chainList_, kColumns);
  chainList_->horizontalHeader()->setStretchLastSection(true);

  chainMenu_ = Named(new QMenu(this), kMenuId);
  // Each action is named with its command id, which is how UpdateChainMenu finds it again with
  // findChild.
  const auto addCommand = [this](int id, const char* text, void (CPointerScanDlg::*slot)()) {
    QAction* action = chainMenu_->addAction(QString::fromUtf8(text));
    action->setObjectName(QString::number(id));
    connect(action, &QAction::triggered, this, slot);
  };
  addCommand(kCmdShowInMemEdit, "メモリエディタで表示(&M)", &CPointerScanDlg::OnShowInMemEdit);
  addCommand(kCmdCopyText, "テキストとしてコピー(&C)", &CPointerScanDlg::OnCopyText);
  chainMenu_->addSeparator();
  addCommand(kCmdMakeCode, "コードを作る(&K)...", &CPointerScanDlg::OnMakeCode);

  connect(scan_, &QPushButton::clicked, this, &CPointerScanDlg::OnScan);
  connect(rescan_, &QPushButton::clicked, this, &CPointerScanDlg::OnRescan);
  connect(cancel_, &QPushButton::clicked, this, &CPointerScanDlg::OnCancel);
  connect(open_, &QPushButton::clicked, this, &CPointerScanDlg::OnOpen);
  connect(save_, &QPushButton::clicked, this, &CPointerScanDlg::OnSave);
  connect(chainList_, &QWidget::customContextMenuRequested, this, &CPointerScanDlg::ShowChainMenu);
  connect(chainList_, &QTableWidget::cellDoubleClicked, this,
          [this](int, int) { OnShowInMemEdit(); });
}

void CPointerScanDlg::LayOut() {
  auto* inputs = new QGridLayout;
  inputs->addWidget(new QLabel(QStringLiteral("アドレス:")), 0, 0);
  inputs->addWidget(address_, 0, 1);
  inputs->addWidget(new QLabel(QStringLiteral("深さ:")), 0, 2);
  inputs->addWidget(depth_, 0, 3);
  inputs->addWidget(new QLabel(QStringLiteral("最大オフセット:")), 0, 4);
  inputs->addWidget(maxOffset_, 0, 5);
  inputs->addWidget(byValue_, 1, 0);
  inputs->addWidget(value_, 1, 1);
  inputs->addWidget(valueWidth_, 1, 2, 1, 2);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {scan_, rescan_, cancel_}) buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(open_);
  buttons->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(inputs);
  layout->addLayout(buttons);
  layout->addWidget(progress_);
  layout->addWidget(chainList_, 1);
  layout->addWidget(status_);
  resize(ScaledSize(*this, 620, 420));
}

void CPointerScanDlg::SetAddress(TargetAddress address) {
  address_->setText(AddressField(address));
}

// Opens a handle of this window's own by the engine's attachedPid, then reads the layout using
// that handle's window base and the executable name converted from CP932. It yields nullopt when
// the open fails or the layout cannot be read.
std::optional<CPointerScanDlg::Target> CPointerScanDlg::OpenTarget() const {
  std::shared_ptr<CProcessHandle> handle =
      engine_.ProcessServices().OpenProcess(engine_.attachedPid);
  std::optional<TargetLayout> layout;
  if (handle) {
    layout = ReadTargetLayout(engine_.attachedPid, handle->WindowBase(),
                              Cp932ToUtf8(engine_.attachedExe));
  }
  if (!layout) return std::nullopt;
  return Target{handle, *layout};
}

// followed_ is compared with the engine's current handle. With the same attachment and nothing
// held, nothing is done, so a failed OpenTarget is not retried on every tick. When the engine has
// detached (both null) but target_ is still held, the code goes on and lets it go.
void CPointerScanDlg::FollowAttachment() {
  const std::shared_ptr<CProcessHandle>& attached = engine_.ProcessHandle();
  if (followed_.lock() == attached && (attached || !target_)) return;
  followed_ = attached;
  target_.reset();
  if (attached) target_ = OpenTarget();
}

std::optional<CPointerScanDlg::Target> CPointerScanDlg::AttachedTarget() {
  FollowAttachment();
  // A target that has ended is let go at once, before the engine notices.
  if (target_ && !target_->handle->IsAlive()) target_.reset();
  return target_;
}

std::optional<CPointerScanDlg::Target> CPointerScanDlg::RequireTarget() {
  std::optional<Target> target = AttachedTarget();
  if (!target) ShowMessage("プロセスを選択してください。");
  return target;
}

// The offset is checked before any target is opened, so bad input opens nothing.
void CPointerScanDlg::OnScan() {
  if (Busy()) return;
  const uint32_t maxOffset = ParseHexText(maxOffset_->text().toStdString());
  if (maxOffset > kMaxChainOffset) {
    ShowMessage("最大オフセットは0～FFFFで指定してください。");
    return;
  }
  std::optional<Target> target = RequireTarget();
  if (!target) return;
  PointerScanParams params;
  params.target = ParseAddressText(address_->text().toStdString());
  params.maxDepth = depth_->value();
  params.maxOffset = maxOffset;
  // The result and a copy of the target are held in shared_ptrs captured by both lambdas. The
  // worker writes the same result that done reads, and it keeps its handle even if target_ is
  // reset on this thread meanwhile.
  auto result = std::make_shared<PointerScanResult>();
  auto shared = std::make_shared<Target>(*target);
  StartJob(
      [result, shared, params](CScanControl& control) {
        *result = ScanPointers(*shared->handle, shared->layout, params, control);
      },
      [this, result](bool cancelled) {
        // A cancelled scan leaves the chains listed before it as they were.
        if (cancelled) return;
        chains_ = std::move(result->chains);
        ShowChains();
        ShowResult(ChainCountText(chains_.chains.size(), "件のチェーンが見つかりました。"));
        if (result->limitReached) {
          ShowMessage("チェーンが" + std::to_string(PointerScanParams::kDefaultChainLimit) +
                      "件を超えたので、中断しました。");
        }
      });
}

void CPointerScanDlg::OnRescan() {
  if (Busy()) return;
  if (chains_.chains.empty()) {
    ShowMessage("再検索の前に、検索するかファイルを開いてください。");
    return;
  }
  std::optional<Target> target = RequireTarget();
  if (!target) return;
  RescanCriterion criterion;
  criterion.address = ParseAddressText(address_->text().toStdString());
  if (byValue_->isChecked()) {
    const std::string text = value_->text().toStdString();
    criterion.kind = RescanCriterion::Kind::kValue;
    criterion.width = static_cast<uint8_t>(valueWidth_->currentIndex());
    // Text starting with "0x" is read as hex, any other as decimal; for example, "0x64" and "100"
    // both give 100.
    criterion.value = text.rfind("0x", 0) == 0 ? ParseHexText(text)
                                               : static_cast<uint32_t>(ParseDecimalText(text));
  }
  // Rescan works on a copy. chains_ takes it over only when the job was not cancelled, so 中止 keeps
  // the old list.
  auto kept = std::make_shared<ChainSet>(chains_);
  auto shared = std::make_shared<Target>(*target);
  StartJob(
      [kept, shared, criterion](CScanControl& control) {
        Rescan(*shared->handle, shared->layout, *kept, criterion, control);
      },
      [this, kept](bool cancelled) {
        if (cancelled) return;
        chains_ = std::move(*kept);
        ShowChains();
        ShowResult(ChainCountText(chains_.chains.size(), "件のチェーンが残りました。"));
      });
}

void CPointerScanDlg::OnCancel() {
  if (control_) control_->Cancel();
}

// Callers check Busy() first, because assigning to a still-joinable worker_ would terminate.
// control_ and finished_ are set before the thread starts, so PollJob never sees the previous
// job's state. The worker gets a raw pointer to control_, which stays alive until PollJob has
// joined.
void CPointerScanDlg::StartJob(std::function<void(CScanControl&)> work,
                               std::function<void(bool)> done) {
  control_ = std::make_unique<CScanControl>();
  finished_ = false;
  whenDone_ = std::move(done);
  progress_->setValue(0);
  SetBusy(true);
  CScanControl* control = control_.get();
  worker_ = std::thread([this, control, work = std::move(work)] {
    work(*control);
    finished_ = true;
  });
  poll_.start();
}

// Runs every kPollMs while a job runs: progress is copied each time, and the job is finished off
// once the worker has set finished_.
void CPointerScanDlg::PollJob() {
  if (!control_) return;
  progress_->setValue(control_->Percent());
  if (!finished_) return;
  poll_.stop();
  // The worker has already set finished_, so the join returns at once.
  worker_.join();
  // Cancelled is read before control_ is destroyed.
  const bool cancelled = control_->Cancelled();
  control_.reset();
  SetBusy(false);
  if (cancelled) {
    progress_->setValue(0);
    status_->setText(QStringLiteral("中止しました。"));
  }
  // whenDone_ is moved out before the call, so a callback that starts another job can set a new
  // one without destroying the function that is running.
  std::function<void(bool)> done = std::move(whenDone_);
  done(cancelled);
}

// Scan, rescan, open and save are disabled while busy, and only 中止 is enabled. Clearing busy
// leaves the status text as the job's end set it.
void CPointerScanDlg::SetBusy(bool busy) {
  for (QWidget* widget : {static_cast<QWidget*>(scan_), static_cast<QWidget*>(rescan_),
                          static_cast<QWidget*>(open_), static_cast<QWidget*>(save_)}) {
    widget->setEnabled(!busy);
  }
  cancel_->setEnabled(busy);
  if (busy) status_->setText(QStringLiteral("検索中..."));
}

void CPointerScanDlg::ShowChains() {
  // Brings target_ up to date before the rows read where their chains lead.
  TrackTarget();
  chainList_->setRowCount(0);
  // Only the first kListedChains chains get rows; for example, 1500 chains give 1000 rows. Row i
  // always shows chains_.chains[i].
  const int rows = static_cast<int>(std::min<size_t>(chains_.chains.size(), kListedChains));
  chainList_->setRowCount(rows);
  for (int row = 0; row < rows; ++row) {
    const PointerChain& chain = chains_.chains[static_cast<size_t>(row)];
    // The address and value entries stay empty QStrings. Their items must still exist, since
    // ShowWhereChainsLead writes through item(). With no rows, the call below gets last = -1 and
    // does nothing.
    const QString texts[kColumnCount] = {QString::fromStdString(ChainBaseText(chains_, chain)),
                                         QString::fromStdString(ChainOffsetsText(chain))};
    for (int column = 0; column < kColumnCount; ++column) {
      chainList_->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
  }
  ShowWhereChainsLead(0, rows - 1);
  progress_->setValue(100);
}

void CPointerScanDlg::ShowWhereChainsLead(int first, int last) {
  if (!target_) return;
  CChainFollower follower(*target_->handle, target_->layout);
  for (int row = first; row <= last; ++row) {
    QString address;
    QString value;
    if (std::optional<TargetAddress> at =
            follower.Follow(chains_, chains_.chains[static_cast<size_t>(row)])) {
      address = AddressField(*at);
      int32_t now = 0;
      value = target_->handle->Read(*at, &now, sizeof now) ? QString::number(now)
                                                           : QStringLiteral("??");
    }
    chainList_->item(row, kColumnAddress)->setText(address);
    chainList_->item(row, kColumnValue)->setText(value);
  }
}

void CPointerScanDlg::ClearWhereChainsLead() {
  for (int row = 0; row < chainList_->rowCount(); ++row) {
    chainList_->item(row, kColumnAddress)->setText({});
    chainList_->item(row, kColumnValue)->setText({});
  }
}

// Compares the held handle before and after AttachedTarget. If it changed, the columns read from
// the old target are cleared. When a target is held again, the last result text comes back. When
// none is, the status tells whether the old process ended or was only detached. before cannot be
// null in that branch, because it differs from a null now.
void CPointerScanDlg::TrackTarget() {
  const std::shared_ptr<CProcessHandle> before = target_ ? target_->handle : nullptr;
  AttachedTarget();
  const std::shared_ptr<CProcessHandle> now = target_ ? target_->handle : nullptr;
  if (now == before) return;
  ClearWhereChainsLead();
  if (now) {
    status_->setText(result_);
  } else {
    status_->setText(before->IsAlive() ? QStringLiteral("プロセスが選択されていません。")
                                       : QStringLiteral("プロセスが終了しました。"));
  }
}

// Runs every kRefreshMs. rowAt(0) is -1 for an empty list. The bottom row is -1 when the rows do
// not reach the viewport's bottom; for example, 5 rows in a tall view refresh rows 0 to 4.
void CPointerScanDlg::RefreshRowsInView() {
  TrackTarget();
  if (!isVisible() || !target_) return;
  const int first = chainList_->rowAt(0);
  if (first < 0) return;
  const int last = chainList_->rowAt(chainList_->viewport()->height() - 1);
  ShowWhereChainsLead(first, last < 0 ? chainList_->rowCount() - 1 : last);
}

// Kept so TrackTarget can show it again once a target returns.
void CPointerScanDlg::ShowResult(const QString& text) {
  result_ = text;
  status_->setText(text);
}

const PointerChain* CPointerScanDlg::SelectedChain() const {
  const int row = chainList_->currentRow();
  // Rows map directly onto chains_ indices, so a row is only valid while it lies inside chains_.
  if (row < 0 || static_cast<size_t>(row) >= chains_.chains.size()) return nullptr;
  return &chains_.chains[static_cast<size_t>(row)];
}

void CPointerScanDlg::UpdateChainMenu() {
  const PointerChain* chain = SelectedChain();
  QAction* show = chainMenu_->findChild<QAction*>(QString::number(kCmdShowInMemEdit));
  QAction* copy = chainMenu_->findChild<QAction*>(QString::number(kCmdCopyText));
  QAction* make = chainMenu_->findChild<QAction*>(QString::number(kCmdMakeCode));
  // Copying needs only a selected chain. Showing needs a chain that leads somewhere in the target
  // now.
  copy->setEnabled(chain);
  std::optional<Target> target = chain ? AttachedTarget() : std::nullopt;
  const bool leads = target && FollowChain(*target->handle, target->layout, chains_, *chain);
  show->setEnabled(leads);
  // nullopt means a code may be made. An empty refusal disables the command and keeps its usual
  // text. A non-empty one replaces the text with the reason.
  std::optional<std::string> refusal;
  if (!chain) {
    refusal = "";
  } else if (!target) {
    refusal = "プロセスが選択されていません";
  } else {
    refusal = ChainCodeRefusal(chains_, *chain);
  }
  make->setEnabled(!refusal);
  make->setText(refusal && !refusal->empty()
                    ? QString::fromUtf8("コードを作れません: ") + QString::fromStdString(*refusal)
                    : QStringLiteral("コードを作る(&K)..."));
}

void CPointerScanDlg::ShowChainMenu(const QPoint& pos) {
  UpdateChainMenu();
  // pos comes in the viewport's coordinates. The items are updated each time, since the selection
  // and the target change.
  chainMenu_->popup(chainList_->viewport()->mapToGlobal(pos));
}

void CPointerScanDlg::OnShowInMemEdit() {
  const PointerChain* chain = SelectedChain();
  std::optional<Target> target = chain ? AttachedTarget() : std::nullopt;
  if (!target) return;
  // Nothing happens when the chain leads nowhere now or the owner has set no openAt.
  std::optional<TargetAddress> at = FollowChain(*target->handle, target->layout, chains_, *chain);
  if (at && openAt) openAt(*at);
}

void CPointerScanDlg::OnCopyText() {
  if (const PointerChain* chain = SelectedChain()) {
    engine_.UiServices().SetClipboardText(ChainText(chains_, *chain));
  }
}

void CPointerScanDlg::OnMakeCode() {
  const PointerChain* chain = SelectedChain();
  // Unlike the menu, this tells the user when no target is attached. The refusal is checked again
  // here.
  std::optional<Target> target = chain ? RequireTarget() : std::nullopt;
  if (!target) return;
  if (std::optional<std::string> refusal = ChainCodeRefusal(chains_, *chain)) {
    ShowMessage(*refusal);
    return;
  }
  // The suggested name comes in CP932 and the dialog takes UTF-8.
  CChainCodeDlg dialog(Cp932ToUtf8(ChainCodeName(chains_, *chain)), this);
  if (dialog.exec() != QDialog::Accepted) return;
  std::unique_ptr<CCode> code = MakeChainCode(chains_, *chain, dialog.Params());
  if (!code) return;
  // runnerSuspended is set only while the code is added to engine_.codes.
  engine_.runnerSuspended = true;
  engine_.codes.push_back(std::move(code));
  engine_.runnerSuspended = false;
  // The new code is the last one, so its row is size - 1.
  if (codeAdded) codeAdded(static_cast<int>(engine_.codes.size()) - 1);
}

void CPointerScanDlg::OnOpen() {
  std::optional<std::string> path =
      engine_.UiServices().AskOpenFileName(OwnFileDialog(kChainFileFilter));
  if (!path) return;
  ChainSet read;
  // The chains are read into a local first, so a failed read leaves the current list shown.
  if (!ReadChainFile(*path, read)) {
    ShowMessage("ファイル読み込みに失敗しました");
    return;
  }
  chains_ = std::move(read);
  ShowChains();
  ShowResult(ChainCountText(chains_.chains.size(), "件のチェーンを開きました。"));
}

void CPointerScanDlg::OnSave() {
  std::optional<std::string> path =
      engine_.UiServices().AskSaveFileName(OwnFileDialog(kChainFileFilter));
  if (!path) return;
  // For example, "chains" is saved as "chains.ptr". An empty list is saved as well.
  if (!path->ends_with(kChainFileExtension)) *path += kChainFileExtension;
  if (!WriteChainFile(*path, chains_)) ShowMessage("ファイル保存に失敗しました");
}

void CPointerScanDlg::ShowMessage(const std::string& text) {
  engine_.UiServices().ShowMessage(text);
}

void CPointerScanDlg::closeEvent(QCloseEvent* event) {
  // Closing only hides the window; a scan still running is stopped.
  OnCancel();
  // OnCancel only asks the job to stop. poll_ still joins it and runs its callback while the
  // window is hidden.
  QDialog::closeEvent(event);
}
