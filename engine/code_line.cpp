// SPDX-License-Identifier: GPL-3.0-or-later
// The line factory and the display texts the code edit dialog lists.
#include "engine/code_line.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "platform/text_codec.h"
#include "process/process_services.h"

namespace {

// The fixed pieces of the display texts, converted to CP932 once.
struct DisplayTexts {
  // Each piece is converted once, when Texts is first called. The results are CP932 bytes, so they
  // join directly with the CP932 fields of the lines.
  std::string end = Cp932("コード終了");
  std::string labelMark = Cp932("■");
  std::string jump = Cp932(" にジャンプ");
  std::string call = Cp932(" をコール");
  std::string save = Cp932("セーブ:");
  std::string load = Cp932("ロード:");
  std::string addressInVariable = Cp932("ｱﾄﾞﾚｽ変数");
  std::string addressLiteral = Cp932("ｱﾄﾞﾚｽ#");
  std::string sizeInVariable = Cp932("ｻｲｽﾞ変数");
  std::string sizeLiteral = Cp932("ｻｲｽﾞ");
  std::string keyCheck = Cp932("ｷｰﾁｪｯｸ,変数");
  std::string message = Cp932("ﾒｯｾｰｼﾞ:");
  std::string ret = Cp932("リターン");
  std::string condition = Cp932("条件:");
  std::string conditionEnd = Cp932(" の時、");
  std::string address = Cp932("アドレス");
  std::string variable = Cp932("変数");
  std::string variableAddress = Cp932("変数アドレス");
  std::string left = Cp932("←");
  std::string up = Cp932("↑");
  std::string right = Cp932("→");
  std::string down = Cp932("↓");
};

const DisplayTexts& Texts() {
  // A function-local static, built on first use and shared by every later call.
  static const DisplayTexts texts;
  return texts;
}

// Kinds, operators and comparisons that no line dialog makes (they can only
// come from a file) are marked with this.
constexpr const char* kUnknownMark = "?";

// prefix followed by value in upper-case hexadecimal or in decimal.
std::string Hex(std::string_view prefix, int32_t value) {
  char buffer[16];
  // The cast to unsigned prints negatives as 32-bit two's complement, so -1 shows as "FFFFFFFF".
  // Eight digits plus the terminator fit in 16 bytes.
  std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(value));
  return std::string(prefix).append(buffer);
}

std::string Dec(std::string_view prefix, int32_t value) {
  return std::string(prefix).append(std::to_string(value));
}

std::string OperandText(uint8_t kind, int32_t value) {
  const DisplayTexts& t = Texts();
  switch (kind) {
    case LiteralHex:
      return Hex("0x", value);
    case LiteralDec:
      // Only LiteralDec shows a bare number. The other kinds prefix their word: Address 0x1234
      // shows the address word followed by "1234", and Variable 5 shows the variable word followed
      // by "5".
      return Dec("", value);
    case Address:
      return Hex(t.address, value);
    case Variable:
      return Dec(t.variable, value);
    case VariableAddress:
      return Dec(t.variableAddress, value);
    default:
      // A kind outside the enum shows as "?" plus the value in decimal.
      return Dec(kUnknownMark, value);
  }
}

std::string DestinationText(uint8_t destKind, int32_t dest) {
  const DisplayTexts& t = Texts();
  switch (destKind) {
    case kDestAddress:
      return Hex(t.address, dest);
    case kDestVariable:
      return Dec(t.variable, dest);
    case kDestVariableAddress:
      return Dec(t.variableAddress, dest);
    default:
      return Dec(kUnknownMark, dest);
  }
}

const char* OperatorText(uint8_t op) {
  static constexpr const char* kOperators[] = {" + ", " - ", " * ",  " / ", " % ",
                                               " & ", " | ", " << ", " >> "};
  // Indexed by the AssignOp value, whose order kOpAdd to kOpShr this array follows. Larger values
  // show " ? ".
  return op < std::size(kOperators) ? kOperators[op] : " ? ";
}

const char* ComparisonText(uint8_t compare) {
  // Follows CompareOp order, kCmpEq to kCmpLt. Out-of-range values show " ? ".
  static constexpr const char* kComparisons[] = {" == ", " != ", " >= ", " <= ", " > ", " < "};
  return compare < std::size(kComparisons) ? kComparisons[compare] : " ? ";
}

// "x = y + 0" and "x = y - 0" with a literal zero show as "x = y".
bool IsPlainCopy(const CAssignLine& line) {
  // Only a literal zero counts. A second operand that is a variable or address still shows its
  // operator even when it holds zero.
  return (line.op == kOpAdd || line.op == kOpSub) &&
         (line.op2Kind == LiteralHex || line.op2Kind == LiteralDec) && line.op2 == 0;
}

std::string AddressText(uint8_t addrInVar, int32_t addr) {
  const DisplayTexts& t = Texts();
  // An address held in a variable shows the variable number in decimal; a literal address shows in
  // hexadecimal.
  return addrInVar ? Dec(t.addressInVariable, addr) : Hex(t.addressLiteral, addr);
}

std::string KeyName(int32_t key) {
  const DisplayTexts& t = Texts();
  // Keys from vk::kA to vk::kZ show as the single character whose code is the key value. The four
  // arrow keys show arrows, and every other key gives an empty name.
  if (key >= vk::kA && key <= vk::kZ) return std::string(1, static_cast<char>(key));
  switch (key) {
    case vk::kLeft:
      return t.left;
    case vk::kUp:
      return t.up;
    case vk::kRight:
      return t.right;
    case vk::kDown:
      return t.down;
    default:
      return {};
  }
}

}  // namespace

void CCodeLine::GetText(std::string& out) const {
  // Two spaces per indent level: indent 3 gives six spaces before the text.
  out.assign(2 * size_t{indent}, ' ');
  out += Text();
}

std::unique_ptr<CCodeLine> CreateLine(unsigned kind) {
  // Only the low byte selects the kind, so 0x101 makes an assign line. Values that match no case
  // make a CEndLine.
  switch (static_cast<uint8_t>(kind)) {
    case kAssignLine:
      return std::make_unique<CAssignLine>();
    case kLabelLine:
      return std::make_unique<CLabelLine>();
    case kJumpLine:
      return std::make_unique<CJumpLine>();
    case kSaveLine:
      return std::make_unique<CSaveLine>();
    case kLoadLine:
      return std::make_unique<CLoadLine>();
    case kKeyCheckLine:
      return std::make_unique<CKeyCheckLine>();
    case kMessageLine:
      return std::make_unique<CMessageLine>();
    case kReturnLine:
      return std::make_unique<CReturnLine>();
    case kFormulaLine:
      return std::make_unique<CFormulaLine>();
    case kConditionLine:
      return std::make_unique<CConditionLine>();
    default:
      return std::make_unique<CEndLine>();
  }
}

std::string CEndLine::Text() const {
  return Texts().end;
}

std::string CAssignLine::Text() const {
  std::string text = DestinationText(destKind, dest) + " = " + OperandText(op1Kind, op1);
  // Example: destination variable 2, first operand Address 0x10, kOpAdd, and a LiteralDec 0 shows
  // only the variable word and "2 = " followed by the address word and "10".
  if (!IsPlainCopy(*this)) text += OperatorText(op) + OperandText(op2Kind, op2);
  return text;
}

std::string CLabelLine::Text() const {
  return Texts().labelMark + name;
}

std::string CJumpLine::Text() const {
  // The label text comes first, then the call or jump suffix chosen by isCall.
  return label + (isCall ? Texts().call : Texts().jump);
}

std::string CSaveLine::Text() const {
  const DisplayTexts& t = Texts();
  const std::string sizeText = Dec(sizeInVar ? t.sizeInVariable : t.sizeLiteral, size);
  // Shows the address, the size in decimal with its literal-or-variable word, then the file name,
  // separated by commas.
  return std::string(t.save).append(AddressText(addrInVar, addr)) + "," + sizeText + "," + fileName;
}

std::string CLoadLine::Text() const {
  return std::string(Texts().load).append(AddressText(addrInVar, addr)) + "," + fileName;
}

std::string CKeyCheckLine::Text() const {
  // Modifiers always appear in the order Shift, Ctrl, Alt, before the key name.
  std::string text = Dec(Texts().keyCheck, var) + ",";
  if (shift) text += "Shift+";
  if (ctrl) text += "Ctrl+";
  if (alt) text += "Alt+";
  return text + KeyName(key);
}

std::string CMessageLine::Text() const {
  return Texts().message + text;
}

std::string CReturnLine::Text() const {
  return Texts().ret;
}

std::string CFormulaLine::Text() const {
  // A formula line shows the source the user typed, not its compiled tokens.
  return source;
}

std::string CConditionLine::Text() const {
  const DisplayTexts& t = Texts();
  // Both operands use the same texts as assignments, wrapped in the condition prefix and the
  // closing suffix.
  return t.condition + OperandText(op1Kind, op1) + ComparisonText(compare) +
         OperandText(op2Kind, op2) + t.conditionEnd;
}
