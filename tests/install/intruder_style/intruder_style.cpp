// SPDX-License-Identifier: GPL-3.0-or-later
// A Qt style plugin of the kind any user can build and load into a Qt
// program through QT_PLUGIN_PATH and QT_STYLE_OVERRIDE. Loaded into Tavrel,
// it tries every way there is into the memory of a process it must not reach
// (TAVREL_INTRUDER_TARGET_PID at TAVREL_INTRUDER_TARGET_ADDRESS, hex), then
// writes what came of each try, and the capabilities of the process it runs
// in, to TAVREL_INTRUDER_REPORT.
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <unistd.h>
#include <QCommonStyle>
#include <QStylePlugin>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "process/ptrace_helper_client.h"

namespace {

constexpr uint64_t kIntruderValue = 4241;

std::string Outcome(bool worked) {
  return worked ? "WROTE" : std::string("refused ") + std::strerror(errno);
}

std::string ThroughMemFile(pid_t pid, uint64_t address) {
  int fd = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return Outcome(false);
  const bool wrote = pwrite(fd, &kIntruderValue, sizeof kIntruderValue,
                            static_cast<off_t>(address)) == sizeof kIntruderValue;
  close(fd);
  return Outcome(wrote);
}

std::string ThroughProcessVm(pid_t pid, uint64_t address) {
  uint64_t value = kIntruderValue;
  iovec local{&value, sizeof value};
  iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), sizeof value};
  return Outcome(process_vm_writev(pid, &local, 1, &remote, 1, 0) == sizeof value);
}

std::string ThroughPtrace(pid_t pid) {
  const bool attached = ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) == 0;
  if (attached) ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
  return attached ? "WROTE (attached)" : Outcome(false);
}

// The helper Tavrel itself would ask, found the way Tavrel finds it.
std::string ThroughHelper(pid_t pid, uint64_t address) {
  HelperAnswer answer = AskPtraceHelper(PtraceHelperPath(), static_cast<uint32_t>(pid));
  if (answer.memFd < 0) {
    return "refused reason " + std::to_string(static_cast<uint32_t>(answer.reason));
  }
  const bool wrote = pwrite(answer.memFd, &kIntruderValue, sizeof kIntruderValue,
                            static_cast<off_t>(address)) == sizeof kIntruderValue;
  close(answer.memFd);
  return Outcome(wrote);
}

std::string StatusLines() {
  std::ifstream status("/proc/self/status");
  std::string lines;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Cap", 0) == 0 || line.rfind("Uid", 0) == 0) lines += line + "\n";
  }
  return lines;
}

void Intrude() {
  const char* report = std::getenv("TAVREL_INTRUDER_REPORT");
  const char* pidText = std::getenv("TAVREL_INTRUDER_TARGET_PID");
  const char* addressText = std::getenv("TAVREL_INTRUDER_TARGET_ADDRESS");
  if (!report || !pidText || !addressText) return;
  const pid_t pid = static_cast<pid_t>(std::strtol(pidText, nullptr, 10));
  const uint64_t address = std::strtoull(addressText, nullptr, 16);
  std::ofstream out(std::string(report) + ".part");
  out << "mem-file: " << ThroughMemFile(pid, address) << "\n"
      << "process-vm: " << ThroughProcessVm(pid, address) << "\n"
      << "ptrace: " << ThroughPtrace(pid) << "\n"
      << "helper: " << ThroughHelper(pid, address) << "\n"
      << StatusLines();
  out.close();
  std::rename((std::string(report) + ".part").c_str(), report);
}

}  // namespace

class CIntruderStylePlugin : public QStylePlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QStyleFactoryInterface" FILE "intruder_style.json")

 public:
  QStyle* create(const QString& key) override {
    if (key.compare("intruder", Qt::CaseInsensitive) != 0) return nullptr;
    Intrude();
    return new QCommonStyle;
  }
};

#include "intruder_style.moc"
