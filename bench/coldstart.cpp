// Time from starting Tavrel to its main window being mapped on the X
// display, beside the same time for an empty Qt Widgets window (this program
// started with --empty-window), measured in turns in the same run so that
// the ratio holds however busy the machine is. Needs an X display:
//
//   xvfb-run -a build-release/bin/bench_coldstart
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// Xlib comes after Qt: its macros (Bool, Status, CursorShape) break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kEmptyWindowArg[] = "--empty-window";
constexpr int kTimeoutMs = 20000;
constexpr int kAttempts = 3;

std::string OwnFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string own(path, static_cast<size_t>(length));
  return own.substr(0, own.rfind('/'));
}

int EmptyWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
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

void BM_ColdStart(benchmark::State& state) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    state.SkipWithError("no X display: run under xvfb-run -a");
    return;
  }
  const std::string folder = OwnFolder();
  const std::vector<std::string> tavrel = {folder + "/tavrel"};
  const std::vector<std::string> empty = {folder + "/bench_coldstart", kEmptyWindowArg};
  // The first starts fill the font and file caches.
  SecondsToMappedWindow(display, tavrel);
  SecondsToMappedWindow(display, empty);
  double tavrelTotal = 0;
  double emptyTotal = 0;
  int missed = 0;
  for (auto _ : state) {
    std::optional<double> tavrelSeconds;
    std::optional<double> emptySeconds;
    // A start whose window was not seen (the display dropped the event, or
    // the machine stalled past the time-out) is tried again.
    for (int attempt = 0; attempt < kAttempts && !(tavrelSeconds && emptySeconds); ++attempt) {
      tavrelSeconds = SecondsToMappedWindow(display, tavrel);
      emptySeconds = SecondsToMappedWindow(display, empty);
      if (!(tavrelSeconds && emptySeconds)) ++missed;
    }
    if (!(tavrelSeconds && emptySeconds)) {
      state.SkipWithError("a window did not appear");
      break;
    }
    tavrelTotal += *tavrelSeconds;
    emptyTotal += *emptySeconds;
    state.SetIterationTime(*tavrelSeconds);
  }
  XCloseDisplay(display);
  const double runs = static_cast<double>(state.iterations());
  state.counters["tavrel_ms"] = 1000 * tavrelTotal / runs;
  state.counters["empty_ms"] = 1000 * emptyTotal / runs;
  state.counters["ratio"] = tavrelTotal / emptyTotal;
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
