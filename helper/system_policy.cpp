// SPDX-License-Identifier: GPL-3.0-or-later
#include "helper/system_policy.h"

#include <fcntl.h>

#include <cstdint>
#include <optional>
#include <string>

#include "helper/proc_text.h"

namespace ptrace_helper {
namespace {

// Upper bound on both files read here; a longer file counts as unreadable.
constexpr size_t kSmallFileLimit = 4096;

// Whether text holds nothing more than the blanks and line end that close a line.
bool OnlyLineEndLeft(std::string_view text) {
  // Accepts trailing blanks and at most one newline, so a single-line text passes but any second
  // line fails.
  text = SkipBlanks(text);
  return text.empty() || text == "\n";
}

}  // namespace

// Takes three decimal numbers from the first line and rejects any further line. For example, "0 0
// 4294967295\n" passes, while "0 1000 1\n" fails on both the outside id and the count.
bool IsIdentityIdMap(std::string_view uidMap) {
  uint64_t inside = 1;
  uint64_t outside = 1;
  uint64_t count = 0;
  return TakeNumber(uidMap, inside) && TakeNumber(uidMap, outside) && TakeNumber(uidMap, count) &&
         OnlyLineEndLeft(uidMap) && inside == 0 && outside == 0 && count == 4294967295u;
}

bool AttachingSwitchedOff(std::string_view ptraceScope) {
  int scope = 0;
  return TakeNumber(ptraceScope, scope) && OnlyLineEndLeft(ptraceScope) && scope == 3;
}

// An unreadable uid_map refuses, but an unreadable ptrace_scope grants, since that file is absent
// without Yama. The namespace check comes first, so a foreign namespace is reported even when
// attaching is also off.
Reason SystemRefusal() {
  const std::optional<std::string> uidMap =
      ReadText(AT_FDCWD, "/proc/self/uid_map", kSmallFileLimit);
  if (!uidMap || !IsIdentityIdMap(*uidMap)) return Reason::kForeignUserNamespace;
  const std::optional<std::string> scope =
      ReadText(AT_FDCWD, "/proc/sys/kernel/yama/ptrace_scope", kSmallFileLimit);
  if (scope && AttachingSwitchedOff(*scope)) return Reason::kAttachingOff;
  return Reason::kGranted;
}

}  // namespace ptrace_helper
