// SPDX-License-Identifier: GPL-3.0-or-later
// The ptrace helper's reader of /proc/PID/status on arbitrary text. A text
// it reads as traceable by uid 1000 and gid 1000 names only those ids and no
// capability.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "helper/process_status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ptrace_helper::ProcessCredentials credentials;
  if (!ptrace_helper::ParseProcessStatus(text, credentials)) return 0;
  if (!ptrace_helper::TraceableBy(credentials, 1000, 1000)) return 0;
  for (int i = 0; i < 4; ++i) {
    if (credentials.uids[i] != 1000 || credentials.gids[i] != 1000) __builtin_trap();
  }
  if (credentials.capPermitted || credentials.capEffective || credentials.capAmbient) {
    __builtin_trap();
  }
  if (text.find("Uid:") == std::string_view::npos) __builtin_trap();
  return 0;
}
