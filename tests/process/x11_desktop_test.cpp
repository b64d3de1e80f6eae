// SPDX-License-Identifier: GPL-3.0-or-later
// The foreground window and key state of the Linux process services against
// a private Xvfb server: the test plays the window manager by setting
// _NET_ACTIVE_WINDOW itself, and presses keys through the XTEST extension.
// Skipped where Xvfb or the XTEST library is missing.
// GoogleTest before the X11 headers, whose None macro breaks it.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process/linux_process_services.h"

extern char** environ;

namespace {

// A virtual X server on a free display number, for the life of the object.
class CXvfb {
 public:
  CXvfb() {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"),
                    const_cast<char*>("3"),    const_cast<char*>("-nolisten"),
                    const_cast<char*>("tcp"),  nullptr};
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    char c;
    while (pid_ > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~CXvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  CXvfb(const CXvfb&) = delete;
  CXvfb& operator=(const CXvfb&) = delete;

  const std::optional<std::string>& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::optional<std::string> display_;
};

using FakeKeyEvent = int (*)(Display*, unsigned int keycode, Bool isPress, unsigned long delay);

class X11DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb.Display()) GTEST_SKIP() << "no Xvfb";
    xtest = dlopen("libXtst.so.6", RTLD_NOW);
    if (xtest) fakeKeyEvent = reinterpret_cast<FakeKeyEvent>(dlsym(xtest, "XTestFakeKeyEvent"));
    setenv("DISPLAY", xvfb.Display()->c_str(), 1);
    driver = XOpenDisplay(xvfb.Display()->c_str());
    ASSERT_TRUE(driver);
    root = DefaultRootWindow(driver);
    services.emplace();
  }
  void TearDown() override {
    services.reset();
    if (driver) XCloseDisplay(driver);
    if (xtest) dlclose(xtest);
    unsetenv("DISPLAY");
  }

  void SetCardinal(Window window, const char* property, Atom type, long value) {
    XChangeProperty(driver, window, XInternAtom(driver, property, False), type, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
    XSync(driver, False);
  }

  // Presses or releases the key, and gives the server time to pass the raw
  // event to the services' own connection.
  void Key(KeySym symbol, bool press) {
    KeyCode code = XKeysymToKeycode(driver, symbol);
    ASSERT_NE(code, 0) << XKeysymToString(symbol);
    fakeKeyEvent(driver, code, press, 0);
    XSync(driver, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }

  // Presses or releases the key and waits until the services see virtualKey
  // in the state that follows.
  void KeyUntil(KeyCode code, bool press, int virtualKey) {
    fakeKeyEvent(driver, code, press, 0);
    XSync(driver, False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (services->AsyncKeyState(virtualKey) != press &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The keycode that gives symbol, or a free keycode given it now, before
  // the services first look at the keymap.
  KeyCode KeycodeOf(KeySym symbol) {
    if (KeyCode code = XKeysymToKeycode(driver, symbol)) return code;
    int first = 0, last = 0;
    XDisplayKeycodes(driver, &first, &last);
    for (int code = last; code >= first; --code) {
      if (XkbKeycodeToKeysym(driver, code, 0, 0) == NoSymbol &&
          XkbKeycodeToKeysym(driver, code, 0, 1) == NoSymbol &&
          !std::count(boundCodes.begin(), boundCodes.end(), code)) {
        XChangeKeyboardMapping(driver, code, 1, &symbol, 1);
        XSync(driver, False);
        boundCodes.push_back(static_cast<KeyCode>(code));
        return static_cast<KeyCode>(code);
      }
    }
    return 0;
  }

  CXvfb xvfb;
  std::vector<KeyCode> boundCodes;
  void* xtest = nullptr;
  FakeKeyEvent fakeKeyEvent = nullptr;
  Display* driver = nullptr;
  Window root = 0;
  std::optional<CLinuxProcessServices> services;
};

TEST_F(X11DesktopTest, ForegroundIsTheActiveWindowsProcessWhileAWindowManagerRuns) {
  Window manager = XCreateSimpleWindow(driver, root, 0, 0, 1, 1, 0, 0, 0);
  SetCardinal(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, static_cast<long>(manager));
  EXPECT_FALSE(services->ForegroundProcessId()) << "the window manager has set no active window";

  Window window = XCreateSimpleWindow(driver, root, 0, 0, 10, 10, 0, 0, 0);
  SetCardinal(root, "_NET_ACTIVE_WINDOW", XA_WINDOW, static_cast<long>(window));
  EXPECT_FALSE(services->ForegroundProcessId()) << "the window names no process";

  SetCardinal(window, "_NET_WM_PID", XA_CARDINAL, 4242);
  EXPECT_EQ(services->ForegroundProcessId(), 4242u);

  // The property now names a window that is gone: the X error is swallowed.
  XDestroyWindow(driver, window);
  XSync(driver, False);
  EXPECT_FALSE(services->ForegroundProcessId());
}

// No window manager, or one that ended and left its properties behind: the
// top-level window that holds the keyboard focus is in front.
TEST_F(X11DesktopTest, ForegroundFollowsTheKeyboardFocusWithoutAWindowManager) {
  Window game = XCreateSimpleWindow(driver, root, 0, 0, 100, 100, 0, 0, 0);
  Window gameChild = XCreateSimpleWindow(driver, game, 10, 10, 20, 20, 0, 0, 0);
  Window other = XCreateSimpleWindow(driver, root, 200, 0, 100, 100, 0, 0, 0);
  SetCardinal(game, "_NET_WM_PID", XA_CARDINAL, 4242);
  SetCardinal(other, "_NET_WM_PID", XA_CARDINAL, 777);
  XMapWindow(driver, game);
  XMapWindow(driver, gameChild);
  XMapWindow(driver, other);
  SetCardinal(root, "_NET_ACTIVE_WINDOW", XA_WINDOW, static_cast<long>(other));
  auto focus = [&](Window window) {
    XSetInputFocus(driver, window, RevertToNone, CurrentTime);
    XSync(driver, False);
  };

  focus(gameChild);
  EXPECT_EQ(services->ForegroundProcessId(), 4242u) << "no window manager ever ran";

  Window ended = XCreateSimpleWindow(driver, root, 0, 0, 1, 1, 0, 0, 0);
  SetCardinal(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, static_cast<long>(ended));
  XDestroyWindow(driver, ended);
  XSync(driver, False);
  EXPECT_EQ(services->ForegroundProcessId(), 4242u) << "the window manager has ended";

  focus(other);
  EXPECT_EQ(services->ForegroundProcessId(), 777u);
  focus(None);
  EXPECT_FALSE(services->ForegroundProcessId());

  // Focus on PointerRoot: the keyboard goes to the window under the pointer.
  focus(PointerRoot);
  XWarpPointer(driver, None, root, 0, 0, 0, 0, 50, 50);
  XSync(driver, False);
  EXPECT_EQ(services->ForegroundProcessId(), 4242u);

  // A live window manager is believed again.
  Window manager = XCreateSimpleWindow(driver, root, 0, 0, 1, 1, 0, 0, 0);
  SetCardinal(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, static_cast<long>(manager));
  EXPECT_EQ(services->ForegroundProcessId(), 777u);
}

TEST_F(X11DesktopTest, KeyIsDownWhileHeldAndPressedUntilQueried) {
  if (!fakeKeyEvent) GTEST_SKIP() << "no XTEST library";
  Key(XK_a, true);
  EXPECT_TRUE(services->AsyncKeyState(vk::kA)) << "held since before the first query";
  EXPECT_TRUE(services->AsyncKeyState(vk::kA)) << "still held";
  EXPECT_FALSE(services->AsyncKeyState(vk::kZ));
  Key(XK_a, false);
  EXPECT_FALSE(services->AsyncKeyState(vk::kA)) << "released, and its press was already seen";

  Key(XK_a, true);
  Key(XK_a, false);
  EXPECT_TRUE(services->AsyncKeyState(vk::kA)) << "pressed since the last query";
  EXPECT_FALSE(services->AsyncKeyState(vk::kA));
}

// Each key of a 105-key keyboard, pressed alone, reports exactly its
// virtual-key codes as Windows does (a modifier its side's and the generic
// one), and released, none; codes that no key gives are never down.
TEST_F(X11DesktopTest, EveryKeyReportsItsVirtualKeysAndNoOtherCode) {
  if (!fakeKeyEvent) GTEST_SKIP() << "no XTEST library";
  struct Case {
    KeySym symbol;  // the key that gives it
    int virtualKey;
    int genericKey = 0;
    bool numLock = false;
  };
  std::vector<Case> cases = {
      {XK_BackSpace, 0x08},
      {XK_Tab, 0x09},
      {XK_Clear, 0x0C},
      {XK_Return, 0x0D},
      {XK_KP_Enter, 0x0D},
      {XK_Shift_L, 0xA0, 0x10},
      {XK_Shift_R, 0xA1, 0x10},
      {XK_Control_L, 0xA2, 0x11},
      {XK_Control_R, 0xA3, 0x11},
      {XK_Alt_L, 0xA4, 0x12},
      {XK_Alt_R, 0xA5, 0x12},
      {XK_ISO_Level3_Shift, 0xA5, 0x12},
      {XK_Pause, 0x13},
      {XK_Caps_Lock, 0x14},
      {XK_Escape, 0x1B},
      {XK_space, 0x20},
      {XK_Prior, 0x21},
      {XK_Next, 0x22},
      {XK_End, 0x23},
      {XK_Home, 0x24},
      {XK_Left, 0x25},
      {XK_Up, 0x26},
      {XK_Right, 0x27},
      {XK_Down, 0x28},
      {XK_Print, 0x2C},
      {XK_Insert, 0x2D},
      {XK_Delete, 0x2E},
      {XK_Super_L, 0x5B},
      {XK_Super_R, 0x5C},
      {XK_Menu, 0x5D},
      {XK_KP_Multiply, 0x6A},
      {XK_KP_Add, 0x6B},
      {XK_KP_Separator, 0x6C},
      {XK_KP_Subtract, 0x6D},
      {XK_KP_Divide, 0x6F},
      {XK_Scroll_Lock, 0x91},
      {XK_semicolon, 0xBA},
      {XK_equal, 0xBB},
      {XK_comma, 0xBC},
      {XK_minus, 0xBD},
      {XK_period, 0xBE},
      {XK_slash, 0xBF},
      {XK_grave, 0xC0},
      {XK_bracketleft, 0xDB},
      {XK_backslash, 0xDC},
      {XK_bracketright, 0xDD},
      {XK_apostrophe, 0xDE},
      {XK_less, 0xE2},
      // The keypad without Num Lock.
      {XK_KP_Insert, 0x2D},
      {XK_KP_End, 0x23},
      {XK_KP_Down, 0x28},
      {XK_KP_Next, 0x22},
      {XK_KP_Left, 0x25},
      {XK_KP_Begin, 0x0C},
      {XK_KP_Right, 0x27},
      {XK_KP_Home, 0x24},
      {XK_KP_Up, 0x26},
      {XK_KP_Prior, 0x21},
      {XK_KP_Delete, 0x2E},
      // With Num Lock.
      {XK_KP_Decimal, 0x6E, 0, true},
  };
  for (int i = 0; i < 26; ++i) cases.push_back({static_cast<KeySym>(XK_a + i), 0x41 + i});
  for (int i = 0; i < 10; ++i) cases.push_back({static_cast<KeySym>(XK_0 + i), 0x30 + i});
  for (int i = 0; i < 10; ++i)
    cases.push_back({static_cast<KeySym>(XK_KP_0 + i), 0x60 + i, 0, true});
  for (int i = 0; i < 24; ++i) cases.push_back({static_cast<KeySym>(XK_F1 + i), 0x70 + i});
  std::vector<KeyCode> codes;
  for (const Case& c : cases) codes.push_back(KeycodeOf(c.symbol));

  constexpr int kNumLock = 0x90;
  const KeyCode numLockKey = XKeysymToKeycode(driver, XK_Num_Lock);
  ASSERT_NE(numLockKey, 0);
  bool numLock = false;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(XKeysymToString(c.symbol));
    ASSERT_NE(codes[i], 0);
    if (c.numLock != numLock) {
      KeyUntil(numLockKey, true, kNumLock);
      KeyUntil(numLockKey, false, kNumLock);
      numLock = c.numLock;
    }
    KeyUntil(codes[i], true, c.virtualKey);
    for (int virtualKey = 0; virtualKey < 256; ++virtualKey) {
      const bool expected =
          virtualKey == c.virtualKey || (c.genericKey != 0 && virtualKey == c.genericKey);
      EXPECT_EQ(services->AsyncKeyState(virtualKey), expected) << "held, code " << virtualKey;
    }
    KeyUntil(codes[i], false, c.virtualKey);
    for (int virtualKey = 0; virtualKey < 256; ++virtualKey) {
      EXPECT_FALSE(services->AsyncKeyState(virtualKey)) << "released, code " << virtualKey;
    }
  }
}

// A lock key counts while it is held, not while its light is on; a keypad
// key keeps the code that Num Lock gave it when it went down.
TEST_F(X11DesktopTest, LockKeysCountWhileHeldAndTheKeypadFollowsNumLockAtThePress) {
  if (!fakeKeyEvent) GTEST_SKIP() << "no XTEST library";
  constexpr int kCapital = 0x14, kNumLock = 0x90, kHome = 0x24, kNumpad7 = 0x67;
  const KeyCode capsLock = XKeysymToKeycode(driver, XK_Caps_Lock);
  const KeyCode numLock = XKeysymToKeycode(driver, XK_Num_Lock);
  const KeyCode keypad7 = XKeysymToKeycode(driver, XK_KP_7);
  ASSERT_TRUE(capsLock && numLock && keypad7);

  KeyUntil(capsLock, true, kCapital);
  EXPECT_TRUE(services->AsyncKeyState(kCapital));
  KeyUntil(capsLock, false, kCapital);
  EXPECT_FALSE(services->AsyncKeyState(kCapital)) << "Caps Lock is on, but not held";

  KeyUntil(numLock, true, kNumLock);
  KeyUntil(numLock, false, kNumLock);
  EXPECT_FALSE(services->AsyncKeyState(kNumLock)) << "Num Lock is on, but not held";
  KeyUntil(keypad7, true, kNumpad7);
  EXPECT_TRUE(services->AsyncKeyState(kNumpad7));
  EXPECT_FALSE(services->AsyncKeyState(kHome));
  // Num Lock goes off while the key stays down: it keeps its code.
  KeyUntil(numLock, true, kNumLock);
  KeyUntil(numLock, false, kNumLock);
  EXPECT_TRUE(services->AsyncKeyState(kNumpad7));
  EXPECT_FALSE(services->AsyncKeyState(kHome));
  KeyUntil(keypad7, false, kNumpad7);

  KeyUntil(keypad7, true, kHome);
  EXPECT_TRUE(services->AsyncKeyState(kHome)) << "pressed with Num Lock off";
  EXPECT_FALSE(services->AsyncKeyState(kNumpad7));
  KeyUntil(keypad7, false, kHome);
}

}  // namespace
