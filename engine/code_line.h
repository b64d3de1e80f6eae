// SPDX-License-Identifier: GPL-3.0-or-later
// The lines a code is made of: the abstract CCodeLine and its eleven kinds.
// Strings are CP932 bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CByteReader;
class CByteWriter;

// Line kind numbers; also the record tags of code files.
enum LineKind : uint8_t {
  kEndLine = 0,
  kAssignLine = 1,
  kLabelLine = 2,
  kJumpLine = 3,
  kSaveLine = 4,
  kLoadLine = 5,
  kKeyCheckLine = 6,
  kMessageLine = 7,
  kReturnLine = 8,
  kFormulaLine = 9,
  kConditionLine = 10,
};

// Width codes: how many bytes a memory operand has.
enum Width : uint8_t { kWidth8 = 0, kWidth16 = 1, kWidth32 = 2 };
constexpr int WidthBytes(uint8_t width) {
  return width == kWidth8 ? 1 : width == kWidth16 ? 2 : 4;
}

enum OperandKind : uint8_t {
  LiteralHex = 0,
  LiteralDec = 1,
  Address = 2,
  Variable = 3,
  VariableAddress = 4,
};

// Destination kinds of an assignment.
enum DestKind : uint8_t { kDestAddress = 0, kDestVariable = 1, kDestVariableAddress = 2 };

enum AssignOp : uint8_t {
  kOpAdd = 0,
  kOpSub,
  kOpMul,
  kOpDiv,
  kOpMod,
  kOpAnd,
  kOpOr,
  kOpShl,
  kOpShr,
};

enum CompareOp : uint8_t { kCmpEq = 0, kCmpNe, kCmpGe, kCmpLe, kCmpGt, kCmpLt };

// Limits of the text fields, in bytes.
constexpr size_t kMaxNameBytes = 63;   // code names, labels
constexpr size_t kMaxTextBytes = 259;  // file names, message texts

// One token of a compiled typed-arithmetic line; 5 bytes in code files.
struct FormulaToken {
  uint8_t kind = 0;
  int32_t value = 0;
  bool operator==(const FormulaToken&) const = default;
};

class CCodeLine {
 public:
  explicit CCodeLine(uint8_t kind) : kind(kind) {}
  virtual ~CCodeLine() = default;
  // Carries the line out; nonzero = go on, 0 = stop the run (the reason is
  // in the engine's error code).
  virtual int Execute() = 0;
  // The display text, with the indentation in front.
  void GetText(std::string& out) const;
  // Reads the fields and the indent; the kind byte was read by the caller.
  virtual bool Read(CByteReader& in) = 0;
  // Writes the kind byte, the fields and the indent.
  virtual void Write(CByteWriter& out) const = 0;
  virtual std::unique_ptr<CCodeLine> Clone() const = 0;

  const uint8_t kind;
  uint8_t indent = 0;

 protected:
  // The display text without indentation.
  virtual std::string Text() const = 0;
};

// Makes a line of kind (kind & 0xFF); unknown kinds make a CEndLine.
std::unique_ptr<CCodeLine> CreateLine(unsigned kind);

// Gives each line class its Clone by copying every field.
template <typename Derived, uint8_t Kind>
class CLineOf : public CCodeLine {
 public:
  CLineOf() : CCodeLine(Kind) {}
  std::unique_ptr<CCodeLine> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

class CEndLine : public CLineOf<CEndLine, kEndLine> {
 public:
  int Execute() override;
  bool Read(CByteReader& in) override;
  void Write(CByteWriter& out) const override;

 protected:
  std::string Text() const override;
};

class CAssignLine : public CLineOf<CAssignLine, kAssignLine> {
 public:
  int Execute() override;
  bool Read(CByteReader& in) override;
  void Write(CByteWriter& out) const override;

  uint8_t width = kWidth32;
  uint8_t isSigned = 0;
  uint8_t destKind = kDestAddress;
  int32_t dest = 0;
  uint8_t op1Kind = LiteralHex;
  int32_t op1 = 0;
  uint8_t op = kOpAdd;
  uint8_t op2Kind = LiteralHex;
  int32_t op2 = 0;

 protected:
  std::string Text() const override;
};

class CLabelLine : public CLineOf<CLabelLine, kLabelLine> {
 public:
  int Execute() override;
  bool Read(CByteReader& in) override;
  void Write(CByteWriter& out) const override;

  std::string name;

 protected:
  std::string Text() const override;
};

class CJumpLine : public CLineOf<CJumpLine, kJumpLine> {
 public:
  int Execute() override;
  bool Read(CByteReader& in) override;
  void Write(CByteWriter& out) const override;

  std::string label;
  int32_t target = 0;
  uint8_t isCall = 0;

 protected:
  std::string Text() const override;
};

class CSaveLine : public CLineOf<CSaveLine, kSaveLine> {
 public:
  int Execute() override;
  bool Read(CByteReader& in) override;
  void Write(CByteWriter& out) const override;

  uint8_t addrInVar = 0;
  int32_t addr = 0;
  uint8_t sizeInVar = 0;
  int32_t size = 0;
  std::string fileName;

 protected:
  std::string Text() const override;
};

class CLoadLine : public CLineOf<CLoadLine, kLoadLine> {
 public:
  int Execute() override;
  bool Read(CByteReader& in) override;
  void Write(CByteWriter& out) const override;

  uint8_t addrInVar = 0;
  int32_t addr = 0;
  std::string fileName;

 protected:
  std::string Text() const override;
};

class CKeyCheckLine : public CLineOf<CKeyCheckLine, kKeyCheckLine> {
 public:
  int Execute() override;
  bool Read(CByteReader& in) override;
  void Write(CByteWriter& out) const override;

  int32_t var = 0;
  int32_t key = 0;
  uint8_t shift = 0;
  uint8_t ctrl = 0;
  uint8_t alt = 0;

 protected:
  std::string Text() const override;
};

class CMessageLine : public CLineOf<CMessageLine, kMessageLine> {
 public:
  int Execute() override;
  bool Read(CByteReader& in) override;
  void Write(CByteWriter& out) const override;

  std::string text;

 protected:
  std::string Text() const override;
};

class CReturnLine : public CLineOf<CReturnLine, kReturnLine> {
 public:
  int Execute() override;
  bool Read(CByteReader& in) override;
  void Write(CByteWriter& out) const override;

 protected:
  std::string Text() const override;
};

// The compiled form lives in `tokens`; its length is the token count.
class CFormulaLine : public CLineOf<CFormulaLine, kFormulaLine> {
 public:
  int Execute() override;
  bool Read(CByteReader& in) override;
  void Write(CByteWriter& out) const override;

  std::string source;
  std::vector<FormulaToken> tokens;
  uint8_t width = kWidth32;
  uint8_t isSigned = 0;

 protected:
  std::string Text() const override;
};

class CConditionLine : public CLineOf<CConditionLine, kConditionLine> {
 public:
  int Execute() override;
  bool Read(CByteReader& in) override;
  void Write(CByteWriter& out) const override;

  uint8_t width = kWidth32;
  uint8_t isSigned = 0;
  uint8_t op1Kind = LiteralHex;
  int32_t op1 = 0;
  uint8_t op2Kind = LiteralHex;
  int32_t op2 = 0;
  uint8_t compare = kCmpEq;

 protected:
  std::string Text() const override;
};
