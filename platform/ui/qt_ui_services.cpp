// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/qt_ui_services.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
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

// A modal dialog sits over the window the user is working in, whose action
// raised it. When it closes, that window is active again with the focus
// where it was: the window system may otherwise choose another window, or
// none, and a key meant for the first would reach another.
class CDialogOwner {
 public:
  CDialogOwner()
      : window_(QApplication::activeWindow()), focus_(window_ ? window_->focusWidget() : nullptr) {}
  ~CDialogOwner() {
    if (!window_ || !window_->isVisible()) return;
    window_->activateWindow();
    if (focus_) focus_->setFocus(Qt::ActiveWindowFocusReason);
  }
  CDialogOwner(const CDialogOwner&) = delete;
  CDialogOwner& operator=(const CDialogOwner&) = delete;

  QWidget* Window() const { return window_; }

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> focus_;
};

std::optional<std::string> ChosenPath(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<std::string> AskFileName(const FileDialogRequest& request,
                                       QFileDialog::AcceptMode mode) {
  const CDialogOwner owner;
  const std::unique_ptr<QFileDialog> dialog = CreateFileDialog(request, mode, owner.Window());
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
  return ChosenPath(dialog->selectedFiles().constFirst());
}

// Qt's file list writes sizes and dates in the system's locale and has no
// Japanese name for a folder; these columns read as the rest of the
// program does: "0 バイト", "フォルダー", "2026/12/14 02:10".
class CJapaneseFileList : public QIdentityProxyModel {
 public:
  enum Column { kName, kSize, kType, kDate };

  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || index.column() == kName) {
      return QIdentityProxyModel::data(index, role);
    }
    const QFileInfo info = files->fileInfo(mapToSource(index));
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    switch (index.column()) {
      case kSize:
        if (info.isDir()) break;
        return japanese.formattedDataSize(info.size());
      case kType:
        if (!info.isDir()) break;
        return QStringLiteral("フォルダー");
      case kDate:
        return info.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
      default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// Qt's save dialog asks before replacing the name as typed; the caller may
// write another file (the name with its extension appended), so the
// question is asked here, about the file that will be written.
class CFileDialog : public QFileDialog {
 public:
  CFileDialog(QWidget* parent, const FileDialogRequest& request)
      : QFileDialog(parent, FromUtf8(request.title), FromUtf8(request.folder),
                    FromUtf8(request.filter)),
        savedPath_(request.savedPath) {
    setOption(QFileDialog::DontConfirmOverwrite);
  }

 protected:
  void accept() override {
    if (acceptMode() == QFileDialog::AcceptSave && !MayReplaceSavedFile()) return;
    QFileDialog::accept();
  }

 private:
  bool MayReplaceSavedFile() {
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty() || QFileInfo(chosen.front()).isDir()) return true;
    const QFileInfo saved(savedPath_ ? FromUtf8(savedPath_(chosen.front().toStdString()))
                                     : chosen.front());
    if (!saved.exists()) return true;
    const std::string question =
        saved.fileName().toStdString() + " は既に存在します。\n上書きしますか？";
    return CreateMessageBox(question, MessageButtons::YesNo, MessageIcon::Warning, this)->exec() ==
           QMessageBox::Yes;
  }

  std::function<std::string(const std::string&)> savedPath_;
};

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
  auto dialog = std::make_unique<CFileDialog>(parent, request);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setProxyModel(new CJapaneseFileList(dialog.get()));
  dialog->setAcceptMode(mode);
  dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
  ShowFileListColumnsWhole(*dialog);
  return dialog;
}

MessageAnswer CQtUiServices::ShowMessage(const std::string& text, MessageButtons buttons,
                                         MessageIcon icon) {
  const CDialogOwner owner;
  return FromQt(CreateMessageBox(text, buttons, icon, owner.Window())->exec());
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
