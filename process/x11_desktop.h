// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop as X11 shows it: the process that owns the active window and
// the global key state. The connection to the display is opened on first
// use; with no display the foreground is unknown and no key is down.
//
// Wayland gives no client a global key state: under a Wayland session only
// keys typed into X windows (XWayland) are seen. The X11 headers stay in the
// .cpp, as their macros (None, Status, Bool) break other code.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

class CX11Desktop {
 public:
  CX11Desktop();
  ~CX11Desktop();
  CX11Desktop(const CX11Desktop&) = delete;
  CX11Desktop& operator=(const CX11Desktop&) = delete;

  // The _NET_WM_PID of the foreground window: the root window's
  // _NET_ACTIVE_WINDOW while a window manager runs, else the top-level
  // window that holds the keyboard focus.
  std::optional<uint32_t> ForegroundProcessId();
  // Windows virtual-key code; true while the key is down or when it was
  // pressed since the previous query of the same key.
  bool AsyncKeyState(int virtualKey);

 private:
  struct Connection;
  // The open connection, or nullptr when there is no usable display.
  Connection* Connect();

  std::unique_ptr<Connection> connection_;
  bool connectTried_ = false;
};
