// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/range_choices.h"

#include <algorithm>
#include <optional>

namespace {

// [first, last] of window addresses, grown to take more ranges.
struct Span {
  TargetAddress first = UINT64_MAX;
  TargetAddress last = 0;

  void Take(const MappingRange& mapping, const CAddressWindow& window) {
    first = std::min(first, window.ToWindow(mapping.start));
    last = std::max(last, window.ToWindow(mapping.end - 1));
  }
  bool Empty() const { return first > last; }
};

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct FileSpans {
  std::string path;
  Span image;
  Span data;
};

// The end after last; the top of the window when last is its last byte,
// which an end address cannot name, leaves that byte out.
TargetAddress EndAfter(TargetAddress last) {
  return last == UINT64_MAX ? last : last + 1;
}

void Add(std::vector<RangeChoice>& choices, std::string label, const Span& span) {
  if (!span.Empty()) choices.push_back({std::move(label), span.first, EndAfter(span.last)});
}

}  // namespace

std::vector<RangeChoice> RangeChoicesOf(const std::vector<Mapping>& mappings,
                                        const CAddressWindow& window) {
  std::vector<FileSpans> files;
  Span heap;
  Span writable;
  std::optional<size_t> lastFile;  // the file of the mapping before
  for (const Mapping& m : mappings) {
    if (m.start >= uint64_t{1} << 63) continue;  // the kernel's half
    const bool isFile = !m.path.empty() && m.path[0] == '/';
    // A file's zero-initialised data follows it as an anonymous mapping.
    const bool restOfFile = lastFile && m.path.empty() && m.writable;
    if (isFile || restOfFile) {
      const std::string path = isFile ? m.path : files[*lastFile].path;
      auto file = std::find_if(files.begin(), files.end(),
                               [&](const FileSpans& f) { return f.path == path; });
      if (file == files.end()) file = files.insert(files.end(), FileSpans{path, {}, {}});
      file->image.Take(m, window);
      if (m.writable) file->data.Take(m, window);
      lastFile = static_cast<size_t>(file - files.begin());
    } else {
      lastFile.reset();
    }
    if (m.path == "[heap]") heap.Take(m, window);
    if (m.writable) writable.Take(m, window);
  }
  std::vector<RangeChoice> choices;
  for (const FileSpans& file : files) {
    const std::string name = BaseName(file.path);
    Add(choices, name, file.image);
    Add(choices, name + " のデータ", file.data);
  }
  Add(choices, "ヒープ", heap);
  Add(choices, "書き込めるメモリ全体", writable);
  return choices;
}

std::vector<RangeChoice> RangeChoicesOf(CProcessHandle& target) {
  return RangeChoicesOf(target.Mappings(), CAddressWindow(target.WindowBase()));
}
