// SPDX-License-Identifier: GPL-3.0-or-later
// A one-line edit for a CP932 field: typing beyond the field's byte limit
// is refused, and text shown from the model comes back byte for byte when
// the user has not edited it (CP932 round trips are not exact for a few
// characters).
#pragma once

#include <QLineEdit>
#include <cstddef>
#include <string>

class CFieldReader;

class CCp932LineEdit : public QLineEdit {
  Q_OBJECT

 public:
  // maxBytes 0: no limit.
  explicit CCp932LineEdit(size_t maxBytes, QWidget* parent = nullptr);

  void SetBytes(const std::string& cp932);
  // The field's text as CP932 bytes, read within a buffer of bufferSize.
  std::string Bytes(CFieldReader& reader, size_t bufferSize) const;
  std::string NonEmptyBytes(CFieldReader& reader, size_t bufferSize,
                            const char* emptyMessage) const;

 private:
  QString ShownText() const;
  bool ShowsModelBytes(const CFieldReader& reader) const;

  std::string shownBytes_;
};
