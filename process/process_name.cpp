// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/process_name.h"

#include "platform/text_codec.h"

// The cut comes before upper-casing, so it measures CP932 bytes. A CP932 trail byte can lie in a-z
// (trail bytes run 0x40-0xFC), so the loop skips it.
std::string EngineExeName(const std::string& systemName) {
  std::string name = Utf8ToCp932(systemName).value_or(systemName);
  CutCp932Bytes(name, kEngineExeNameBytes);
  for (size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    // A lead byte takes the next byte with it, unchanged; upper-casing that trail byte would turn
    // the character into a different one.
    if (IsCp932LeadByte(byte)) {
      ++i;
    } else if (byte >= 'a' && byte <= 'z') {
      name[i] = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return name;
}
