// SPDX-License-Identifier: GPL-3.0-or-later
#include "helper/request_reader.h"

#include <climits>
#include <cstring>

namespace ptrace_helper {

// The length is checked first, so a datagram that is shorter, longer, or only partly held in bytes
// is refused. memcpy reads the Request without relying on the alignment of bytes. A pid above
// INT_MAX is refused because it would not fit a signed process id.
ParsedRequest ParseRequest(const void* bytes, size_t available, size_t length) {
  ParsedRequest parsed;
  if (length != sizeof(Request) || available < sizeof(Request)) return parsed;
  Request request;
  std::memcpy(&request, bytes, sizeof request);
  if (request.magic != kMagic || request.pid == 0 || request.pid > INT_MAX) return parsed;
  parsed.pid = request.pid;
  parsed.verdict = Reason::kGranted;
  return parsed;
}

}  // namespace ptrace_helper
