// SPDX-License-Identifier: GPL-3.0-or-later
// Structure definition files: what a file defines (members, arrays, nested
// and forward-used structures, sizes, both encodings) and every error with
// its line and column, leaving what was read before untouched.
#include "memedit/struct_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/text_codec.h"
#include "tests/support/temp_folder.h"

namespace {

// Views the string's own bytes without copying them, so the span is valid only while the text
// lives.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Expects the parse to succeed. On failure it prints the error text and the source, and still
// returns whatever contents exist.
StructFileContents Parsed(const std::string& text) {
  StructFileContents contents;
  StructFileError error;
  EXPECT_TRUE(ParseStructFile(Bytes(text), contents, error)) << StructFileErrorText(error) << "\n"
                                                             << text;
  return contents;
}

// Flattens the members into "type name[count];" pieces, leaving out the count when it is 1, so a
// whole structure compares as one string.
std::string Members(const StructDefinition& definition) {
  std::string text;
  for (const StructMember& member : definition.members) {
    text += member.typeName + " " + member.symbolName;
    if (member.count != 1) text += "[" + std::to_string(member.count) + "]";
    text += ";";
  }
  return text;
}

constexpr char kIssueExample[] = R"(// Brightfen's record
struct Record {
    word  level;
    word  pad;
    long  hp;
    long  mp;
    long  maxHp;
    long  maxMp;
    long  power;
    long  defence;
    long  x, y;
    long  experience;
};
struct Party { Record members[4]; DWORD gold; };
)";

TEST(StructFileTest, TheIssueExampleDefinesRecordAndParty) {
  const StructFileContents contents = Parsed(kIssueExample);
  ASSERT_EQ(contents.structures.size(), 2u);
  const StructDefinition& record = contents.structures.at("Record");
  // Two words and nine longs make 2 * 2 + 9 * 4 = 40 bytes.
  EXPECT_EQ(record.size, 40u);
  EXPECT_EQ(Members(record),
            "word level;word pad;long hp;long mp;long maxHp;long maxMp;long power;"
            "long defence;long x;long y;long experience;");
  const StructDefinition& party = contents.structures.at("Party");
  // Four 40-byte Records and a 4-byte DWORD make 164.
  EXPECT_EQ(party.size, 4 * 40u + 4);
  EXPECT_EQ(Members(party), "Record members[4];DWORD gold;");
}

// The example of README.md and "Read Me.txt".
TEST(StructFileTest, TheGuidesExampleReads) {
  const StructFileContents contents = Parsed(R"(// Brightfen's record
struct Record {
    word  level;
    word  pad;          // nothing is inserted between members: pad fills a gap
    long  hp;
    long  mp;
    long  maxHp, maxMp;
    long  power;
    long  defence;
    long  x, y;
    long  experience;
};
struct Party { Record members[4]; DWORD gold; char name[16]; };
)");
  EXPECT_EQ(contents.structures.at("Record").size, 40u);
  // Here maxHp and maxMp share one line, and char name[16] adds 16 bytes to Party.
  EXPECT_EQ(contents.structures.at("Party").size, 4 * 40u + 4 + 16);
}

TEST(StructFileTest, BasicTypesHaveTheirNaturalSizes) {
  const StructFileContents contents = Parsed(
      "struct S { char a; CHAR b; byte c; BYTE d; short e; SHORT f; word g; WORD h;\n"
      "long i; LONG j; int k; dword l; DWORD m; float n; double o; };");
  // Four 1-byte, four 2-byte and six 4-byte types plus one 8-byte double give 4 + 8 + 24 + 8 = 44.
  // Each of the 15 spellings is then checked against its own size.
  EXPECT_EQ(contents.structures.at("S").size, 4 * 1u + 4 * 2 + 6 * 4 + 8);
  ASSERT_EQ(contents.basicTypes.size(), 15u);
  for (const BasicType& type : contents.basicTypes) {
    const int32_t expected =
        type.name == "double" ? 8
        : type.name == "char" || type.name == "CHAR" || type.name == "byte" || type.name == "BYTE"
            ? 1
        : type.name == "short" || type.name == "SHORT" || type.name == "word" || type.name == "WORD"
            ? 2
            : 4;
    EXPECT_EQ(type.size, expected) << type.name;
  }
}

TEST(StructFileTest, NestedArraysForwardUseAndSizes) {
  const struct {
    const char* what;
    std::string text;
    std::string name;
    uint32_t size;
    std::string members;
  } cases[] = {
      {"an array", "struct A { char name[16]; long hp; };", "A", 20, "char name[16];long hp;"},
      {"a hexadecimal count", "struct A { byte b[0x10]; };", "A", 16, "byte b[16];"},
      {"names after one type", "struct A { short a, b[3], c; };", "A", 10,
       "short a;short b[3];short c;"},
      {"used before it is defined", "struct A { B b[2]; byte c; };\nstruct B { double d; };", "A",
       17, "B b[2];byte c;"},
      {"three deep", "struct C { B b[3]; };\nstruct B { A a[2]; };\nstruct A { word w; };", "C", 12,
       "B b[3];"},
      {"the struct keyword before a type", "struct A { struct B b; };\nstruct B { long x; };", "A",
       4, "B b;"},
      {"the largest count", "struct A { byte b[65536]; };", "A", 65536, "byte b[65536];"},
      {"exactly 32 bits",
       "struct A { B b[65535]; byte tail[0xFFFF]; };\nstruct B { byte c[65536]; };", "A",
       0xFFFFFFFFu, "B b[65535];byte tail[65535];"},
      {"comments anywhere", "/* a\n b */ struct // x\n A /**/ { long /* y */ a; // z\n };", "A", 4,
       "long a;"},
      {"names are case-sensitive", "struct a { long A; long a; };", "a", 8, "long A;long a;"},
      {"a member named as a type", "struct A { long long; word word; };", "A", 6,
       "long long;word word;"},
      {"CRLF line ends and tabs", "struct A\r\n{\r\n\tlong\thp;\r\n};\r\n", "A", 4, "long hp;"},
      {"a UTF-8 byte order mark", "\xEF\xBB\xBFstruct A { long a; };", "A", 4, "long a;"},
  };
  for (const auto& c : cases) {
    const StructFileContents contents = Parsed(c.text);
    ASSERT_TRUE(contents.structures.contains(c.name)) << c.what;
    EXPECT_EQ(contents.structures.at(c.name).size, c.size) << c.what;
    EXPECT_EQ(Members(contents.structures.at(c.name)), c.members) << c.what;
  }
}

TEST(StructFileTest, JapaneseNamesInUtf8OrCp932AreKeptInCp932) {
  const std::string utf8 = "// 主人公\nstruct 主人公 { long 体力; char 名前[8]; };";
  const std::string cp932 = Cp932(utf8);
  // The UTF-8 and CP932 texts must give identical CP932 names. 12 bytes is a 4-byte long plus 8
  // chars.
  for (const std::string& text : {utf8, cp932}) {
    const StructFileContents contents = Parsed(text);
    const std::string name = Cp932("主人公");
    ASSERT_TRUE(contents.structures.contains(name));
    const StructDefinition& hero = contents.structures.at(name);
    EXPECT_EQ(hero.size, 12u);
    ASSERT_EQ(hero.members.size(), 2u);
    EXPECT_EQ(hero.members[0].symbolName, Cp932("体力"));
    EXPECT_EQ(hero.members[1].symbolName, Cp932("名前"));
  }
  // Half-width katakana of CP932 are names too.
  EXPECT_TRUE(Parsed("struct \xB6\xC5 { long a; };").structures.contains("\xB6\xC5"));
}

TEST(StructFileTest, TheStoreIsInByteWiseOrder) {
  const StructFileContents contents = Parsed(
      "struct b { long x; };\nstruct B { long x; };\nstruct _ { long x; };\nstruct a1 { long x; "
      "};");
  std::vector<std::string> names;
  for (const auto& [name, definition] : contents.structures) names.push_back(name);
  // Keys sort by byte value: "B" (0x42), "_" (0x5F), "a1" (0x61), "b" (0x62).
  EXPECT_EQ(names, (std::vector<std::string>{"B", "_", "a1", "b"}));
}

TEST(StructFileTest, EveryErrorHasItsLineAndColumn) {
  const std::string tooLong(64, 'n');
  // Lines and columns start at 1, and columns count characters: in "struct 名前 { 型" the 型 is the
  // 13th character. A size error points at the member that pushes past 32 bits: tail at column 29
  // makes 4294901760 + 65536 = 2^32. A containment error points at the type use that closes the
  // cycle.
  const struct {
    const char* what;
    std::string text;
    int line;
    int column;
    std::string message;
  } cases[] = {
      {"an unknown type", "struct A {\n  long a;\n  Lon b;\n};", 3, 3, "型「Lon」がありません。"},
      {"a basic type in the wrong case", "struct A { Dword a; };", 1, 12,
       "型「Dword」がありません。"},
      {"a structure that contains itself", "struct A {\n  long a;\n  A again;\n};", 3, 3,
       "構造体「A」が自分自身を含んでいます。"},
      {"two structures that contain each other",
       "struct A { B b; };\nstruct B { long x; A a[2]; };", 2, 20,
       "構造体「A」が自分自身を含んでいます。"},
      {"a count of 0", "struct A { long a[0]; };", 1, 19, "要素数は 1 から 65536 までです。"},
      {"a count too large", "struct A {\n long a[65537];\n};", 2, 9,
       "要素数は 1 から 65536 までです。"},
      {"a hexadecimal count too large", "struct A { long a[0x10001]; };", 1, 19,
       "要素数は 1 から 65536 までです。"},
      {"a huge count", "struct A { long a[99999999999999999999999]; };", 1, 19,
       "要素数は 1 から 65536 までです。"},
      {"a count that is not a number", "struct A { long a[12ab]; };", 1, 19,
       "要素数「12ab」は数ではありません。"},
      {"a size beyond 32 bits",
       "struct A { B b[65535]; byte tail[0x10000]; };\nstruct B { byte c[65536]; };", 1, 29,
       "構造体「A」の大きさが 32 ビット(4294967295 バイト)を超えます。"},
      {"an element beyond 32 bits",
       "struct A { B b[2]; };\nstruct B { C c[65536]; };\nstruct C { byte d[65536]; };", 2, 14,
       "構造体「B」の大きさが 32 ビット(4294967295 バイト)を超えます。"},
      {"a duplicate structure", "struct A { long a; };\n\nstruct A { long b; };", 3, 8,
       "構造体「A」はすでに定義されています。"},
      {"a duplicate member", "struct A {\n  long hp;\n  word mp, hp;\n};", 3, 12,
       "メンバー「hp」はすでにあります。"},
      {"a structure named as a basic type", "struct DWORD { long a; };", 1, 8,
       "「DWORD」は基本型の名前なので、構造体の名前にできません。"},
      {"an empty structure", "struct A {\n};", 2, 1, "構造体「A」にメンバーがありません。"},
      {"no structure at all", "// nothing\n", 2, 1, "構造体の定義がありません。"},
      {"an empty file", "", 1, 1, "構造体の定義がありません。"},
      {"a missing semicolon after a member", "struct A {\n  long a\n  long b;\n};", 3, 3,
       "「;」が必要です。"},
      {"a missing semicolon after the structure", "struct A { long a; }\nstruct B { long b; };", 2,
       1, "「;」が必要です。"},
      {"a missing closing bracket", "struct A { long a[4; };", 1, 20, "「]」が必要です。"},
      {"a missing opening brace", "struct A long a; };", 1, 10, "「{」が必要です。"},
      {"a missing closing brace", "struct A { long a;", 1, 19, "「}」が必要です。"},
      {"no struct keyword", "typedef struct A { long a; };", 1, 1, "「struct」が必要です。"},
      {"no structure name", "struct { long a; };", 1, 8, "構造体の名前が必要です。"},
      {"no member name", "struct A { long; };", 1, 16, "メンバーの名前が必要です。"},
      {"no type", "struct A { [4] a; };", 1, 12, "型の名前が必要です。"},
      {"no count", "struct A { long a[]; };", 1, 19, "要素数が必要です。"},
      {"struct as a member name", "struct A { long struct; };", 1, 17,
       "「struct」は名前にできません。"},
      {"a character that is not allowed", "struct A { long *p; };", 1, 17, "「*」は使えません。"},
      {"an unclosed comment", "struct A { long a; };\n  /* open\n", 2, 3,
       "コメントが閉じていません(「*/」がありません)。"},
      {"a control character", "struct A {\n long\x01 a; };", 2, 6, "使えない制御文字があります。"},
      {"a NUL in a comment", std::string("// a\0b\nstruct A { long a; };", 22), 1, 5,
       "使えない制御文字があります。"},
      {"bytes neither UTF-8 nor CP932", "struct A {\n  long \x82\xFF; };", 2, 8,
       "文字コードが正しくありません(UTF-8 でも CP932 でもありません)。"},
      {"a cut CP932 character", "struct A { long a; }; // \x82", 1, 26,
       "文字コードが正しくありません(UTF-8 でも CP932 でもありません)。"},
      {"a UTF-8 name CP932 cannot hold", "struct A { long a\xF0\x9F\x98\x80; };", 1, 17,
       "名前「a😀」に CP932 で表せない文字があります。"},
      {"a name too long", "struct A { long " + tooLong + "; };", 1, 17,
       "名前が長すぎます(63 バイトまで)。"},
      {"columns count characters, not bytes", "struct 名前 { 型 a; };", 1, 13,
       "型「型」がありません。"},
  };
  for (const auto& c : cases) {
    StructFileContents contents;
    // "Old" is preloaded with one long member and size 4. Every failure must leave it as the only
    // structure.
    contents.structures["Old"] = {{{"long", "kept", 1}}, 4};
    StructFileError error;
    EXPECT_FALSE(ParseStructFile(Bytes(c.text), contents, error)) << c.what;
    EXPECT_EQ(error.line, c.line) << c.what;
    EXPECT_EQ(error.column, c.column) << c.what;
    EXPECT_EQ(error.message, c.message) << c.what;
    EXPECT_EQ(contents.structures.size(), 1u) << c.what << ": nothing is kept";
    EXPECT_TRUE(contents.structures.contains("Old")) << c.what;
  }
}

TEST(StructFileTest, TheErrorTextNamesLineAndColumn) {
  EXPECT_EQ(StructFileErrorText({3, 5, "型「Lon」がありません。"}),
            "3 行 5 文字目: 型「Lon」がありません。");
  EXPECT_EQ(StructFileErrorText({0, 0, "ファイルを開けません。"}), "ファイルを開けません。");
}

TEST(StructFileTest, FilesTooLargeOrMissingAreRefusedWhole) {
  CTempFolder folder("tavrel-structfile");
  const std::string big = folder.PathOf("big.h");
  {
    std::string text = "struct A { long a; };\n";
    // Padding with spaces keeps the text a valid definition, so only its size, one byte over the
    // limit, causes the refusal.
    text.resize(kMaxStructFileBytes + 1, ' ');
    std::ofstream(big, std::ios::binary) << text;
  }
  StructFileContents contents;
  StructFileError error;
  EXPECT_FALSE(ReadStructFile(big, contents, error));
  EXPECT_EQ(StructFileErrorText(error), "ファイルが大きすぎます(1 MiB まで)。");
  // Cut to exactly the limit, the same file is accepted.
  std::filesystem::resize_file(big, kMaxStructFileBytes);
  EXPECT_TRUE(ReadStructFile(big, contents, error)) << StructFileErrorText(error);
  EXPECT_TRUE(contents.structures.contains("A"));

  EXPECT_FALSE(ReadStructFile(folder.PathOf("gone.h"), contents, error));
  EXPECT_EQ(StructFileErrorText(error), "ファイルを開けません。");
  // A file that cannot be opened leaves the contents from the earlier read in place.
  EXPECT_TRUE(contents.structures.contains("A"));
}

}  // namespace
