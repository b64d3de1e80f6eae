// SPDX-License-Identifier: GPL-3.0-or-later
// The program folder: the folder of the running executable, where
// "process.dat", "Read Me.txt" and the "save" folder live when Tavrel runs
// from a folder of its own (the build folder, an unpacked copy). An installed
// Tavrel cannot or must not write beside its executable; it keeps those files
// in the user's folders instead.
#pragma once

#include <string>

#include "platform/ui_services.h"

// Absolute path of the program folder, without a trailing slash.
std::string ProgramFolder();

// Makes the program folder the current directory (and leaves it so).
bool EnterProgramFolder();

// What decides where the program's own files are.
struct ProgramFolderFacts {
  std::string folder;      // the program folder
  bool writable = false;   // this user may create files in it
  bool installed = false;  // it is the bin/ folder of an installation (see kInstalledDataFolder)
};

// The user's folders, following the XDG base directory rules.
struct UserFolders {
  std::string config;     // $XDG_CONFIG_HOME, else ~/.config
  std::string data;       // $XDG_DATA_HOME, else ~/.local/share
  std::string documents;  // the documents folder of user-dirs.dirs, else ~/Documents, else ~
};

// Where the program's own files are; every path absolute.
struct ProgramFiles {
  std::string exclusionList;        // "process.dat"
  std::string saveFolder;           // the "save" folder of data save and load lines
  std::string readMe;               // "Read Me.txt"
  std::string dialogFolder;         // where the file dialogs start
  std::string structFileMemory;     // "structfile.dat": the structure definition file last opened
  std::string snapshotLimitMemory;  // "snapshotlimit.dat": the snapshot limit last set
};

// An installation puts "Read Me.txt" here, relative to the folder that holds
// bin/; its presence tells an installed program from one in a folder of its own.
inline constexpr char kInstalledDataFolder[] = "share/tavrel";

// The decision: a program folder of its own that the user can write keeps
// everything beside the executable; an installed program, or one in a folder
// the user cannot write, keeps process.dat, structfile.dat and snapshotlimit.dat in
// <config>/tavrel, the save folder
// in <data>/tavrel/save and starts its file dialogs in the documents folder.
ProgramFiles ChooseProgramFiles(const ProgramFolderFacts& facts, const UserFolders& user);

// The facts about the running program's folder.
ProgramFolderFacts RunningProgramFolderFacts();

// The user's folders from the environment ($HOME, the XDG variables) and
// $XDG_CONFIG_HOME/user-dirs.dirs.
UserFolders UserFoldersFromEnvironment();

// The running program's files, decided at the first call and kept for the run.
const ProgramFiles& OwnFiles();

// A file dialog for filter that starts where the program's file dialogs start.
FileDialogRequest OwnFileDialog(const std::string& filter);

// Creates the missing folders above path (not path itself), each with mode
// 0700 as a user's private folders are; true when they all exist afterwards.
bool MakeParentFolders(const std::string& path);
