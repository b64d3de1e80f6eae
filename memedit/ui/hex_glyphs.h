// SPDX-License-Identifier: GPL-3.0-or-later
// Text of the hex view drawn as glyphs placed cell by cell: every character
// sits at the x of its own cell, whatever its glyph's advance, and no text
// is shaped again on each paint, which keeps a full repaint cheap.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <QStringView>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "memedit/hex_layout.h"

class QPainter;

class CHexGlyphs {
 public:
  CHexGlyphs(const QFont& font, const CHexLayout& layout);

  // One character per cell from cell (counted from the hexadecimal area's
  // start) in pixel row row (0 is the header); spaces are left out.
  void AddText(int cell, int row, QStringView text);
  void AddChar(int cell, int row, char32_t character);
  // Draws what was added in colour and starts again.
  void Draw(QPainter& painter, const QColor& colour);

  // The character a CP932 byte shows as on its own: "." for a byte that is
  // no character by itself (a control byte, a lead byte, a byte CP932 does
  // not define).
  static char32_t Cp932Char(uint8_t byte);
  // The character of a lead byte with the byte after it; 0 when the two make none.
  static char32_t Cp932Char(uint8_t lead, uint8_t trail);

 private:
  quint32 GlyphOf(char32_t character);

  QRawFont font_;
  const CHexLayout& layout_;
  qreal ascent_;
  std::array<quint32, 128> asciiGlyphs_{};
  std::unordered_map<char32_t, quint32> otherGlyphs_;
  QList<quint32> glyphs_;
  QList<QPointF> positions_;
};
