// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/mark_file.h"

#include <algorithm>

#include "codefile/byte_stream.h"
#include "platform/text_codec.h"

namespace {

constexpr uint8_t kMagic[4] = {'M', 'A', 'R', 'K'};
constexpr int32_t kVersion = 1;
constexpr uint32_t kAddressTag = 1;
constexpr uint32_t kAddressLength = 4;
constexpr uint32_t kNameTag = 2;
constexpr size_t kMinRecordBytes = 20;  // an address field and an empty name field
// Marks a question names; it counts the rest.
constexpr size_t kNamedUnstorableMarks = 10;

bool ReadMagic(CByteReader& reader) {
  for (const uint8_t expected : kMagic) {
    uint8_t byte = 0;
    if (!reader.ReadU8(byte) || byte != expected) return false;
  }
  return true;
}

bool ReadMark(CByteReader& reader, MarkEntry& mark) {
  uint32_t tag = 0;
  uint32_t length = 0;
  uint32_t address = 0;
  if (!reader.ReadU32(tag) || tag != kAddressTag || !reader.ReadU32(length) ||
      length != kAddressLength || !reader.ReadU32(address)) {
    return false;
  }
  mark.address = address;
  int32_t nameLength = 0;
  if (!reader.ReadU32(tag) || tag != kNameTag || !reader.ReadI32(nameLength) || nameLength < 0 ||
      static_cast<size_t>(nameLength) > kMaxMarkNameBytes) {
    return false;
  }
  std::string name(static_cast<size_t>(nameLength), '\0');
  for (char& c : name) {
    uint8_t byte = 0;
    if (!reader.ReadU8(byte)) return false;
    c = static_cast<char>(byte);
  }
  // The name ends at its first zero byte, as a terminated name would.
  mark.name = name.substr(0, name.find('\0'));
  return true;
}

}  // namespace

bool ParseMarkFile(std::span<const uint8_t> bytes, std::vector<MarkEntry>& marks) {
  CByteReader reader(bytes);
  int32_t version = 0;
  int32_t count = 0;
  if (!ReadMagic(reader) || !reader.ReadI32(version) || version > kVersion ||
      !reader.ReadI32(count)) {
    return false;
  }
  marks.clear();
  // A record takes at least kMinRecordBytes, so no more marks than that fit
  // can follow: room for them is made once, whatever count claims.
  if (count > 0) {
    marks.reserve(std::min(static_cast<size_t>(count), reader.Remaining() / kMinRecordBytes));
  }
  for (int32_t i = 0; i < count; ++i) {
    MarkEntry mark;
    if (!ReadMark(reader, mark)) return false;
    marks.push_back(std::move(mark));
  }
  return true;
}

bool FitsMarkFile(const MarkEntry& mark) {
  return mark.address <= UINT32_MAX;
}

std::string UnstorableMarksQuestion(const std::vector<MarkEntry>& marks) {
  std::string listed;
  size_t count = 0;
  for (const MarkEntry& mark : marks) {
    if (FitsMarkFile(mark)) continue;
    if (++count > kNamedUnstorableMarks) continue;
    listed += "0x" + AddressText(mark.address);
    if (!mark.name.empty()) listed += "  " + Cp932ToUtf8(mark.name);
    listed += '\n';
  }
  if (count == 0) return {};
  if (count > kNamedUnstorableMarks) {
    listed += "ほか" + std::to_string(count - kNamedUnstorableMarks) + "件\n";
  }
  return "次のマークはアドレスが32bitを超えるので、マークファイルに保存できません。\n" + listed +
         "それ以外のマークを保存しますか？";
}

bool MarkFileBytes(const std::vector<MarkEntry>& marks, std::vector<uint8_t>& out) {
  CByteWriter writer;
  for (const uint8_t byte : kMagic) writer.WriteU8(byte);
  writer.WriteI32(kVersion);
  writer.WriteU32(static_cast<uint32_t>(std::count_if(marks.begin(), marks.end(), FitsMarkFile)));
  for (const MarkEntry& mark : marks) {
    if (mark.name.size() > kMaxMarkNameBytes) return false;
    if (!FitsMarkFile(mark)) continue;
    writer.WriteU32(kAddressTag);
    writer.WriteU32(kAddressLength);
    writer.WriteU32(static_cast<uint32_t>(mark.address));
    writer.WriteU32(kNameTag);
    writer.WriteU32(static_cast<uint32_t>(mark.name.size()));
    for (const char c : mark.name) writer.WriteU8(static_cast<uint8_t>(c));
  }
  out = writer.TakeBytes();
  return true;
}

std::string MarkFilePath(const std::string& path) {
  std::string upper = path;
  for (size_t i = 0; i < upper.size(); ++i) {
    const auto byte = static_cast<uint8_t>(upper[i]);
    if (byte >= 0x80) {
      ++i;  // the byte after it keeps its case
    } else if (byte >= 'a' && byte <= 'z') {
      upper[i] = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return upper.find(".MRK") != std::string::npos ? path : path + ".mrk";
}
