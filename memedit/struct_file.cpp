// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/struct_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "platform/file_bytes.h"
#include "platform/text_codec.h"

namespace {

constexpr std::string_view kKeyword = "struct";

// The length of the valid UTF-8 character at bytes[i], 0 when there is none.
size_t Utf8Length(std::span<const uint8_t> bytes, size_t i) {
  const uint8_t lead = bytes[i];
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, lowest = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() - i < length) return 0;
  uint32_t code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((bytes[i + k] & 0xC0) != 0x80) return 0;
    code = code << 6 | (bytes[i + k] & 0x3F);
  }
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// The length of the CP932 character at bytes[i], 0 when the bytes are not one.
size_t Cp932Length(std::span<const uint8_t> bytes, size_t i) {
  const uint8_t lead = bytes[i];
  if (lead < 0x80 || (lead >= 0xA1 && lead <= 0xDF)) return 1;
  if (!IsCp932LeadByte(lead) || i + 1 >= bytes.size()) return 0;
  const uint8_t trail = bytes[i + 1];
  return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC) ? 2 : 0;
}

bool IsUtf8(std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = Utf8Length(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool IsAsciiLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

struct Position {
  int line = 1;
  int column = 1;
};

struct Token {
  enum Kind { kName, kNumber, kPunctuation, kEnd } kind = kEnd;
  std::string text;  // as in the file
  Position at;
};

// Thrown inside the reader only; ParseStructFile turns it into the error.
struct Refusal {
  Position at;
  std::string message;
};

[[noreturn]] void Refuse(Position at, std::string message) {
  throw Refusal{at, std::move(message)};
}

std::string Quoted(std::string_view text) {
  return "「" + std::string(text) + "」";
}

class CLexer {
 public:
  CLexer(std::span<const uint8_t> bytes, bool utf8) : bytes_(bytes), utf8_(utf8) {
    if (utf8_ && bytes_.size() >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF)
      pos_ = 3;
  }

  Token Next() {
    SkipSpaceAndComments();
    Token token;
    token.at = at_;
    if (pos_ >= bytes_.size()) return token;
    const uint8_t c = bytes_[pos_];
    if (IsAsciiLetter(c) || c == '_' || c >= 0x80) {
      token.kind = Token::kName;
      while (pos_ < bytes_.size() && IsNameByte(bytes_[pos_])) token.text += TakeCharacter();
    } else if (IsDigit(c)) {
      token.kind = Token::kNumber;
      while (pos_ < bytes_.size() && IsNameByte(bytes_[pos_])) token.text += TakeCharacter();
    } else if (c == '{' || c == '}' || c == '[' || c == ']' || c == ';' || c == ',') {
      token.kind = Token::kPunctuation;
      token.text = TakeCharacter();
    } else {
      CharacterLength();  // a control character is refused as one
      Refuse(at_, Quoted(std::string(1, static_cast<char>(c))) + "は使えません。");
    }
    return token;
  }

 private:
  static bool IsNameByte(uint8_t c) {
    return IsAsciiLetter(c) || IsDigit(c) || c == '_' || c >= 0x80;
  }

  size_t CharacterLength() const {
    const size_t length = utf8_ ? Utf8Length(bytes_, pos_) : Cp932Length(bytes_, pos_);
    if (length == 0) Refuse(at_, "文字コードが正しくありません(UTF-8 でも CP932 でもありません)。");
    const uint8_t c = bytes_[pos_];
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F)
      Refuse(at_, "使えない制御文字があります。");
    return length;
  }

  // The character at the reading position, which then moves past it.
  std::string TakeCharacter() {
    const size_t length = CharacterLength();
    std::string character(reinterpret_cast<const char*>(&bytes_[pos_]), length);
    pos_ += length;
    if (character == "\n") {
      ++at_.line;
      at_.column = 1;
    } else {
      ++at_.column;
    }
    return character;
  }

  bool At(std::string_view text) const {
    if (bytes_.size() - pos_ < text.size()) return false;
    return std::equal(text.begin(), text.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
  }

  void SkipSpaceAndComments() {
    while (pos_ < bytes_.size()) {
      const uint8_t c = bytes_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        TakeCharacter();
      } else if (At("//")) {
        while (pos_ < bytes_.size() && bytes_[pos_] != '\n') TakeCharacter();
      } else if (At("/*")) {
        const Position start = at_;
        TakeCharacter();
        TakeCharacter();
        while (!At("*/")) {
          if (pos_ >= bytes_.size())
            Refuse(start, "コメントが閉じていません(「*/」がありません)。");
          TakeCharacter();
        }
        TakeCharacter();
        TakeCharacter();
      } else {
        return;
      }
    }
  }

  std::span<const uint8_t> bytes_;
  bool utf8_;
  size_t pos_ = 0;
  Position at_;
};

struct ParsedMember {
  StructMember member;
  Position typeAt;
  Position nameAt;
};

struct ParsedStructure {
  std::string name;  // CP932
  std::vector<ParsedMember> members;
};

class CParser {
 public:
  CParser(std::span<const uint8_t> bytes, bool utf8) : lexer_(bytes, utf8), utf8_(utf8) {
    Advance();
  }

  std::vector<ParsedStructure> Structures() {
    std::vector<ParsedStructure> structures;
    std::set<std::string> names;
    while (token_.kind != Token::kEnd) {
      if (!IsKeyword()) Refuse(token_.at, Quoted(kKeyword) + "が必要です。");
      Advance();
      ParsedStructure structure;
      const Position nameAt = token_.at;
      structure.name = Name("構造体の名前");
      if (IsBasicType(structure.name))
        Refuse(nameAt,
               Quoted(Shown(structure.name)) + "は基本型の名前なので、構造体の名前にできません。");
      if (!names.insert(structure.name).second)
        Refuse(nameAt, "構造体" + Quoted(Shown(structure.name)) + "はすでに定義されています。");
      Expect("{");
      std::set<std::string> memberNames;
      while (!IsPunctuation("}")) {
        if (token_.kind == Token::kEnd) Refuse(token_.at, "「}」が必要です。");
        Members(structure, memberNames);
      }
      if (structure.members.empty())
        Refuse(token_.at, "構造体" + Quoted(Shown(structure.name)) + "にメンバーがありません。");
      Advance();
      Expect(";");
      structures.push_back(std::move(structure));
    }
    if (structures.empty()) Refuse(token_.at, "構造体の定義がありません。");
    return structures;
  }

  static bool IsBasicType(const std::string& name) {
    const std::vector<BasicType>& types = StructBasicTypes();
    return std::any_of(types.begin(), types.end(),
                       [&](const BasicType& type) { return type.name == name; });
  }

  // A CP932 name as the messages show it (UTF-8).
  static std::string Shown(const std::string& cp932) { return Cp932ToUtf8(cp932); }

 private:
  void Advance() { token_ = lexer_.Next(); }
  bool IsKeyword() const { return token_.kind == Token::kName && token_.text == kKeyword; }
  bool IsPunctuation(std::string_view text) const {
    return token_.kind == Token::kPunctuation && token_.text == text;
  }
  void Expect(std::string_view text) {
    if (!IsPunctuation(text)) Refuse(token_.at, Quoted(text) + "が必要です。");
    Advance();
  }

  // A name token in CP932; what is the name of what (for the message).
  std::string Name(const char* what) {
    if (token_.kind != Token::kName) Refuse(token_.at, std::string(what) + "が必要です。");
    if (IsKeyword()) Refuse(token_.at, Quoted(kKeyword) + "は名前にできません。");
    std::string name = token_.text;
    if (utf8_) {
      std::optional<std::string> cp932 = Utf8ToCp932(token_.text);
      if (!cp932)
        Refuse(token_.at, "名前" + Quoted(token_.text) + "に CP932 で表せない文字があります。");
      name = std::move(*cp932);
    }
    if (name.size() > kMaxStructNameBytes) Refuse(token_.at, "名前が長すぎます(63 バイトまで)。");
    Advance();
    return name;
  }

  uint32_t Count() {
    if (token_.kind != Token::kNumber) Refuse(token_.at, "要素数が必要です。");
    const std::string& text = token_.text;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    uint64_t value = 0;
    bool valid = text != "0x" && text != "0X";
    for (size_t i = hex ? 2 : 0; i < text.size() && valid; ++i) {
      const char c = text[i];
      int digit = -1;
      if (IsDigit(static_cast<uint8_t>(c)))
        digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      if (digit < 0) valid = false;
      value =
          std::min<uint64_t>(value * (hex ? 16 : 10) + static_cast<uint64_t>(std::max(digit, 0)),
                             uint64_t{kMaxStructCount} + 1);
    }
    if (!valid) Refuse(token_.at, "要素数" + Quoted(text) + "は数ではありません。");
    if (value < 1 || value > kMaxStructCount) Refuse(token_.at, "要素数は 1 から 65536 までです。");
    Advance();
    return static_cast<uint32_t>(value);
  }

  // One member line: a type and its declarators up to the ";".
  void Members(ParsedStructure& structure, std::set<std::string>& memberNames) {
    if (IsKeyword()) Advance();
    const Position typeAt = token_.at;
    const std::string type = Name("型の名前");
    while (true) {
      ParsedMember parsed;
      parsed.typeAt = typeAt;
      parsed.nameAt = token_.at;
      parsed.member.typeName = type;
      parsed.member.symbolName = Name("メンバーの名前");
      if (!memberNames.insert(parsed.member.symbolName).second)
        Refuse(parsed.nameAt,
               "メンバー" + Quoted(Shown(parsed.member.symbolName)) + "はすでにあります。");
      if (IsPunctuation("[")) {
        Advance();
        parsed.member.count = Count();
        Expect("]");
      }
      structure.members.push_back(std::move(parsed));
      if (IsPunctuation(",")) {
        Advance();
        continue;
      }
      Expect(";");
      return;
    }
  }

  CLexer lexer_;
  bool utf8_;
  Token token_;
};

// Every member's type is a basic type or a structure of the file.
void CheckTypes(const std::vector<ParsedStructure>& structures,
                const std::map<std::string, size_t>& index) {
  for (const ParsedStructure& structure : structures) {
    for (const ParsedMember& parsed : structure.members) {
      const std::string& type = parsed.member.typeName;
      if (!CParser::IsBasicType(type) && !index.contains(type))
        Refuse(parsed.typeAt, "型" + Quoted(CParser::Shown(type)) + "がありません。");
    }
  }
}

uint32_t BasicTypeSize(const std::string& name) {
  for (const BasicType& type : StructBasicTypes()) {
    if (type.name == name) return static_cast<uint32_t>(type.size);
  }
  return 0;
}

// The sizes of all structures, each after the structures it holds; a
// structure met again while its own size is being summed contains itself.
std::vector<uint32_t> Sizes(const std::vector<ParsedStructure>& structures,
                            const std::map<std::string, size_t>& index) {
  enum State { kNew, kSumming, kDone };
  std::vector<State> states(structures.size(), kNew);
  std::vector<uint32_t> sizes(structures.size(), 0);
  struct Frame {
    size_t structure;
    size_t member;
    uint64_t sum;
  };
  for (size_t root = 0; root < structures.size(); ++root) {
    if (states[root] != kNew) continue;
    std::vector<Frame> stack{{root, 0, 0}};
    states[root] = kSumming;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const ParsedStructure& structure = structures[frame.structure];
      if (frame.member == structure.members.size()) {
        sizes[frame.structure] = static_cast<uint32_t>(frame.sum);
        states[frame.structure] = kDone;
        stack.pop_back();
        continue;
      }
      const ParsedMember& parsed = structure.members[frame.member];
      uint64_t elementSize = BasicTypeSize(parsed.member.typeName);
      if (elementSize == 0) {
        const size_t inner = index.at(parsed.member.typeName);
        if (states[inner] == kSumming) {
          Refuse(parsed.typeAt, "構造体" + Quoted(CParser::Shown(structures[inner].name)) +
                                    "が自分自身を含んでいます。");
        }
        if (states[inner] == kNew) {
          states[inner] = kSumming;
          stack.push_back({inner, 0, 0});
          continue;  // this member again once the inner size is known
        }
        elementSize = sizes[inner];
      }
      frame.sum += elementSize * parsed.member.count;
      if (frame.sum > UINT32_MAX) {
        Refuse(parsed.nameAt, "構造体" + Quoted(CParser::Shown(structure.name)) +
                                  "の大きさが 32 ビット(4294967295 バイト)を超えます。");
      }
      ++frame.member;
    }
  }
  return sizes;
}

}  // namespace

const std::vector<BasicType>& StructBasicTypes() {
  static const std::vector<BasicType> types = {
      {"char", 1},  {"CHAR", 1},  {"byte", 1},  {"BYTE", 1},  {"short", 2},
      {"SHORT", 2}, {"word", 2},  {"WORD", 2},  {"long", 4},  {"LONG", 4},
      {"int", 4},   {"dword", 4}, {"DWORD", 4}, {"float", 4}, {"double", 8},
  };
  return types;
}

bool ParseStructFile(std::span<const uint8_t> bytes, StructFileContents& out,
                     StructFileError& error) {
  if (bytes.size() > kMaxStructFileBytes) {
    error = {0, 0, "ファイルが大きすぎます(1 MiB まで)。"};
    return false;
  }
  try {
    CParser parser(bytes, IsUtf8(bytes));
    std::vector<ParsedStructure> structures = parser.Structures();
    std::map<std::string, size_t> index;
    for (size_t i = 0; i < structures.size(); ++i) index[structures[i].name] = i;
    CheckTypes(structures, index);
    const std::vector<uint32_t> sizes = Sizes(structures, index);
    StructFileContents contents;
    for (size_t i = 0; i < structures.size(); ++i) {
      StructDefinition& definition = contents.structures[structures[i].name];
      definition.size = sizes[i];
      for (ParsedMember& parsed : structures[i].members)
        definition.members.push_back(std::move(parsed.member));
    }
    contents.basicTypes = StructBasicTypes();
    out = std::move(contents);
    return true;
  } catch (const Refusal& refusal) {
    error = {refusal.at.line, refusal.at.column, refusal.message};
    return false;
  }
}

bool ReadStructFile(const std::string& path, StructFileContents& out, StructFileError& error) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<uint64_t>(status.st_size) > kMaxStructFileBytes) {
    error = {0, 0, "ファイルが大きすぎます(1 MiB まで)。"};
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, kMaxStructFileBytes, bytes)) {
    error = {0, 0, "ファイルを開けません。"};
    return false;
  }
  return ParseStructFile(bytes, out, error);
}

std::string StructFileErrorText(const StructFileError& error) {
  if (error.line <= 0) return error.message;
  return std::to_string(error.line) + " 行 " + std::to_string(error.column) +
         " 文字目: " + error.message;
}
