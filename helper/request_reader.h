// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one request of the helper protocol from bytes nobody vouches for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "helper/helper_protocol.h"

namespace ptrace_helper {

struct ParsedRequest {
  uint32_t pid = 0;                      // valid only when granted
  Reason verdict = Reason::kBadRequest;  // kGranted: a well-formed request for pid
};

// length is the datagram's true length, which may exceed what bytes holds
// (available); anything but exactly one Request with the magic and a process
// id from 1 to INT_MAX is a bad request.
ParsedRequest ParseRequest(const void* bytes, size_t available, size_t length);

}  // namespace ptrace_helper
