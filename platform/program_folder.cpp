#include "platform/program_folder.h"

#include <unistd.h>

#include <climits>

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return ".";
  const std::string path(buffer, static_cast<size_t>(length));
  // Paths on Linux are UTF-8, whose bytes above 0x7F never hide a '/', so
  // the last slash is the separator.
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool EnterProgramFolder() {
  return chdir(ProgramFolder().c_str()) == 0;
}
