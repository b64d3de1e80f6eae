// SPDX-License-Identifier: GPL-3.0-or-later
// The code file layout, reader and writer, on bytes in memory.
#include "codefile/code_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <tuple>

#include "platform/text_codec.h"
#include "tests/codefile/layout_bytes.h"
#include "tests/codefile/line_fields.h"

namespace {

// Each line object is paired with its record, so one list drives both the writer test and the
// reader test.
struct SampleLine {
  std::unique_ptr<CCodeLine> line;
  LayoutBytes record;  // the line's record as the layout gives it
};

template <typename T>
std::unique_ptr<T> Indented(uint8_t indent) {
  // Only the indent is set here; in every record the indent is the last byte, after the
  // kind-specific fields.
  auto line = std::make_unique<T>();
  line->indent = indent;
  return line;
}

// One line of every kind, each field set to a value that is not its default.
std::vector<SampleLine> EveryKind() {
  std::vector<SampleLine> out;
  // Records start with the kind byte, numbered in this list's order from 0 for the end line to 10
  // for the condition; an end line is its kind and indent only.
  out.push_back({Indented<CEndLine>(1), LayoutBytes().U8(0).U8(1)});

  auto assign = Indented<CAssignLine>(2);
  assign->width = kWidth16;
  assign->isSigned = 1;
  assign->destKind = kDestVariableAddress;
  assign->dest = 7;
  assign->op1Kind = Address;
  assign->op1 = 0x00401000;
  assign->op = kOpDiv;
  assign->op2Kind = LiteralDec;
  assign->op2 = -12;
  // After kind 1 the record holds width 1, signed 1, destination kind 2 and destination 7, then
  // the first operand's kind and value, operator byte 3, and the second operand's kind and value,
  // with the indent last.
  out.push_back({std::move(assign), LayoutBytes()
                                        .U8(1)
                                        .U8(1)
                                        .U8(1)
                                        .U8(2)
                                        .I32(7)
                                        .U8(2)
                                        .I32(0x00401000)
                                        .U8(3)
                                        .U8(1)
                                        .I32(-12)
                                        .U8(2)});

  auto label = Indented<CLabelLine>(3);
  label->name = Cp932("ループ");
  out.push_back({std::move(label), LayoutBytes().U8(2).Str(Cp932("ループ")).U8(3)});

  auto jump = Indented<CJumpLine>(4);
  jump->label = Cp932("ループ");
  jump->target = 2;
  jump->isCall = 1;
  // Target 2 is the index of the label line above it; the isCall byte comes after the target.
  out.push_back({std::move(jump), LayoutBytes().U8(3).Str(Cp932("ループ")).I32(2).U8(1).U8(4)});

  auto save = Indented<CSaveLine>(5);
  save->addrInVar = 1;
  save->addr = 5;
  save->sizeInVar = 0;
  save->size = 256;
  save->fileName = "hp.dat";
  out.push_back(
      {std::move(save), LayoutBytes().U8(4).U8(1).I32(5).U8(0).I32(256).Str("hp.dat").U8(5)});

  auto load = Indented<CLoadLine>(6);
  load->addr = 0x500;
  load->fileName = Cp932("セーブ1.dat");
  out.push_back(
      {std::move(load), LayoutBytes().U8(5).U8(0).I32(0x500).Str(Cp932("セーブ1.dat")).U8(6)});

  auto key = Indented<CKeyCheckLine>(7);
  key->var = 9;
  key->key = 0x41;
  key->shift = 1;
  key->alt = 1;
  // The three flag bytes follow the variable and key; the middle flag is left at its default 0.
  out.push_back({std::move(key), LayoutBytes().U8(6).I32(9).I32(0x41).U8(1).U8(0).U8(1).U8(7)});

  auto message = Indented<CMessageLine>(8);
  message->text = Cp932("HPは@1です");
  out.push_back({std::move(message), LayoutBytes().U8(7).Str(Cp932("HPは@1です")).U8(8)});

  out.push_back({Indented<CReturnLine>(9), LayoutBytes().U8(8).U8(9)});

  auto formula = Indented<CFormulaLine>(10);
  formula->width = kWidth8;
  formula->isSigned = 1;
  formula->source = "mem[0x500] = val[3] <= -1";
  formula->tokens = {{102, 0x500}, {3, 3}, {1, -1}, {2, 0x3D3C}, {2, '='}};
  // Width 8 is written as byte 0; the five tokens follow the count, each as a kind byte and an
  // int32 value.
  out.push_back({std::move(formula), LayoutBytes()
                                         .U8(9)
                                         .U8(0)
                                         .U8(1)
                                         .Str("mem[0x500] = val[3] <= -1")
                                         .I32(5)
                                         .U8(102)
                                         .I32(0x500)
                                         .U8(3)
                                         .I32(3)
                                         .U8(1)
                                         .I32(-1)
                                         .U8(2)
                                         .I32(0x3D3C)
                                         .U8(2)
                                         .I32('=')
                                         .U8(10)});

  auto condition = Indented<CConditionLine>(255);
  condition->width = kWidth32;
  condition->op1Kind = Variable;
  condition->op1 = 3;
  condition->op2Kind = LiteralHex;
  condition->op2 = -1;
  condition->compare = kCmpLt;
  // A condition has no operator byte; the compare byte 5 follows the second operand, and indent
  // 255 tests the largest byte value.
  out.push_back({std::move(condition),
                 LayoutBytes().U8(10).U8(2).U8(0).U8(3).I32(3).U8(0).I32(-1).U8(5).U8(255)});
  return out;
}

CodeFileSettings SampleSettings() {
  // maxSteps above INT32_MAX checks that this field is kept as an unsigned 32-bit value.
  return {.timerInterval = 250,
          .dedicatedExe = "game.exe",
          .autoAttach = 1,
          .startDelay = 500,
          .stepLimitOn = false,
          .maxSteps = 0xFFFFFFF0};
}

HeaderFields SampleHeader() {
  // These are the same settings as SampleSettings, expressed as header fields; a non-empty
  // dedicated name goes with flag 1.
  return {.timerInterval = 250,
          .dedicatedFlag = 1,
          .autoAttach = 1,
          .dedicatedExe = "game.exe",
          .startDelay = 500,
          .stepLimitOn = 0,
          .maxSteps = 0xFFFFFFF0};
}

// The code "全種" (timer, enabled) holding one line of every kind.
std::vector<std::unique_ptr<CCode>> EveryKindCodes(std::vector<SampleLine>& sample) {
  auto code = std::make_unique<CCode>();
  code->name = Cp932("全種");
  code->activation = kActivationTimer;
  code->enabled = 1;
  // Clones go into the code so that the sample keeps its own lines for the comparison.
  for (SampleLine& entry : sample) code->lines.push_back(entry.line->Clone());
  std::vector<std::unique_ptr<CCode>> codes;
  codes.push_back(std::move(code));
  return codes;
}

std::vector<uint8_t> EveryKindFile(const std::vector<SampleLine>& sample) {
  LayoutBytes file = Header(SampleHeader());
  // Activation 1 and enabled 1 are the bytes for the timer-activated, enabled code that
  // EveryKindCodes builds.
  file.I32(1).Append(CodeHead(Cp932("全種"), 1, 1, static_cast<int32_t>(sample.size())));
  for (const SampleLine& entry : sample) file.Append(entry.record);
  return file.bytes;
}

TEST(CodeFileLayout, WritesEveryLineKindByteForByte) {
  std::vector<SampleLine> sample = EveryKind();
  std::vector<uint8_t> written;
  ASSERT_TRUE(WriteCodeFile(SampleSettings(), EveryKindCodes(sample), written));
  EXPECT_EQ(written, EveryKindFile(sample));
}

TEST(CodeFileLayout, ReadsEveryLineKindBackFieldByField) {
  std::vector<SampleLine> sample = EveryKind();
  CodeFileContents contents;
  ASSERT_EQ(ReadCodeFile(EveryKindFile(sample), contents), CodeFileStatus::kOk);

  const CodeFileSettings& s = contents.settings;
  EXPECT_EQ(std::tie(s.timerInterval, s.dedicatedExe, s.autoAttach, s.startDelay, s.stepLimitOn,
                     s.maxSteps),
            std::make_tuple(250, std::string("game.exe"), 1, 500, false, 0xFFFFFFF0u));
  ASSERT_EQ(contents.codes.size(), 1u);
  const CCode& code = *contents.codes[0];
  EXPECT_EQ(code.name, Cp932("全種"));
  EXPECT_EQ(code.activation, kActivationTimer);
  EXPECT_EQ(code.enabled, 1);
  ASSERT_EQ(code.lines.size(), sample.size());
  for (size_t i = 0; i < sample.size(); ++i) {
    EXPECT_TRUE(SameLine(*code.lines[i], *sample[i].line)) << "line " << i;
  }
}

TEST(CodeFileReader, RefusesTheFileCutAtAnyByte) {
  const std::vector<uint8_t> whole = EveryKindFile(EveryKind());
  // Every strictly shorter prefix must fail, including the empty one; the loop stops before the
  // full length.
  for (size_t length = 0; length < whole.size(); ++length) {
    CodeFileContents contents;
    const std::span<const uint8_t> cut(whole.data(), length);
    EXPECT_EQ(ReadCodeFile(cut, contents), CodeFileStatus::kUnreadable) << "cut at " << length;
  }
}

struct VersionCase {
  const char* magic;
  int32_t dataVersion;
  int32_t readerVersion;
  CodeFileStatus expected;
};

TEST(CodeFileReader, ChecksMagicAndVersions) {
  // The magic must match all four bytes, case included; a data version below 4 is too old and is
  // checked first, a reader version above 4 is too new, and newer data with reader version 4 or
  // below is read.
  const VersionCase cases[] = {
      {"TVRL", 4, 4, CodeFileStatus::kOk},
      {"TVRL", 3, 4, CodeFileStatus::kTooOld},
      {"TVRL", INT_MIN, 4, CodeFileStatus::kTooOld},
      {"TVRL", 3, 5, CodeFileStatus::kTooOld},  // the data version is judged first
      {"TVRL", 4, 5, CodeFileStatus::kTooNew},
      {"TVRL", 5, 4, CodeFileStatus::kOk},  // newer data that this reader may read
      {"TVRL", 9, 1, CodeFileStatus::kOk},
      {"tvrl", 4, 4, CodeFileStatus::kUnreadable},
      {"TVRX", 4, 4, CodeFileStatus::kUnreadable},
  };
  for (const VersionCase& c : cases) {
    HeaderFields header;
    header.dataVersion = c.dataVersion;
    header.readerVersion = c.readerVersion;
    std::vector<uint8_t> file = Header(header).I32(0).bytes;
    // The first four bytes, where Header wrote the magic, are overwritten with the case's magic.
    std::copy(c.magic, c.magic + 4, file.begin());
    CodeFileContents contents;
    EXPECT_EQ(ReadCodeFile(file, contents), c.expected)
        << c.magic << " " << c.dataVersion << "/" << c.readerVersion;
  }
}

TEST(CodeFileReader, NegativeTimerIntervalReadsAsOneSecond) {
  // Only negative values become 1000 milliseconds; zero and positive intervals are kept as stored.
  for (auto [stored, loaded] : {std::pair{-5, 1000}, {INT_MIN, 1000}, {0, 0}, {50, 50}}) {
    HeaderFields header;
    header.timerInterval = stored;
    CodeFileContents contents;
    ASSERT_EQ(ReadCodeFile(Header(header).I32(0).bytes, contents), CodeFileStatus::kOk);
    EXPECT_EQ(contents.settings.timerInterval, loaded) << stored;
  }
}

TEST(CodeFileReader, ReadsTheDedicatedNameOnlyWhenItsFlagIsOne) {
  for (int32_t flag : {0, 1, 2, -1}) {
    HeaderFields header;
    header.dedicatedFlag = flag;
    header.dedicatedExe = "game.exe";
    header.startDelay = 1234;
    CodeFileContents contents;
    // The stale name shows that the reader clears it when the flag is not 1, instead of leaving
    // it.
    contents.settings.dedicatedExe = "old.exe";
    ASSERT_EQ(ReadCodeFile(Header(header).I32(0).bytes, contents), CodeFileStatus::kOk) << flag;
    EXPECT_EQ(contents.settings.dedicatedExe, flag == 1 ? "game.exe" : "") << flag;
    // Header also leaves out the name unless the flag is 1, so reading the start delay correctly
    // shows that the reader stays aligned with the bytes.
    EXPECT_EQ(contents.settings.startDelay, 1234) << flag;
  }
}

TEST(CodeFileWriter, NoDedicatedProcessWritesFlagZeroAndNoName) {
  CodeFileSettings settings;
  settings.dedicatedExe.clear();
  std::vector<uint8_t> written;
  ASSERT_TRUE(WriteCodeFile(settings, {}, written));
  // The default settings with no dedicated name give exactly the default header fields and a code
  // count of 0.
  EXPECT_EQ(written, Header(HeaderFields{}).I32(0).bytes);
}

TEST(CodeFileReader, UnknownKindIsAnEndLineThatReadsOnlyItsIndent) {
  for (uint8_t kind : {11, 200, 255}) {
    LayoutBytes file = Header({});
    // The unknown kind is followed by indent 4, then the bytes 8 and 6 form a return line with
    // indent 6, which proves that the unknown record took exactly two bytes.
    file.I32(1).Append(CodeHead("c", 0, 0, 2)).U8(kind).U8(4).U8(8).U8(6);
    CodeFileContents contents;
    ASSERT_EQ(ReadCodeFile(file.bytes, contents), CodeFileStatus::kOk) << int{kind};
    const CCode& code = *contents.codes.at(0);
    ASSERT_EQ(code.lines.size(), 2u);
    EXPECT_EQ(code.lines[0]->kind, kEndLine);
    EXPECT_EQ(code.lines[0]->indent, 4);
    EXPECT_EQ(code.lines[1]->kind, kReturnLine);
    EXPECT_EQ(code.lines[1]->indent, 6);
  }
}

TEST(CodeFileReader, NegativeStringLengthIsAnEmptyString) {
  LayoutBytes file = Header({});
  // The hand-built code has name length -3, activation 1, enabled 1 and one line; no name bytes
  // follow.
  file.I32(1).I32(-3).I32(1).U8(1).I32(1);  // code name length -3
  // A message length of INT_MIN is read as empty and takes no bytes, so the next byte 2 is the
  // indent.
  file.U8(kMessageLine).I32(INT_MIN).U8(2);
  CodeFileContents contents;
  ASSERT_EQ(ReadCodeFile(file.bytes, contents), CodeFileStatus::kOk);
  const CCode& code = *contents.codes.at(0);
  EXPECT_EQ(code.name, "");
  EXPECT_EQ(code.activation, 1);
  const auto& message = dynamic_cast<const CMessageLine&>(*code.lines.at(0));
  EXPECT_EQ(message.text, "");
  EXPECT_EQ(message.indent, 2);
}

// One file per field limit: a string of `length` bytes in that field.
std::vector<uint8_t> FileWithStringOf(const std::string& field, size_t length) {
  // Only the chosen field holds length bytes; the named code and dedicated-name cases add a return
  // line to fill the one declared line.
  const std::string text(length, 'a');
  HeaderFields header;
  if (field == "dedicatedExe") {
    header.dedicatedFlag = 1;
    header.dedicatedExe = text;
  }
  LayoutBytes file = Header(header);
  file.I32(1).Append(CodeHead(field == "name" ? text : "c", 0, 0, 1));
  if (field == "label") file.U8(kLabelLine).Str(text).U8(0);
  if (field == "jump") file.U8(kJumpLine).Str(text).I32(0).U8(0).U8(0);
  if (field == "save") file.U8(kSaveLine).U8(0).I32(0).U8(0).I32(0).Str(text).U8(0);
  if (field == "load") file.U8(kLoadLine).U8(0).I32(0).Str(text).U8(0);
  if (field == "message") file.U8(kMessageLine).Str(text).U8(0);
  if (field == "source") file.U8(kFormulaLine).U8(0).U8(0).Str(text).I32(0).U8(0);
  if (field == "name" || field == "dedicatedExe") file.U8(kReturnLine).U8(0);
  return file.bytes;
}

TEST(CodeFileReader, AcceptsStringsUpToTheirLimitAndRefusesLonger) {
  // Code names and labels hold 63 bytes, while file names, messages and the dedicated name hold
  // 259.
  const std::pair<std::string, size_t> limits[] = {
      {"name", 63},  {"label", 63},    {"jump", 63},          {"save", 259},
      {"load", 259}, {"message", 259}, {"dedicatedExe", 259}, {"source", kMaxSourceBytes},
  };
  for (const auto& [field, limit] : limits) {
    CodeFileContents contents;
    EXPECT_EQ(ReadCodeFile(FileWithStringOf(field, limit), contents), CodeFileStatus::kOk) << field;
    EXPECT_EQ(ReadCodeFile(FileWithStringOf(field, limit + 1), contents),
              CodeFileStatus::kUnreadable)
        << field;
  }
}

TEST(CodeFileReader, RefusesNegativeAndOversizedCounts) {
  // 64 zero bytes follow each count, so the file does not end right after the bad count.
  auto codeCount = [](int32_t n) { return Header({}).I32(n).Zeros(64).bytes; };
  auto lineCount = [](int32_t n) {
    return Header({}).I32(1).Append(CodeHead("c", 0, 0, n)).Zeros(64).bytes;
  };
  auto tokenCount = [](int32_t n) {
    LayoutBytes file = Header({});
    file.I32(1).Append(CodeHead("c", 0, 0, 1)).U8(kFormulaLine).U8(0).U8(0).Str("1").I32(n);
    return file.Zeros(64).bytes;
  };
  const std::pair<const char*, std::vector<uint8_t>> files[] = {
      {"code count -1", codeCount(-1)},   {"code count INT_MAX", codeCount(INT_MAX)},
      {"line count -1", lineCount(-1)},   {"line count INT_MAX", lineCount(INT_MAX)},
      {"token count -1", tokenCount(-1)}, {"token count INT_MAX", tokenCount(INT_MAX)},
  };
  for (const auto& [what, bytes] : files) {
    CodeFileContents contents;
    EXPECT_EQ(ReadCodeFile(bytes, contents), CodeFileStatus::kUnreadable) << what;
  }
}

// Each line costs far more memory than its two-byte record, so the lines of
// all codes together are bounded, for reading and writing alike.
TEST(CodeFileLimits, AllCodesTogetherHoldAtMostAMillionLines) {
  std::vector<std::unique_ptr<CCode>> codes;
  // Codes are added in units of kMaxLineCount end lines until their total reaches the file-wide
  // line limit.
  for (size_t i = 0; i < kMaxFileLineCount / kMaxLineCount; ++i) {
    codes.push_back(std::make_unique<CCode>());
    codes.back()->lines.resize(kMaxLineCount);
    // resize leaves empty pointers, so each one is filled with an end line.
    for (auto& line : codes.back()->lines) line = std::make_unique<CEndLine>();
  }
  std::vector<uint8_t> written;
  ASSERT_TRUE(WriteCodeFile({}, codes, written));
  CodeFileContents contents;
  ASSERT_EQ(ReadCodeFile(written, contents), CodeFileStatus::kOk);
  EXPECT_EQ(contents.codes.size(), codes.size());

  // One more code with one line takes the total past the limit, so the writer must refuse it.
  codes.push_back(std::make_unique<CCode>());
  codes.back()->lines.push_back(std::make_unique<CEndLine>());
  EXPECT_FALSE(WriteCodeFile({}, codes, written));
  // The writer refuses the over-limit case, so the same content is built by hand; each end line
  // record is two zero bytes, kind 0 and indent 0.
  LayoutBytes oneMore = Header({});
  oneMore.I32(static_cast<int32_t>(codes.size()));
  for (const auto& code : codes) {
    oneMore.Append(CodeHead("c", 0, 0, static_cast<int32_t>(code->lines.size())))
        .Zeros(2 * code->lines.size());
  }
  EXPECT_EQ(ReadCodeFile(oneMore.bytes, contents), CodeFileStatus::kUnreadable);
}

TEST(CodeFileWriter, RefusesStringsOverTheirLimit) {
  struct Case {
    const char* what;
    std::function<void(CodeFileSettings&, CCode&)> lengthen;
  };
  const std::string over63(64, 'a');
  const std::string over259(260, 'a');
  // Each case lengthens one string one byte past its limit; the line indexes follow EveryKind's
  // order, from 2 for the label to 9 for the formula.
  const Case cases[] = {
      {"dedicated name", [&](CodeFileSettings& s, CCode&) { s.dedicatedExe = over259; }},
      {"code name", [&](CodeFileSettings&, CCode& c) { c.name = over63; }},
      {"label",
       [&](CodeFileSettings&, CCode& c) { dynamic_cast<CLabelLine&>(*c.lines[2]).name = over63; }},
      {"jump label",
       [&](CodeFileSettings&, CCode& c) { dynamic_cast<CJumpLine&>(*c.lines[3]).label = over63; }},
      {"save file", [&](CodeFileSettings&,
                        CCode& c) { dynamic_cast<CSaveLine&>(*c.lines[4]).fileName = over259; }},
      {"load file", [&](CodeFileSettings&,
                        CCode& c) { dynamic_cast<CLoadLine&>(*c.lines[5]).fileName = over259; }},
      {"message", [&](CodeFileSettings&,
                      CCode& c) { dynamic_cast<CMessageLine&>(*c.lines[7]).text = over259; }},
      {"formula source",
       [&](CodeFileSettings&, CCode& c) {
         dynamic_cast<CFormulaLine&>(*c.lines[9]).source.assign(kMaxSourceBytes + 1, '1');
       }},
  };
  for (const Case& c : cases) {
    std::vector<SampleLine> sample = EveryKind();
    std::vector<std::unique_ptr<CCode>> codes = EveryKindCodes(sample);
    CodeFileSettings settings = SampleSettings();
    c.lengthen(settings, *codes[0]);
    // The output starts out holding bytes, to show that a refused write leaves it untouched.
    std::vector<uint8_t> written = {1, 2, 3};
    EXPECT_FALSE(WriteCodeFile(settings, codes, written)) << c.what;
    EXPECT_EQ(written, (std::vector<uint8_t>{1, 2, 3})) << c.what;
  }
}

}  // namespace
