// SPDX-License-Identifier: GPL-3.0-or-later
// Answers the process selection dialog the next time it opens.
#pragma once

#include <cstdint>
#include <string>

// Once the dialog is up, picks the row of process pid, expects it to show
// the name exeName, and presses the select button.
void ChooseInProcessSelection(uint32_t pid, const std::string& exeName);
