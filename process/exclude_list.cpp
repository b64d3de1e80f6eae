// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/exclude_list.h"

#include <algorithm>

#include "platform/file_bytes.h"
#include "platform/program_folder.h"

namespace {

// No sensible list comes near this; a larger file is not read at all.
constexpr size_t kMaxFileBytes = 4 << 20;

// Reads fields from the front of the span and drops them once read; a read that finds too few
// bytes left fails and leaves the span as it was.
class CEntryReader {
 public:
  explicit CEntryReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool ReadInt32(int32_t& value) {
    if (bytes_.size() < 4) return false;
    // The top byte is widened to uint32 before its shift, so a byte of 0x80 or more does not shift
    // into the sign bit of an int; bytes 2C 01 00 00 give 300.
    const uint32_t raw = bytes_[0] | bytes_[1] << 8 | bytes_[2] << 16 | uint32_t{bytes_[3]} << 24;
    value = static_cast<int32_t>(raw);
    bytes_ = bytes_.subspan(4);
    return true;
  }

  bool ReadName(size_t length, std::string& name) {
    if (bytes_.size() < length) return false;
    name.assign(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(length));
    bytes_ = bytes_.subspan(length);
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
};

// Writes the low byte first, as ReadInt32 expects: 300 becomes 2C 01 00 00.
void AppendInt32(std::vector<uint8_t>& out, int32_t value) {
  const auto raw = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(raw >> shift));
}

}  // namespace

std::string CExcludeList::DefaultPath() {
  return OwnFiles().exclusionList;
}

// A negative count reads nothing. A count larger than the entries present stops at the first entry
// that cannot be read, so the loop never runs past the bytes.
CExcludeList CExcludeList::FromBytes(std::span<const uint8_t> bytes) {
  CExcludeList list;
  CEntryReader reader(bytes);
  int32_t count = 0;
  if (!reader.ReadInt32(count)) return list;
  for (int32_t i = 0; i < count; ++i) {
    int32_t length = 0;
    std::string name;
    // The length is checked before ReadName, so an out-of-range length ends the reading just as a
    // cut-short entry does.
    if (!reader.ReadInt32(length) || length < 0 || static_cast<size_t>(length) > kMaxNameBytes ||
        !reader.ReadName(static_cast<size_t>(length), name)) {
      break;
    }
    list.names_.push_back(std::move(name));
  }
  return list;
}

// FromBytes does not go through Add, so duplicates read from a file are kept and written back.
std::vector<uint8_t> CExcludeList::ToBytes() const {
  std::vector<uint8_t> out;
  AppendInt32(out, static_cast<int32_t>(names_.size()));
  for (const std::string& name : names_) {
    AppendInt32(out, static_cast<int32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
  }
  return out;
}

CExcludeList CExcludeList::Load(const std::string& path) {
  std::vector<uint8_t> bytes;
  // A file larger than kMaxFileBytes also gives an empty list.
  if (!ReadFileBytes(path, kMaxFileBytes, bytes)) return {};
  return FromBytes(bytes);
}

bool CExcludeList::Save(const std::string& path) const {
  // The user's configuration folder may not hold Tavrel's folder yet.
  return MakeParentFolders(path) && ReplaceFileContents(path, ToBytes());
}

bool CExcludeList::Contains(const std::string& name) const {
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

bool CExcludeList::Add(std::string name) {
  // The name is cut before the duplicate check, so a long name matches an entry saved from the
  // same long name.
  if (name.size() > kMaxNameBytes) name.resize(kMaxNameBytes);
  if (Contains(name)) return false;
  names_.push_back(std::move(name));
  return true;
}

void CExcludeList::RemoveAt(size_t index) {
  // An index past the end is ignored.
  if (index < names_.size()) names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Each process costs a linear scan of the list.
std::vector<ProcessEntry> CExcludeList::Visible(const std::vector<ProcessEntry>& processes) const {
  std::vector<ProcessEntry> visible;
  std::copy_if(processes.begin(), processes.end(), std::back_inserter(visible),
               [this](const ProcessEntry& entry) { return !Contains(entry.exeName); });
  return visible;
}
