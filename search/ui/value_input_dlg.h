// SPDX-License-Identifier: GPL-3.0-or-later
// A small modal dialog that asks for one number, typed in decimal or in
// hexadecimal, or for one string. The caller offers the formats, gives the
// starting value or text and, if it wants, a title; on OK the format
// selected at that moment says whether Value() or Text() holds the answer.
//
//   CValueInputDlg dlg(CValueInputDlg::kHex, this);
//   dlg.SetTitle("アドレス入力");
//   dlg.SetValue(address);
//   if (dlg.exec() == QDialog::Accepted) JumpTo(dlg.Value());
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class CCp932LineEdit;
class QComboBox;

class CValueInputDlg : public QDialog {
  Q_OBJECT

 public:
  // The formats a caller can offer; they are listed in this order.
  enum Format : unsigned { kDecimal = 1, kHex = 2, kString = 4 };
  enum Control { kIdOk = 1, kIdCancel = 2, kIdFormat = 1046, kIdInput = 1047, kIdChoices = 1048 };
  static constexpr int kTemplateId = 204;  // also the dialog's object name

  // formats: a combination of Format bits. The first one offered is selected.
  explicit CValueInputDlg(unsigned formats, QWidget* parent = nullptr);

  // The field shows the value as the selected format does ("%d" or "%08X").
  void SetValue(int32_t value);
  // Starts the field with a number's text as it stands, for numbers that
  // value does not hold (64-bit or with a fraction); read it from TypedText.
  void SetNumberText(const std::string& utf8);
  // CP932 bytes; shown when the selected format is kString.
  void SetText(const std::string& cp932);
  // UTF-8; an empty title keeps "数値を入力".
  void SetTitle(const std::string& title);
  // Offers named texts (UTF-8: label, text) in a list under the field;
  // choosing one puts its text into the field.
  void SetChoices(const std::vector<std::pair<std::string, std::string>>& choices);

  // After OK: the format that was selected, and its answer.
  Format SelectedFormat() const;
  int32_t Value() const { return value_; }
  const std::string& Text() const { return text_; }        // CP932
  const std::string& TypedText() const { return typed_; }  // UTF-8, as the field held it

  void accept() override;

 private:
  void ShowInput();

  int32_t value_ = 0;
  std::string text_;
  std::string typed_;
  std::vector<Format> offered_;
  QComboBox* formatList_ = nullptr;
  CCp932LineEdit* input_ = nullptr;
  QComboBox* choices_ = nullptr;
};
