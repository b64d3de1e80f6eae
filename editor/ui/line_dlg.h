// SPDX-License-Identifier: GPL-3.0-or-later
// The base of the nine line dialogs and the control groups they share. A
// line dialog edits the line the engine's editedLine names: it shows the
// line's fields unless the engine's editingNewLine says the line is new, and
// on OK reads its controls in order, stopping at the first refused field
// with a message; only when every field passed are they written.
#pragma once

#include <QDialog>
#include <cstdint>
#include <initializer_list>
#include <memory>

class CCodeLine;
class CCp932LineEdit;
class CFieldReader;
class QComboBox;
class QFont;
class QGridLayout;
class QGroupBox;
class QLayout;
class QVBoxLayout;

// A kind list and a value edit for an operand: the five operand entries, or
// from firstKind on (an assignment's destination offers the last three).
class COperandField {
 public:
  COperandField(QComboBox* kinds, CCp932LineEdit* value, uint8_t firstKind);
  void Show(uint8_t kind, int32_t value);
  uint8_t Kind() const;
  // The value by the kind's rule: hexadecimal, decimal or a checked variable.
  int32_t Read(CFieldReader& reader) const;

 private:
  QComboBox* kinds_;
  CCp932LineEdit* value_;
  uint8_t firstKind_;
};

// The address of a save or load line: a hexadecimal address or a variable.
class CAddressField {
 public:
  CAddressField(QComboBox* kinds, CCp932LineEdit* value);
  void Show(uint8_t inVar, int32_t addr);
  uint8_t InVar() const;
  int32_t Read(CFieldReader& reader) const;

 private:
  QComboBox* kinds_;
  CCp932LineEdit* value_;
};

class CLineDlg : public QDialog {
  Q_OBJECT

 public:
  enum Control { kIdOk = 1, kIdCancel = 2 };

  void accept() override;

 protected:
  // templateId becomes the dialog's object name.
  CLineDlg(uint8_t kind, int templateId, const char* title, QWidget* parent);

  // Subclasses call this at the end of their constructor. It also gives
  // the first text field the keyboard focus, so that typing starts there
  // and Enter still presses OK.
  void ShowEditedLine();
  virtual void Show(const CCodeLine& line) = 0;
  // Reads the controls in order; writes line only when the reader has not failed.
  virtual void Store(CFieldReader& reader, CCodeLine& line) = 0;

  // Building blocks; texts are UTF-8 and each control's object name is its id.
  QComboBox* AddCombo(int id, std::initializer_list<const char*> entries);
  CCp932LineEdit* AddEdit(int id, size_t maxBytes = 0);
  QGroupBox* AddGroup(const char* title, QLayout* content);
  // A row of a static text and one or two controls, above the groups; a
  // single control takes the width of two.
  void AddRow(const char* label, QWidget* field, QWidget* second = nullptr);
  // A control across a whole row, above the groups.
  void AddField(QWidget* field);
  void AddWidthAndSign(int widthId, int signId);
  void ShowWidthAndSign(uint8_t width, uint8_t isSigned);
  uint8_t Width() const;
  uint8_t Sign() const;
  // An operand's kind list and value edit, placed in a row of a grid.
  COperandField AddOperand(int kindsId, int valueId, uint8_t firstKind, QGridLayout* into, int row);
  // The row "アドレス" of a save or load line.
  CAddressField AddAddress(int kindsId, int valueId);

 private:
  // The edited line, when it is of this dialog's kind.
  CCodeLine* EditedLine() const;

  const uint8_t kind_;
  QVBoxLayout* body_ = nullptr;
  QGridLayout* grid_ = nullptr;
  QComboBox* width_ = nullptr;
  QComboBox* sign_ = nullptr;
  CCp932LineEdit* firstEdit_ = nullptr;
};

// The fixed-pitch font in which indented lines and expressions line up
// (IPAGothic stands in for "ＭＳ ゴシック", 9 points).
QFont FixedPitchFont();

// Whether a line of this kind has fields and so a dialog.
bool HasLineDlg(uint8_t kind);
// The dialog for a line kind, showing the engine's editedLine; null for
// the kinds without fields.
std::unique_ptr<CLineDlg> CreateLineDlg(uint8_t kind, QWidget* parent);
