#include "process/x11_desktop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <array>
#include <bitset>

#include "process/process_services.h"

namespace {

constexpr int kVirtualKeyCount = 256;
constexpr int kKeycodeCount = 256;

// Windows virtual-key codes beyond those the engine names in vk::.
constexpr int kVkReturn = 0x0D;
constexpr int kVkEscape = 0x1B;
constexpr int kVkSpace = 0x20;
constexpr int kVk0 = 0x30;
constexpr int kVkF1 = 0x70;
constexpr int kVkLeftShift = 0xA0;
constexpr int kVkRightShift = 0xA1;
constexpr int kVkLeftControl = 0xA2;
constexpr int kVkRightControl = 0xA3;
constexpr int kVkLeftAlt = 0xA4;
constexpr int kVkRightAlt = 0xA5;

// The virtual keys a key symbol stands for: a modifier counts both as its
// side's key and as the generic one. 0 marks an unused slot.
using VirtualKeys = std::array<int, 2>;

VirtualKeys VirtualKeysOf(KeySym symbol) {
  if (symbol >= XK_a && symbol <= XK_z) return {vk::kA + int(symbol - XK_a), 0};
  if (symbol >= XK_A && symbol <= XK_Z) return {vk::kA + int(symbol - XK_A), 0};
  if (symbol >= XK_0 && symbol <= XK_9) return {kVk0 + int(symbol - XK_0), 0};
  if (symbol >= XK_F1 && symbol <= XK_F12) return {kVkF1 + int(symbol - XK_F1), 0};
  switch (symbol) {
    case XK_Left:
      return {vk::kLeft, 0};
    case XK_Up:
      return {vk::kUp, 0};
    case XK_Right:
      return {vk::kRight, 0};
    case XK_Down:
      return {vk::kDown, 0};
    case XK_Shift_L:
      return {kVkLeftShift, vk::kShift};
    case XK_Shift_R:
      return {kVkRightShift, vk::kShift};
    case XK_Control_L:
      return {kVkLeftControl, vk::kControl};
    case XK_Control_R:
      return {kVkRightControl, vk::kControl};
    case XK_Alt_L:
      return {kVkLeftAlt, vk::kMenu};
    case XK_Alt_R:
    case XK_ISO_Level3_Shift:  // the right Alt key (AltGr) of many layouts
      return {kVkRightAlt, vk::kMenu};
    case XK_space:
      return {kVkSpace, 0};
    case XK_Return:
    case XK_KP_Enter:
      return {kVkReturn, 0};
    case XK_Escape:
      return {kVkEscape, 0};
    default:
      return {0, 0};
  }
}

bool Holds(const VirtualKeys& keys, int virtualKey) {
  return keys[0] == virtualKey || keys[1] == virtualKey;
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
  Atom windowPid = 0;
  int inputOpcode = -1;  // XInput2's extension code; -1 when keys are not watched
  bool lost = false;     // the display went away
  std::bitset<kKeycodeCount> keycodesDown;
  std::array<bool, kVirtualKeyCount> pressedSinceQuery{};

  ~Connection() {
    if (display && !lost) XCloseDisplay(display);
  }

  static void MarkLost(Display*, void* connection);
  void WatchKeys();
  void DrainEvents();
  void Apply(const XIRawEvent& event);
  bool IsDown(int virtualKey);
  VirtualKeys VirtualKeysOfKeycode(int keycode) {
    return VirtualKeysOf(XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 0));
  }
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
  // Keys already held now have sent their press before anyone listened.
  char held[32];
  XQueryKeymap(display, held);
  for (int keycode = 0; keycode < kKeycodeCount; ++keycode) {
    if (held[keycode / 8] & (1 << keycode % 8)) keycodesDown.set(keycode);
  }
}

void CX11Desktop::Connection::Apply(const XIRawEvent& event) {
  if (event.detail < 0 || event.detail >= kKeycodeCount) return;
  if (event.evtype == XI_RawKeyRelease) {
    keycodesDown.reset(event.detail);
    return;
  }
  keycodesDown.set(event.detail);
  for (int virtualKey : VirtualKeysOfKeycode(event.detail)) {
    if (virtualKey) pressedSinceQuery[virtualKey] = true;
  }
}

void CX11Desktop::Connection::DrainEvents() {
  while (!lost && XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    XGenericEventCookie& cookie = event.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != inputOpcode) continue;
    if (!XGetEventData(display, &cookie)) continue;
    if (cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawKeyRelease) {
      Apply(*static_cast<const XIRawEvent*>(cookie.data));
    }
    XFreeEventData(display, &cookie);
  }
}

bool CX11Desktop::Connection::IsDown(int virtualKey) {
  for (int keycode = 0; keycode < kKeycodeCount; ++keycode) {
    if (keycodesDown.test(keycode) && Holds(VirtualKeysOfKeycode(keycode), virtualKey)) return true;
  }
  return false;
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
  Display* display = connection->display;
  CXErrorTrap trap(display);
  std::optional<unsigned long> window =
      CardinalProperty(display, connection->root, connection->activeWindow, XA_WINDOW);
  if (!window || *window == 0) return std::nullopt;
  std::optional<unsigned long> pid =
      CardinalProperty(display, *window, connection->windowPid, XA_CARDINAL);
  if (!pid || *pid == 0 || *pid > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*pid);
}

bool CX11Desktop::AsyncKeyState(int virtualKey) {
  if (virtualKey <= 0 || virtualKey >= kVirtualKeyCount) return false;
  Connection* connection = Connect();
  if (!connection || connection->inputOpcode < 0) return false;
  connection->DrainEvents();
  bool pressed = connection->IsDown(virtualKey) || connection->pressedSinceQuery[virtualKey];
  connection->pressedSinceQuery[virtualKey] = false;
  return pressed;
}
