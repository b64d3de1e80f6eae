// SPDX-License-Identifier: GPL-3.0-or-later
#include "helper/system_policy.h"

#include <fcntl.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "helper/proc_text.h"

namespace ptrace_helper {
namespace {

constexpr size_t kSmallFileLimit = 4096;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The blank-separated decimal numbers of text; nullopt when anything else is
// there.
std::optional<std::vector<uint64_t>> Numbers(std::string_view text) {
  std::vector<uint64_t> numbers;
  text = Trimmed(text);
  while (!text.empty()) {
    uint64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    if (!text.empty() && !IsBlank(text.front())) return std::nullopt;
    numbers.push_back(number);
    text = Trimmed(text);
  }
  return numbers;
}

}  // namespace

bool IsIdentityIdMap(std::string_view uidMap) {
  if (Trimmed(uidMap).find('\n') != std::string_view::npos) return false;
  const std::optional<std::vector<uint64_t>> numbers = Numbers(uidMap);
  return numbers && *numbers == std::vector<uint64_t>{0, 0, 4294967295u};
}

bool AttachingSwitchedOff(std::string_view ptraceScope) {
  return Trimmed(ptraceScope) == "3";
}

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
