// SPDX-License-Identifier: GPL-3.0-or-later
// Asking tavrel-ptrace-helper for a process's memory file, when Tavrel may
// not open it itself (Yama's ptrace restriction). The helper is started for
// the one request and ends when its socket is closed.
#pragma once

#include <cstdint>
#include <string>

#include "helper/helper_protocol.h"

struct HelperAnswer {
  int memFd = -1;  // the target's /proc/PID/mem, read-write; -1 when refused
  // Why not: the helper's reason, kNoPrivilege when it could not be started
  // or broke off the conversation.
  ptrace_helper::Reason reason = ptrace_helper::Reason::kNoPrivilege;
  int error = 0;  // errno behind the reason, when there was one
};

// Starts the helper at helperPath with an empty environment and asks it for
// the memory file of pid.
HelperAnswer AskPtraceHelper(const std::string& helperPath, uint32_t pid);

// Receives one answer on the socket: the reason, and the descriptor when
// granted. An answer that is not one of the protocol, or a descriptor with
// a refusal, is a failure with EPROTO.
HelperAnswer ReceiveHelperAnswer(int socketFd);

// Where this program's helper is: beside the running executable (a build
// folder), else in the installation's library folder (<prefix>/lib/tavrel for
// <prefix>/bin/tavrel); "" when neither holds it.
std::string PtraceHelperPath();
