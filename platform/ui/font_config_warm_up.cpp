// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/font_config_warm_up.h"

#include <fontconfig/fontconfig.h>

// FcInit makes the configuration current for the whole process; Qt's font
// database later finds it there. A failure here is left for Qt to meet and
// report in its own way.
CFontConfigWarmUp::CFontConfigWarmUp() : thread_([] { FcInit(); }) {}

CFontConfigWarmUp::~CFontConfigWarmUp() {
  Wait();
}

void CFontConfigWarmUp::Wait() {
  if (thread_.joinable()) thread_.join();
}
