#include "platform/ui/qt_ui_services.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QTreeView>
#include <QUrl>

namespace {

const char kCaption[] = "Tavrel";

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), text.size());
}

QMessageBox::StandardButtons ToQt(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::Ok:
      break;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon ToQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

MessageAnswer FromQt(int button) {
  switch (button) {
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    case QMessageBox::Cancel:
      return MessageAnswer::Cancel;
    default:
      return MessageAnswer::Ok;
  }
}

// Dialogs sit over the window the user is working in.
QWidget* DialogParent() {
  return QApplication::activeWindow();
}

std::optional<std::string> ChosenPath(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<std::string> AskFileName(const FileDialogRequest& request,
                                       QFileDialog::AcceptMode mode) {
  const std::unique_ptr<QFileDialog> dialog = CreateFileDialog(request, mode, DialogParent());
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
  return ChosenPath(dialog->selectedFiles().constFirst());
}

// Qt's list of files cuts a file's type and date short at their first
// widths; they take the width their texts need, and the dialog opens wide
// enough to show them beside the name.
void ShowFileListColumnsWhole(QFileDialog& dialog) {
  dialog.resize(760, 460);
  auto* list = dialog.findChild<QTreeView*>();
  if (!list) return;
  for (int column = 1; column < list->header()->count(); ++column) {
    list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
}

}  // namespace

std::unique_ptr<QMessageBox> CreateMessageBox(const std::string& text, MessageButtons buttons,
                                              MessageIcon icon, QWidget* parent) {
  return std::make_unique<QMessageBox>(ToQt(icon), kCaption, FromUtf8(text), ToQt(buttons), parent);
}

std::unique_ptr<QFileDialog> CreateFileDialog(const FileDialogRequest& request,
                                              QFileDialog::AcceptMode mode, QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent, FromUtf8(request.title),
                                              FromUtf8(request.folder), FromUtf8(request.filter));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(mode);
  dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
  ShowFileListColumnsWhole(*dialog);
  return dialog;
}

MessageAnswer CQtUiServices::ShowMessage(const std::string& text, MessageButtons buttons,
                                         MessageIcon icon) {
  return FromQt(CreateMessageBox(text, buttons, icon, DialogParent())->exec());
}

std::optional<std::string> CQtUiServices::AskOpenFileName(const FileDialogRequest& request) {
  return AskFileName(request, QFileDialog::AcceptOpen);
}

std::optional<std::string> CQtUiServices::AskSaveFileName(const FileDialogRequest& request) {
  return AskFileName(request, QFileDialog::AcceptSave);
}

bool CQtUiServices::SetClipboardText(const std::string& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setText(FromUtf8(text));
  return true;
}

std::optional<std::string> CQtUiServices::ClipboardText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return std::nullopt;
  return clipboard->text().toStdString();
}

bool CQtUiServices::OpenDocument(const std::string& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(FromUtf8(path)));
}
