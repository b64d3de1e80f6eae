// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/x11_desktop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <array>
#include <optional>

#include "process/process_services.h"

namespace {

constexpr int kVirtualKeyCount = 256;
constexpr int kKeycodeCount = 256;

// The keys of a standard 105-key keyboard by the key symbol the keymap gives
// them, with the Windows virtual-key codes they report: symbols from first
// to last give codes from virtualKey on, and a left or right modifier also
// reports the generic code. The keypad's digit keys give their digits with
// Num Lock on and the navigation symbols (and so codes) without it.
struct KeyRange {
  KeySym first;
  KeySym last;
  int virtualKey;
  int genericKey = 0;
};

constexpr KeyRange kKeys[] = {
    {XK_BackSpace, XK_BackSpace, 0x08},
    {XK_Tab, XK_Tab, 0x09},
    {XK_Clear, XK_Clear, 0x0C},
    {XK_KP_Begin, XK_KP_Begin, 0x0C},
    {XK_Return, XK_Return, 0x0D},
    {XK_KP_Enter, XK_KP_Enter, 0x0D},
    {XK_Shift_L, XK_Shift_L, 0xA0, vk::kShift},
    {XK_Shift_R, XK_Shift_R, 0xA1, vk::kShift},
    {XK_Control_L, XK_Control_L, 0xA2, vk::kControl},
    {XK_Control_R, XK_Control_R, 0xA3, vk::kControl},
    {XK_Alt_L, XK_Alt_L, 0xA4, vk::kMenu},
    {XK_Alt_R, XK_Alt_R, 0xA5, vk::kMenu},
    {XK_ISO_Level3_Shift, XK_ISO_Level3_Shift, 0xA5, vk::kMenu},  // AltGr
    {XK_Pause, XK_Pause, 0x13},
    {XK_Caps_Lock, XK_Caps_Lock, 0x14},
    {XK_Escape, XK_Escape, 0x1B},
    {XK_space, XK_space, 0x20},
    {XK_Prior, XK_Prior, 0x21},
    {XK_KP_Prior, XK_KP_Prior, 0x21},
    {XK_Next, XK_Next, 0x22},
    {XK_KP_Next, XK_KP_Next, 0x22},
    {XK_End, XK_End, 0x23},
    {XK_KP_End, XK_KP_End, 0x23},
    {XK_Home, XK_Home, 0x24},
    {XK_KP_Home, XK_KP_Home, 0x24},
    {XK_Left, XK_Down, vk::kLeft},  // Left, Up, Right, Down
    {XK_KP_Left, XK_KP_Down, vk::kLeft},
    {XK_Print, XK_Print, 0x2C},
    {XK_Insert, XK_Insert, 0x2D},
    {XK_KP_Insert, XK_KP_Insert, 0x2D},
    {XK_Delete, XK_Delete, 0x2E},
    {XK_KP_Delete, XK_KP_Delete, 0x2E},
    {XK_0, XK_9, 0x30},
    {XK_A, XK_Z, vk::kA},
    {XK_a, XK_z, vk::kA},
    {XK_Super_L, XK_Super_L, 0x5B},
    {XK_Super_R, XK_Super_R, 0x5C},
    {XK_Menu, XK_Menu, 0x5D},
    {XK_KP_0, XK_KP_9, 0x60},
    {XK_KP_Multiply, XK_KP_Multiply, 0x6A},
    {XK_KP_Add, XK_KP_Add, 0x6B},
    {XK_KP_Separator, XK_KP_Separator, 0x6C},
    {XK_KP_Subtract, XK_KP_Subtract, 0x6D},
    {XK_KP_Decimal, XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, XK_KP_Divide, 0x6F},
    {XK_F1, XK_F24, 0x70},
    {XK_Num_Lock, XK_Num_Lock, 0x90},
    {XK_Scroll_Lock, XK_Scroll_Lock, 0x91},
    {XK_semicolon, XK_semicolon, 0xBA},
    {XK_equal, XK_equal, 0xBB},
    {XK_comma, XK_comma, 0xBC},
    {XK_minus, XK_minus, 0xBD},
    {XK_period, XK_period, 0xBE},
    {XK_slash, XK_slash, 0xBF},
    {XK_grave, XK_grave, 0xC0},
    {XK_bracketleft, XK_bracketleft, 0xDB},
    {XK_backslash, XK_backslash, 0xDC},
    {XK_bracketright, XK_bracketright, 0xDD},
    {XK_apostrophe, XK_apostrophe, 0xDE},
    {XK_less, XK_less, 0xE2},  // the extra key beside the left Shift
};

// The virtual keys a key reports; 0 marks an unused slot.
using VirtualKeys = std::array<int, 2>;

VirtualKeys VirtualKeysOf(KeySym symbol) {
  for (const KeyRange& range : kKeys) {
    if (symbol >= range.first && symbol <= range.last) {
      return {range.virtualKey + static_cast<int>(symbol - range.first), range.genericKey};
    }
  }
  return {0, 0};
}

// The symbols a keypad key gives with Num Lock on.
bool IsKeypadDigit(KeySym symbol) {
  return (symbol >= XK_KP_0 && symbol <= XK_KP_9) || symbol == XK_KP_Decimal ||
         symbol == XK_KP_Separator;
}

int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// X errors from the queries in its scope (a window that vanished between two
// requests, say) are swallowed instead of reaching the default handler,
// which prints them and ends the program.
class CXErrorTrap {
 public:
  explicit CXErrorTrap(Display* display)
      : display_(display), previous_(XSetErrorHandler(IgnoreXError)) {}
  ~CXErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  CXErrorTrap(const CXErrorTrap&) = delete;
  CXErrorTrap& operator=(const CXErrorTrap&) = delete;

 private:
  Display* display_;
  XErrorHandler previous_;
};

// The first 32-bit item of a window property of the given type.
std::optional<unsigned long> CardinalProperty(Display* display, Window window, Atom property,
                                              Atom type) {
  Atom actualType = 0;
  int actualFormat = 0;
  unsigned long items = 0;
  unsigned long bytesAfter = 0;
  unsigned char* data = nullptr;
  int status = XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType,
                                  &actualFormat, &items, &bytesAfter, &data);
  std::optional<unsigned long> value;
  if (status == Success && actualType == type && actualFormat == 32 && items >= 1 && data) {
    // Xlib hands 32-bit items over as longs.
    value = *reinterpret_cast<const unsigned long*>(data);
  }
  if (data) XFree(data);
  return value;
}

}  // namespace

struct CX11Desktop::Connection {
  Display* display = nullptr;
  Window root = 0;
  Atom activeWindow = 0;
  Atom windowManagerCheck = 0;
  Atom windowPid = 0;
  int inputOpcode = -1;   // XInput2's extension code; -1 when keys are not watched
  int xkbEventBase = -1;  // -1 when Num Lock is not followed
  unsigned int numLockMask = 0;
  bool numLockOn = false;
  bool lost = false;  // the display went away
  // The virtual keys each held key reported when it went down, so that a
  // keypad key keeps its code while Num Lock changes.
  std::array<std::optional<VirtualKeys>, kKeycodeCount> heldKeys;
  std::array<int, kVirtualKeyCount> heldCount{};
  std::array<bool, kVirtualKeyCount> pressedSinceQuery{};

  ~Connection() {
    if (display && !lost) XCloseDisplay(display);
  }

  static void MarkLost(Display*, void* connection);
  std::optional<Window> ForegroundWindow();
  bool WindowManagerRuns();
  std::optional<Window> FocusedTopLevel();
  void WatchKeys();
  void FollowNumLock();
  void DrainEvents();
  void Apply(const XIRawEvent& event);
  void Hold(int keycode);
  VirtualKeys VirtualKeysOfKeycode(int keycode);
};

// Xlib ends the program when the display connection breaks, unless an exit
// handler returns instead: then the connection is given up for good.
void CX11Desktop::Connection::MarkLost(Display*, void* connection) {
  static_cast<Connection*>(connection)->lost = true;
}

// Raw key events on the root window reach this client whichever window has
// the focus (XInput 2.1 and later deliver them even during grabs).
void CX11Desktop::Connection::WatchKeys() {
  int event = 0;
  int error = 0;
  if (!XQueryExtension(display, "XInputExtension", &inputOpcode, &event, &error)) {
    inputOpcode = -1;
    return;
  }
  int major = 2;
  int minor = 2;
  if (XIQueryVersion(display, &major, &minor) != Success) {
    inputOpcode = -1;
    return;
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(display, root, &mask, 1);
  FollowNumLock();
  // Keys already held now have sent their press before anyone listened.
  char held[32];
  XQueryKeymap(display, held);
  for (int keycode = 0; keycode < kKeycodeCount; ++keycode) {
    if (held[keycode / 8] & (1 << keycode % 8)) Hold(keycode);
  }
}

// XKB tells of every change of the locked modifiers, in order with the key
// events, so each key press sees Num Lock as it was at that moment.
void CX11Desktop::Connection::FollowNumLock() {
  int opcode = 0;
  int error = 0;
  int major = XkbMajorVersion;
  int minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &xkbEventBase, &error, &major, &minor)) {
    xkbEventBase = -1;
    return;
  }
  numLockMask = XkbKeysymToModifiers(display, XK_Num_Lock);
  XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbModifierLockMask,
                        XkbModifierLockMask);
  XkbStateRec state;
  if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) {
    numLockOn = (state.locked_mods & numLockMask) != 0;
  }
}

// The symbol of the key's first level, or of its second (the digit) for a
// keypad key while Num Lock is on.
VirtualKeys CX11Desktop::Connection::VirtualKeysOfKeycode(int keycode) {
  const KeyCode code = static_cast<KeyCode>(keycode);
  if (numLockOn) {
    const KeySym shifted = XkbKeycodeToKeysym(display, code, 0, 1);
    if (IsKeypadDigit(shifted)) return VirtualKeysOf(shifted);
  }
  return VirtualKeysOf(XkbKeycodeToKeysym(display, code, 0, 0));
}

void CX11Desktop::Connection::Hold(int keycode) {
  const VirtualKeys keys = VirtualKeysOfKeycode(keycode);
  heldKeys[keycode] = keys;
  for (int virtualKey : keys) {
    if (virtualKey) ++heldCount[virtualKey];
  }
}

void CX11Desktop::Connection::Apply(const XIRawEvent& event) {
  if (event.detail < 0 || event.detail >= kKeycodeCount) return;
  std::optional<VirtualKeys>& held = heldKeys[event.detail];
  if (event.evtype == XI_RawKeyRelease) {
    if (!held) return;
    for (int virtualKey : *held) {
      if (virtualKey) --heldCount[virtualKey];
    }
    held.reset();
    return;
  }
  if (!held) Hold(event.detail);
  for (int virtualKey : *held) {
    if (virtualKey) pressedSinceQuery[virtualKey] = true;
  }
}

void CX11Desktop::Connection::DrainEvents() {
  while (!lost && XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      continue;
    }
    if (event.type == xkbEventBase) {
      const XkbEvent& xkb = reinterpret_cast<const XkbEvent&>(event);
      if (xkb.any.xkb_type == XkbStateNotify) {
        numLockOn = (xkb.state.locked_mods & numLockMask) != 0;
      }
      continue;
    }
    XGenericEventCookie& cookie = event.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != inputOpcode) continue;
    if (!XGetEventData(display, &cookie)) continue;
    if (cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawKeyRelease) {
      Apply(*static_cast<const XIRawEvent*>(cookie.data));
    }
    XFreeEventData(display, &cookie);
  }
}

// A window manager names the active window; without one (or after it
// ended, leaving its last answer behind) the keyboard focus tells.
std::optional<Window> CX11Desktop::Connection::ForegroundWindow() {
  if (!WindowManagerRuns()) return FocusedTopLevel();
  std::optional<unsigned long> window = CardinalProperty(display, root, activeWindow, XA_WINDOW);
  if (!window || *window == 0) return std::nullopt;
  return static_cast<Window>(*window);
}

// A running window manager announces itself with a window of its own; the
// property stays behind when it ends, but the window does not.
bool CX11Desktop::Connection::WindowManagerRuns() {
  std::optional<unsigned long> check =
      CardinalProperty(display, root, windowManagerCheck, XA_WINDOW);
  XWindowAttributes attributes;
  return check && *check != 0 &&
         XGetWindowAttributes(display, static_cast<Window>(*check), &attributes) != 0;
}

// The top-level window (a child of the root) that holds the keyboard focus.
// With the focus on PointerRoot the keyboard goes to the window under the
// pointer.
std::optional<Window> CX11Desktop::Connection::FocusedTopLevel() {
  Window focus = 0;
  int revertTo = 0;
  XGetInputFocus(display, &focus, &revertTo);
  if (focus == PointerRoot) {
    Window pointerRoot = 0;
    Window child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(display, root, &pointerRoot, &child, &rootX, &rootY, &x, &y, &buttons)) {
      return std::nullopt;
    }
    focus = child;
  }
  constexpr int kMaxDepth = 64;
  for (int depth = 0; focus != 0 && focus != root && depth < kMaxDepth; ++depth) {
    Window treeRoot = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, focus, &treeRoot, &parent, &children, &count)) return std::nullopt;
    if (children) XFree(children);
    if (parent == root) return focus;
    focus = parent;
  }
  return std::nullopt;
}

CX11Desktop::CX11Desktop() = default;
CX11Desktop::~CX11Desktop() = default;

CX11Desktop::Connection* CX11Desktop::Connect() {
  if (!connectTried_) {
    connectTried_ = true;
    if (Display* display = XOpenDisplay(nullptr)) {
      connection_ = std::make_unique<Connection>();
      connection_->display = display;
      XSetIOErrorExitHandler(display, Connection::MarkLost, connection_.get());
      connection_->root = DefaultRootWindow(display);
      connection_->activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
      connection_->windowManagerCheck = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
      connection_->windowPid = XInternAtom(display, "_NET_WM_PID", False);
      connection_->WatchKeys();
    }
  }
  if (!connection_ || connection_->lost) return nullptr;
  return connection_.get();
}

std::optional<uint32_t> CX11Desktop::ForegroundProcessId() {
  Connection* connection = Connect();
  if (!connection) return std::nullopt;
  CXErrorTrap trap(connection->display);
  std::optional<Window> window = connection->ForegroundWindow();
  if (!window) return std::nullopt;
  std::optional<unsigned long> pid =
      CardinalProperty(connection->display, *window, connection->windowPid, XA_CARDINAL);
  if (!pid || *pid == 0 || *pid > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*pid);
}

bool CX11Desktop::AsyncKeyState(int virtualKey) {
  if (virtualKey <= 0 || virtualKey >= kVirtualKeyCount) return false;
  Connection* connection = Connect();
  if (!connection || connection->inputOpcode < 0) return false;
  connection->DrainEvents();
  bool pressed = connection->heldCount[virtualKey] > 0 || connection->pressedSinceQuery[virtualKey];
  connection->pressedSinceQuery[virtualKey] = false;
  return pressed;
}
