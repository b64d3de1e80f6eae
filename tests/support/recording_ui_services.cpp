// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/recording_ui_services.h"

namespace {

// Takes the next scripted answer off the front of the queue, so answers are used in the order they
// were queued; once the queue is empty it gives nullopt and the caller falls back to its default.
template <typename T>
std::optional<T> Next(std::deque<T>& script) {
  if (script.empty()) return std::nullopt;
  T value = std::move(script.front());
  script.pop_front();
  return value;
}

}  // namespace

MessageAnswer CRecordingUiServices::ShowMessage(const std::string& text, MessageButtons buttons,
                                                MessageIcon) {
  messages.push_back(text);
  messageButtons.push_back(buttons);
  // The hook runs after the text and buttons are recorded, so it already finds this message in
  // messages.
  if (whileMessageShown) whileMessageShown(text);
  // A scripted answer is returned as it stands, whatever buttons the box has.
  if (auto answer = Next(answers)) return *answer;
  // With nothing scripted, YesNo and YesNoCancel boxes get Yes and every other kind gets Ok.
  const bool yesNo = buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel;
  return yesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

std::optional<std::string> CRecordingUiServices::AskOpenFileName(const FileDialogRequest& request) {
  openRequests.push_back(request);
  // The queue holds optionals, so an empty queue and a queued nullopt both come out as nullopt,
  // which is a cancelled dialog.
  return Next(openFileAnswers).value_or(std::nullopt);
}

std::optional<std::string> CRecordingUiServices::AskSaveFileName(const FileDialogRequest& request) {
  saveRequests.push_back(request);
  return Next(saveFileAnswers).value_or(std::nullopt);
}

bool CRecordingUiServices::SetClipboardText(const std::string& text) {
  // Setting always succeeds, and ClipboardText gives back the last text set, or nullopt if none
  // was ever set.
  clipboard = text;
  return true;
}

std::optional<std::string> CRecordingUiServices::ClipboardText() {
  return clipboard;
}

bool CRecordingUiServices::OpenDocument(const std::string& path) {
  // Only records the path; nothing is opened, and success is always reported.
  openedDocuments.push_back(path);
  return true;
}
