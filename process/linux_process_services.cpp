#include "process/linux_process_services.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "process/linux_process_handle.h"
#include "process/proc_files.h"

namespace {

// Enough for the first argument of any sensible command line.
constexpr size_t kCommandLineBytes = 4096;

std::optional<uint32_t> PidOfEntry(std::string_view name) {
  uint32_t pid = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || end != name.data() + name.size() || pid == 0) return std::nullopt;
  return pid;
}

// The last path component, split on '/' and on '\' so that a Windows program
// under Wine ("C:\games\game.exe") shows as "game.exe".
std::string_view BaseName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The name a user knows the process by: the base name of argv[0], else the
// kernel's command name. Kernel threads and zombies have no command line and
// are left out.
std::optional<std::string> ExecutableName(uint32_t pid) {
  std::string commandLine = ReadProcFile(pid, "cmdline", kCommandLineBytes);
  if (commandLine.empty()) return std::nullopt;
  std::string_view name = BaseName(commandLine.c_str());
  if (!name.empty()) return std::string(name);
  std::string comm = ReadProcFile(pid, "comm", kCommandLineBytes);
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

}  // namespace

std::shared_ptr<CProcessHandle> CLinuxProcessServices::OpenProcess(uint32_t pid) {
  return CLinuxProcessHandle::Open(pid);
}

std::vector<ProcessEntry> CLinuxProcessServices::ListProcesses() {
  std::vector<ProcessEntry> processes;
  DIR* proc = opendir("/proc");
  if (!proc) return processes;
  while (const dirent* entry = readdir(proc)) {
    std::optional<uint32_t> pid = PidOfEntry(entry->d_name);
    if (!pid) continue;
    // A process that ends meanwhile simply has no name any more.
    if (std::optional<std::string> name = ExecutableName(*pid)) {
      processes.push_back({*pid, std::move(*name)});
    }
  }
  closedir(proc);
  std::sort(processes.begin(), processes.end(),
            [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
  return processes;
}

uint32_t CLinuxProcessServices::PageSize() {
  return static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
}

// The same bound as on Windows; Linux programs normally map nothing lower.
uint32_t CLinuxProcessServices::LowestApplicationAddress() {
  return 0x10000;
}

std::optional<uint32_t> CLinuxProcessServices::ForegroundProcessId() {
  return desktop_.ForegroundProcessId();
}

bool CLinuxProcessServices::AsyncKeyState(int virtualKey) {
  return desktop_.AsyncKeyState(virtualKey);
}

std::unique_ptr<CProcessServices> CreateSystemProcessServices() {
  return std::make_unique<CLinuxProcessServices>();
}
