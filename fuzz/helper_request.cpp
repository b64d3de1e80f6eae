// SPDX-License-Identifier: GPL-3.0-or-later
// The ptrace helper's request reader on arbitrary datagrams. Only a request of
// the exact length, with the magic and a possible process id, is accepted,
// and then for the process id it names; the true length may exceed the bytes
// at hand, as it does for a datagram longer than the helper's buffer.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "helper/request_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using ptrace_helper::Reason;
  using ptrace_helper::Request;
  // The helper reads at most one byte more than a request.
  const size_t available = size < sizeof(Request) + 1 ? size : sizeof(Request) + 1;
  const ptrace_helper::ParsedRequest parsed = ptrace_helper::ParseRequest(data, available, size);
  if (parsed.verdict != Reason::kGranted && parsed.verdict != Reason::kBadRequest) __builtin_trap();
  if (parsed.verdict == Reason::kGranted) {
    Request request;
    if (size != sizeof request) __builtin_trap();
    std::memcpy(&request, data, sizeof request);
    if (request.magic != ptrace_helper::kMagic || parsed.pid != request.pid) __builtin_trap();
    if (parsed.pid == 0 || parsed.pid > INT_MAX) __builtin_trap();
  }
  return 0;
}
