// SPDX-License-Identifier: GPL-3.0-or-later
// The memory search window: a modeless dialog that gathers the range, the
// width, format, value and condition, runs the snapshot and the searches of
// the engine, and lists the hits with their recorded and current values.
// A hit can be rewritten, its address copied, or the memory editor opened
// at it. It is made once and afterwards only hidden and shown, so its
// inputs and the snapshot outlive closing it; the hits live in the engine.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "process/range_choices.h"
#include "process/target_address.h"

struct HitRow;
class CCodeEngine;
class CCp932LineEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QProgressDialog;
class QPushButton;
class QSpinBox;
class QTableWidget;

class CSearchDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 202;  // also the dialog's object name
  static constexpr int kMenuId = 103;      // the hit list's context menu
  // Control ids; also the object names of the widgets.
  enum Control {
    kIdClose = 2,
    kIdHitList = 1033,
    kIdStart = 1034,
    kIdEnd = 1035,
    kIdSnapshot = 1036,
    kIdWidth = 1037,
    kIdFormat = 1038,
    kIdValueGiven = 1039,
    kIdValue = 1040,
    kIdCondition = 1041,
    kIdSearch = 1042,
    kIdReset = 1043,
    kIdDelayed = 1099,
    kIdRangeChoice = 1100,
    kIdSnapshotLimit = 1101,
  };
  // Commands of menu 103; also the object names of its actions.
  enum Command { kCmdRewrite = 2000, kCmdCopyAddress = 2001 };
  enum Column { kColumnAddress, kColumnRecorded, kColumnValue, kColumnCount };
  static constexpr int kHideTimerMs = 100;  // hides the window while no target is attached
  // A snapshot or a first search shows its progress once it has taken this long.
  static constexpr int kProgressAfterMs = 1000;
  static constexpr int kSearchDelayMs = 5000;

  explicit CSearchDlg(CCodeEngine& engine, QWidget* parent = nullptr);
  ~CSearchDlg() override;

  // Opens the memory editor at a hit's address (set by the owner).
  std::function<void(TargetAddress address)> openAt;

  QTableWidget* HitList() const { return hitList_; }
  QMenu* HitMenu() const { return hitMenu_; }
  bool SnapshotTaken() const { return snapshotTaken_; }
  bool HitListActive() const { return hitListActive_; }

  // Enter runs no default action: the dialog's OK does nothing.
  void accept() override {}

 private:
  void BuildControls();
  void LayOut();
  void FillConditions();
  void OnValueGivenClicked();
  void OnSnapshot();
  void OnSearch();
  void OnReset();
  void OnRewrite();
  void OnCopyAddress();
  void OnHitActivated(int row);
  void ShowHitMenu(const QPoint& pos);
  void UpdateList();
  // The value columns grow so that no listed value is cut.
  void WidenValueColumns(const std::vector<HitRow>& rows);
  // Rewrites a 64-bit or floating point hit from a checked number text.
  void RewriteWide(TargetAddress address, const std::string& shown);
  void WriteAndUpdate(TargetAddress address, uint64_t value);
  void ClearRows();
  void SetTypeListsEnabled(bool enabled);
  // A snapshot and hits of one program mean nothing in another: when the
  // attached program's name changes, they go and the search starts afresh.
  void StartAfreshForAnotherProgram();
  // The named ranges of the target; choosing one fills in start and end
  // with where that range lies at that moment.
  std::vector<RangeChoice> RangeChoices() const;
  void FillRangeChoices();
  void OnRangeChosen(int index);
  // Runs a snapshot or a first search with its progress shown, and a way to
  // stop it, once it takes longer than kProgressAfterMs.
  template <typename Work>
  auto WithProgress(const char* label, Work work);
  bool ShowWorkProgress(const char* label, uint64_t done, uint64_t total);
  std::optional<int> SelectedRow() const;
  QString CellText(int row, int column) const;

  CCodeEngine& engine_;
  bool snapshotTaken_ = false;
  bool hitListActive_ = false;
  int32_t formatIndex_ = 0;
  int32_t widthIndex_ = 0;
  std::string searchedExe_;  // the program attached when the search state was last looked at
  QTimer hideTimer_;
  QElapsedTimer progressPainted_;
  QElapsedTimer workStarted_;
  QProgressDialog* workProgress_ = nullptr;  // while a long snapshot or search runs
  QSpinBox* snapshotLimit_ = nullptr;

  QTableWidget* hitList_ = nullptr;
  QLineEdit* start_ = nullptr;
  QLineEdit* end_ = nullptr;
  QComboBox* rangeChoice_ = nullptr;
  QPushButton* snapshotButton_ = nullptr;
  QComboBox* width_ = nullptr;
  QComboBox* format_ = nullptr;
  QCheckBox* valueGiven_ = nullptr;
  CCp932LineEdit* value_ = nullptr;
  QComboBox* condition_ = nullptr;
  QPushButton* searchButton_ = nullptr;
  QPushButton* resetButton_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  QCheckBox* delayed_ = nullptr;
  QMenu* hitMenu_ = nullptr;
};
