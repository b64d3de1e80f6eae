// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window's commands do to the engine's code list and run
// settings. Rows are indexes into the engine's code list; -1 is no row.
#pragma once

#include <string>

class CCodeEngine;

class CCodeListCommands {
 public:
  explicit CCodeListCommands(CCodeEngine& engine) : engine_(engine) {}

  // Runs the code of a checked row once, whatever its activation, and writes
  // the outcome through the sink. Does nothing unless a process is attached
  // on which codes may run.
  void Run(int row, bool checked);

  // Each returns the row to select afterwards, or -1 when nothing changed
  // (Delete: -1 also when the list is now empty).
  int Delete(int row);
  int Paste(int selectedRow);
  int MoveUp(int row);
  int MoveDown(int row);
  // Keeps a copy of the code in the engine's code clipboard.
  void Copy(int row);

  // Forgets the codes, the file and the run settings; keeps auto-attach and
  // the attachment.
  void Clear();
  // Reads a code file in place of the current codes and settings, or, when
  // appending to a current file, after its codes. On failure nothing changes.
  bool Open(const std::string& path);
  bool AppendOpen(const std::string& path);
  // Reads each key's state once and forgets it, so that a key pressed before
  // a code set was loaded cannot trigger one of its key checks.
  void ResetKeyStates();
  // The UTF-8 text that tells the user why the last open failed.
  std::string LoadFailureText() const;

  // The main window's title (UTF-8): the attached process and whether the
  // codes may run on it.
  std::string WindowTitle() const;

 private:
  bool ValidRow(int row) const;

  CCodeEngine& engine_;
};

// Keeps the runner from running codes while the code list or a code changes;
// suspensions may nest.
class CRunnerSuspension {
 public:
  explicit CRunnerSuspension(CCodeEngine& engine);
  ~CRunnerSuspension();
  CRunnerSuspension(const CRunnerSuspension&) = delete;
  CRunnerSuspension& operator=(const CRunnerSuspension&) = delete;

 private:
  CCodeEngine& engine_;
  const bool wasSuspended_;
};
