// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/hex_layout.h"

#include <algorithm>

// Never returns zero rows, even when the client is shorter than one cell.
int CHexLayout::RowsThatFit(int clientHeight) const {
  return std::max(1, clientHeight / h_);
}

int CHexLayout::ImageHeightFor(int clientHeight, int imageHeight) const {
  // The height stays while the client lies between imageHeight - 4·H and imageHeight. For example,
  // with H 16 and an image of 640, clients from 576 to 640 keep it, and a client of 700 gives 764.
  if (clientHeight > imageHeight || clientHeight < imageHeight - 4 * h_) {
    return clientHeight + 4 * h_;
  }
  return imageHeight;
}

int CHexLayout::AddressRows(int rows, int imageHeight) const {
  int drawn = 0;
  while (drawn < rows && (drawn + 2) * h_ - 1 <= imageHeight) ++drawn;
  return drawn;
}

bool CHexLayout::FitAddressesUpTo(TargetAddress last) {
  // One cell more than the digits, for the blank. An unchanged width returns false, so callers can
  // skip relayout.
  const int cells = static_cast<int>(AddressText(last).size()) + 1;
  if (cells == addressCells_) return false;
  addressCells_ = cells;
  return true;
}

int CHexLayout::DrawnRows(TargetAddress top, int rows, int imageHeight) const {
  int drawn = 0;
  const int limit = std::min(kMaxDrawnRows, AddressRows(rows, imageHeight));
  while (drawn < limit && 16 * uint64_t(drawn + 1) - 1 <= UINT64_MAX - top) ++drawn;
  return drawn;
}

HexCell CHexLayout::CellAt(int x, int y, bool charArea, int rows) const {
  int areaX = x - addressCells_ * w_;
  if (charArea) areaX -= kCharAreaCell * w_;
  HexCell cell;
  // A point left of the area keeps column 0, and one past the area is clamped to column 15.
  if (areaX >= 0) cell.column = std::min(15, charArea ? areaX / w_ : areaX / (3 * w_));
  const int areaY = y - h_;
  if (areaY >= 0) cell.row = std::min(rows - 1, areaY / h_);
  return cell;
}
