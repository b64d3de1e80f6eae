// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' pixel sizes (list columns, dialog and window sizes, the
// places of controls that are not in a layout) were designed for a 9-point
// user-interface font at 96 dots per inch, whose full-width characters are
// 12 pixels wide. The Japanese fonts of Linux desktops are often wider, and
// texts sized for the narrower font are cut. These functions grow such a
// size by the ratio of the font a widget shows to that design font, so a
// window looks as designed with any font.
#pragma once

#include <QSize>

class QHeaderView;
class QWidget;

// How much wider than the design font the widget's font is, measured on a
// full-width character (the texts are Japanese). 1 for the design font.
double FontWidthRatio(const QWidget& widget);

// A designed size in pixels for the widget's font, rounded up.
int ScaledPixels(const QWidget& widget, int pixels);
QSize ScaledSize(const QWidget& widget, int width, int height);

// Gives a list column its designed width, scaled, and at least the width
// its header text needs: a few designed widths were already tight in the
// design font. Set the header texts first.
void SetScaledColumnWidth(QHeaderView& header, int column, int pixels);
