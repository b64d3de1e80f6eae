// The foreground window and key state of the Linux process services against
// a private Xvfb server: the test plays the window manager by setting
// _NET_ACTIVE_WINDOW itself, and presses keys through the XTEST extension.
// Skipped where Xvfb or the XTEST library is missing.
// GoogleTest before the X11 headers, whose None macro breaks it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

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

  CXvfb xvfb;
  void* xtest = nullptr;
  FakeKeyEvent fakeKeyEvent = nullptr;
  Display* driver = nullptr;
  Window root = 0;
  std::optional<CLinuxProcessServices> services;
};

TEST_F(X11DesktopTest, ForegroundIsTheActiveWindowsProcess) {
  EXPECT_FALSE(services->ForegroundProcessId()) << "no window manager has set an active window";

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

TEST_F(X11DesktopTest, KeysMapToWindowsVirtualKeys) {
  if (!fakeKeyEvent) GTEST_SKIP() << "no XTEST library";
  struct Case {
    KeySym symbol;
    int virtualKey;
    int genericKey;  // 0: none
  };
  const Case cases[] = {
      {XK_a, 0x41, 0},
      {XK_z, 0x5A, 0},
      {XK_0, 0x30, 0},
      {XK_9, 0x39, 0},
      {XK_F1, 0x70, 0},
      {XK_F12, 0x7B, 0},
      {XK_Left, 0x25, 0},
      {XK_Up, 0x26, 0},
      {XK_Right, 0x27, 0},
      {XK_Down, 0x28, 0},
      {XK_space, 0x20, 0},
      {XK_Return, 0x0D, 0},
      {XK_Escape, 0x1B, 0},
      {XK_Shift_L, 0xA0, 0x10},
      {XK_Shift_R, 0xA1, 0x10},
      {XK_Control_L, 0xA2, 0x11},
      {XK_Control_R, 0xA3, 0x11},
      {XK_Alt_L, 0xA4, 0x12},
  };
  EXPECT_FALSE(services->AsyncKeyState(vk::kA));
  for (const Case& c : cases) {
    SCOPED_TRACE(XKeysymToString(c.symbol));
    Key(c.symbol, true);
    EXPECT_TRUE(services->AsyncKeyState(c.virtualKey));
    if (c.genericKey) {
      EXPECT_TRUE(services->AsyncKeyState(c.genericKey));
    }
    Key(c.symbol, false);
    EXPECT_FALSE(services->AsyncKeyState(c.virtualKey));
    if (c.genericKey) {
      EXPECT_FALSE(services->AsyncKeyState(c.genericKey));
    }
  }
}

}  // namespace
