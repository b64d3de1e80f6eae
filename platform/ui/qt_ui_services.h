// SPDX-License-Identifier: GPL-3.0-or-later
// The user-interface services on Qt widgets.
#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <memory>

#include "platform/ui_services.h"

// The message box the services show: the caption "Tavrel", the text, the
// buttons and the icon.
std::unique_ptr<QMessageBox> CreateMessageBox(const std::string& text, MessageButtons buttons,
                                              MessageIcon icon, QWidget* parent);
// The file dialog the services show. It is Qt's own dialog, not the
// desktop's, so that it speaks Japanese with the rest of the program.
std::unique_ptr<QFileDialog> CreateFileDialog(const FileDialogRequest& request,
                                              QFileDialog::AcceptMode mode, QWidget* parent);

class CQtUiServices : public CUiServices {
 public:
  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons,
                            MessageIcon icon) override;
  std::optional<std::string> AskOpenFileName(const FileDialogRequest& request) override;
  std::optional<std::string> AskSaveFileName(const FileDialogRequest& request) override;
  bool SetClipboardText(const std::string& text) override;
  std::optional<std::string> ClipboardText() override;
  bool OpenDocument(const std::string& path) override;
};
