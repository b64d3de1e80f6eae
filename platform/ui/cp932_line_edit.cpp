// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/cp932_line_edit.h"

#include <QValidator>

#include "platform/field_reader.h"
#include "platform/text_codec.h"

namespace {

// Refuses an edit that makes the text longer than the limit in CP932 bytes.
// Text CP932 cannot hold is let through here and refused, with a message,
// when the dialog reads it.
class CByteLimitValidator : public QValidator {
 public:
  CByteLimitValidator(size_t maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}

  State validate(QString& input, int&) const override {
    auto cp932 = Utf8ToCp932(input.toStdString());
    return cp932 && cp932->size() > maxBytes_ ? Invalid : Acceptable;
  }

 private:
  size_t maxBytes_;
};

}  // namespace

CCp932LineEdit::CCp932LineEdit(size_t maxBytes, QWidget* parent) : QLineEdit(parent) {
  if (maxBytes > 0) setValidator(new CByteLimitValidator(maxBytes, this));
}

void CCp932LineEdit::SetBytes(const std::string& cp932) {
  shownBytes_ = cp932;
  setText(ShownText());
}

QString CCp932LineEdit::ShownText() const {
  return QString::fromStdString(Cp932ToUtf8(shownBytes_));
}

bool CCp932LineEdit::ShowsModelBytes(const CFieldReader& reader) const {
  return !reader.Failed() && !shownBytes_.empty() && text() == ShownText();
}

std::string CCp932LineEdit::Bytes(CFieldReader& reader, size_t bufferSize) const {
  if (ShowsModelBytes(reader)) return CutCp932(shownBytes_, bufferSize - 1);
  return reader.Text(text().toStdString(), bufferSize);
}

std::string CCp932LineEdit::NonEmptyBytes(CFieldReader& reader, size_t bufferSize,
                                          const char* emptyMessage) const {
  if (ShowsModelBytes(reader)) return CutCp932(shownBytes_, bufferSize - 1);
  return reader.NonEmptyText(text().toStdString(), bufferSize, emptyMessage);
}
