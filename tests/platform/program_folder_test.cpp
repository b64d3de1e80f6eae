// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/program_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Fixed user folders given to ChooseProgramFiles, so the expected paths below do not depend on the
// machine running the tests.
const UserFolders kUser{"/home/ai/.config", "/home/ai/.local/share", "/home/ai/Documents"};

// Sets an environment variable for the life of the object, then restores it.
class CScopedVariable {
 public:
  // The old value is copied into a string before setenv or unsetenv runs, because a later setenv
  // may invalidate the pointer getenv returned. A value of nullopt unsets the variable.
  CScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // Objects are destroyed in reverse order, so when two of them change the same variable the inner
  // one restores first. Example: in the documents test, xdgConfig puts back the unset state, then
  // config puts back the value from before the test.
  ~CScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

class UserFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep the homes of different runs and tests apart; remove_all
    // first clears anything already under that name.
    home_ = fs::temp_directory_path() /
            ("tavrel_home_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_);
  }
  void TearDown() override { fs::remove_all(home_); }

  // Each call rewrites user-dirs.dirs from scratch, creating the config folder if needed.
  void WriteUserDirs(const fs::path& config, const std::string& text) {
    fs::create_directories(config);
    std::ofstream(config / "user-dirs.dirs") << text;
  }

  fs::path home_;
};

}  // namespace

// The expected folder is the parent of the link target of /proc/self/exe; EnterProgramFolder must
// also make it the working directory.
TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable) {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(ProgramFolder(), exe.parent_path().string());
  ASSERT_TRUE(EnterProgramFolder());
  EXPECT_EQ(fs::current_path(), exe.parent_path());
}

TEST(ProgramFiles, AWritableFolderOfItsOwnKeepsEverythingBesideTheProgram) {
  // The facts are folder, writable, installed in that order.
  const ProgramFiles files = ChooseProgramFiles({"/opt/games/tavrel", true, false}, kUser);
  EXPECT_EQ(files.exclusionList, "/opt/games/tavrel/process.dat");
  EXPECT_EQ(files.saveFolder, "/opt/games/tavrel/save");
  EXPECT_EQ(files.readMe, "/opt/games/tavrel/Read Me.txt");
  EXPECT_EQ(files.dialogFolder, "/opt/games/tavrel");
  EXPECT_EQ(files.structFileMemory, "/opt/games/tavrel/structfile.dat");
  EXPECT_EQ(files.snapshotLimitMemory, "/opt/games/tavrel/snapshotlimit.dat");
}

TEST(ProgramFiles, OtherwiseTheUserFoldersHoldWhatTheProgramWrites) {
  struct Case {
    ProgramFolderFacts facts;
    const char* readMe;
  };
  // Only readMe varies. For an installation it sits under the share folder beside the program
  // folder's parent: /usr/bin gives /usr/share/tavrel, not the user data folder.
  const Case cases[] = {
      // A folder the user cannot write, not an installation: the guide is beside the program.
      {{"/opt/tavrel", false, false}, "/opt/tavrel/Read Me.txt"},
      // Installed, whether or not this user can write bin/ (root can).
      {{"/usr/bin", false, true}, "/usr/share/tavrel/Read Me.txt"},
      {{"/usr/bin", true, true}, "/usr/share/tavrel/Read Me.txt"},
      {{"/home/ai/.local/bin", true, true}, "/home/ai/.local/share/tavrel/Read Me.txt"},
  };
  for (const Case& c : cases) {
    // /usr/bin appears twice, so the trace names the writable flag as well.
    SCOPED_TRACE(c.facts.folder + (c.facts.writable ? " writable" : " read-only"));
    const ProgramFiles files = ChooseProgramFiles(c.facts, kUser);
    EXPECT_EQ(files.exclusionList, "/home/ai/.config/tavrel/process.dat");
    EXPECT_EQ(files.saveFolder, "/home/ai/.local/share/tavrel/save");
    EXPECT_EQ(files.readMe, c.readMe);
    EXPECT_EQ(files.dialogFolder, "/home/ai/Documents");
    EXPECT_EQ(files.structFileMemory, "/home/ai/.config/tavrel/structfile.dat");
    EXPECT_EQ(files.snapshotLimitMemory, "/home/ai/.config/tavrel/snapshotlimit.dat");
  }
}

TEST(ProgramFiles, TheTestProgramsRunFromTheirOwnWritableFolder) {
  const ProgramFolderFacts facts = RunningProgramFolderFacts();
  EXPECT_EQ(facts.folder, ProgramFolder());
  EXPECT_TRUE(facts.writable);
  EXPECT_FALSE(facts.installed);
  EXPECT_EQ(OwnFiles().exclusionList, ProgramFolder() + "/process.dat");
}

// Absolute values are taken as they are. Unset, empty and relative values each fall back to
// HOME/.config and HOME/.local/share.
TEST_F(UserFoldersTest, XdgVariablesAreTakenOnlyWhenAbsolute) {
  CScopedVariable home("HOME", home_.string());
  {
    CScopedVariable config("XDG_CONFIG_HOME", "/elsewhere/config");
    CScopedVariable data("XDG_DATA_HOME", "/elsewhere/data");
    const UserFolders user = UserFoldersFromEnvironment();
    EXPECT_EQ(user.config, "/elsewhere/config");
    EXPECT_EQ(user.data, "/elsewhere/data");
  }
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("relative/config")}) {
    CScopedVariable config("XDG_CONFIG_HOME", value);
    CScopedVariable data("XDG_DATA_HOME", value);
    const UserFolders user = UserFoldersFromEnvironment();
    EXPECT_EQ(user.config, (home_ / ".config").string());
    EXPECT_EQ(user.data, (home_ / ".local/share").string());
  }
}

TEST_F(UserFoldersTest, TheDocumentsFolderComesFromUserDirsThenDocumentsThenHome) {
  CScopedVariable home("HOME", home_.string());
  // With XDG_CONFIG_HOME unset, user-dirs.dirs is looked for under HOME/.config.
  CScopedVariable config("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(UserFoldersFromEnvironment().documents, home_.string());

  fs::create_directories(home_ / "Documents");
  EXPECT_EQ(UserFoldersFromEnvironment().documents, (home_ / "Documents").string());

  fs::create_directories(home_ / "書類");
  // The file's $HOME is expanded to the test's home, and an existing listed folder wins over
  // ~/Documents.
  WriteUserDirs(home_ / ".config",
                "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                "XDG_DOCUMENTS_DIR=\"$HOME/書類\"\n");
  EXPECT_EQ(UserFoldersFromEnvironment().documents, (home_ / "書類").string());

  // A listed folder that does not exist falls back to ~/Documents.
  WriteUserDirs(home_ / ".config", "XDG_DOCUMENTS_DIR=\"$HOME/gone\"\n");
  EXPECT_EQ(UserFoldersFromEnvironment().documents, (home_ / "Documents").string());

  const fs::path absolute = home_ / "papers";
  fs::create_directories(absolute);
  const fs::path otherConfig = home_ / "cfg";
  WriteUserDirs(otherConfig, "XDG_DOCUMENTS_DIR=\"" + absolute.string() + "\"\n");
  // A set XDG_CONFIG_HOME moves where user-dirs.dirs is read, so this file's absolute entry
  // applies instead of the one under .config.
  CScopedVariable xdgConfig("XDG_CONFIG_HOME", otherConfig.string());
  EXPECT_EQ(UserFoldersFromEnvironment().documents, absolute.string());
}

// Only the folders are made, not the file; repeating the call succeeds, and a regular file in the
// path makes it fail.
TEST_F(UserFoldersTest, MakeParentFoldersCreatesPrivateFoldersUpToThePath) {
  const fs::path file = home_ / ".config" / "tavrel" / "process.dat";
  ASSERT_TRUE(MakeParentFolders(file.string()));
  EXPECT_TRUE(fs::is_directory(file.parent_path()));
  EXPECT_FALSE(fs::exists(file));
  struct stat status {};
  ASSERT_EQ(stat(file.parent_path().c_str(), &status), 0);
  // Masking with 0777 drops the file-type bits, leaving only the permissions of the innermost
  // folder.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  EXPECT_TRUE(MakeParentFolders(file.string()));  // all there already

  std::ofstream(home_ / "plain") << "x";
  EXPECT_FALSE(MakeParentFolders((home_ / "plain" / "inner" / "process.dat").string()));
}
