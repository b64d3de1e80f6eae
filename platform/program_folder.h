// The program folder: the folder of the running executable, where
// "process.dat", "Read Me.txt" and the "save" folder live.
#pragma once

#include <string>

// Absolute path of the program folder, without a trailing slash.
std::string ProgramFolder();

// Makes the program folder the current directory (and leaves it so).
bool EnterProgramFolder();

// The path up to (not including) its last separator, scanning CP932 bytes
// so that the trail byte of a two-byte character is never taken for one.
// Both '/' and '\\' count as separators. A path without one gives "".
std::string FolderOfPath(const std::string& path);
