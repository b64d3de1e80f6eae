// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/font_scale.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kDesignFullWidth = 12.0;
constexpr QChar kFullWidthCharacter(0x3042);  // あ

}  // namespace

double FontWidthRatio(const QWidget& widget) {
  return QFontMetricsF(widget.font()).horizontalAdvance(kFullWidthCharacter) / kDesignFullWidth;
}

int ScaledPixels(const QWidget& widget, int pixels) {
  // Rounded up, but a ratio a hair above a whole pixel from the font's
  // fractional advances does not add one.
  return static_cast<int>(std::ceil(pixels * FontWidthRatio(widget) - 1e-6));
}

QSize ScaledSize(const QWidget& widget, int width, int height) {
  return {ScaledPixels(widget, width), ScaledPixels(widget, height)};
}

void SetScaledColumnWidth(QHeaderView& header, int column, int pixels) {
  header.resizeSection(column,
                       std::max(ScaledPixels(header, pixels), header.sectionSizeHint(column)));
}
