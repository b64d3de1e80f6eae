// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/program_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace {

constexpr char kOwnFolderName[] = "tavrel";

// The text before the last slash: "/usr/bin" gives "/usr"; a name without a slash gives ".".
std::string ParentFolder(const std::string& folder) {
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return ".";
  return folder.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The XDG rules take a variable only when it holds an absolute path.
std::string AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

std::string HomeFolder() {
  std::string home = AbsoluteVariable("HOME");
  if (!home.empty()) return home;
  // Without an absolute $HOME, the home of the user's password entry, and "/" when that too is
  // missing or relative.
  const passwd* entry = getpwuid(getuid());
  if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') return entry->pw_dir;
  return "/";
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs, a shell fragment whose values are
// "$HOME/..." or absolute paths in double quotes; empty when not given.
std::string DocumentsFromUserDirs(const std::string& config, const std::string& home) {
  std::ifstream file(config + "/user-dirs.dirs");
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
  constexpr std::string_view kHome = "$HOME";
  std::string line;
  while (std::getline(file, line)) {
    // The first line starting exactly with the key decides; indented or commented-out lines do not
    // match.
    if (!line.starts_with(kKey)) continue;
    const size_t end = line.find('"', kKey.size());
    if (end == std::string::npos) return {};
    std::string value = line.substr(kKey.size(), end - kKey.size());
    // "$HOME" alone or followed by '/' becomes the home folder, so "$HOME/Docs" gives home +
    // "/Docs"; "$HOMEDIR" matches neither this nor an absolute path and gives empty.
    if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
      return home + value.substr(kHome.size());
    }
    return value.starts_with('/') ? value : std::string();
  }
  return {};
}

std::string DocumentsFolder(const std::string& config, const std::string& home) {
  const std::string listed = DocumentsFromUserDirs(config, home);
  // A listed folder that does not exist falls back to ~/Documents, then to the home folder itself.
  if (!listed.empty() && IsFolder(listed)) return listed;
  if (IsFolder(home + "/Documents")) return home + "/Documents";
  return home;
}

}  // namespace

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  // readlink writes no NUL, so the returned length bounds the path; a failure leaves "." as the
  // folder.
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return ".";
  const std::string path(buffer, static_cast<size_t>(length));
  // Paths on Linux are UTF-8, whose bytes above 0x7F never hide a '/', so
  // the last slash is the separator.
  const size_t slash = path.rfind('/');
  // An executable directly under "/" gives "/" rather than an empty path.
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool EnterProgramFolder() {
  return chdir(ProgramFolder().c_str()) == 0;
}

ProgramFiles ChooseProgramFiles(const ProgramFolderFacts& facts, const UserFolders& user) {
  const std::string& folder = facts.folder;
  // Only a writable folder of its own keeps all files beside the executable, the file dialogs'
  // starting folder included.
  if (facts.writable && !facts.installed) {
    return {folder + "/process.dat",    folder + "/save",
            folder + "/Read Me.txt",    folder,
            folder + "/structfile.dat", folder + "/snapshotlimit.dat"};
  }
  const std::string readMeFolder =
      facts.installed ? ParentFolder(folder) + "/" + kInstalledDataFolder : folder;
  return {user.config + "/" + kOwnFolderName + "/process.dat",
          user.data + "/" + kOwnFolderName + "/save",
          readMeFolder + "/Read Me.txt",
          user.documents,
          user.config + "/" + kOwnFolderName + "/structfile.dat",
          user.config + "/" + kOwnFolderName + "/snapshotlimit.dat"};
}

ProgramFolderFacts RunningProgramFolderFacts() {
  ProgramFolderFacts facts;
  facts.folder = ProgramFolder();
  facts.writable = access(facts.folder.c_str(), W_OK) == 0;
  facts.installed = IsFolder(ParentFolder(facts.folder) + "/" + kInstalledDataFolder);
  return facts;
}

UserFolders UserFoldersFromEnvironment() {
  const std::string home = HomeFolder();
  UserFolders user;
  user.config = AbsoluteVariable("XDG_CONFIG_HOME");
  if (user.config.empty()) user.config = home + "/.config";
  user.data = AbsoluteVariable("XDG_DATA_HOME");
  if (user.data.empty()) user.data = home + "/.local/share";
  user.documents = DocumentsFolder(user.config, home);
  return user;
}

const ProgramFiles& OwnFiles() {
  // A function-local static: both lookups run at the first call only, so later changes to the
  // environment or folders are not seen.
  static const ProgramFiles files =
      ChooseProgramFiles(RunningProgramFolderFacts(), UserFoldersFromEnvironment());
  return files;
}

FileDialogRequest OwnFileDialog(const std::string& filter) {
  FileDialogRequest request;
  request.filter = filter;
  request.folder = OwnFiles().dialogFolder;
  return request;
}

bool MakeParentFolders(const std::string& path) {
  const std::string parent = ParentFolder(path);
  // Starting the search at 1 skips the root's slash, so for "/a/b/c/f" the folders "/a" and "/a/b"
  // are made in turn, then "/a/b/c" below; an existing one (EEXIST) is accepted.
  for (size_t slash = parent.find('/', 1); slash != std::string::npos;
       slash = parent.find('/', slash + 1)) {
    if (mkdir(parent.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // EEXIST is also given for a file of that name, so the result is checked to be a folder.
  return IsFolder(parent);
}
