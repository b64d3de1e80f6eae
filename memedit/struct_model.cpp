// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/struct_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "memedit/mem_edit_state.h"
#include "process/process_services.h"

namespace {

// No value needs more; longer reads (a char array) are cut to this.
constexpr size_t kMaxValueBytes = 4096;

// Copies at most sizeof(T) bytes into a zeroed buffer, so extra bytes are ignored and missing ones
// stay zero: one byte 0xFF read as int16_t gives 255, not -1. The value is then taken from the
// buffer in host byte order.
template <typename T>
T LittleEndian(const uint8_t* bytes, size_t size) {
  uint8_t buffer[sizeof(T)] = {};
  std::memcpy(buffer, bytes, std::min(size, sizeof(T)));
  T value{};
  std::memcpy(&value, buffer, sizeof(T));
  return value;
}

// Output longer than 511 characters is cut by snprintf, so a very long symbol name in a "%s"
// format comes back truncated.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[512];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Both spellings are shown as text up to the first NUL instead of as numbers, and a char array is
// read as one whole string.
bool IsTextType(const std::string& name) {
  return name == "char" || name == "CHAR";
}

}  // namespace

// Signed types print in decimal through "%d". Lowercase unsigned names print in decimal and
// uppercase ones in hexadecimal, so a 16-bit value of 255 shows "255" as word and "0xFF" as WORD.
std::string StructValueText(const std::string& typeName, const uint8_t* bytes, size_t size) {
  const std::string& t = typeName;
  if (IsTextType(t)) {
    const auto* text = reinterpret_cast<const char*>(bytes);
    return std::string(text, std::find(text, text + size, '\0'));
  }
  if (t == "short" || t == "SHORT") return Format("%d", LittleEndian<int16_t>(bytes, size));
  if (t == "long" || t == "LONG" || t == "int") {
    return Format("%d", LittleEndian<int32_t>(bytes, size));
  }
  if (t == "byte") return Format("%u", LittleEndian<uint8_t>(bytes, size));
  if (t == "BYTE") return Format("0x%X", LittleEndian<uint8_t>(bytes, size));
  if (t == "word") return Format("%u", LittleEndian<uint16_t>(bytes, size));
  if (t == "WORD") return Format("0x%X", LittleEndian<uint16_t>(bytes, size));
  if (t == "dword") return Format("%u", LittleEndian<uint32_t>(bytes, size));
  if (t == "DWORD") return Format("0x%X", LittleEndian<uint32_t>(bytes, size));
  if (t == "float") return Format("%f", static_cast<double>(LittleEndian<float>(bytes, size)));
  if (t == "double") return Format("%f", LittleEndian<double>(bytes, size));
  // A structure name or any other unlisted type reaches here and shows nothing.
  return {};
}

bool CStructModel::IsBasicType(const std::string& typeName) const {
  return std::any_of(state_.basicTypes.begin(), state_.basicTypes.end(),
                     [&](const BasicType& type) { return type.name == typeName; });
}

// Basic types are searched first, so a basic name hides a stored structure of the same name; an
// unknown name counts as 1 byte.
uint32_t CStructModel::TypeSize(const std::string& typeName) const {
  for (const BasicType& type : state_.basicTypes) {
    if (type.name == typeName) return static_cast<uint32_t>(type.size);
  }
  const auto stored = state_.structStore.find(typeName);
  return stored != state_.structStore.end() ? stored->second.size : 1;
}

// The rows are cleared before the lookup, so an unknown name leaves no rows while the previous
// size and name remain.
void CStructModel::Select(const std::string& name) {
  state_.structRows.clear();
  const auto stored = state_.structStore.find(name);
  if (stored == state_.structStore.end()) return;
  uint32_t size = 0;
  for (const StructMember& member : stored->second.members) {
    StructRow row;
    row.typeName = member.typeName;
    row.symbolName = member.symbolName;
    row.elementSize = TypeSize(member.typeName);
    row.count = member.count;
    // A count of 1 is shown as a plain member and cannot be expanded.
    row.isArray = member.count > 1;
    size += row.elementSize * row.count;
    state_.structRows.push_back(std::move(row));
  }
  state_.structSize = size;
  state_.structName = name;
  // Setting the base again makes the structure highlight cover the new size; the values are then
  // read through the state's process handle.
  SetBase(state_.structBase);
  RefreshValues(state_.ProcessHandle().get());
}

// The range end is inclusive: base 0x1000 with size 8 highlights 0x1000..0x1007. A size of 0
// disables the highlight and leaves its old bounds as they were.
void CStructModel::SetBase(TargetAddress address) {
  state_.structBase = address;
  if (state_.highlightRanges.size() <= kHighlightStruct) return;
  HighlightRange& range = state_.highlightRanges[kHighlightStruct];
  range.enabled = state_.structSize > 0;
  if (range.enabled) {
    range.start = address;
    range.end = address + state_.structSize - 1;
  }
}

bool CStructModel::NextPosition() {
  // The next record must start below the last address of all.
  constexpr TargetAddress kLimit = UINT64_MAX - 1;
  // Refuses whenever base + size would exceed kLimit. With base kLimit - 4, size 4 steps to
  // kLimit, and size 5 is refused.
  if (state_.structBase > kLimit || state_.structSize > kLimit - state_.structBase) return false;
  SetBase(state_.structBase + state_.structSize);
  return true;
}

bool CStructModel::PreviousPosition() {
  // Stepping may reach exactly 0: base 8 with size 8 gives 0.
  if (state_.structSize > state_.structBase) return false;
  SetBase(state_.structBase - state_.structSize);
  return true;
}

// Offsets advance in row order. An expanded array row adds nothing itself, because its element
// rows follow it with count 1 and supply those bytes. Only basic types get a value; structure rows
// stay blank.
bool CStructModel::RefreshValues(CProcessHandle* target) {
  if (state_.structName.empty() || !state_.structStore.contains(state_.structName)) return false;
  uint32_t offset = 0;
  std::vector<uint8_t> bytes;
  for (StructRow& row : state_.structRows) {
    row.hasValue = target != nullptr && IsBasicType(row.typeName);
    row.valueText.clear();
    if (row.hasValue) {
      // A char array is read whole, capped at kMaxValueBytes. Any other row reads one element, so
      // an expanded array row shows its first element.
      const bool wholeText = IsTextType(row.typeName) && row.isArray;
      const size_t length =
          std::min<size_t>(wholeText ? row.count : TypeSize(row.typeName), kMaxValueBytes);
      bytes.assign(length, 0);
      if (target->Read(state_.structBase + offset, bytes.data(), length)) {
        row.valueText = StructValueText(row.typeName, bytes.data(), length);
      } else if (!wholeText) {
        row.valueText = "??";
      }
    }
    if (!row.expanded) offset += row.count * row.elementSize;
  }
  return true;
}

// Only an unexpanded array row qualifies, and an element row is never an array, so elements are
// not expanded further. The inserted rows keep the parent's type, name and element size. They have
// no value until the next RefreshValues.
bool CStructModel::Expand(size_t row) {
  if (row >= state_.structRows.size()) return false;
  StructRow& parent = state_.structRows[row];
  if (!parent.isArray || parent.expanded) return false;
  parent.expanded = true;
  StructRow element = parent;
  element.count = 1;
  element.level = parent.level + 1;
  element.isArray = false;
  element.expanded = false;
  element.hasValue = false;
  element.valueText.clear();
  // The count is taken before the insertion. After it, parent may refer to moved storage and is
  // not touched again.
  state_.structRows.insert(state_.structRows.begin() + static_cast<std::ptrdiff_t>(row) + 1,
                           parent.count, element);
  return true;
}

// There is no bounds check, so row must be below the row count.
uint32_t CStructModel::RowBytes(size_t row) const {
  const StructRow& r = state_.structRows[row];
  return r.count * r.elementSize;
}

// Expanded rows are skipped as in RefreshValues. With rows int a, expanded short b[3] and its
// three elements, the offsets are 4, 6 and 8 for the elements, and 10 for the next member.
uint32_t CStructModel::OffsetOf(size_t row) const {
  uint32_t offset = 0;
  for (size_t i = 0; i < row; ++i) {
    if (!state_.structRows[i].expanded) offset += RowBytes(i);
  }
  return offset;
}

TargetAddress CStructModel::RowAddress(size_t row) const {
  return state_.structBase + OffsetOf(row);
}

TargetAddress CStructModel::Activate(size_t row) {
  const TargetAddress address = RowAddress(row);
  if (state_.highlightRanges.size() > kHighlightSelection) {
    HighlightRange& selection = state_.highlightRanges[kHighlightSelection];
    selection.start = address;
    // For an expanded array row, RowBytes still spans the whole array, so the selection covers
    // every element.
    selection.end = address + RowBytes(row) - 1;
    selection.enabled = true;
  }
  return address;
}

std::string CStructModel::TypeText(size_t row) const {
  return state_.structRows[row].typeName;
}

std::string CStructModel::SymbolText(size_t row) const {
  const StructRow& r = state_.structRows[row];
  if (r.level > 0) {
    // Elements sit right under their array row, in element order.
    size_t first = row;
    while (first > 0 && state_.structRows[first - 1].level == r.level) --first;
    // The index is found by counting the same-level rows above, which holds because the elements
    // sit together after their parent. With a parent at row 2, row 5 gives first 3 and shows
    // "|-[2]".
    return Format("|-[%d]", static_cast<int>(row - first));
  }
  if (r.count >= 2) return Format("%s[%d]", r.symbolName.c_str(), static_cast<int>(r.count));
  return r.symbolName;
}
