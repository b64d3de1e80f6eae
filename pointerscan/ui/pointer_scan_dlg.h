// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer search window ("ポインタ検索"): a modeless dialog that takes the
// address of a value, the depth and the largest offset, runs the scan on a
// worker thread (with a progress bar and 中止), and lists the chains found:
// where each starts, its offsets, where it leads now and the value there.
// After the game is restarted, 再検索 keeps the chains that still lead to the
// value's new address, or to a value. The chains can be saved to and opened
// from a chain file; a chain can be shown in the memory editor, copied as
// text, or made into a code.
#pragma once

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "pointerscan/pointer_chain.h"
#include "pointerscan/scan_control.h"
#include "pointerscan/target_layout.h"

class CCodeEngine;
class CProcessHandle;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

class CPointerScanDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 3100;  // also the dialog's object name
  static constexpr int kMenuId = 3101;      // the chain list's context menu
  // Control ids; also the object names of the widgets.
  enum Control {
    kIdAddress = 3110,
    kIdDepth = 3111,
    kIdMaxOffset = 3112,
    kIdScan = 3113,
    kIdRescan = 3114,
    kIdCancel = 3115,
    kIdByValue = 3116,
    kIdValue = 3117,
    kIdValueWidth = 3118,
    kIdOpen = 3119,
    kIdSave = 3120,
    kIdProgress = 3121,
    kIdChainList = 3122,
    kIdStatus = 3123,
  };
  // Commands of the chain list's menu; also the object names of its actions.
  enum Command { kCmdShowInMemEdit = 33100, kCmdCopyText = 33101, kCmdMakeCode = 33102 };
  enum Column { kColumnBase, kColumnOffsets, kColumnAddress, kColumnValue, kColumnCount };
  static constexpr int kListedChains = 1000;
  static constexpr int kPollMs = 50;
  // How often the rows in view read where their chains lead now.
  static constexpr int kRefreshMs = 200;

  explicit CPointerScanDlg(CCodeEngine& engine, QWidget* parent = nullptr);
  ~CPointerScanDlg() override;

  // Fills in the address of the value sought.
  void SetAddress(TargetAddress address);

  // Shows the memory editor at an address (set by the owner).
  std::function<void(TargetAddress address)> openAt;
  // A code was added to the engine's list (set by the owner).
  std::function<void(int row)> codeAdded;

  bool Busy() const { return worker_.joinable(); }
  const ChainSet& Chains() const { return chains_; }
  QTableWidget* ChainList() const { return chainList_; }
  QMenu* ChainMenu() const { return chainMenu_; }
  QProgressBar* Progress() const { return progress_; }
  QLabel* Status() const { return status_; }
  // The context menu's items as they are for the selected chain.
  void UpdateChainMenu();

  // Enter runs no default action.
  void accept() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The attached target, opened anew for this window's own use: a scan
  // reads it on the worker thread while the engine may detach.
  struct Target {
    std::shared_ptr<CProcessHandle> handle;
    TargetLayout layout;
  };
  std::optional<Target> OpenTarget() const;
  // Opens the target when the engine's attachment has changed, and lets
  // go of the one it held, so that no old target stays open here.
  void FollowAttachment();
  // The attached target while it runs; nullopt when no target is attached
  // or it cannot be looked into.
  std::optional<Target> AttachedTarget();
  // The same, telling the user when there is none.
  std::optional<Target> RequireTarget();

  void BuildControls();
  void LayOut();
  void OnScan();
  void OnRescan();
  void OnCancel();
  void OnOpen();
  void OnSave();
  void OnShowInMemEdit();
  void OnCopyText();
  void OnMakeCode();
  void ShowChainMenu(const QPoint& pos);

  // Runs work on the worker thread; done runs on this thread afterwards,
  // told whether the work was cancelled.
  void StartJob(std::function<void(CScanControl&)> work, std::function<void(bool)> done);
  void PollJob();
  void SetBusy(bool busy);
  void ShowChains();
  // Where the chains of rows first to last lead now, in the attached target.
  void ShowWhereChainsLead(int first, int last);
  void ClearWhereChainsLead();
  // Follows the attachment. When the target the rows were read from has
  // ended or another one is attached, their addresses and values go; the
  // status line says when no target is left.
  void TrackTarget();
  void RefreshRowsInView();
  // The status line after a scan, a rescan or an open.
  void ShowResult(const QString& text);
  const PointerChain* SelectedChain() const;
  void ShowMessage(const std::string& text);

  CCodeEngine& engine_;
  ChainSet chains_;
  std::optional<Target> target_;
  // The engine's attachment that target_ was opened for.
  std::weak_ptr<CProcessHandle> followed_;
  QString result_;

  QLineEdit* address_ = nullptr;
  QSpinBox* depth_ = nullptr;
  QLineEdit* maxOffset_ = nullptr;
  QCheckBox* byValue_ = nullptr;
  QLineEdit* value_ = nullptr;
  QComboBox* valueWidth_ = nullptr;
  QPushButton* scan_ = nullptr;
  QPushButton* rescan_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* open_ = nullptr;
  QPushButton* save_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QTableWidget* chainList_ = nullptr;
  QLabel* status_ = nullptr;
  QMenu* chainMenu_ = nullptr;

  std::thread worker_;
  std::unique_ptr<CScanControl> control_;
  std::atomic<bool> finished_{false};
  std::function<void(bool)> whenDone_;
  QTimer poll_;
  QTimer refresh_;
};
