// SPDX-License-Identifier: GPL-3.0-or-later
// The font Tavrel's windows are drawn in: IPAGothic, which stands in on
// Linux for the Japanese system font the windows were designed for, at the
// size the desktop gives.
#pragma once

void UseProgramFont();
