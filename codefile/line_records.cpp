// SPDX-License-Identifier: GPL-3.0-or-later
// Each line's record in a code file: the kind byte, the kind's fields in a
// fixed order, then the indent byte. Reads stop at the first short field; the
// reader's sticky failure makes the record's result the reader's state.
#include "codefile/byte_stream.h"
#include "codefile/code_file.h"
#include "engine/code_line.h"

namespace {

void WriteByteThenInt32(CByteWriter& out, uint8_t byte, int32_t value) {
  out.WriteU8(byte);
  out.WriteI32(value);
}

// No result is returned; a short read is seen later through the reader's sticky failure.
void ReadByteThenInt32(CByteReader& in, uint8_t& byte, int32_t& value) {
  in.ReadU8(byte);
  in.ReadI32(value);
}

void WriteToken(CByteWriter& out, const FormulaToken& token) {
  WriteByteThenInt32(out, token.kind, token.value);
}

// Reads count tokens, refusing a count over the limit or beyond the data
// before anything is allocated.
void ReadTokens(CByteReader& in, int32_t count, std::vector<FormulaToken>& tokens) {
  // One kind byte and one int32 value per token, matching WriteToken.
  constexpr size_t kTokenBytes = 5;
  if (count < 0 || static_cast<size_t>(count) > kMaxTokenCount ||
      static_cast<size_t>(count) > in.Remaining() / kTokenBytes) {
    in.Fail();
    return;
  }
  // The count has already been bounded by the remaining bytes, so this allocation cannot exceed
  // what the data could hold.
  tokens.assign(static_cast<size_t>(count), FormulaToken{});
  for (FormulaToken& token : tokens) ReadByteThenInt32(in, token.kind, token.value);
}

}  // namespace

// The kind byte was consumed by ReadLineRecord, so only the indent remains; the result of this
// last read reflects every earlier failure.
bool CEndLine::Read(CByteReader& in) {
  return in.ReadU8(indent);
}

// Every Write puts the kind byte first, then the same fields in the same order its Read takes
// them; changing one without the other breaks every file.
void CEndLine::Write(CByteWriter& out) const {
  out.WriteU8(kind);
  out.WriteU8(indent);
}

// Field reads ignore their results; the final indent read fails if any earlier field did, so its
// result is the record's result.
bool CAssignLine::Read(CByteReader& in) {
  in.ReadU8(width);
  in.ReadU8(isSigned);
  ReadByteThenInt32(in, destKind, dest);
  ReadByteThenInt32(in, op1Kind, op1);
  in.ReadU8(op);
  ReadByteThenInt32(in, op2Kind, op2);
  return in.ReadU8(indent);
}

void CAssignLine::Write(CByteWriter& out) const {
  out.WriteU8(kind);
  out.WriteU8(width);
  out.WriteU8(isSigned);
  WriteByteThenInt32(out, destKind, dest);
  WriteByteThenInt32(out, op1Kind, op1);
  out.WriteU8(op);
  WriteByteThenInt32(out, op2Kind, op2);
  out.WriteU8(indent);
}

// A name over kMaxNameBytes fails the reader, so the indent read also fails and the line is
// refused.
bool CLabelLine::Read(CByteReader& in) {
  in.ReadString(name, kMaxNameBytes);
  return in.ReadU8(indent);
}

void CLabelLine::Write(CByteWriter& out) const {
  out.WriteU8(kind);
  out.WriteString(name, kMaxNameBytes);
  out.WriteU8(indent);
}

// The target row is stored as written, alongside the label that BindJumps uses to recompute it.
bool CJumpLine::Read(CByteReader& in) {
  in.ReadString(label, kMaxNameBytes);
  in.ReadI32(target);
  in.ReadU8(isCall);
  return in.ReadU8(indent);
}

void CJumpLine::Write(CByteWriter& out) const {
  out.WriteU8(kind);
  out.WriteString(label, kMaxNameBytes);
  out.WriteI32(target);
  out.WriteU8(isCall);
  out.WriteU8(indent);
}

// Both address and size carry a preceding byte, read and written in the same order by
// WriteByteThenInt32.
bool CSaveLine::Read(CByteReader& in) {
  ReadByteThenInt32(in, addrInVar, addr);
  ReadByteThenInt32(in, sizeInVar, size);
  in.ReadString(fileName, kMaxTextBytes);
  return in.ReadU8(indent);
}

void CSaveLine::Write(CByteWriter& out) const {
  out.WriteU8(kind);
  WriteByteThenInt32(out, addrInVar, addr);
  WriteByteThenInt32(out, sizeInVar, size);
  out.WriteString(fileName, kMaxTextBytes);
  out.WriteU8(indent);
}

bool CLoadLine::Read(CByteReader& in) {
  ReadByteThenInt32(in, addrInVar, addr);
  in.ReadString(fileName, kMaxTextBytes);
  return in.ReadU8(indent);
}

void CLoadLine::Write(CByteWriter& out) const {
  out.WriteU8(kind);
  WriteByteThenInt32(out, addrInVar, addr);
  out.WriteString(fileName, kMaxTextBytes);
  out.WriteU8(indent);
}

// The var, key and modifier flags are read without checks; any value round-trips unchanged.
bool CKeyCheckLine::Read(CByteReader& in) {
  in.ReadI32(var);
  in.ReadI32(key);
  in.ReadU8(shift);
  in.ReadU8(ctrl);
  in.ReadU8(alt);
  return in.ReadU8(indent);
}

void CKeyCheckLine::Write(CByteWriter& out) const {
  out.WriteU8(kind);
  out.WriteI32(var);
  out.WriteI32(key);
  out.WriteU8(shift);
  out.WriteU8(ctrl);
  out.WriteU8(alt);
  out.WriteU8(indent);
}

// The text is limited by kMaxTextBytes in both directions, so a save of a longer message fails
// rather than being cut.
bool CMessageLine::Read(CByteReader& in) {
  in.ReadString(text, kMaxTextBytes);
  return in.ReadU8(indent);
}

void CMessageLine::Write(CByteWriter& out) const {
  out.WriteU8(kind);
  out.WriteString(text, kMaxTextBytes);
  out.WriteU8(indent);
}

// Same record as an end line: kind, then indent.
bool CReturnLine::Read(CByteReader& in) {
  return in.ReadU8(indent);
}

void CReturnLine::Write(CByteWriter& out) const {
  out.WriteU8(kind);
  out.WriteU8(indent);
}

bool CFormulaLine::Read(CByteReader& in) {
  in.ReadU8(width);
  in.ReadU8(isSigned);
  in.ReadString(source, kMaxSourceBytes);
  int32_t tokenCount = 0;
  in.ReadI32(tokenCount);
  // Skipped once the reader has failed, so tokens keep their previous contents instead of being
  // reassigned from a count that was never read.
  if (in.Ok()) ReadTokens(in, tokenCount, tokens);
  return in.ReadU8(indent);
}

void CFormulaLine::Write(CByteWriter& out) const {
  out.WriteU8(kind);
  out.WriteU8(width);
  out.WriteU8(isSigned);
  out.WriteString(source, kMaxSourceBytes);
  // Fails before the count is cast to int32, like the line count in WriteCodeRecord.
  if (tokens.size() > kMaxTokenCount) out.Fail();
  out.WriteI32(static_cast<int32_t>(tokens.size()));
  for (const FormulaToken& token : tokens) WriteToken(out, token);
  out.WriteU8(indent);
}

// Two operands with their kind bytes, then the comparison byte, mirroring CConditionLine::Write.
bool CConditionLine::Read(CByteReader& in) {
  in.ReadU8(width);
  in.ReadU8(isSigned);
  ReadByteThenInt32(in, op1Kind, op1);
  ReadByteThenInt32(in, op2Kind, op2);
  in.ReadU8(compare);
  return in.ReadU8(indent);
}

void CConditionLine::Write(CByteWriter& out) const {
  out.WriteU8(kind);
  out.WriteU8(width);
  out.WriteU8(isSigned);
  WriteByteThenInt32(out, op1Kind, op1);
  WriteByteThenInt32(out, op2Kind, op2);
  out.WriteU8(compare);
  out.WriteU8(indent);
}
