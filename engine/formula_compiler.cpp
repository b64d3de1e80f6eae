// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/formula_compiler.h"

#include <algorithm>
#include <array>

#include "platform/number_text.h"
#include "platform/text_codec.h"

namespace {

// Runs of number or word characters stop after 32 bytes, so a longer run becomes several tokens.
// AddWord refuses names over 31 bytes.
constexpr size_t kMaxTokenLength = 32;
constexpr size_t kMaxWordNameBytes = 31;

// Each operator has two priorities: left while it waits on the operator
// stack, right when it arrives. An operator on the stack goes to the output
// while its left priority is above the arriving one's right priority; equal
// priorities pair brackets.
struct OperatorPriority {
  std::string_view text;
  int left;
  int right;
};

// A binary operator with left above right groups to the left. For "+" (61/60), a waiting "+"
// leaves before an arriving one. "=" (5/6) stays under another "=" and groups to the right; "!"
// and "~" (70/71) do the same. "(" and "[" arrive at 75 and so are pushed over anything, then wait
// at 3. Only an arriving right priority of 3 meets them as a tie.
constexpr std::array<OperatorPriority, 35> kOperators = {{
    {"(", 3, 75},   {"[", 3, 75},   {")", 75, 3},   {"]", 75, 3},  {"!", 70, 71}, {"~", 70, 71},
    {"++", 71, 70}, {"--", 71, 70}, {"*", 66, 65},  {"/", 66, 65}, {"%", 66, 65}, {"+", 61, 60},
    {"-", 61, 60},  {"<<", 56, 55}, {">>", 56, 55}, {"<", 51, 50}, {">", 51, 50}, {"<=", 51, 50},
    {">=", 51, 50}, {"==", 46, 45}, {"!=", 46, 45}, {"&", 41, 40}, {"^", 36, 35}, {"|", 31, 30},
    {"&&", 26, 25}, {"||", 21, 20}, {"^=", 11, 10}, {"+=", 6, 5},  {"-=", 6, 5},  {"*=", 6, 5},
    {"/=", 6, 5},   {"%=", 6, 5},   {"&=", 6, 5},   {"|=", 6, 5},  {"=", 5, 6},
}};

// A linear scan that compares the code of each table text. Codes not in the table, such as the
// floor marker, give nullptr.
const OperatorPriority* FindOperator(int32_t code) {
  auto found = std::find_if(kOperators.begin(), kOperators.end(),
                            [code](const auto& entry) { return OperatorCode(entry.text) == code; });
  return found == kOperators.end() ? nullptr : &*found;
}

// The floor marker is never moved: every arriving operator's right priority is above 0.
int LeftPriority(int32_t code) {
  // The 0 for unknown codes matters for the floor marker that Compile places at the bottom of the
  // stack.
  const OperatorPriority* entry = FindOperator(code);
  return entry ? entry->left : 0;
}

int RightPriority(int32_t code) {
  // Called only for tokens that Classify accepted after FindOperator found them, so the entry
  // exists.
  return FindOperator(code)->right;
}

bool IsOperatorToken(const FormulaToken& token, std::string_view text) {
  return token.kind == TK_OPERATOR && token.value == OperatorCode(text);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsLetterOrDigit(char c) {
  return IsLetter(c) || IsDigit(c);
}
bool IsZeroNumberChar(char c) {
  // After a leading '0', hex digits and 'x' continue the run, so "0x1F" is one token. "0ab" is
  // also one token, which ClassifyNumber then rejects because it is neither hex-prefixed nor all
  // digits.
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x';
}

// Operator characters: class A may be followed by "=", class B by itself or
// "=", class C ("=") by itself.
bool IsClassA(char c) {
  // Class A makes pairs such as "*=" and "!=". Class B makes "&&", "&=", "<<" and "<=". Class C
  // makes only "==".
  return std::string_view("!%*/^").find(c) != std::string_view::npos;
}
bool IsClassB(char c) {
  return std::string_view("&+-<>|").find(c) != std::string_view::npos;
}
bool IsClassC(char c) {
  return c == '=';
}

template <typename Predicate>
size_t RunLength(std::string_view rest, Predicate continues) {
  // Starts at 1 because the first character already qualifies. Stops at the end of rest, at the
  // length cap, or at the first character that fails the test.
  size_t length = 1;
  while (length < rest.size() && length < kMaxTokenLength && continues(rest[length])) ++length;
  return length;
}

size_t OperatorLength(std::string_view rest) {
  // A single remaining character is a one-byte operator.
  if (rest.size() < 2) return 1;
  char first = rest[0];
  char second = rest[1];
  // Pairing is greedy on the first two characters, so "<<=" splits into "<<" and "=". The table
  // holds no three-character operator.
  if ((IsClassB(first) || IsClassC(first)) && second == first) return 2;
  if ((IsClassA(first) || IsClassB(first)) && second == '=') return 2;
  return 1;
}

// Length of the token at the start of rest (never empty). Anything that is
// no number, word or operator character is a token of one byte.
size_t TokenLength(std::string_view rest) {
  char first = rest[0];
  if (first == '"') {
    // A quoted text runs to the next quote, both quotes included. Without a closing quote it takes
    // the rest of the line, which Classify rejects because it does not end in '"'.
    const size_t close = rest.find('"', 1);
    return close == std::string_view::npos ? rest.size() : close + 1;
  }
  if (first == '0') return RunLength(rest, IsZeroNumberChar);
  if (IsDigit(first)) return RunLength(rest, IsDigit);
  if (IsLetter(first)) return RunLength(rest, IsLetterOrDigit);
  return OperatorLength(rest);
}

// Every space is removed before tokenizing, including spaces inside quoted texts and between
// words, so "a b" reads as the word "ab". Other whitespace is kept.
std::string WithoutSpaces(const std::string& text) {
  std::string result = text;
  std::erase(result, ' ');
  return result;
}

// A run of decimal digits as a 32-bit value, modulo 2^32.
int32_t DecimalDigitsValue(std::string_view digits) {
  // Overflow wraps: "4294967297" gives 1.
  uint32_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<uint32_t>(c - '0');
  return static_cast<int32_t>(value);
}

bool ClassifyNumber(std::string_view text, FormulaToken& token) {
  // Only the "0x" prefix means hexadecimal. "012" is all digits and reads as decimal 12.
  if (text.starts_with("0x")) {
    token = {TK_NUMBER, static_cast<int32_t>(ParseHexText(text))};
    return true;
  }
  if (!std::all_of(text.begin(), text.end(), IsDigit)) return false;
  token = {TK_NUMBER, DecimalDigitsValue(text)};
  return true;
}

bool IsFoldableOperator(int32_t code) {
  // Only these binary operators fold between two constants. Comparisons and assignments stay in
  // the token list.
  static constexpr std::array<std::string_view, 12> kFoldable = {"+", "-", "*",  "/",  "%",  "&",
                                                                 "|", "^", "<<", ">>", "&&", "||"};
  return std::any_of(kFoldable.begin(), kFoldable.end(),
                     [code](std::string_view text) { return OperatorCode(text) == code; });
}

using Tokens = std::vector<FormulaToken>;

void Replace(Tokens& tokens, size_t at, size_t count, FormulaToken replacement) {
  // The first of count tokens becomes the replacement and the rest are erased. For example, at 2
  // with count 3, [a b c d e f] becomes [a b R f].
  tokens[at] = replacement;
  tokens.erase(tokens.begin() + at + 1, tokens.begin() + at + count);
}

// val c [] -> variable c; mem c [] -> memory at c; mem (variable v) [] ->
// memory at variables[v]; mem val c [] [] -> memory at variables[c].
bool FoldIndex(Tokens& tokens, size_t i) {
  // Needs i + 2 < size, which Fold's loop keeps. The five-token form checks i + 4 itself.
  const size_t size = tokens.size();
  auto kindAt = [&](size_t at) { return tokens[at].kind; };
  auto indexAt = [&](size_t at) { return IsOperatorToken(tokens[at], "[]"); };
  // The value after the word is read before Replace overwrites those tokens.
  const int32_t next = tokens[i + 1].value;
  // "val[3]" compiles to val 3 [], because the index operator is emitted when "]" closes. That
  // makes three tokens.
  if (kindAt(i) == TK_VAL && kindAt(i + 1) == TK_NUMBER && indexAt(i + 2)) {
    Replace(tokens, i, 3, {TK_VARIABLE, next});
    return true;
  }
  if (kindAt(i) != TK_MEM) return false;
  if (kindAt(i + 1) == TK_NUMBER && indexAt(i + 2)) {
    Replace(tokens, i, 3, {TK_MEM, next});
    return true;
  }
  if (kindAt(i + 1) == TK_VARIABLE && indexAt(i + 2)) {
    Replace(tokens, i, 3, {TK_MEM_VAR, next});
    return true;
  }
  // "mem[val[c]]" compiles to mem val c [] []. This form folds it whole at the mem position, which
  // the scan reaches before the inner val.
  if (i + 4 < size && kindAt(i + 1) == TK_VAL && kindAt(i + 2) == TK_NUMBER && indexAt(i + 3) &&
      indexAt(i + 4)) {
    Replace(tokens, i, 5, {TK_MEM_VAR, tokens[i + 2].value});
    return true;
  }
  return false;
}

// number ! / number ~ -> number; number number op -> number.
bool FoldConstant(Tokens& tokens, size_t i) {
  // ApplyNegation yields a value only for the operators it handles. Any other operator, or a
  // number in the next slot, goes on to the two-constant form.
  if (tokens[i].kind != TK_NUMBER) return false;
  const auto a = static_cast<uint32_t>(tokens[i].value);
  const std::optional<uint32_t> negated =
      tokens[i + 1].kind == TK_OPERATOR ? ApplyNegation(tokens[i + 1].value, a) : std::nullopt;
  if (negated) {
    Replace(tokens, i, 2, {TK_NUMBER, static_cast<int32_t>(*negated)});
    return true;
  }
  // In range because the caller keeps i + 2 < size.
  const FormulaToken& op = tokens[i + 2];
  if (tokens[i + 1].kind != TK_NUMBER || op.kind != TK_OPERATOR || !IsFoldableOperator(op.value))
    return false;
  const auto b = static_cast<uint32_t>(tokens[i + 1].value);
  // The first number is the left operand and the second the right, as in postfix order, so "10 4
  // -" becomes one number token.
  const uint32_t result = *ApplyValueOperator(op.value, a, b);
  Replace(tokens, i, 3, {TK_NUMBER, static_cast<int32_t>(result)});
  return true;
}

}  // namespace

void AddTypedArithmeticWords(CFormulaCompiler& compiler) {
  // All four words carry value 0. The number they use comes from the index that follows them.
  compiler.AddWord(TK_VAL, 0, "val");
  compiler.AddWord(TK_MEM, 0, "mem");
  compiler.AddWord(TK_PTR, 0, "ptr");
  compiler.AddWord(TK_MOD, 0, "mod");
}

bool CFormulaCompiler::AddWord(int32_t kind, int32_t value, const std::string& name) {
  // Over-long names are refused with false. Duplicates are accepted, but Classify always finds the
  // first match.
  if (name.size() > kMaxWordNameBytes) return false;
  words_.push_back({kind, value, name});
  return true;
}

bool CFormulaCompiler::Compile(CFormulaLine& line) {
  // Per-line state is reset here, leaving the floor marker alone on the operator stack, so one
  // compiler can compile many lines.
  output_.clear();
  texts_ = 0;
  operators_.assign(1, FormulaToken{TK_OPERATOR, kFloorMarker});
  const std::string text = WithoutSpaces(line.source);
  // Each pass takes one token. TokenLength is at least 1 on non-empty input, so pos always
  // advances.
  for (size_t pos = 0; pos < text.size();) {
    const std::string_view rest = std::string_view(text).substr(pos);
    const std::string_view piece = rest.substr(0, TokenLength(rest));
    pos += piece.size();
    FormulaToken token;
    // The first piece that cannot be classified stops compiling, and its text goes into the
    // message. line.tokens keeps its previous value.
    if (!Classify(piece, token)) {
      errorText = Cp932("不明な単語\n") + std::string(piece);
      return false;
    }
    // "," ends a statement without a marker; ";" also emits kStatementEnd.
    if (token.kind == TK_SEPARATOR) {
      EndStatement(token.value == ';');
    } else if (token.kind != TK_OPERATOR) {
      output_.push_back(token);
    } else if (!ArriveOperator(token)) {
      errorText = Cp932("括弧が対応していません");
      return false;
    }
  }
  // Everything left, including an unclosed "(" or "[", goes to the output.
  MoveOperatorsToOutput(false);
  // Compile only orders the tokens; operand counts and brackets are left to Check.
  line.tokens = output_;
  return true;
}

bool CFormulaCompiler::Classify(std::string_view text, FormulaToken& token) {
  // A digit run stops at a letter, so "12ab" arrives as "12" and then "ab".
  if (IsDigit(text[0])) return ClassifyNumber(text, token);
  if (text[0] == '"') {
    if (text.size() < 2 || text.back() != '"') return false;
    // Texts are numbered from 0 in their order in the line. The token holds that index, not the
    // text.
    token = {TK_TEXT, texts_++};
    return true;
  }
  if (text == "," || text == ";") {
    // The value is the separator character itself, ',' or ';'.
    token = {TK_SEPARATOR, static_cast<int32_t>(text[0])};
    return true;
  }
  // Operators are tried before words, so a word name can never shadow an operator.
  if (text.size() <= 2 && FindOperator(OperatorCode(text))) {
    token = {TK_OPERATOR, OperatorCode(text)};
    return true;
  }
  auto word = std::find_if(words_.begin(), words_.end(),
                           [text](const Word& entry) { return entry.name == text; });
  if (word == words_.end()) return false;
  token = {static_cast<uint8_t>(word->kind), word->value};
  return true;
}

bool CFormulaCompiler::ArriveOperator(const FormulaToken& arriving) {
  // For "a - b - c", the arriving second "-" (right 60) sends the waiting one (left 61) out,
  // giving a b - c -. For "a = b = c", the waiting "=" (left 5) stays under the arriving one
  // (right 6), giving a b c = =.
  const int right = RightPriority(arriving.value);
  while (LeftPriority(operators_.back().value) > right) {
    output_.push_back(operators_.back());
    operators_.pop_back();
  }
  // Strictly lower pushes; an equal priority goes to CloseBracket.
  if (LeftPriority(operators_.back().value) < right) {
    operators_.push_back(arriving);
    return true;
  }
  return CloseBracket(arriving);
}

// Equal priorities: only ")" on "(" and "]" on "[" are a pair; any other tie
// (a wrong bracket, "=" against a compound assignment, "!" against "++")
// is refused.
bool CFormulaCompiler::CloseBracket(const FormulaToken& arriving) {
  // Here the top is whatever remained after Arrive sent the higher-priority operators out.
  const FormulaToken& open = operators_.back();
  if (IsOperatorToken(arriving, ")") && IsOperatorToken(open, "(")) {
    operators_.pop_back();
    return true;
  }
  if (IsOperatorToken(arriving, "]") && IsOperatorToken(open, "[")) {
    operators_.pop_back();
    // Brackets emit nothing, except that "[...]" leaves the index operator in the output.
    output_.push_back({TK_OPERATOR, kIndexOperator});
    return true;
  }
  return false;
}

// A "(" survives a separator, so a statement cannot close a parenthesis
// that an earlier one opened; Check then finds it left open.
void CFormulaCompiler::EndStatement(bool withStatementEnd) {
  // The flush stops at an open "(" so that parenthesis stays on the stack.
  MoveOperatorsToOutput(true);
  if (withStatementEnd) output_.push_back({TK_OPERATOR, kStatementEnd});
}

void CFormulaCompiler::MoveOperatorsToOutput(bool stopAtOpenParenthesis) {
  // The floor marker stops the loop, so the stack never empties.
  while (operators_.back().value != kFloorMarker &&
         !(stopAtOpenParenthesis && IsOperatorToken(operators_.back(), "("))) {
    output_.push_back(operators_.back());
    operators_.pop_back();
  }
}

bool CFormulaCompiler::Check(const std::vector<FormulaToken>& tokens) {
  // Matched brackets never reach the output, so any "(" or "[" here was left unmatched.
  const bool bracketLeft = std::any_of(tokens.begin(), tokens.end(), [](const FormulaToken& t) {
    return IsOperatorToken(t, "(") || IsOperatorToken(t, "[");
  });
  if (bracketLeft) {
    errorText = Cp932("括弧が対応していません");
    return false;
  }
  // A stack-depth count: an operand adds 1, a binary operator takes two and gives one, and a unary
  // operator leaves the count unchanged. kStatementEnd resets the count to 0. For "x=1", the count
  // ends at 1 and the line is refused; "x=1;" ends at 0.
  int64_t operands = 0;
  for (const FormulaToken& token : tokens) {
    if (token.kind != TK_OPERATOR) {
      ++operands;
    } else if (token.value == kStatementEnd) {
      operands = 0;
    } else if (operands < (IsUnaryOperator(token.value) ? 1 : 2)) {
      errorText = Cp932("余計な演算子があります。");
      return false;
    } else if (!IsUnaryOperator(token.value)) {
      --operands;
    }
  }
  if (operands != 0) {
    errorText = Cp932("式がおかしいです。");
    return false;
  }
  return CheckAddresses(tokens);
}

namespace {

// What an operand is, as far as addresses are concerned.
enum class Operand { kNumber, kAddress, kText, kVal, kMem, kPtr, kMod };

// Every other token kind, including variables and folded memory tokens, counts as a plain number.
// kAddress comes only from Indexed and Combined.
Operand OperandOf(const FormulaToken& token) {
  switch (token.kind) {
    case TK_VAL:
      return Operand::kVal;
    case TK_MEM:
      return Operand::kMem;
    case TK_PTR:
      return Operand::kPtr;
    case TK_MOD:
      return Operand::kMod;
    case TK_TEXT:
      return Operand::kText;
    default:
      return Operand::kNumber;
  }
}

bool IsAddressLike(Operand operand) {
  return operand == Operand::kAddress || operand == Operand::kText;
}

// The operand an index makes; nullopt when the index is refused.
std::optional<Operand> Indexed(Operand word, Operand index) {
  // ptr[n] gives an address, mem[address] gives a number, mod["x"] gives an address and val[n]
  // gives a number.
  const bool place = index == Operand::kNumber || index == Operand::kAddress;
  if (word == Operand::kMem && place) return Operand::kNumber;
  if (word == Operand::kPtr && place) return Operand::kAddress;
  if (word == Operand::kMod && index == Operand::kText) return Operand::kAddress;
  if (word == Operand::kVal && index == Operand::kNumber) return Operand::kNumber;
  // Any other use of ptr, mod, an address or a text as the word or the index is refused.
  if (IsAddressLike(word) || IsAddressLike(index) || word == Operand::kPtr ||
      word == Operand::kMod) {
    return std::nullopt;
  }
  return Operand::kNumber;  // anything else fails as it always did, when it runs
}

// An address plus or minus a number is an address; an address takes no
// other arithmetic.
std::optional<Operand> Combined(int32_t op, Operand left, Operand right) {
  // ptr[a]+4 and 4+ptr[a] are addresses. ptr[a]-4 is an address, but 4-ptr[a], ptr[a]*2 and the
  // sum of two addresses are refused.
  if (!IsAddressLike(left) && !IsAddressLike(right)) return Operand::kNumber;
  if (op == OperatorCode("+") && ((left == Operand::kAddress && right == Operand::kNumber) ||
                                  (left == Operand::kNumber && right == Operand::kAddress))) {
    return Operand::kAddress;
  }
  if (op == OperatorCode("-") && left == Operand::kAddress && right == Operand::kNumber) {
    return Operand::kAddress;
  }
  return std::nullopt;
}

}  // namespace

// Only lines with ptr[], mod[] or a quoted text are looked at: every other
// line runs exactly as it always did.
bool CFormulaCompiler::CheckAddresses(const std::vector<FormulaToken>& tokens) {
  const bool usesAddresses = std::any_of(tokens.begin(), tokens.end(), [](const FormulaToken& t) {
    return t.kind == TK_PTR || t.kind == TK_MOD || t.kind == TK_TEXT;
  });
  // Lines without these tokens skip the walk.
  if (!usesAddresses) return true;
  std::vector<Operand> stack;
  for (const FormulaToken& token : tokens) {
    std::optional<Operand> result;
    if (token.kind != TK_OPERATOR) {
      stack.push_back(OperandOf(token));
      continue;
    }
    if (token.value == kStatementEnd) {
      // Each statement is checked on its own.
      stack.clear();
      continue;
    }
    if (IsUnaryOperator(token.value)) {
      // A unary operator on an address or text leaves result empty, which refuses the line.
      if (!IsAddressLike(stack.back())) result = Operand::kNumber;
      stack.pop_back();
    } else {
      const Operand right = stack.back();
      stack.pop_back();
      const Operand left = stack.back();
      stack.pop_back();
      // For the index operator, the word comes first in postfix order: "ptr n []" gives ptr as
      // left and n as right.
      result =
          token.value == kIndexOperator ? Indexed(left, right) : Combined(token.value, left, right);
    }
    if (!result) {
      errorText = Cp932(
          "アドレス(ptr[]、mod[])は、数を足し引きしてmem[]かptr[]に入れることしかできません。");
      return false;
    }
    stack.push_back(*result);
  }
  return true;
}

// Tokens are never reordered, only merged, so every fold shortens the list.
void CFormulaCompiler::Fold(CFormulaLine& line) {
  Tokens& tokens = line.tokens;
  size_t i = 0;
  while (i + 2 < tokens.size()) {
    if (FoldIndex(tokens, i)) {
      // Index folds produce no number token, so no constant fold can start from the merged token.
      // The scan moves on.
      ++i;
    } else if (FoldConstant(tokens, i)) {
      // Restarts at 0 because a new number can complete a fold with earlier tokens. In "1 2 3 +
      // +", "2 3 +" folds to one number, leaving "1 n +", which only the restart folds.
      i = 0;
    } else {
      ++i;
    }
  }
  // Folding only erases tokens, so the spare capacity is returned.
  tokens.shrink_to_fit();
}
