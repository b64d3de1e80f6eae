// SPDX-License-Identifier: GPL-3.0-or-later
// The line factory, cloning and the display texts of every line kind.
#include <gtest/gtest.h>

#include <functional>

#include "engine/code.h"
#include "platform/text_codec.h"
#include "tests/support/line_builders.h"

namespace {

using namespace lines;

// Returns GetText's bytes as they are, which are CP932 and not UTF-8.
std::string TextOf(const CCodeLine& line) {
  std::string text;
  line.GetText(text);
  return text;
}

// Each kind from 0 to 10 builds a line of that kind with indent 0. Only the low byte of the kind
// is used, so kAssignLine + 0x100 gives an assign line, and 11, 255 or all ones give an end line.
TEST(CreateLineTest, MakesTheClassOfEachKindAndAnEndLineForOthers) {
  for (unsigned kind = 0; kind <= 10; ++kind) {
    const auto line = CreateLine(kind);
    EXPECT_EQ(line->kind, kind);
    EXPECT_EQ(line->indent, 0);
  }
  EXPECT_EQ(CreateLine(kAssignLine + 0x100)->kind, kAssignLine);  // the low byte counts
  for (unsigned kind : {11u, 255u, 0xFFFFFFFFu}) EXPECT_EQ(CreateLine(kind)->kind, kEndLine);
  // The formula and condition kinds must build their own subclasses, not just carry the kind
  // number.
  EXPECT_NE(dynamic_cast<CFormulaLine*>(CreateLine(kFormulaLine).get()), nullptr);
  EXPECT_NE(dynamic_cast<CConditionLine*>(CreateLine(kConditionLine).get()), nullptr);
}

struct TextCase {
  const char* name;
  // A factory rather than a built line, so each check gets a fresh line.
  std::function<std::unique_ptr<CCodeLine>()> make;
  const char* expected;  // UTF-8
};

// Sets the indent on a finished line and passes ownership back.
std::unique_ptr<CCodeLine> Indented(std::unique_ptr<CCodeLine> line, uint8_t indent) {
  line->indent = indent;
  return line;
}

// Expected texts are UTF-8 and are compared after converting GetText's CP932. Subtracting a
// literal zero, decimal or hex, shows only the first operand, while subtracting variable 0 or
// multiplying by 0 is shown in full. Hex prints with 0x and upper-case digits, so hex -1 shows as
// 0xFFFFFFFF. Key 0x70 has no name and leaves nothing after the last comma.
const TextCase kTextCases[] = {
    {"end", [] { return End(); }, "コード終了"},
    {"return", [] { return Return(); }, "リターン"},
    {"label", [] { return Label("start"); }, "■start"},
    {"jump", [] { return JumpTo(4, "loop"); }, "loop にジャンプ"},
    {"call", [] { return CallTo(4, "sub"); }, "sub をコール"},
    {"copy plus literal zero", [] { return Copy(ToVar(3), Var(3)); }, "変数3 = 変数3"},
    {"minus decimal zero", [] { return Assign(ToVar(0), Var(1), kOpSub, Dec(0)); },
     "変数0 = 変数1"},
    {"minus hex zero", [] { return Assign(ToVar(0), Var(1), kOpSub, Hex(0)); }, "変数0 = 変数1"},
    {"minus variable zero", [] { return Assign(ToVar(0), Var(1), kOpSub, Var(0)); },
     "変数0 = 変数1 - 変数0"},
    {"times zero in full", [] { return Assign(ToVar(3), Var(3), kOpMul, Dec(0)); },
     "変数3 = 変数3 * 0"},
    {"plus nonzero", [] { return Assign(ToVar(3), Var(3), kOpAdd, Dec(10)); },
     "変数3 = 変数3 + 10"},
    {"address from hex literal", [] { return Copy(ToMem(0x500), Hex(100)); }, "アドレス500 = 0x64"},
    {"every operand kind", [] { return Assign(ToMemAtVar(7), Mem(0x1A2B), kOpShl, MemAtVar(2)); },
     "変数アドレス7 = アドレス1A2B << 変数アドレス2"},
    {"negative decimal", [] { return Assign(ToVar(1), Dec(-5), kOpDiv, Dec(-1)); },
     "変数1 = -5 / -1"},
    {"remainder", [] { return Assign(ToVar(1), Var(1), kOpMod, Dec(3)); }, "変数1 = 変数1 % 3"},
    {"and", [] { return Assign(ToVar(1), Var(1), kOpAnd, Hex(255)); }, "変数1 = 変数1 & 0xFF"},
    {"or", [] { return Assign(ToVar(1), Var(1), kOpOr, Hex(1)); }, "変数1 = 変数1 | 0x1"},
    {"shift right", [] { return Assign(ToVar(1), Var(1), kOpShr, Dec(2)); }, "変数1 = 変数1 >> 2"},
    {"condition", [] { return Condition(Var(3), kCmpGe, Hex(100)); }, "条件:変数3 >= 0x64 の時、"},
    {"condition hex -1", [] { return Condition(Hex(-1), kCmpNe, Mem(0x10)); },
     "条件:0xFFFFFFFF != アドレス10 の時、"},
    {"condition less", [] { return Condition(Var(0), kCmpLt, Dec(-3)); }, "条件:変数0 < -3 の時、"},
    {"save", [] { return Save(Literal(0x500), Literal(256), "hp.dat"); },
     "セーブ:ｱﾄﾞﾚｽ#500,ｻｲｽﾞ256,hp.dat"},
    {"save from variables", [] { return Save(InVar(1), InVar(2), "a.dat"); },
     "セーブ:ｱﾄﾞﾚｽ変数1,ｻｲｽﾞ変数2,a.dat"},
    {"load", [] { return Load(Literal(0xABC), "x.dat"); }, "ロード:ｱﾄﾞﾚｽ#ABC,x.dat"},
    {"load from variable", [] { return Load(InVar(9), "x.dat"); }, "ロード:ｱﾄﾞﾚｽ変数9,x.dat"},
    {"key with modifiers", [] { return KeyCheck(5, 'A', {.shift = true, .ctrl = true}); },
     "ｷｰﾁｪｯｸ,変数5,Shift+Ctrl+A"},
    {"key Z with all",
     [] {
       // Positional braces set shift, ctrl and alt in that order. The text always lists the
       // modifiers as Shift, Ctrl, Alt.
       return KeyCheck(2, 'Z', {true, true, true});
     },
     "ｷｰﾁｪｯｸ,変数2,Shift+Ctrl+Alt+Z"},
    {"key without name", [] { return KeyCheck(0, 0x70); }, "ｷｰﾁｪｯｸ,変数0,"},
    {"key left", [] { return KeyCheck(1, 0x25, {.alt = true}); }, "ｷｰﾁｪｯｸ,変数1,Alt+←"},
    {"key up", [] { return KeyCheck(1, 0x26); }, "ｷｰﾁｪｯｸ,変数1,↑"},
    {"key right", [] { return KeyCheck(1, 0x27); }, "ｷｰﾁｪｯｸ,変数1,→"},
    {"key down", [] { return KeyCheck(1, 0x28); }, "ｷｰﾁｪｯｸ,変数1,↓"},
    {"message", [] { return Message("HP@1 100%"); }, "ﾒｯｾｰｼﾞ:HP@1 100%"},
    {"formula",
     [] {
       // A formula line shows its source verbatim, with no kind prefix.
       auto line = std::make_unique<CFormulaLine>();
       line->source = "val[3] = val[3]+1;";
       return line;
     },
     "val[3] = val[3]+1;"},
    {"indent 3", [] { return Indented(End(), 3); }, "      コード終了"},
    {"indent 1 on a label", [] { return Indented(Label("a"), 1); }, "  ■a"},
    // Kinds that only a file can hold are marked, never shown as something else.
    {"unknown destination and operator",
     [] {
       // Destination kind 9, operator 12 and operand kind 7 lie outside the known values. Unknown
       // kinds show "?" before their value, and an unknown operator shows a lone "?".
       return Assign({9, 4}, Var(1), 12, {7, 3});
     },
     "?4 = 変数1 ? ?3"},
    {"unknown comparison", [] { return Condition(Var(1), 6, Dec(2)); }, "条件:変数1 ? 2 の時、"},
};

// The conversion to UTF-8 lets the expected texts above be written readably.
TEST(DisplayTextTest, EveryKindShowsItsText) {
  for (const TextCase& c : kTextCases) {
    EXPECT_EQ(Cp932ToUtf8(TextOf(*c.make())), c.expected) << c.name;
  }
}

// These checks compare exact bytes, so the katakana prefixes must come out as single-byte
// half-width characters. Message text is copied through even when it is not valid CP932.
TEST(DisplayTextTest, TextsAreCp932WithSingleByteHalfWidthKatakana) {
  EXPECT_EQ(TextOf(*KeyCheck(5, 'A', {.shift = true})),
            "\xB7\xB0\xC1\xAA\xAF\xB8,\x95\xCF\x90\x94"
            "5,Shift+A");
  EXPECT_EQ(TextOf(*Save(Literal(0x500), Literal(1), "a")),
            "\x83Z\x81[\x83u:\xB1\xC4\xDE\xDA\xBD#500,\xBB\xB2\xBD\xDE"
            "1,a");
  EXPECT_EQ(TextOf(*Label("x")), "\x81\xA1x");
  // Model strings go out as they are, whatever bytes they hold.
  EXPECT_EQ(TextOf(*Message("\x83\x5C\xFF")), "\xD2\xAF\xBE\xB0\xBC\xDE:\x83\x5C\xFF");
}

// Two spaces per level. indent is a uint8_t, so 255 levels give the maximum of 510 spaces.
TEST(DisplayTextTest, IndentationIsTwoSpacesPerLevelUpTo510) {
  EXPECT_EQ(TextOf(*Indented(Return(), 0)), Cp932("リターン"));
  EXPECT_EQ(TextOf(*Indented(Return(), 255)), std::string(510, ' ') + Cp932("リターン"));
}

// std::tie compares every assign field in one check, width and sign included. The save copy is
// checked through its text and its file name.
TEST(CloneTest, CopiesEveryFieldOfEachKind) {
  auto assign = Assign(ToMemAtVar(7), Mem(0x1A2B), kOpShl, MemAtVar(2), kS16);
  assign->indent = 4;
  const auto copy = assign->Clone();
  const auto& a = dynamic_cast<const CAssignLine&>(*copy);
  const auto& original = dynamic_cast<const CAssignLine&>(*assign);
  EXPECT_EQ(a.kind, kAssignLine);
  EXPECT_EQ(a.indent, 4);
  EXPECT_EQ(
      std::tie(a.width, a.isSigned, a.destKind, a.dest, a.op1Kind, a.op1, a.op, a.op2Kind, a.op2),
      std::tie(original.width, original.isSigned, original.destKind, original.dest,
               original.op1Kind, original.op1, original.op, original.op2Kind, original.op2));

  auto save = Save(InVar(3), Literal(40), "f.dat");
  const auto saveCopy = save->Clone();
  const auto& s = dynamic_cast<const CSaveLine&>(*saveCopy);
  EXPECT_EQ(TextOf(s), TextOf(*save));
  EXPECT_EQ(s.fileName, "f.dat");
}

// The source line is destroyed before the clone is read. Passing checks therefore show the clone
// owns its own token list, not a reference to the original's.
TEST(CloneTest, FormulaCloneKeepsItsTokensWhenTheSourceIsGone) {
  auto source = std::make_unique<CFormulaLine>();
  source->source = "val[1]=2;";
  source->tokens = {{3, 1}, {1, 2}, {2, '='}, {2, 1}};
  source->width = kWidth16;
  source->isSigned = 1;
  source->indent = 2;
  std::unique_ptr<CCodeLine> clone = source->Clone();
  // The expected list is copied before the source is destroyed.
  const std::vector<FormulaToken> expected = source->tokens;
  source.reset();

  const auto& f = dynamic_cast<const CFormulaLine&>(*clone);
  EXPECT_EQ(f.source, "val[1]=2;");
  EXPECT_EQ(f.tokens, expected);
  EXPECT_EQ(f.width, kWidth16);
  EXPECT_EQ(f.isSigned, 1);
  EXPECT_EQ(f.indent, 2);
}

// The original's message line is changed after cloning and the original is then destroyed. The
// copy must still show "hi", so its lines are separate objects, and its name, activation and error
// fields come along too.
TEST(CloneTest, CodeCloneIsDeep) {
  auto code = CodeOf(Label("a"), Message("hi"), End());
  code->name = "name";
  code->activation = kActivationTimer;
  code->enabled = 1;
  code->lastError = 5;
  code->errorLine = 2;
  const auto copy = code->Clone();
  dynamic_cast<CMessageLine&>(*code->lines[1]).text = "changed";
  code.reset();

  ASSERT_EQ(copy->lines.size(), 3u);
  EXPECT_EQ(TextOf(*copy->lines[1]), Cp932("ﾒｯｾｰｼﾞ:hi"));
  EXPECT_EQ(copy->name, "name");
  EXPECT_EQ(copy->activation, kActivationTimer);
  EXPECT_EQ(copy->enabled, 1);
  EXPECT_EQ(copy->lastError, 5);
  EXPECT_EQ(copy->errorLine, 2);
}

}  // namespace
