// SPDX-License-Identifier: GPL-3.0-or-later
// Where the engine reports on the codes it runs: the main code list.
#pragma once

class CCodeStatusSink {
 public:
  virtual ~CCodeStatusSink() = default;
  // Texts are CP932; row is the code's index in the engine's code list.
  virtual void SetStatus(int row, const char* text) = 0;
  virtual void SetMessage(int row, const char* text) = 0;
  virtual void SetChecked(int row, bool on) = 0;
};
