// SPDX-License-Identifier: GPL-3.0-or-later
// Time from starting Tavrel (the one built beside this benchmark) to its
// main window being mapped on the X display, beside the same time for an
// empty Qt Widgets window (this program started with --empty-window) and for
// a window with one line of Japanese text (--text-window), measured in turns
// in the same run so that the ratios hold however busy the machine is. Needs
// an X display:
//
//   xvfb-run -a build-release/bench/bin/bench_coldstart
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Xlib comes after Qt: its macros (Bool, Status, CursorShape) break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/ui/program_font.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kEmptyWindowArg[] = "--empty-window";
constexpr char kTextWindowArg[] = "--text-window";
constexpr int kTimeoutMs = 20000;
constexpr int kAttempts = 3;

std::string OwnPath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

int EmptyWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.show();
  return QApplication::exec();
}

int TextWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  UseProgramFont();
  QLabel window(QStringLiteral("ﾒﾓﾘを検索します"));
  window.show();
  return QApplication::exec();
}

// The environment of the started programs: this one's, on the X display.
std::vector<char*> ChildEnvironment(std::vector<std::string>& storage) {
  for (char** entry = environ; *entry; ++entry) {
    if (std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0) storage.emplace_back(*entry);
  }
  storage.emplace_back("QT_QPA_PLATFORM=xcb");
  std::vector<char*> pointers;
  for (std::string& entry : storage) pointers.push_back(entry.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::optional<unsigned long> WindowPid(Display* display, Window window, Atom pidAtom) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::optional<unsigned long> pid;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && count == 1 && format == 32) {
    pid = *reinterpret_cast<unsigned long*>(data);
  }
  if (data) XFree(data);
  return pid;
}

// Starts the program and returns the seconds until a top-level window of
// it is mapped; nullopt when it did not start or took too long. The program
// is ended afterwards.
std::optional<double> SecondsToMappedWindow(Display* display,
                                            const std::vector<std::string>& argv) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, True);
  std::vector<std::string> envStorage;
  std::vector<char*> env = ChildEnvironment(envStorage);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  const Clock::time_point start = Clock::now();
  pid_t pid;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), env.data()) != 0) {
    return std::nullopt;
  }
  std::optional<double> seconds;
  while (!seconds && Clock::now() - start < std::chrono::milliseconds(kTimeoutMs)) {
    if (!XPending(display)) {
      pollfd wait{ConnectionNumber(display), POLLIN, 0};
      poll(&wait, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != MapNotify || event.xmap.override_redirect) continue;
    if (WindowPid(display, event.xmap.window, pidAtom) != static_cast<unsigned long>(pid)) continue;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  XSelectInput(display, DefaultRootWindow(display), NoEventMask);
  XSync(display, True);
  return seconds;
}

// The programs timed in turns: Tavrel, and the two windows it is compared
// with. The text window shows one line of Japanese in Tavrel's font, so the
// difference to the empty window is what reading fonts and drawing the first
// text cost before any window of a Japanese program can appear.
struct Start {
  Start(const char* counterName, std::vector<std::string> command)
      : counter(counterName), argv(std::move(command)) {}
  const char* counter;
  std::vector<std::string> argv;
  double total = 0;
  std::optional<double> seconds;
};

void BM_ColdStart(benchmark::State& state) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    state.SkipWithError("no X display: run under xvfb-run -a");
    return;
  }
  std::vector<Start> starts = {{"tavrel_ms", {TAVREL_PROGRAM_PATH}},
                               {"empty_ms", {OwnPath(), kEmptyWindowArg}},
                               {"text_ms", {OwnPath(), kTextWindowArg}}};
  // The first starts fill the font and file caches.
  for (const Start& start : starts) SecondsToMappedWindow(display, start.argv);
  const auto allSeen = [&starts] {
    return std::all_of(starts.begin(), starts.end(),
                       [](const Start& start) { return start.seconds.has_value(); });
  };
  int missed = 0;
  for (auto _ : state) {
    // A start whose window was not seen (the display dropped the event, or
    // the machine stalled past the time-out) is tried again.
    for (Start& start : starts) start.seconds.reset();
    for (int attempt = 0; attempt < kAttempts && !allSeen(); ++attempt) {
      for (Start& start : starts) start.seconds = SecondsToMappedWindow(display, start.argv);
      if (!allSeen()) ++missed;
    }
    if (!allSeen()) {
      state.SkipWithError("a window did not appear");
      break;
    }
    for (Start& start : starts) start.total += *start.seconds;
    state.SetIterationTime(*starts[0].seconds);
  }
  XCloseDisplay(display);
  const double runs = static_cast<double>(state.iterations());
  for (const Start& start : starts) state.counters[start.counter] = 1000 * start.total / runs;
  state.counters["ratio"] = starts[0].total / starts[1].total;
  state.counters["ratio_text"] = starts[0].total / starts[2].total;
  state.counters["missed"] = missed;
}
BENCHMARK(BM_ColdStart)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kEmptyWindowArg) == 0) return EmptyWindow(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], kTextWindowArg) == 0) return TextWindow(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
