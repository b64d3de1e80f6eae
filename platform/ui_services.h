// SPDX-License-Identifier: GPL-3.0-or-later
// The user-interface services the core and the widgets ask for: message
// boxes, file dialogs, clipboard text and opening a document. The Qt
// implementation is the real one; tests install a recorder that answers
// without showing anything. Texts are UTF-8.
#pragma once

#include <functional>
#include <optional>
#include <string>

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Warning, Question, Error };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct FileDialogRequest {
  std::string title;   // empty: the dialog's default title
  std::string filter;  // Qt filter text, e.g. "Tavrelコードファイル(*.cod)"
  std::string folder;  // where the dialog starts
  // The file the caller writes for a chosen name (say, with its extension
  // appended): the save dialog asks before replacing that file. Empty: the
  // chosen name itself.
  std::function<std::string(const std::string& chosen)> savedPath;
};

class CUiServices {
 public:
  virtual ~CUiServices() = default;
  // A modal message box with the application title "Tavrel" as caption.
  virtual MessageAnswer ShowMessage(const std::string& text,
                                    MessageButtons buttons = MessageButtons::Ok,
                                    MessageIcon icon = MessageIcon::None) = 0;
  // The chosen file path, or nullopt when the user cancelled.
  virtual std::optional<std::string> AskOpenFileName(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> AskSaveFileName(const FileDialogRequest& request) = 0;
  virtual bool SetClipboardText(const std::string& text) = 0;
  virtual std::optional<std::string> ClipboardText() = 0;
  // Opens a file with the desktop's default application.
  virtual bool OpenDocument(const std::string& path) = 0;
};
