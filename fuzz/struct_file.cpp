// SPDX-License-Identifier: GPL-3.0-or-later
// The structure definition file reader on arbitrary bytes. What it accepts
// must hold together: every structure has members, every member's type is
// a basic type or a stored structure, counts and names are within their
// limits, and each structure's size is the sum of its members' sizes.
// What it refuses must leave the contents as they were and say where.
#include <cstddef>
#include <cstdint>

#include "memedit/struct_file.h"

namespace {

uint64_t TypeSize(const StructFileContents& contents, const std::string& name) {
  for (const BasicType& type : contents.basicTypes) {
    if (type.name == name) return static_cast<uint64_t>(type.size);
  }
  const auto stored = contents.structures.find(name);
  if (stored == contents.structures.end()) __builtin_trap();
  return stored->second.size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StructFileContents contents;
  contents.structures["unchanged"] = {{{"long", "x", 1}}, 4};
  StructFileError error;
  if (!ParseStructFile({data, size}, contents, error)) {
    if (contents.structures.size() != 1 || !contents.structures.contains("unchanged"))
      __builtin_trap();
    if (error.message.empty() || error.line < 0 || error.column < 0) __builtin_trap();
    if (error.line == 0 && size <= kMaxStructFileBytes) __builtin_trap();
    return 0;
  }
  if (contents.structures.empty() || contents.basicTypes.size() != 15) __builtin_trap();
  for (const auto& [name, definition] : contents.structures) {
    if (name.empty() || name.size() > kMaxStructNameBytes || definition.members.empty())
      __builtin_trap();
    uint64_t sum = 0;
    for (const StructMember& member : definition.members) {
      if (member.count < 1 || member.count > kMaxStructCount) __builtin_trap();
      if (member.symbolName.empty() || member.symbolName.size() > kMaxStructNameBytes)
        __builtin_trap();
      sum += TypeSize(contents, member.typeName) * member.count;
    }
    if (sum != definition.size || sum == 0) __builtin_trap();
  }
  return 0;
}
