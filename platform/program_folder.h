// The program folder: the folder of the running executable, where
// "process.dat", "Read Me.txt" and the "save" folder live.
#pragma once

#include <string>

// Absolute path of the program folder, without a trailing slash.
std::string ProgramFolder();

// Makes the program folder the current directory (and leaves it so).
bool EnterProgramFolder();
