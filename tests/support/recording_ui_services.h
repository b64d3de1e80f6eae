// SPDX-License-Identifier: GPL-3.0-or-later
// Answers the user-interface services without showing anything: records
// every message box and file dialog and answers from a script.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui_services.h"

class CRecordingUiServices : public CUiServices {
 public:
  // Message boxes not scripted are answered with their first button (OK or Yes).
  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons,
                            MessageIcon icon) override;
  // File dialogs not scripted are cancelled.
  std::optional<std::string> AskOpenFileName(const FileDialogRequest& request) override;
  std::optional<std::string> AskSaveFileName(const FileDialogRequest& request) override;
  bool SetClipboardText(const std::string& text) override;
  std::optional<std::string> ClipboardText() override;
  bool OpenDocument(const std::string& path) override;

  std::vector<std::string> messages;  // every message box's text, in order
  // Called while a message box is "shown", to look at what the user would see then.
  std::function<void(const std::string& text)> whileMessageShown;
  std::vector<MessageButtons> messageButtons;
  std::deque<MessageAnswer> answers;
  std::deque<std::optional<std::string>> openFileAnswers;
  std::deque<std::optional<std::string>> saveFileAnswers;
  std::vector<FileDialogRequest> openRequests;
  std::vector<FileDialogRequest> saveRequests;
  std::optional<std::string> clipboard;
  std::vector<std::string> openedDocuments;
};
