// SPDX-License-Identifier: GPL-3.0-or-later
// Where things sit in the hex view, in pixels, given the width W and height
// H of one character cell. A row shows its address and a blank in the
// address column, "%08X " in cells 0-8 while the shown addresses stay below
// 2^32 (wider: as many cells more as their digits need), then the sixteen
// bytes as " %02X" (the hexadecimal area, 48 cells) and the same bytes as
// characters 50 cells after the area's start (the character area, 16
// cells). Pixel row 0 is the header; data row r starts at (r + 1)·H.
#pragma once

#include <cstdint>

#include "process/target_address.h"

// A byte cell under a point: its column (0-15) and row (0 to rows - 1).
struct HexCell {
  int column = 0;
  int row = 0;
  bool operator==(const HexCell&) const = default;
};

class CHexLayout {
 public:
  static constexpr int kCharAreaCell = 50;  // from the hexadecimal area's start
  static constexpr int kAreaCells = 69;     // the hexadecimal and the character area
  static constexpr int kMaxDrawnRows = 65;
  static constexpr int kInitialExtraHeight = 24;

  CHexLayout(int cellWidth, int cellHeight) : w_(cellWidth), h_(cellHeight) {}

  int CellWidth() const { return w_; }
  // Cells of the address column: the digits of an address and a blank.
  int AddressCells() const { return addressCells_; }
  // Widens or narrows the address column to the digits of last, the highest
  // address shown; true when its width changed.
  bool FitAddressesUpTo(TargetAddress last);
  int CellHeight() const { return h_; }

  // The x of cell n of the hexadecimal area, counted from the area's start.
  int AreaCellX(int cell) const { return (addressCells_ + cell) * w_; }
  // Hexadecimal area: byte column j is " %02X" over cells 3j to 3j + 2.
  int HexByteCell(int column) const { return 3 * column; }
  int CharCell(int column) const { return kCharAreaCell + column; }
  int RowY(int row) const { return (row + 1) * h_; }

  int ImageWidth() const { return (addressCells_ + kAreaCells) * w_; }
  // How many rows fit into a client area of this height (at least one).
  int RowsThatFit(int clientHeight) const;
  // The image height after a resize: grown or shrunk to client height + 4·H
  // when the client left the band the current height serves; else unchanged.
  int ImageHeightFor(int clientHeight, int imageHeight) const;
  // How many addresses the address column shows: rows that end inside the image.
  int AddressRows(int rows, int imageHeight) const;
  // How many rows of bytes painting draws: at most 65, only rows that end inside the
  // image, none past the top of the address space.
  int DrawnRows(TargetAddress top, int rows, int imageHeight) const;

  // Whether a click at x puts the caret into the character area.
  bool IsInCharArea(int x) const { return x > (addressCells_ + kCharAreaCell) * w_; }
  // The cell under (x, y) in the character area or the hexadecimal area.
  HexCell CellAt(int x, int y, bool charArea, int rows) const;

 private:
  int w_;
  int h_;
  int addressCells_ = 9;  // "%08X "
};
