// SPDX-License-Identifier: GPL-3.0-or-later
// File names of data save and load lines, as code files bring them: any
// bytes, converted from CP932. A name that is taken must stay inside the
// save folder however the file system resolves it; one that is refused is
// never opened.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/save_file.h"

namespace {

// Resolves name part by part as the file system would from inside the
// folder: relative, and never above the folder.
bool StaysInside(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) {
    return false;
  }
  int depth = 0;
  while (!name.empty()) {
    const size_t slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    name.remove_prefix(slash == std::string_view::npos ? name.size() : slash + 1);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view cp932(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> name = ConfinedSaveName(cp932);
  if (!name) return 0;
  // A backslash, the separator of the system code files come from, is no
  // part of a name that is taken; neither is a NUL anywhere in the bytes.
  if (!StaysInside(*name) || name->find('\\') != std::string::npos ||
      cp932.find('\0') != std::string_view::npos) {
    __builtin_trap();
  }
  return 0;
}
