// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/code_settings_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/code_settings_form.h"
#include "engine/code_engine.h"
#include "platform/text_codec.h"
#include "platform/ui_services.h"

namespace {

// Shows the engine's run settings and writes them back on OK. The constructor fills its widgets
// from ReadCodeSettings. The two dedicated-process buttons change only dedicatedExe_ and its
// read-only display. accept gathers every widget into a CodeSettingsForm and hands it to
// WriteCodeSettings, so nothing reaches the engine before OK. A refusal is shown as a message and
// keeps the dialog open.
QString Utf8(const std::string& text) {
  return QString::fromStdString(text);
}

// Returns its argument, so a widget can be created, named by its id and stored in one expression.
template <typename Widget>
Widget* Named(Widget* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

// A group holding one number edit and its unit.
QGroupBox* NumberGroup(const QString& title, QLineEdit* edit, const QString& unit,
                       QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  auto* row = new QHBoxLayout(group);
  row->addWidget(edit);
  row->addWidget(new QLabel(unit, parent));
  return group;
}

}  // namespace

CCodeSettingsDlg::CCodeSettingsDlg(QWidget* parent) : QDialog(parent) {
  Named(this, kTemplateId);
  setWindowTitle(QStringLiteral("コードの設定"));
  const CodeSettingsForm form = ReadCodeSettings(Engine());
  const QString milliseconds = QStringLiteral("ミリ秒");

  auto* dedicated = new QGroupBox(QStringLiteral("専用プロセス"), this);
  auto* dedicatedGrid = new QGridLayout(dedicated);
  auto* current = Named(new QPushButton(QStringLiteral("現在のプロセス"), this), kIdCurrentProcess);
  auto* release = Named(new QPushButton(QStringLiteral("解除"), this), kIdRelease);
  dedicatedEdit_ = Named(new QLineEdit(this), kIdDedicatedExe);
  // Read-only: only the "現在のプロセス" and "解除" buttons change it.
  dedicatedEdit_->setReadOnly(true);
  autoAttachCheck_ =
      Named(new QCheckBox(QStringLiteral("自動的にアタッチする"), this), kIdAutoAttach);
  dedicatedGrid->addWidget(current, 0, 0);
  dedicatedGrid->addWidget(release, 0, 1);
  dedicatedGrid->addWidget(dedicatedEdit_, 1, 0, 1, 2);
  dedicatedGrid->addWidget(autoAttachCheck_, 2, 0, 1, 2);
  // Takes the engine's attached process as it is at the moment of the click.
  connect(current, &QPushButton::clicked, this, [this] { SetDedicated(Engine().attachedExe); });
  // An empty name means no dedicated process.
  connect(release, &QPushButton::clicked, this, [this] { SetDedicated(""); });

  intervalEdit_ = Named(new QLineEdit(this), kIdTimerInterval);
  startDelayEdit_ = Named(new QLineEdit(this), kIdStartDelay);
  stepLimitCheck_ =
      Named(new QCheckBox(QStringLiteral("最大ステップ数を設定する"), this), kIdStepLimitOn);
  maxStepsEdit_ = Named(new QLineEdit(this), kIdMaxSteps);
  auto* run = new QGroupBox(QStringLiteral("コード実行"), this);
  auto* runGrid = new QGridLayout(run);
  runGrid->addWidget(stepLimitCheck_, 0, 0, 1, 2);
  runGrid->addWidget(maxStepsEdit_, 1, 0);
  runGrid->addWidget(new QLabel(QStringLiteral("ステップ"), this), 1, 1);

  auto* buttons = new QDialogButtonBox(this);
  auto* ok = Named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), kIdOk);
  ok->setDefault(true);
  Named(buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole), kIdCancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &CCodeSettingsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CCodeSettingsDlg::reject);

  auto* body = new QVBoxLayout(this);
  body->addWidget(dedicated);
  body->addWidget(NumberGroup(QStringLiteral("タイマーの間隔"), intervalEdit_, milliseconds, this));
  body->addWidget(
      NumberGroup(QStringLiteral("実行開始までの時間"), startDelayEdit_, milliseconds, this));
  body->addWidget(run);
  body->addWidget(buttons);

  // An empty name skips SetDedicated, and dedicatedExe_ and the edit stay empty.
  if (!form.dedicatedExe.empty()) SetDedicated(form.dedicatedExe);
  autoAttachCheck_->setChecked(form.autoAttach);
  intervalEdit_->setText(Utf8(form.timerInterval));
  startDelayEdit_->setText(Utf8(form.startDelay));
  stepLimitCheck_->setChecked(form.stepLimitOn);
  // Filled even when the limit is off.
  maxStepsEdit_->setText(Utf8(form.maxSteps));
  // The first field that takes typing (the dedicated name is read-only);
  // the dialog selects its text when it opens.
  intervalEdit_->setFocus();
}

void CCodeSettingsDlg::SetDedicated(const std::string& exeName) {
  // The CP932 bytes are kept here, and the edit shows them converted, so accept sends the bytes
  // rather than the displayed text.
  dedicatedExe_ = exeName;
  dedicatedEdit_->setText(Utf8(Cp932ToUtf8(exeName)));
}

void CCodeSettingsDlg::accept() {
  CodeSettingsForm form;
  form.dedicatedExe = dedicatedExe_;
  form.autoAttach = autoAttachCheck_->isChecked();
  // The edits' text goes to the form as UTF-8.
  form.timerInterval = intervalEdit_->text().toStdString();
  form.startDelay = startDelayEdit_->text().toStdString();
  form.stepLimitOn = stepLimitCheck_->isChecked();
  form.maxSteps = maxStepsEdit_->text().toStdString();
  // On refusal, WriteCodeSettings has stored nothing, so the user can correct the field and press
  // OK again.
  if (auto refusal = WriteCodeSettings(form, Engine())) {
    Engine().UiServices().ShowMessage(*refusal);
    return;
  }
  QDialog::accept();
}
