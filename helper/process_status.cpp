// SPDX-License-Identifier: GPL-3.0-or-later
#include "helper/process_status.h"

#include "helper/proc_text.h"

namespace ptrace_helper {
namespace {

// The lines the parse needs, each to be found exactly once.
enum Field { kUid, kGid, kCapPrm, kCapEff, kCapAmb, kFieldCount };
// Indexed by Field. A line matches only when it starts with the key, colon included.
constexpr std::string_view kKeys[kFieldCount] = {"Uid:", "Gid:", "CapPrm:", "CapEff:", "CapAmb:"};

// Needs exactly four decimal numbers with nothing but blanks after them; a fifth number or any
// other trailing text fails.
bool ParseIds(std::string_view value, uint32_t (&ids)[4]) {
  for (uint32_t& id : ids) {
    if (!TakeNumber(value, id, 10)) return false;
  }
  return SkipBlanks(value).empty();
}

// Needs one hexadecimal number with only blanks after it.
bool ParseCapabilities(std::string_view value, uint64_t& set) {
  return TakeNumber(value, set, 16) && SkipBlanks(value).empty();
}

bool ParseField(Field field, std::string_view value, ProcessCredentials& credentials) {
  switch (field) {
    case kUid:
      return ParseIds(value, credentials.uids);
    case kGid:
      return ParseIds(value, credentials.gids);
    case kCapPrm:
      return ParseCapabilities(value, credentials.capPermitted);
    case kCapEff:
      return ParseCapabilities(value, credentials.capEffective);
    case kCapAmb:
      return ParseCapabilities(value, credentials.capAmbient);
    case kFieldCount:
      break;
  }
  return false;
}

}  // namespace

// Clears credentials first, so a failed parse leaves no values from an earlier text. A key seen
// twice rejects the whole text, and so does a key never seen. A last line without a newline is
// still parsed.
bool ParseProcessStatus(std::string_view text, ProcessCredentials& credentials) {
  credentials = {};
  bool seen[kFieldCount] = {};
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // When no newline remains, the rest is the last line and text becomes empty, which ends the
    // loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    for (int field = 0; field < kFieldCount; ++field) {
      if (line.substr(0, kKeys[field].size()) != kKeys[field]) continue;
      if (seen[field]) return false;
      seen[field] = true;
      if (!ParseField(static_cast<Field>(field), line.substr(kKeys[field].size()), credentials)) {
        return false;
      }
    }
  }
  for (bool found : seen) {
    if (!found) return false;
  }
  return true;
}

// All four user ids and all four group ids must equal the caller's real ids. A process whose
// effective, saved or file-system id differs from its real one is therefore refused, as is one
// with any capability in the three sets.
bool TraceableBy(const ProcessCredentials& credentials, uint32_t uid, uint32_t gid) {
  for (uint32_t id : credentials.uids) {
    if (id != uid) return false;
  }
  for (uint32_t id : credentials.gids) {
    if (id != gid) return false;
  }
  return credentials.capPermitted == 0 && credentials.capEffective == 0 &&
         credentials.capAmbient == 0;
}

}  // namespace ptrace_helper
