// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog that edits the run settings of the current code set: the
// dedicated process, auto-attach, the timer interval, the start delay and
// the step limit. OK writes them into the engine.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;

class CCodeSettingsDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CCodeSettingsDlg(QWidget* parent = nullptr);

  static constexpr int kTemplateId = 213;  // also the dialog's object name
  // Control ids; also the object names of the widgets.
  enum Control {
    kIdOk = 1,
    kIdCancel = 2,
    kIdTimerInterval = 1068,
    kIdDedicatedExe = 1069,
    kIdRelease = 1070,
    kIdAutoAttach = 1071,
    kIdCurrentProcess = 1072,
    kIdStepLimitOn = 1073,
    kIdMaxSteps = 1074,
    kIdStartDelay = 1075,
  };

  void accept() override;

 private:
  void SetDedicated(const std::string& exeName);

  std::string dedicatedExe_;  // CP932, what field 1069 shows
  QLineEdit* dedicatedEdit_ = nullptr;
  QCheckBox* autoAttachCheck_ = nullptr;
  QLineEdit* intervalEdit_ = nullptr;
  QLineEdit* startDelayEdit_ = nullptr;
  QCheckBox* stepLimitCheck_ = nullptr;
  QLineEdit* maxStepsEdit_ = nullptr;
};
