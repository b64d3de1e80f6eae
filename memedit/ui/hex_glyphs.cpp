// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/ui/hex_glyphs.h"

#include <QGlyphRun>
#include <QPainter>
#include <QString>
#include <string>

#include "platform/text_codec.h"

namespace {

// The glyph a byte that is no character shows as, as the control bytes do.
constexpr char32_t kNoCharacter = U'.';

// What CP932 gives for a lone byte, when that is a character a font can
// draw: not a control character, nor one of the private-use code points
// that some tables give the undefined bytes 0xA0 and 0xFD-0xFF.
char32_t DrawableCharacter(const std::string& utf8) {
  // QString::fromStdString reads UTF-8 and toUcs4 gives code points, so a byte that decodes to
  // none or to more than one code point shows as ".".
  const QList<uint> characters = QString::fromStdString(utf8).toUcs4();
  if (characters.size() != 1) return kNoCharacter;
  const char32_t character = characters.front();
  // U+FFFD is the replacement character a decoder gives for a byte it cannot map; non-printing
  // characters such as controls, and private-use ones, also fall back to ".".
  if (character == U'\uFFFD' || !QChar::isPrint(character) ||
      QChar::category(character) == QChar::Other_PrivateUse) {
    return kNoCharacter;
  }
  return character;
}

}  // namespace

CHexGlyphs::CHexGlyphs(const QFont& font, const CHexLayout& layout)
    : font_(QRawFont::fromFont(font)), layout_(layout), ascent_(font_.ascent()) {
  // A string of 127 characters whose position equals their code, with the controls 0 to 31
  // replaced by spaces, so that one glyphIndexesForString call fills the ASCII table.
  QString ascii;
  for (char c = 0; c < 127; ++c) ascii += QLatin1Char(c >= ' ' ? c : ' ');
  const QList<quint32> indexes = font_.glyphIndexesForString(ascii);
  // The i < 127 bound keeps the copy inside the table; entry 127 is never filled and stays 0.
  for (int i = 0; i < indexes.size() && i < 127; ++i) asciiGlyphs_[i] = indexes[i];
}

quint32 CHexGlyphs::GlyphOf(char32_t character) {
  // Codes below 127 come from the table built in the constructor. Every other character is looked
  // up once and cached in otherGlyphs_, and a glyph 0 is cached too when the font gives no index.
  if (character < 127) return asciiGlyphs_[character];
  auto found = otherGlyphs_.find(character);
  if (found != otherGlyphs_.end()) return found->second;
  const QList<quint32> indexes = font_.glyphIndexesForString(QString::fromUcs4(&character, 1));
  const quint32 glyph = indexes.isEmpty() ? 0 : indexes.front();
  otherGlyphs_.emplace(character, glyph);
  return glyph;
}

void CHexGlyphs::AddChar(int cell, int row, char32_t character) {
  // A space adds no glyph to the run, so its cell stays empty at no cost.
  if (character == U' ') return;
  glyphs_.append(GlyphOf(character));
  // x is the cell's own left edge from the layout, and y is the baseline (the row's top plus the
  // font's ascent), so no glyph's advance can shift the characters after it.
  positions_.append(QPointF(layout_.AreaCellX(cell), row * layout_.CellHeight() + ascent_));
}

void CHexGlyphs::AddText(int cell, int row, QStringView text) {
  // Each UTF-16 code unit of text goes to its own cell, cell + i.
  for (int i = 0; i < text.size(); ++i) AddChar(cell + i, row, text[i].unicode());
}

void CHexGlyphs::Draw(QPainter& painter, const QColor& colour) {
  if (glyphs_.isEmpty()) return;
  QGlyphRun run;
  run.setRawFont(font_);
  run.setGlyphIndexes(glyphs_);
  run.setPositions(positions_);
  painter.setPen(colour);
  // The positions are already absolute in the painter's coordinates, hence the origin (0, 0).
  painter.drawGlyphRun(QPointF(0, 0), run);
  // Clearing here lets the same object collect the next colour's glyphs: add, Draw, add, Draw.
  glyphs_.clear();
  positions_.clear();
}

char32_t CHexGlyphs::Cp932Char(uint8_t byte) {
  // Built once on the first call and kept for the life of the program.
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> characters{};
    for (int b = 0; b < 256; ++b) {
      // A lead byte alone only starts a two-byte character, so it shows as "."; every other byte
      // is decoded on its own through DrawableCharacter.
      characters[b] = IsCp932LeadByte(static_cast<unsigned char>(b))
                          ? kNoCharacter
                          : DrawableCharacter(Cp932ToUtf8(std::string(1, static_cast<char>(b))));
    }
    return characters;
  }();
  return table[byte];
}

char32_t CHexGlyphs::Cp932Char(uint8_t lead, uint8_t trail) {
  // Pairs are decoded on demand and cached for the life of the program, failed pairs included as
  // 0; the one static map serves every caller.
  static std::unordered_map<uint16_t, char32_t> pairs;
  // The lead byte goes in the high half: lead 0x12 with trail 0x34 gives the key 0x1234.
  const uint16_t key = static_cast<uint16_t>(lead << 8 | trail);
  auto found = pairs.find(key);
  if (found != pairs.end()) return found->second;
  const char bytes[] = {static_cast<char>(lead), static_cast<char>(trail)};
  const QList<uint> decoded = QString::fromStdString(Cp932ToUtf8(std::string(bytes, 2))).toUcs4();
  // A pair counts only when it decodes to exactly one code point other than U+FFFD; unlike a
  // single byte, it gets no printability test.
  const char32_t character = decoded.size() == 1 && decoded[0] != 0xFFFD ? decoded[0] : 0;
  pairs.emplace(key, character);
  return character;
}
