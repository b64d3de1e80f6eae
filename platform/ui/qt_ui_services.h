// The user-interface services on Qt widgets.
#pragma once

#include "platform/ui_services.h"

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
