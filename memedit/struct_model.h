// SPDX-License-Identifier: GPL-3.0-or-later
// The structure operations on the memory editor's shared state: type sizes,
// selecting a structure into rows, reading the rows' values from the target,
// expanding arrays, activating a row, and the structure base with its next
// and previous positions. Works on a CMemEditState it does not own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "process/target_address.h"

class CMemEditState;
class CProcessHandle;

class CStructModel {
 public:
  explicit CStructModel(CMemEditState& state) : state_(state) {}

  // The basic type's size, else the stored structure's own size, else 1.
  uint32_t TypeSize(const std::string& typeName) const;

  // Rebuilds the rows from the structure name (none when it is not stored;
  // the size and name then stay), sets the size, the name and the base again
  // and refreshes the values.
  void Select(const std::string& name);

  // The base becomes address; the structure range follows it when the size
  // is above 0.
  void SetBase(TargetAddress address);
  // Steps the base by the size; false (nothing changes) past 0xFFFFFFFE or below 0.
  bool NextPosition();
  bool PreviousPosition();

  // Reads each row's value at the base through target (null: no values).
  // False, with nothing read, when no stored structure is selected.
  bool RefreshValues(CProcessHandle* target);

  // Inserts one row per element under an array row that is not yet expanded.
  bool Expand(size_t row);
  // Selects the row's bytes (the selection range) and returns their address.
  TargetAddress Activate(size_t row);
  // The address of the row's first byte at the current base.
  TargetAddress RowAddress(size_t row) const;

  // The list's texts of a row: column 0 and column 1 (CP932).
  std::string TypeText(size_t row) const;
  std::string SymbolText(size_t row) const;

 private:
  bool IsBasicType(const std::string& typeName) const;
  uint32_t RowBytes(size_t row) const;
  uint32_t OffsetOf(size_t row) const;

  CMemEditState& state_;
};

// The text a value of the basic type shows, from its bytes as read (CP932;
// a name without a format of its own gives the empty text).
std::string StructValueText(const std::string& typeName, const uint8_t* bytes, size_t size);
