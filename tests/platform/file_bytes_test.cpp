// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file's contents: through symbolic links, the file a link
// names is replaced in its own folder and the links stay as they were.
#include "platform/file_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own fixture object and so its own CTempFolder; links/ and files/ are siblings
// inside it, so a link in links/ can name a file with a relative target such as
// "../files/real.cod".
class ReplaceFileContentsTest : public ::testing::Test {
 protected:
  // SetUp runs after the members are built, so root_ already holds the folder's path here; the
  // cases below assume both subfolders exist.
  void SetUp() override {
    fs::create_directories(root_ / "links");
    fs::create_directories(root_ / "files");
  }

  static std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The temporary ofstream truncates any earlier contents and closes at the end of the statement,
  // so the bytes are on disk before the next step links to or reads the file.
  static void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Lists only the names directly inside folder, with a link listed under its own name; a set
  // makes before-and-after comparisons independent of listing order.
  static std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
  }
  // ReplaceFileContents takes the path as a string and the bytes as a span of uint8_t, so the
  // text's characters are reinterpreted without copying.
  static bool Replace(const fs::path& path, const std::string& text) {
    return ReplaceFileContents(
        path.string(), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }

  // folder_ is declared before root_ and so is built first; root_ depends on that order to read a
  // valid Path().
  CTempFolder folder_{"tavrel-file-bytes"};
  const fs::path root_ = folder_.Path();
};

TEST_F(ReplaceFileContentsTest, ALinkKeepsPointingAtTheFileItNamesWhichGetsTheNewBytes) {
  // Links are created in the order listed, and each target is stored exactly as written, so a
  // relative target resolves against the folder holding the link. In the last case the second link
  // name "../files/c.cod" puts c.cod in files/, and its target "real.cod" resolves there.
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> links;  // name in links/, target
    const char* saved;                                       // the link written through
  };
  const std::string absolute = (root_ / "files" / "real.cod").string();
  const Case cases[] = {
      {"relative link", {{"a.cod", "../files/real.cod"}}, "a.cod"},
      {"absolute link", {{"a.cod", absolute}}, "a.cod"},
      {"chain of links", {{"a.cod", "b.cod"}, {"b.cod", absolute}}, "a.cod"},
      {"chain through another folder",
       {{"a.cod", "../files/c.cod"}, {"../files/c.cod", "real.cod"}},
       "a.cod"},
  };
  // All cases share the same folders: real.cod is rewritten at the start and the links are removed
  // at the end, so each case starts from the same entries.
  for (const Case& c : cases) {
    Put(root_ / "files" / "real.cod", "old contents");
    // A distinctive mode lets the check after the write tell whether the replaced file kept the
    // permissions it had.
    fs::permissions(root_ / "files" / "real.cod", fs::perms(0640));
    for (const auto& [name, target] : c.links) fs::create_symlink(target, root_ / "links" / name);
    // Snapshots taken before the write; a temporary file left in either folder would show up as an
    // extra name.
    const std::set<std::string> linksBefore = Entries(root_ / "links");
    const std::set<std::string> filesBefore = Entries(root_ / "files");

    ASSERT_TRUE(Replace(root_ / "links" / c.saved, "new")) << c.what;

    EXPECT_EQ(Contents(root_ / "files" / "real.cod"), "new") << c.what;
    EXPECT_EQ(fs::status(root_ / "files" / "real.cod").permissions(), fs::perms(0640)) << c.what;
    // Each link must still be a link with the same target text, so the write went to the resolved
    // file rather than turning the link into a regular file.
    for (const auto& [name, target] : c.links) {
      ASSERT_TRUE(fs::is_symlink(root_ / "links" / name)) << c.what << ": " << name;
      EXPECT_EQ(fs::read_symlink(root_ / "links" / name), target) << c.what << ": " << name;
    }
    // No temporary file is left on either side.
    EXPECT_EQ(Entries(root_ / "links"), linksBefore) << c.what;
    EXPECT_EQ(Entries(root_ / "files"), filesBefore) << c.what;
    for (const auto& [name, target] : c.links) fs::remove(root_ / "links" / name);
  }
}

// The link dangles at first; the write must create files/new.cod through it and leave a.cod a
// link.
TEST_F(ReplaceFileContentsTest, ALinkToAFileNotThereYetCreatesThatFile) {
  fs::create_symlink("../files/new.cod", root_ / "links" / "a.cod");
  ASSERT_TRUE(Replace(root_ / "links" / "a.cod", "made"));
  EXPECT_TRUE(fs::is_symlink(root_ / "links" / "a.cod"));
  EXPECT_EQ(Contents(root_ / "files" / "new.cod"), "made");
}

// a.cod and b.cod point at each other, so resolution never reaches a file; Replace must report
// false and add or remove nothing in links/.
TEST_F(ReplaceFileContentsTest, ALinkLoopFailsAndLeavesTheLinks) {
  fs::create_symlink("b.cod", root_ / "links" / "a.cod");
  fs::create_symlink("a.cod", root_ / "links" / "b.cod");
  EXPECT_FALSE(Replace(root_ / "links" / "a.cod", "lost"));
  EXPECT_EQ(Entries(root_ / "links"), (std::set<std::string>{"a.cod", "b.cod"}));
  EXPECT_TRUE(fs::is_symlink(root_ / "links" / "a.cod"));
  EXPECT_TRUE(fs::is_symlink(root_ / "links" / "b.cod"));
}

}  // namespace
